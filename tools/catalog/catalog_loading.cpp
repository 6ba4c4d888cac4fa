/*
 * Loads a catalogue through the library and, when that fails or the file looks wrong, looks at
 * audiocfg.dat itself to say why. OpenCatalog comes first; ShortCatalog then compares the count
 * stated in the file with the one the library loaded. CatalogFileAsText needs no loaded catalogue
 * and gives back a listing that lies in the catalogue's place.
 */
#include "catalog/catalog_loading.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/count_text.h"
#include "base/input_file.h"
#include "catalog/catalog_paths.h"
#include "rules/limits.h"

namespace adlib_tool {
namespace {

std::filesystem::path CatalogFile(const std::string& directory) {
    // Joined as the catalogue stores paths, then made a host path: "voice" becomes
    // "voice\audiocfg.dat", which on POSIX is opened as "voice/audiocfg.dat".
    return HostPath(StoredDirectory(directory) + "audiocfg.dat");
}

std::string LoadFailure(adlib::Result result, const std::string& directory) {
    const std::filesystem::path file = CatalogFile(directory);
    switch (result) {
        case adlib::Result::openFailed: {
            // The error_code overloads report trouble without throwing. The tests go from the
            // directory to the file, so the message names the outermost cause.
            std::error_code error;
            if (!std::filesystem::exists(directory, error)) return "no such directory";
            if (!std::filesystem::is_directory(directory, error)) return "not a directory";
            if (Done regular = CheckRegularFile(file); !regular.ok())
                return "cannot open " + file.string() + ": " + regular.message();
            return "cannot open " + file.string();
        }
        case adlib::Result::invalidPath:
            if (directory.empty()) return "the directory name is empty";
            return "the directory name has " + std::to_string(directory.size()) + " bytes; at most " +
                   std::to_string(adlib::kMaxDirectoryLength) + " fit (" + std::to_string(ADLIB_MAX_DIRECTORY) +
                   " with a trailing backslash)";
        default: return adlib::ResultExplanation(result);
    }
}

bool LooksLikeText(const std::string& bytes) {
    // Records whose strings are padded with zeros hold NUL bytes, which a listing cannot. An empty
    // file is not text here, as it has neither a tab nor a line feed.
    return bytes.find('\0') == std::string::npos && bytes.find_first_of("\t\n") != std::string::npos;
}

}  // namespace

Result<std::unique_ptr<adlib::CatalogLoad>> OpenCatalog(const std::string& directory) {
    auto load = std::make_unique<adlib::CatalogLoad>(directory.c_str());
    if (!load->loaded())
        return Failed(directory + ": cannot load the catalogue: " + adlib::ResultName(load->result()) + ": " +
                      LoadFailure(load->result(), directory));
    return load;
}

std::optional<std::string> ShortCatalog(const std::string& directory, std::int32_t loadedCount) {
    unsigned char count[2] = {0, 0};
    {
        // The library has just read this file whole, so it is a regular file.
        std::ifstream in(CatalogFile(directory), std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(count), 2)) return std::nullopt;
    }
    // Text read as a count gives a large number: a listing that starts "7<TAB>" states 55 + 9 *
    // 256 = 2359 items, so it usually ends up here as a short catalogue.
    const int stated = count[0] | (count[1] << 8);
    if (stated <= loadedCount) return std::nullopt;
    // A short file is smaller than its count promises, so at most 19 MB.
    const Result<std::string> bytes = ReadInputFile(CatalogFile(directory), kCatalogInputLimit, "catalogue");
    std::string text = "audiocfg.dat states " + Counted(static_cast<std::size_t>(stated), "item", "items") +
                       " but holds only " + Counted(static_cast<std::size_t>(loadedCount), "whole record", "whole records");
    // If the second read fails, just the hint is dropped; the shortfall is still told.
    if (bytes.ok() && LooksLikeText(bytes.value())) text += "; this looks like a listing: build it with make-catalog";
    return text;
}

std::optional<std::string> CatalogFileAsText(const std::string& directory) {
    Result<std::string> bytes = ReadInputFile(CatalogFile(directory), kCatalogInputLimit, "catalogue");
    if (!bytes.ok() || !LooksLikeText(bytes.value())) return std::nullopt;
    return std::move(bytes.value());
}

std::vector<AudioItemRecord> AllRecords(const adlib::CatalogLoad& load) {
    std::vector<AudioItemRecord> records(static_cast<std::size_t>(load.count()));
    // The vector has its full size beforehand, so each item is written into the slot of its own
    // index and the catalogue's order is kept.
    for (std::size_t i = 0; i < records.size(); ++i) load.item(static_cast<std::int32_t>(i), records[i]);
    return records;
}

}  // namespace adlib_tool
