// Writing "audiocfg.dat": a little-endian u16 count, then the 290-byte
// records as they are.
#ifndef ADLIB_TOOLS_CATALOG_CATALOG_FILE_H
#define ADLIB_TOOLS_CATALOG_CATALOG_FILE_H

#include <filesystem>
#include <string>
#include <vector>

#include "adlib.h"
#include "base/result.h"

namespace adlib_tool {

std::string CatalogFileBytes(const std::vector<AudioItemRecord>& records);

// An audiocfg.dat as it lies on disk, for commands that rewrite it.
struct CatalogFileImage {
    std::string bytes;                     // the whole file, as read
    std::vector<AudioItemRecord> records;  // the records the library counts: min(stated, whole records)
    unsigned statedCount = 0;              // the count field (0 for a file under 2 bytes)
};

// `file` as it lies on disk; the failure names it ("cannot read FILE: ...").
Result<CatalogFileImage> ReadCatalogFile(const std::filesystem::path& file);

// Replaces `target` with `bytes` through the tool's one replacing writer
// (replacing_file.h): `target` is either the old file or the whole new
// one, synced. A failure names `target`, and leaves no temporary file
// behind. Its callers write the tool's own files (a
// catalogue, a backup, a build state), so a link at `target` is refused,
// never written through.
Done WriteFileReplacing(const std::filesystem::path& target, const std::string& bytes);

}  // namespace adlib_tool

#endif
