#include "voice/build_lock.h"

#include <cerrno>
#include <cstring>

#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "voice/voice_staging.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace adlib_tool {

namespace fs = std::filesystem;

BuildLock::BuildLock(const fs::path& voice) {
    // Beside the voice, not in it: the voice's folder is exchanged for its
    // next version, and a lock inside would go with the old one.
    const fs::path file = LockFileOf(voice);
    // Never through a link (it could make any file anywhere), never
    // waiting on a FIFO, and only a regular file: the lock is the tool's
    // own file and nothing else.
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (descriptor_ < 0) {
        const int cause = errno;
        failure_ = cause == ELOOP ? EscapeBytes(file.string()) + " is a link: the lock is the tool's own file and "
                                                                 "is never opened through a link; remove it and "
                                                                 "run again; nothing changed"
                                  : EscapeBytes(file.string()) + ": cannot open the lock file: " + std::strerror(cause);
        return;
    }
    struct stat status;
    if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode)) {
        failure_ = EscapeBytes(file.string()) +
                   " is not a regular file: the lock is the tool's own file; remove it and run again; nothing "
                   "changed";
        ::close(descriptor_);
        descriptor_ = -1;
        return;
    }
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        failure_ = errno == EWOULDBLOCK ? "another build, add or remove is working on " + voice.string() +
                                              " (it holds " + file.string() + "); nothing changed"
                                        : file.string() + ": cannot lock: " + std::strerror(errno);
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

BuildLock::~BuildLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace adlib_tool
