#include "platform/file_access.h"

#include <cstring>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/host_calls.h"
#endif

#include "adlib.h"

namespace adlib {

#if defined(_WIN32)

std::FILE* OpenFileForReading(const char* path) {
    // _SH_DENYNO: another program may read or write the clip meanwhile.
    std::FILE* file = _fsopen(path, "rb", _SH_DENYNO);
    // Only a disk file is read: a pipe, a console or a device such as NUL
    // is refused, as on POSIX hosts.
    if (file != nullptr) {
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
        if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
            std::fclose(file);
            return nullptr;
        }
    }
    return file;
}

std::size_t ReadBytes(std::FILE* file, void* out, std::size_t bytes) { return std::fread(out, 1, bytes, file); }

void SkipForward(std::FILE* file, std::uint32_t bytes) {
    _fseeki64(file, static_cast<__int64>(bytes), SEEK_CUR);
}

std::int64_t BytesAhead(std::FILE* file) {
    struct _stat64 status;
    if (_fstat64(_fileno(file), &status) != 0) return -1;
    const __int64 position = _ftelli64(file);
    if (position < 0) return -1;
    return static_cast<std::int64_t>(status.st_size) - static_cast<std::int64_t>(position);
}

std::int64_t MeasureFileSize(std::FILE* file) {
    if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
    const __int64 size = _ftelli64(file);
    if (_fseeki64(file, 0, SEEK_SET) != 0) return -1;
    return size;
}

#else

// The build asks for 64-bit offsets on every POSIX host (_FILE_OFFSET_BITS
// on 32-bit ones): with a 32-bit off_t a skip of 2^31 bytes or more would
// go backwards, and a file of 2 GiB or more would not open.
static_assert(sizeof(off_t) == 8, "file offsets must have 64 bits");

std::FILE* OpenFileForReading(const char* path) {
    char hostPath[ADLIB_PATH_BUFFER];
    const std::size_t length = std::strlen(path);
    if (length >= sizeof hostPath) return nullptr;
    for (std::size_t i = 0; i <= length; ++i) hostPath[i] = path[i] == '\\' ? '/' : path[i];
    // Opened without blocking: a FIFO with no writer would otherwise hold
    // the caller's thread until one comes. Only a regular file is read; a
    // directory, a FIFO, a device or a socket is no clip or catalogue, and
    // a device such as /dev/zero would never end a read.
    const int descriptor = host::Open(hostPath, O_RDONLY | O_NONBLOCK);
    if (descriptor < 0) return nullptr;
    struct stat status;
    if (host::StatusOf(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        host::Close(descriptor);
        return nullptr;
    }
    // Reads then behave as those of a file opened by fopen. The flags this
    // sets are known (O_NONBLOCK was the only one the open added to the
    // access mode, which F_SETFL leaves alone), so they are not asked first.
    if (host::SetStatusFlags(descriptor, 0) == -1) {
        host::Close(descriptor);
        return nullptr;
    }
    std::FILE* file = host::StreamOver(descriptor);
    if (file == nullptr) host::Close(descriptor);
    return file;
}

std::size_t ReadBytes(std::FILE* file, void* out, std::size_t bytes) { return host::Read(file, out, bytes); }

// A chunk this small (a "fact" or "LIST" chunk before the samples) is read
// past rather than sought over: the stream's buffer mostly holds it already,
// while a seek, even one that lands inside the buffer, makes the C library
// move the descriptor and fill the buffer again.
constexpr std::uint32_t kSkippedByReading = 4096;

void SkipForward(std::FILE* file, std::uint32_t bytes) {
    if (bytes > kSkippedByReading) {
        host::Seek(file, static_cast<off_t>(bytes), SEEK_CUR);
        return;
    }
    unsigned char passed[256];
    while (bytes > 0) {
        const std::size_t piece = bytes < sizeof passed ? bytes : sizeof passed;
        // Short: the end of the file, which the next read meets as well.
        if (host::Read(file, passed, piece) != piece) return;
        bytes -= static_cast<std::uint32_t>(piece);
    }
}

std::int64_t BytesAhead(std::FILE* file) {
    struct stat status;
    if (host::StatusOf(fileno(file), &status) != 0) return -1;
    const off_t position = host::Tell(file);
    if (position < 0) return -1;
    return static_cast<std::int64_t>(status.st_size) - static_cast<std::int64_t>(position);
}

std::int64_t MeasureFileSize(std::FILE* file) {
    if (host::Seek(file, 0, SEEK_END) != 0) return -1;
    const off_t size = host::Tell(file);
    if (size < 0 || host::Seek(file, 0, SEEK_SET) != 0) return -1;
    return static_cast<std::int64_t>(size);
}

#endif

}  // namespace adlib
