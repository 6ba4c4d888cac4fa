/*
 * Bytes are gathered in a temporary file and later moved into a page in pieces, with a callback
 * between pieces. The constructor and Write report nothing themselves: the first failure stays in
 * error_, turns later writes into no-ops, and reaches the page when CopyInto starts. CopyInto
 * therefore comes after the last Write.
 */
#include "report/block_spool.h"

#include <algorithm>
#include <cerrno>
#include <string>

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace adlib_tool {
namespace {

// The plain fseek takes a long, which is 32 bits on Windows, so offsets past 2 GiB need these
// calls.
bool SeekTo(std::FILE* file, std::uint64_t offset) {
#if defined(_WIN32)
    return ::_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

bool SeekToEnd(std::FILE* file) {
#if defined(_WIN32)
    return ::_fseeki64(file, 0, SEEK_END) == 0;
#else
    return ::fseeko(file, 0, SEEK_END) == 0;
#endif
}

std::uint64_t Position(std::FILE* file) {
#if defined(_WIN32)
    return static_cast<std::uint64_t>(::_ftelli64(file));
#else
    return static_cast<std::uint64_t>(::ftello(file));
#endif
}

// Never 0, since error_ == 0 means no failure; Told turns the -1 back into "no reason".
int LastError() { return errno != 0 ? errno : -1; }

// The error as the page's failure tells it (no errno: no reason given).
int Told(int error) { return error > 0 ? error : 0; }

}  // namespace

BlockSpool::BlockSpool(const std::filesystem::path& folder) {
    errno = 0;
#if defined(__linux__) && defined(O_TMPFILE)
    const std::filesystem::path in = folder.empty() ? std::filesystem::path(".") : folder;
    const int descriptor = ::open(in.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
        // On success the stream owns the descriptor and fclose closes it; on failure it is still
        // ours to close, and tmpfile gets its turn.
        file_ = ::fdopen(descriptor, "w+b");
        if (file_ == nullptr) ::close(descriptor);
    }
#else
    (void)folder;
#endif
    if (file_ == nullptr) file_ = std::tmpfile();
    if (file_ == nullptr) {
        error_ = LastError();
        return;
    }
    // setvbuf is only valid before the first read or write on the stream.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 18);
}

BlockSpool::~BlockSpool() {
    if (file_ != nullptr) std::fclose(file_);
}

void BlockSpool::Write(std::string_view bytes) {
    if (file_ == nullptr || error_ != 0 || bytes.empty()) return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) error_ = LastError();
}

void BlockSpool::CopyInto(ReplacingFile& page, std::uint64_t pieceBytes, const std::function<void()>& afterPiece) {
    if (!page.isOpen() || !page.status().ok()) return;
    errno = 0;
    // The kernel copy reads the descriptor, so bytes still in the stream's buffer would be missed.
    // When no file was opened error_ is already set, and fflush never gets a null stream.
    if (error_ == 0 && std::fflush(file_) != 0) error_ = LastError();
    if (error_ != 0) {
        page.NoteFailure("cannot write", Told(error_));
        return;
    }
    const std::uint64_t size = Position(file_);
    // A piece of 0 would leave the memory loop below reading nothing without end.
    pieceBytes = std::max<std::uint64_t>(pieceBytes, 1);
    std::uint64_t from = 0;
#if defined(__linux__)
    // File to file inside the kernel, with no copy through this process;
    // where the two files cannot be copied so (another file system, an
    // old kernel), through memory below.
    if (std::fflush(page.file()) != 0) {
        page.NoteFailure("cannot write", errno);
        return;
    }
    while (from < size) {
        // The spool is read at this explicit offset, while the null output offset appends at the
        // page's own position.
        loff_t at = static_cast<loff_t>(from);
        const auto piece = static_cast<std::size_t>(std::min(pieceBytes, size - from));
        const ssize_t copied = ::copy_file_range(fileno(file_), &at, fileno(page.file()), nullptr, piece, 0);
        if (copied <= 0) {
            const int error = copied == 0 ? EIO : errno;
            // Leaving the loop keeps `from`, so the memory path resumes after the bytes already
            // copied.
            if (error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF) break;
            page.NoteFailure("cannot write", error);
            return;
        }
        // The copied piece's room on the disk is given back, so that the
        // blocks are held about once, not in both files.
        ::fallocate(fileno(file_), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                    static_cast<off_t>(copied));
        from += static_cast<std::uint64_t>(copied);
        if (afterPiece) afterPiece();
        // The callback may have closed or failed the page.
        if (!page.isOpen() || !page.status().ok()) return;
    }
    // The page's stream goes on from where the kernel left its file.
    if (!SeekToEnd(page.file())) {
        page.NoteFailure("cannot write", errno);
        return;
    }
#endif
    if (from == size) return;
    // The stream still stands at its end after the writes, and C requires a reposition between
    // writing and reading.
    if (!SeekTo(file_, from)) {
        page.NoteFailure("cannot write", errno);
        return;
    }
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes, 1 << 20)), '\0');
    std::uint64_t sincePiece = 0;
    while (from < size) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - from));
        errno = 0;
        if (std::fread(&buffer[0], 1, want, file_) != want) {
            page.NoteFailure("cannot write", std::ferror(file_) ? errno : EIO);
            return;
        }
        if (!page.Write(buffer.data(), want)) return;
        from += want;
        sincePiece += want;
        // Reads are at most 1 MiB, so a larger piece takes several: with 3 MiB pieces and 7 MiB to
        // copy, the callback runs after 3 and 6, not after the last 1.
        if (sincePiece >= pieceBytes && afterPiece) {
            afterPiece();
            sincePiece = 0;
        }
    }
}

}  // namespace adlib_tool
