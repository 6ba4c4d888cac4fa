// Loading the one catalogue for a subcommand, with the failure explained.
#ifndef ADLIB_TOOLS_CATALOG_CATALOG_LOADING_H
#define ADLIB_TOOLS_CATALOG_CATALOG_LOADING_H

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adlib.hpp"
#include "base/result.h"

namespace adlib_tool {

// Loads the catalogue of `directory`; the failure says why, as
// "DIRECTORY: cannot load the catalogue: ADLIB_ERR_...: the cause".
Result<std::unique_ptr<adlib::CatalogLoad>> OpenCatalog(const std::string& directory);

// Loads the catalogue of `directory`; on failure reports it on standard
// error as "adlib COMMAND: DIRECTORY: ..." and returns null. Also warns
// when the file's count promises more records than it holds (the library
// counts only the whole records present).
std::unique_ptr<adlib::CatalogLoad> LoadCatalog(const char* command, const std::string& directory,
                                                bool warnOfShortFile = true);

// Empty when audiocfg.dat in `directory` holds every record its count
// states; otherwise "audiocfg.dat states N items but holds only M whole
// records", followed by "; this looks like a listing: build it with
// make-catalog" when the file looks like text rather than records.
std::string ShortCatalogText(const std::string& directory, std::int32_t loadedCount);

// The whole file audiocfg.dat of `directory` when it looks like text (no
// NUL byte, a tab or a line feed): a listing copied over the catalogue.
std::optional<std::string> CatalogFileAsText(const std::string& directory);

// The same for an optional --catalog; true when there was none to load or
// it loaded.
bool LoadOptionalCatalog(const char* command, const std::optional<std::string>& directory,
                         std::unique_ptr<adlib::CatalogLoad>& load);

std::vector<AudioItemRecord> AllRecords(const adlib::CatalogLoad& load);

}  // namespace adlib_tool

#endif
