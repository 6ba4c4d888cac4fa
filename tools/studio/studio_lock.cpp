/*
 * Takes the lock during construction and turns a fault into a failed status with a message for the
 * user, rather than throwing one.
 */
#include "studio/studio_lock.h"

#include <cerrno>
#include <cstring>

namespace adlib_tool {

StudioLock::StudioLock(const std::filesystem::path& file, const std::string& what) : lock_(file) {
    // A fault without a case here would leave status_ untouched, just as None does.
    switch (lock_.fault()) {
        case LockFault::None:
            break;
        // Worded from ELOOP, which Linux gives when open refuses to follow a symbolic link, not
        // from lock_.error().
        case LockFault::Link:
            status_ = Failed(file.string() + ": cannot open the lock file: " + std::strerror(ELOOP));
            break;
        case LockFault::CannotOpen:
            status_ = Failed(file.string() + ": cannot open the lock file: " + std::strerror(lock_.error()));
            break;
        case LockFault::NotRegular:
            status_ = Failed(file.string() +
                             " is not a regular file: the lock is the studio's own file; remove it and run again");
            break;
        case LockFault::Held:
            status_ = Failed("another studio has " + what + " open (it holds " + file.string() + ")");
            break;
        case LockFault::CannotLock:
            status_ = Failed(file.string() + ": cannot lock: " + std::strerror(lock_.error()));
            break;
    }
}

}  // namespace adlib_tool
