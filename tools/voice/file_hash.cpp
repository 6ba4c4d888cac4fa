/*
 * Gives content hashes as hex text, either streamed from a file in blocks or taken over bytes in
 * memory, and both ways end in the same formatting, so their results can be compared. Apart from
 * that, a reader loads a whole file into a buffer its object keeps between calls. It takes the
 * stamp from the open descriptor, so stamp and bytes belong to the same file even when the path is
 * replaced meanwhile.
 */
#include "voice/file_hash.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xxhash.h>

#include "base/input_file.h"

namespace adlib_tool {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct StateFreer {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// The canonical form has a fixed byte order, so the text is the same on every machine. Each byte
// gives its high digit first: 0x3A becomes "3a".
std::string HexOf(XXH128_hash_t hash) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * sizeof canonical.digest);
    for (unsigned char byte : canonical.digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

std::int64_t Ticks(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

struct DescriptorCloser {
    int descriptor;
    ~DescriptorCloser() { ::close(descriptor); }
};

}  // namespace

std::optional<std::string> HashFile(const std::filesystem::path& file) {
    const Result<std::FILE*> opened = OpenRegularFile(file);
    if (!opened.ok()) return std::nullopt;
    std::unique_ptr<std::FILE, FileCloser> in(opened.value());
    std::unique_ptr<XXH3_state_t, StateFreer> state(XXH3_createState());
    if (!state || XXH3_128bits_reset(state.get()) != XXH_OK) return std::nullopt;
    std::vector<unsigned char> block(1 << 16);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got > 0) XXH3_128bits_update(state.get(), block.data(), got);
        // A short count means the end or an error, and ferror after the loop tells which. A file
        // of exactly 65536 bytes takes a second read, which gets 0.
        if (got < block.size()) break;
    }
    if (std::ferror(in.get())) return std::nullopt;
    return HexOf(XXH3_128bits_digest(state.get()));
}

std::string HashBytes(const void* bytes, std::size_t count) { return HexOf(XXH3_128bits(bytes, count)); }

std::optional<FileStamp> HeldFile::Read(const std::filesystem::path& file, std::size_t limit) {
    size_ = 0;
    // Not held up by a FIFO, which the stamp then turns away.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    const DescriptorCloser closer{descriptor};
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) > limit)
        return std::nullopt;
    const FileStamp stamp{static_cast<std::uint64_t>(status.st_size), Ticks(status.st_mtim), Ticks(status.st_ctim)};
    // Room for one byte more than the stated size, so that the read that
    // finds the end needs no second buffer; a file that grew meanwhile is
    // read on as far as `limit`.
    std::size_t want = static_cast<std::size_t>(status.st_size) + 1;
    // For a file of 10 bytes `want` is 11: the first read gets 10, the second gets 0 and ends the
    // loop. A failure midway leaves a part in the buffer, so the bytes count as whole when a stamp
    // is returned.
    for (;;) {
        if (want > capacity_) {
            std::unique_ptr<unsigned char[]> larger(new unsigned char[want]);
            if (size_ > 0) std::copy(data_.get(), data_.get() + size_, larger.get());
            data_ = std::move(larger);
            capacity_ = want;
        }
        const ssize_t got = ::read(descriptor, data_.get() + size_, capacity_ - size_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return stamp;
        size_ += static_cast<std::size_t>(got);
        if (size_ == capacity_) {
            if (size_ > limit) return std::nullopt;
            want = 2 * capacity_;
        }
    }
}

}  // namespace adlib_tool
