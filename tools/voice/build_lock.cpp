#include "voice/build_lock.h"

#include <cerrno>
#include <cstring>

#include "catalog/clip_file_name.h"
#include "voice/voice_staging.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace adlib_tool {

namespace fs = std::filesystem;

BuildLock::BuildLock(const fs::path& voice) {
#if !defined(_WIN32)
    // Beside the voice, not in it: the voice's folder is exchanged for its
    // next version, and a lock inside would go with the old one.
    const fs::path file = LockFileOf(voice);
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor_ < 0) {
        failure_ = file.string() + ": cannot open the lock file: " + std::strerror(errno);
        return;
    }
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        failure_ = errno == EWOULDBLOCK ? "another build, add or remove is working on " + voice.string() +
                                              " (it holds " + file.string() + "); nothing changed"
                                        : file.string() + ": cannot lock: " + std::strerror(errno);
        ::close(descriptor_);
        descriptor_ = -1;
    }
#else
    (void)voice;
#endif
}

BuildLock::~BuildLock() {
#if !defined(_WIN32)
    if (descriptor_ >= 0) ::close(descriptor_);
#endif
}

}  // namespace adlib_tool
