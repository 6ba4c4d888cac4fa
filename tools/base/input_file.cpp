/*
 * Turns a path or an open stream into a string of bounded size, or into the words that say why
 * not. ReadInputFile opens through OpenRegularFile, refuses by the size the open file reports,
 * then calls ReadToEnd, which holds the limit again on the bytes that arrive; ReadInputStream goes
 * straight to that last step. On POSIX the kind is judged on the descriptor after the open, so the
 * file checked is the file read; on Windows it is judged by path before the open.
 */
#include "base/input_file.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include <sys/stat.h>
#include <sys/types.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

std::string LimitText(std::uint64_t limit) {
    // The shift rounds down to whole MiB: 67108864 gives 64, but 1500000 gives 1.
    return std::to_string(limit) + " bytes (" + std::to_string(limit >> 20) + " MiB)";
}

std::string TooLarge(std::uint64_t size, std::uint64_t limit, const char* what) {
    return "it holds " + std::to_string(size) + " bytes; a " + what + " may hold at most " + LimitText(limit);
}

std::string KindText(fs::file_type type) {
    switch (type) {
        case fs::file_type::not_found: return "there is no such file";
        case fs::file_type::directory: return "it is a directory, not a file";
        case fs::file_type::fifo: return "it is a FIFO, not a file";
        case fs::file_type::character:
        case fs::file_type::block: return "it is a device, not a file";
        case fs::file_type::socket: return "it is a socket, not a file";
        default: return "it is not a regular file";
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The size of an open file; 0 when the host cannot tell.
std::uint64_t OpenFileSize(std::FILE* stream) {
#if defined(_WIN32)
    struct _stat64 status;
    if (_fstat64(_fileno(stream), &status) != 0) return 0;
#else
    struct stat status;
    if (fstat(fileno(stream), &status) != 0) return 0;
#endif
    // A size of 0 refuses nothing by itself; ReadToEnd still counts what arrives.
    return status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

// Reads to the end, at most one block past the limit; `expected` is the
// size the file had when it was opened (0 when unknown).
Result<std::string> ReadToEnd(std::FILE* stream, std::uint64_t limit, const char* what, std::uint64_t expected) {
    std::string read;
    // Only a hint, and bounded: ReadInputFile has already refused a size above the limit.
    read.reserve(static_cast<std::size_t>(expected));
    char block[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, stream);
        read.append(block, got);
        // Tested after each block, so a file that grew since its size was taken is caught too;
        // exactly `limit` bytes still pass.
        if (read.size() > limit)
            return Failed("it holds more than " + std::to_string(limit) + " bytes; a " + what + " may hold at most " +
                          LimitText(limit));
        if (got < sizeof block) break;
    }
    // A short block means either the end or an error; only ferror tells them apart.
    if (std::ferror(stream)) return Failed(std::string("it cannot be read: ") + std::strerror(errno));
    return read;
}

}  // namespace

Done CheckRegularFile(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::regular) return {};
    // A missing file may set `error` too; it is kept out here so that KindText words it.
    if (error && status.type() != fs::file_type::not_found) return Failed("it cannot be read: " + error.message());
    return Failed(KindText(status.type()));
}

Result<std::FILE*> OpenRegularFile(const fs::path& file) {
#if defined(_WIN32)
    if (Done regular = CheckRegularFile(file); !regular.ok()) return regular.failure();
    std::FILE* stream = _wfopen(file.c_str(), L"rb");
    if (stream == nullptr) return Failed(std::string("it cannot be opened: ") + std::strerror(errno));
    return stream;
#else
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return Failed(errno == ENOENT ? KindText(fs::file_type::not_found)
                                      : std::string("it cannot be opened: ") + std::strerror(errno));
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const std::string why = S_ISDIR(status.st_mode)   ? KindText(fs::file_type::directory)
                                : S_ISFIFO(status.st_mode) ? KindText(fs::file_type::fifo)
                                : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? KindText(fs::file_type::character)
                                : S_ISSOCK(status.st_mode) ? KindText(fs::file_type::socket)
                                                           : KindText(fs::file_type::unknown);
        close(descriptor);
        return Failed(why);
    }
    // O_NONBLOCK served the open alone; it is cleared, with the other flags kept, so that later
    // reads behave as usual.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        // The text is taken before close, which may change errno.
        const std::string why = std::string("it cannot be opened: ") + std::strerror(errno);
        close(descriptor);
        return Failed(why);
    }
    // On success the stream owns the descriptor and fclose closes both; on failure the descriptor
    // must still be closed here.
    std::FILE* stream = fdopen(descriptor, "rb");
    if (stream == nullptr) {
        const std::string why = std::string("it cannot be opened: ") + std::strerror(errno);
        close(descriptor);
        return Failed(why);
    }
    return stream;
#endif
}

Result<std::string> ReadInputFile(const fs::path& file, std::uint64_t limit, const char* what) {
    Result<std::FILE*> opened = OpenRegularFile(file);
    if (!opened.ok()) return opened.failure();
    // Closes the stream on every return below.
    const std::unique_ptr<std::FILE, FileCloser> stream(opened.value());
    const std::uint64_t size = OpenFileSize(stream.get());
    if (size > limit) return Failed(TooLarge(size, limit, what));
    return ReadToEnd(stream.get(), limit, what, size);
}

Result<std::string> ReadInputStream(std::FILE* stream, std::uint64_t limit, const char* what) {
    // No size is asked for, so nothing is reserved; the stream stays open for its owner.
    return ReadToEnd(stream, limit, what, 0);
}

}  // namespace adlib_tool
