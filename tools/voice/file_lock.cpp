/*
 * Takes an exclusive flock in the constructor without waiting, and reports the outcome as a fault
 * rather than by throwing. The descriptor stays open while the lock is held, since closing it
 * gives the lock up.
 */
#include "voice/file_lock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace adlib_tool {

FileLock::FileLock(std::filesystem::path file) : file_(std::move(file)) {
    descriptor_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (descriptor_ < 0) {
        error_ = errno;
        fault_ = error_ == ELOOP ? LockFault::Link : LockFault::CannotOpen;
        return;
    }
    struct stat status;
    if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        fault_ = LockFault::NotRegular;
    } else if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        // Saved before the close below, which may overwrite errno.
        error_ = errno;
        fault_ = error_ == EWOULDBLOCK ? LockFault::Held : LockFault::CannotLock;
    }
    if (fault_ != LockFault::None) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

FileLock::~FileLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace adlib_tool
