/*
 * Takes the lock beside a voice in the constructor's initialiser, then turns the way it failed, if
 * it did, into the message that status() hands out.
 */
#include "voice/build_lock.h"

#include <cstring>

#include "catalog/text_escape.h"
#include "voice/voice_staging.h"

namespace adlib_tool {

namespace fs = std::filesystem;

// Beside the voice, not in it: the voice's folder is exchanged for its
// next version, and a lock inside would go with the old one.
BuildLock::BuildLock(const fs::path& voice) : lock_(LockFileOf(voice)) {
    const std::string file = lock_.file().string();
    switch (lock_.fault()) {
        case LockFault::None:
            // Leaves status_ as default-constructed, which is what Done means by success: callers
            // of status() read that as the lock being held.
            break;
        case LockFault::Link:
            status_ = Failed(EscapeBytes(file) +
                             " is a link: the lock is the tool's own file and is never opened through a link; remove "
                             "it and run again; nothing changed");
            break;
        case LockFault::CannotOpen:
            // The system's own error goes into the text here, as it does for CannotLock; the link,
            // not-regular and held cases are explained in words alone, as there the file itself or
            // another run is the cause.
            status_ = Failed(EscapeBytes(file) + ": cannot open the lock file: " + std::strerror(lock_.error()));
            break;
        case LockFault::NotRegular:
            status_ = Failed(EscapeBytes(file) +
                             " is not a regular file: the lock is the tool's own file; remove it and run again; "
                             "nothing changed");
            break;
        case LockFault::Held:
            status_ = Failed("another build, add or remove is working on " + voice.string() + " (it holds " + file +
                             "); nothing changed");
            break;
        case LockFault::CannotLock:
            status_ = Failed(file + ": cannot lock: " + std::strerror(lock_.error()));
            break;
    }
}

}  // namespace adlib_tool
