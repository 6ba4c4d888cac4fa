// What add and remove, the two commands that edit a built voice in place,
// share: how a step that fails after their checks ends them, and the
// publishing of the staged voice with what they say of it.
#ifndef ADLIB_TOOLS_COMMANDS_VOICE_EDIT_H
#define ADLIB_TOOLS_COMMANDS_VOICE_EDIT_H

#include <string>

#include "base/result.h"
#include "commands/subcommand.h"
#include "voice/voice_transaction.h"

namespace adlib_tool {

struct EditWording {
    const char* command;      // "add" or "remove": the prefix of its lines on standard error
    const char* nothingDone;  // what a failed step leaves, "nothing added"
    std::string voiceDirectory;
};

// How a stop signal ends the edit: "interrupted: nothing added; VOICE_DIR
// left as it was".
CommandFailure EditInterrupted(const EditWording& wording);

// Ends the edit on a step that failed after the checks, the voice as it was.
[[noreturn]] void FailEditStep(const EditWording& wording, const Failure& failure);

// Puts the staged version in the voice's place and tells each warning on
// standard error. A manifest write still owed after the swap fails the
// edit, saying `catalogueNow` (what the catalogue holds) and that the next
// writer of the voice makes that write first.
Published PublishEdit(VoiceTransaction& transaction, const EditWording& wording, const char* catalogueNow);

}  // namespace adlib_tool

#endif
