/*
 * Words a refused clip's result code and collects an accepted clip's warnings, mostly from a fresh
 * look at the file's header.
 */
#include "clip/clip_report.h"

#include "clip/wave_header_probe.h"

namespace adlib_tool {

std::string RefusalText(adlib::Result result, const std::filesystem::path& file, const std::string& completedPath) {
    std::string text = std::string(adlib::ResultName(result)) + ": ";
    // The terminating NUL takes one byte, so a path of exactly ADLIB_PATH_BUFFER bytes is already
    // too long.
    if (result == adlib::Result::invalidPath && completedPath.size() >= ADLIB_PATH_BUFFER)
        return text + "the completed path has " + std::to_string(completedPath.size()) + " bytes; at most " +
               std::to_string(ADLIB_PATH_BUFFER - 1) + " fit";
    const WaveInspection inspection = InspectWave(file);
    // The probe's reason is used only when it predicts the very code the library returned;
    // otherwise it would explain a different failure.
    if (inspection.expectedResult == static_cast<std::int32_t>(result) && !inspection.refusal.empty())
        return text + inspection.refusal;
    return text + adlib::ResultExplanation(result);
}

Warnings ClipWarnings(const std::filesystem::path& file) { return InspectWave(file).warnings; }

}  // namespace adlib_tool
