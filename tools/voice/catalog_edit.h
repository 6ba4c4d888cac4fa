// Rewriting a voice's audiocfg.dat in place, for `add` and `remove`: the
// records kept are copied as they are (every byte of their fields, junk
// behind a NUL included), the old file is kept as .adlib/audiocfg.dat.bak, and the
// new one is written beside it and renamed into place.
#ifndef ADLIB_TOOLS_VOICE_CATALOG_EDIT_H
#define ADLIB_TOOLS_VOICE_CATALOG_EDIT_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "base/result.h"
#include "catalog/catalog_file.h"

namespace adlib_tool {

struct CatalogEdit {
    std::filesystem::path voice;        // the voice's folder
    std::filesystem::path catalogFile;  // its audiocfg.dat
    bool existed = false;               // false: a new catalogue
    CatalogFileImage image;
};

// Reads the catalogue of `voiceDirectory`, which must be a folder. Without
// an audiocfg.dat the catalogue is new and empty when `mayBeNew`, else it is
// an error.
Result<CatalogEdit> OpenCatalogForEdit(const std::string& voiceDirectory, bool mayBeNew);

// What a rewrite loses of the old file (bytes behind the records the
// library counts, or a count that promised more): a warning, or none.
// Published with the edit (VoiceTransaction::WriteEdit).
std::optional<std::string> DroppedBytesWarning(const CatalogEdit& edit);

// Keeps the old file as .adlib/audiocfg.dat.bak, then writes `records`. On
// failure the old audiocfg.dat is still in place.
Done CommitCatalog(const CatalogEdit& edit, const std::vector<AudioItemRecord>& records);

// "id 7, name "hello", file hello.wav", strings escaped.
std::string RecordText(const AudioItemRecord& record);

}  // namespace adlib_tool

#endif
