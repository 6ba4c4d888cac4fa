// An advisory lock (flock) on a file that is the tool's own, held for as
// long as the object lives. The system drops it when the process ends,
// however it ends, so a killed run never leaves it held. The file is made
// when missing, never opened through a link (that could make or lock any
// file anywhere), never waited on (a FIFO), and locked only when it is a
// regular file. The locks built on it (BuildLock, StudioLock) word what
// went wrong.
#ifndef ADLIB_TOOLS_VOICE_FILE_LOCK_H
#define ADLIB_TOOLS_VOICE_FILE_LOCK_H

#include <filesystem>

namespace adlib_tool {

enum class LockFault {
    None,        // held
    Link,        // the file is a link
    CannotOpen,  // error() says why
    NotRegular,  // a FIFO, a device or the like
    Held,        // another process holds the lock
    CannotLock,  // error() says why
};

class FileLock {
public:
    explicit FileLock(std::filesystem::path file);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    const std::filesystem::path& file() const { return file_; }
    LockFault fault() const { return fault_; }
    // The system's error number, for CannotOpen and CannotLock.
    int error() const { return error_; }

private:
    std::filesystem::path file_;
    int descriptor_ = -1;
    LockFault fault_ = LockFault::None;
    int error_ = 0;
};

}  // namespace adlib_tool

#endif
