/*
 * Loads a catalogue for a command, explains a failure on standard error and warns when the file
 * states more records than were loaded. LoadCatalog does the work: it lets the library load, turns
 * a failure into text by looking at the directory again, and compares the counts only after
 * success. LoadOptionalCatalog wraps it for commands that can run without a catalogue, and
 * AllRecords copies the loaded records out.
 */
#include "catalog/catalog_session.h"

#include <fstream>
#include <iostream>
#include <system_error>

#include "clip/clip_paths.h"

namespace adlib_tool {
namespace {

std::filesystem::path CatalogFile(const std::string& directory) {
    return HostPath(StoredDirectory(directory) + "audiocfg.dat");
}

std::string LoadFailure(adlib::Result result, const std::string& directory) {
    const std::filesystem::path file = CatalogFile(directory);
    switch (result) {
        case adlib::Result::openFailed: {
            // Passing an error_code keeps these queries from throwing; a query that fails returns
            // false and is reported like a missing directory.
            std::error_code error;
            if (!std::filesystem::exists(directory, error)) return "no such directory";
            if (!std::filesystem::is_directory(directory, error)) return "not a directory";
            return "cannot open " + file.string();
        }
        case adlib::Result::invalidPath:
            if (directory.empty()) return "the directory name is empty";
            return "the directory name has " + std::to_string(directory.size()) +
                   " bytes; at most 246 fit (247 with a trailing backslash)";
        default: return adlib::ResultExplanation(result);
    }
}

void WarnOfShortFile(const char* command, const std::string& directory, std::int32_t loadedCount) {
    std::ifstream in(CatalogFile(directory), std::ios::binary);
    unsigned char count[2] = {0, 0};
    in.read(reinterpret_cast<char*>(count), 2);
    const int stated = count[0] | (count[1] << 8);
    // The stream test covers a file that did not open or has under two bytes, where the count
    // would be meaningless. A stated 5 with 3 loaded warns, while a stated 3 with 3 loaded does
    // not.
    if (in && stated > loadedCount)
        std::cerr << Prefix(command) << directory << ": warning: audiocfg.dat states " << stated
                  << " items but holds only " << loadedCount << " whole records\n";
}

}  // namespace

std::string Prefix(const char* command) { return std::string("adlib ") + command + ": "; }

std::unique_ptr<adlib::CatalogLoad> LoadCatalog(const char* command, const std::string& directory) {
    auto load = std::make_unique<adlib::CatalogLoad>(directory.c_str());
    if (!load->loaded()) {
        std::cerr << Prefix(command) << directory << ": cannot load the catalogue: "
                  << adlib::ResultName(load->result()) << ": " << LoadFailure(load->result(), directory) << "\n";
        return nullptr;
    }
    WarnOfShortFile(command, directory, load->count());
    return load;
}

bool LoadOptionalCatalog(const char* command, const std::optional<std::string>& directory,
                         std::unique_ptr<adlib::CatalogLoad>& load) {
    // True here means only that nothing failed; load keeps the value the caller gave it.
    if (!directory) return true;
    load = LoadCatalog(command, *directory);
    return load != nullptr;
}

std::vector<AudioItemRecord> AllRecords(const adlib::CatalogLoad& load) {
    std::vector<AudioItemRecord> records(static_cast<std::size_t>(load.count()));
    for (std::size_t i = 0; i < records.size(); ++i) load.item(static_cast<std::int32_t>(i), records[i]);
    return records;
}

}  // namespace adlib_tool
