/*
 * Ends an edit of a voice, either by publishing the staged version or by throwing a CommandFailure
 * worded for the command at hand. PublishEdit passes a failed publish to FailEditStep, which keeps
 * an interruption apart from other failures.
 */
#include "commands/voice_edit.h"

#include <iostream>
#include <utility>

#include "base/messages.h"

namespace adlib_tool {

CommandFailure EditInterrupted(const EditWording& wording) {
    return CommandFailure{kExitFailed, std::string("interrupted: ") + wording.nothingDone + "; " +
                                           wording.voiceDirectory + " left as it was"};
}

void FailEditStep(const EditWording& wording, const Failure& failure) {
    if (failure.kind == FailureKind::Interrupted) throw EditInterrupted(wording);
    Fail(failure.message + "; " + wording.nothingDone);
}

Published PublishEdit(VoiceTransaction& transaction, const EditWording& wording, const char* catalogueNow) {
    const auto warn = [&](const std::string& warning) {
        std::cerr << Prefix(wording.command) << "warning: " << warning << "\n";
    };
    Result<Published> published = transaction.Publish(warn);
    if (!published.ok()) FailEditStep(wording, published.failure());
    for (const std::string& warning : published.value().warnings) warn(warning);
    // By now the new version is in place, so the message says what the catalogue holds instead of
    // that nothing was done.
    if (!published.value().manifestFailure.empty())
        Fail(published.value().manifestFailure + "; " + catalogueNow +
             ", and the next build, add or remove edits the manifest before anything else");
    // The value is part of a local Result, so without the move it would be copied.
    return std::move(published.value());
}

}  // namespace adlib_tool
