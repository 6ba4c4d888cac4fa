#include "studio/studio_lock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace adlib_tool {

StudioLock::StudioLock(const std::filesystem::path& file, const std::string& what) {
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor_ < 0) {
        failure_ = file.string() + ": cannot open the lock file: " + std::strerror(errno);
        return;
    }
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        failure_ = errno == EWOULDBLOCK ? "another studio has " + what + " open (it holds " + file.string() + ")"
                                        : file.string() + ": cannot lock: " + std::strerror(errno);
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

StudioLock::~StudioLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace adlib_tool
