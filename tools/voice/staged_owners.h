// Who owns the next version of a voice. Its folders and the files this
// run wrote in it (the clips converted, the catalogue, the state) are new,
// and belong to whoever ran the tool; a voice edited once as root would
// then belong to root, and its owner's next edit could not remove the old
// version. Before the swap they take the owner of what they replace: a
// file or folder the voice holds at the same place, else the voice's
// folder itself; a file that replaces one also takes its mode. Files
// linked in from the voice are the voice's own already.
#ifndef ADLIB_TOOLS_VOICE_STAGED_OWNERS_H
#define ADLIB_TOOLS_VOICE_STAGED_OWNERS_H

#include <filesystem>

#include "base/result.h"

namespace adlib_tool {

// Gives what `staging` newly holds the owners (and files their modes) of
// `voice`, which may not exist yet (then nothing changes). Where the
// process may not give a file away, it stays the process's, and a warning
// says so, once, naming the owners.
Warnings GiveTheVoicesOwners(const std::filesystem::path& voice, const std::filesystem::path& staging);

}  // namespace adlib_tool

#endif
