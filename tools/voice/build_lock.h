// One writer at a time for a voice: build, add and remove all take this
// lock, since two of them would each publish a version of the voice made
// without the other's change. It is an advisory lock (flock) on
// .NAME.adlib-lock beside the voice in its parent folder, so that it stays
// where it is when the voice's folder is exchanged for its next version;
// the system drops it when the process ends, however it ends, so a killed
// run never leaves the voice locked.
#ifndef ADLIB_TOOLS_VOICE_BUILD_LOCK_H
#define ADLIB_TOOLS_VOICE_BUILD_LOCK_H

#include <filesystem>

#include "base/result.h"
#include "voice/file_lock.h"

namespace adlib_tool {

class BuildLock {
public:
    // `voice` is the voice folder's real path.
    explicit BuildLock(const std::filesystem::path& voice);
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;

    // Done when the lock is held; else why not.
    const Done& status() const { return status_; }

private:
    FileLock lock_;
    Done status_;
};

}  // namespace adlib_tool

#endif
