#include "media/clip_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#if !defined(_WIN32)
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace adlib_tool {
namespace {

constexpr std::uint64_t kWritebackStretch = 1u << 20;

// Leaves room in the 32-bit RIFF size for the rest of the header.
constexpr std::uint64_t kLargestData = 0xFFFFFFFFull - 36 - 1;

void PutLe(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string TemporaryName(const std::string& output, unsigned serial) {
    const std::filesystem::path path(output);
    std::filesystem::path name = path.parent_path() / ("." + path.filename().string() + ".conform-" + std::to_string(serial));
    return name.string();
}

}  // namespace

std::string ClipHeader(TargetFormat format, std::uint32_t dataBytes) {
    const bool pcm = format == TargetFormat::Pcm16;
    const std::uint32_t rate = pcm ? 16000 : 8000;
    const std::uint32_t bytesPerSample = pcm ? 2 : 1;
    std::string header = "RIFF";
    PutLe(header, 36 + dataBytes, 4);
    header += "WAVEfmt ";
    PutLe(header, 16, 4);
    PutLe(header, pcm ? 1 : format == TargetFormat::ALaw ? 6 : 7, 2);  // format tag
    PutLe(header, 1, 2);                                                // one channel
    PutLe(header, rate, 4);
    PutLe(header, rate * bytesPerSample, 4);                            // bytes a second
    PutLe(header, bytesPerSample, 2);                                   // block align
    PutLe(header, 8 * bytesPerSample, 2);                               // bits a sample
    header += "data";
    PutLe(header, dataBytes, 4);
    return header;
}

void FailWritesPastFileSizeLimit() {
#if !defined(_WIN32)
    // Past a file size limit (ulimit -f) a write must fail like a full
    // disk, so that the temporary file is removed, instead of the signal
    // ending the process with the file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

ClipWriter::ClipWriter(const std::string& output, TargetFormat format) : output_(output), format_(format) {
    FailWritesPastFileSizeLimit();
#if defined(__linux__) && defined(O_TMPFILE)
    // A file without a name until it is complete: whatever ends the
    // process (Ctrl-C, kill -9), nothing is left behind. File systems
    // without O_TMPFILE get a named temporary file instead.
    const std::filesystem::path parent = std::filesystem::path(output).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        file_ = ::fdopen(descriptor, "w+b");
        if (file_ == nullptr) ::close(descriptor);
        unnamed_ = file_ != nullptr;
    } else if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS || errno == ENOSPC ||
               errno == EDQUOT) {
        Fail("cannot create a file in its folder", errno);
    }
#endif
    std::random_device entropy;
    for (int attempt = 0; attempt < 100 && file_ == nullptr; ++attempt) {
        temporary_ = TemporaryName(output, entropy() % 100000000u);
        file_ = std::fopen(temporary_.c_str(), "w+bx");  // exclusive: never an existing file
        if (file_ == nullptr && errno != EEXIST) break;
    }
    if (file_ == nullptr) {
        const int error = errno;
        temporary_.clear();
        Fail("cannot create a file in its folder", error);
    }
    // Large writes: a clip is written in one stream, start to end.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 18);
    const std::string header = ClipHeader(format_, 0);
    Write(header.data(), header.size());
    written_ = 0;
}

ClipWriter::~ClipWriter() {
    if (file_) std::fclose(file_);
    if (!temporary_.empty()) std::remove(temporary_.c_str());
}

void ClipWriter::Fail(const std::string& what, int error) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::remove(temporary_.c_str());
        temporary_.clear();
    }
    throw ConformError(output_ + ": " + what + (error ? std::string(": ") + std::strerror(error) : std::string()));
}

void ClipWriter::Write(const void* bytes, std::size_t count) {
    if (count == 0) return;
    if (written_ + count > kLargestData) Fail("the clip would be too long for a WAVE file (4 GB)", 0);
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_) != count) Fail("cannot write", errno);
    written_ += count;
    lastByte_ = static_cast<const unsigned char*>(bytes)[count - 1];
#if defined(__linux__)
    // The disk starts writing each finished stretch at once, so the sync
    // before the rename waits only for the last one.
    if (written_ - startedWriteback_ >= kWritebackStretch) {
        if (std::fflush(file_) != 0) Fail("cannot write", errno);
        ::sync_file_range(fileno(file_), static_cast<off64_t>(startedWriteback_), 0, SYNC_FILE_RANGE_WRITE);
        startedWriteback_ = written_;
    }
#endif
}

void ClipWriter::Commit(std::uint64_t keepBytes) {
    if (keepBytes > written_) keepBytes = written_;
    if (keepBytes < written_) {
        // The tail that --trim cut: flushed first, then cut off the file.
        errno = 0;
        if (std::fflush(file_) != 0) Fail("cannot write", errno);
#if !defined(_WIN32)
        if (::ftruncate(fileno(file_), static_cast<off_t>(44 + keepBytes)) != 0) Fail("cannot shorten the clip", errno);
#else
        std::error_code error;
        std::filesystem::resize_file(temporary_, 44 + keepBytes, error);
        if (error) Fail("cannot shorten the clip: " + error.message(), 0);
#endif
        if (std::fseek(file_, 0, SEEK_END) != 0) Fail("cannot write", errno);
        if (keepBytes > 0 && format_ != TargetFormat::Pcm16 && keepBytes % 2 == 1) {
            // The last kept code, for the repeat below.
            std::fseek(file_, -1, SEEK_END);
            lastByte_ = std::fgetc(file_);
            std::fseek(file_, 0, SEEK_END);
        }
        written_ = keepBytes;
    }
    if (written_ % 2 == 1) {
        // 8-bit codes only: the last one again makes the data even without
        // a pad byte and without a click.
        const unsigned char repeat = static_cast<unsigned char>(lastByte_);
        Write(&repeat, 1);
    }
    const std::string header = ClipHeader(format_, static_cast<std::uint32_t>(written_));
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
        std::fflush(file_) != 0)
        Fail("cannot write", errno);
#if !defined(_WIN32)
    if (::fsync(fileno(file_)) != 0) Fail("cannot write", errno);
#endif
#if defined(__linux__) && defined(O_TMPFILE)
    if (unnamed_) {
        // Named beside the output just before the rename; if this process
        // ends in between, that name is what remains.
        const std::string self = "/proc/self/fd/" + std::to_string(fileno(file_));
        std::random_device entropy;
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            temporary_ = TemporaryName(output_, entropy() % 100000000u);
            linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0 && errno != EEXIST) break;
        }
        if (linked != 0) {
            const int error = errno;
            temporary_.clear();
            Fail("cannot name the finished clip in its folder", error);
        }
    }
#endif
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) Fail("cannot write", errno);
    std::error_code error;
    std::filesystem::rename(temporary_, output_, error);
    if (error) Fail("cannot rename " + temporary_ + " into place: " + error.message(), 0);
    temporary_.clear();
}

}  // namespace adlib_tool
