// Loading the one catalogue for a subcommand, with the failure explained
// (the command tells it).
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

// Nothing when audiocfg.dat in `directory` holds every record its count
// states; otherwise "audiocfg.dat states N items but holds only M whole
// records", followed by "; this looks like a listing: build it with
// make-catalog" when the file looks like text rather than records. A
// check fails on it, other commands warn of it.
std::optional<std::string> ShortCatalog(const std::string& directory, std::int32_t loadedCount);

// The whole file audiocfg.dat of `directory` when it looks like text (no
// NUL byte, a tab or a line feed): a listing copied over the catalogue.
std::optional<std::string> CatalogFileAsText(const std::string& directory);

std::vector<AudioItemRecord> AllRecords(const adlib::CatalogLoad& load);

}  // namespace adlib_tool

#endif
