/*
 * Stores float samples and reads them back in order, from a vector or a temporary file as
 * inMemory_ decides. The order of use is Write, then Rewind, then Read until it returns 0.
 * Failures are thrown as a ConformError that starts with owner_.
 */
#include "media/spill_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "media/clip_writer.h"
#include "media/conform.h"

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace adlib_tool {

SpillFile::SpillFile(const std::string& folder, const std::string& owner) : owner_(owner) {
#if defined(__linux__) && defined(O_TMPFILE)
    // Never named at all where the file system allows, so not even a kill
    // between making and unlinking it leaves one behind.
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A kernel or file system without O_TMPFILE fails here, and the named file below is used
    // instead.
    if (descriptor >= 0) {
        file_ = ::fdopen(descriptor, "w+b");
        // path_ stays empty, so the destructor has only to close the stream, which now owns the
        // descriptor.
        if (file_ != nullptr) return;
        ::close(descriptor);
    }
#endif
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
        const std::filesystem::path path =
            std::filesystem::path(folder.empty() ? "." : folder) / (".adlib-spill-" + std::to_string(entropy() % 100000000u));
        path_ = path.string();
        // The "x" makes creation fail if the name exists, so another file is never overwritten.
        // Only that collision is worth a new name; other errors end the loop.
        file_ = std::fopen(path_.c_str(), "w+bx");
        if (file_ == nullptr && errno != EEXIST) break;
    }
    if (file_ == nullptr) {
        path_.clear();
        Fail("cannot create a temporary file in its folder", errno);
    }
#if !defined(_WIN32)
    // Open files outlive their names on POSIX systems.
    if (std::remove(path_.c_str()) == 0) path_.clear();
#endif
}

SpillFile::~SpillFile() {
    // Closed before removal, since Windows does not normally delete a file that is still open.
    if (file_) std::fclose(file_);
    if (!path_.empty()) std::remove(path_.c_str());
}

void SpillFile::Fail(const std::string& what, int error) {
    throw ConformError(owner_ + ": " + what + (error ? std::string(": ") + std::strerror(error) : std::string()));
}

void SpillFile::Write(const float* samples, std::size_t count) {
    if (inMemory_) {
        memory_.insert(memory_.end(), samples, samples + count);
        return;
    }
    // Cleared so that an older error is not named as the cause; Fail leaves the reason out when it
    // is 0.
    errno = 0;
    if (std::fwrite(samples, sizeof *samples, count, file_) != count) Fail("cannot write a temporary file", errno);
}

void SpillFile::Rewind() {
    if (inMemory_) {
        readAt_ = 0;
        return;
    }
    errno = 0;
    // Buffered samples may reach the disk only now, so a full disk can first show here. C also
    // requires this step between writing and reading one stream.
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) Fail("cannot write a temporary file", errno);
}

std::size_t SpillFile::Read(float* samples, std::size_t count) {
    if (inMemory_) {
        // readAt_ never passes the size, so this cannot wrap: at 900 of 1000, a request for 256
        // gets 100, then 0.
        const std::size_t got = std::min(count, memory_.size() - readAt_);
        std::copy(memory_.begin() + static_cast<std::ptrdiff_t>(readAt_),
                  memory_.begin() + static_cast<std::ptrdiff_t>(readAt_ + got), samples);
        readAt_ += got;
        return got;
    }
    const std::size_t got = std::fread(samples, sizeof *samples, count, file_);
    // A short count alone may just be the end of the file.
    if (got < count && std::ferror(file_)) Fail("cannot read back a temporary file", errno);
    return got;
}

}  // namespace adlib_tool
