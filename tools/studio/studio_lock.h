// One studio per takes folder and per voice: each holds an advisory lock
// (FileLock) on a file of its own for as long as it runs, which the system
// drops when the process ends however it ends. The voice's build lock is
// another: the build takes that one while it works.
#ifndef ADLIB_TOOLS_STUDIO_STUDIO_LOCK_H
#define ADLIB_TOOLS_STUDIO_STUDIO_LOCK_H

#include <filesystem>
#include <string>

#include "base/result.h"
#include "voice/file_lock.h"

namespace adlib_tool {

class StudioLock {
public:
    // `file` is created when missing; `what` names what it guards, for
    // the message when another studio holds it.
    StudioLock(const std::filesystem::path& file, const std::string& what);
    StudioLock(const StudioLock&) = delete;
    StudioLock& operator=(const StudioLock&) = delete;

    // Done when the lock is held; else why not.
    const Done& status() const { return status_; }

private:
    FileLock lock_;
    Done status_;
};

}  // namespace adlib_tool

#endif
