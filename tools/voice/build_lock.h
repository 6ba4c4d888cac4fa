// One build at a time in a voice's folder: two would write the same clips
// and the same state. The lock is an advisory lock on .adlib-build-lock,
// which the system drops when the process ends, however it ends, so a
// killed build never leaves the voice locked.
#ifndef ADLIB_TOOLS_VOICE_BUILD_LOCK_H
#define ADLIB_TOOLS_VOICE_BUILD_LOCK_H

#include <filesystem>
#include <string>

namespace adlib_tool {

class BuildLock {
public:
    explicit BuildLock(const std::filesystem::path& voice);
    ~BuildLock();
    BuildLock(const BuildLock&) = delete;
    BuildLock& operator=(const BuildLock&) = delete;

    // Empty when the lock is held; else why not.
    const std::string& failure() const { return failure_; }

private:
    int descriptor_ = -1;
    std::string failure_;
};

}  // namespace adlib_tool

#endif
