/*
 * Sends PCM to standard output or to a ReplacingFile, chosen once in the constructor; a null
 * `file_` marks standard output from then on. Writes return nothing, so callers learn of a failure
 * from finish or status.
 */
#include "clip/wav_output.h"

#include <cerrno>
#include <cstring>

namespace adlib_tool {

PcmOutput::PcmOutput(const std::string& target, const ReplaceOptions& options) {
    if (target != "-") file_ = std::make_unique<ReplacingFile>(target, options);
    // Standard output is in binary mode since the tool started.
}

bool PcmOutput::isOpen() const { return file_ == nullptr || file_->isOpen(); }

void PcmOutput::write(const void* bytes, std::size_t count) {
    if (file_) {
        file_->Write(bytes, count);
        return;
    }
    errno = 0;
    // After the first failure nothing more is written, so error_ keeps that failure's cause.
    if (count != 0 && !failed_ && std::fwrite(bytes, 1, count, stdout) != count) {
        failed_ = true;
        error_ = errno;
    }
}

Done PcmOutput::finish() {
    if (file_) return file_->Commit();
    errno = 0;
    if (!failed_ && std::fflush(stdout) != 0) {
        failed_ = true;
        error_ = errno;
    }
    return status();
}

Done PcmOutput::status() const {
    if (file_) return file_->status();
    if (!failed_) return {};
    // errno is cleared before each attempt, so a zero error_ means no cause was given and the
    // message leaves it out.
    return Failed("standard output: cannot write" + (error_ ? ": " + std::string(std::strerror(error_)) : ""));
}

}  // namespace adlib_tool
