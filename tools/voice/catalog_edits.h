// Edits a build would undo. A build writes the catalogue its manifest
// lists; where the voice's audiocfg.dat was changed since the last build
// wrote it (by hand, by make-catalog, by `add` or `remove` with
// --no-manifest) and the manifest does not carry the change, the build
// would silently undo it. `build` stops then, unless --discard-edits.
#ifndef ADLIB_TOOLS_VOICE_CATALOG_EDITS_H
#define ADLIB_TOOLS_VOICE_CATALOG_EDITS_H

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "adlib.h"
#include "base/result.h"
#include "voice/build_state.h"

namespace adlib_tool {

// The edits between `recorded` (the catalogue the last build wrote; none
// when there is no record, which counts as an empty one) and `current`
// that writing `next` would undo, one line each: an item added since that
// `next` lacks, an item removed since that `next` brings back, or items put
// in another order. Empty when nothing would be undone.
std::vector<std::string> EditsUndone(const std::optional<std::vector<CatalogItem>>& recorded,
                                     const std::vector<CatalogItem>& current, const std::vector<CatalogItem>& next);

// For `build`: compares the catalogue in `voice` with the state's record
// and with the records about to be written. Returns the lines that name
// the edits the build would undo (the first says what was changed and, with
// `discarding` (--discard-edits), that the build writes over it), or none
// when nothing would be undone. Fails when the catalogue cannot be read.
Result<std::vector<std::string>> CatalogEditsUndone(const std::filesystem::path& voice, const BuildState& state,
                                                    const std::vector<AudioItemRecord>& next, bool discarding);

}  // namespace adlib_tool

#endif
