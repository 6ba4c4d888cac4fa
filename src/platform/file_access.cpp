#include "platform/file_access.h"

#include <cstring>

#if defined(_WIN32)
#include <share.h>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

#include "adlib.h"

namespace adlib {

#if defined(_WIN32)

std::FILE* OpenFileForReading(const char* path) {
    // _SH_DENYNO: another program may read or write the clip meanwhile.
    return _fsopen(path, "rb", _SH_DENYNO);
}

void SkipForward(std::FILE* file, std::uint32_t bytes) {
    _fseeki64(file, static_cast<__int64>(bytes), SEEK_CUR);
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
    std::FILE* file = std::fopen(hostPath, "rb");
    // POSIX lets a directory be opened for reading; it is no file to read,
    // as it is not on Windows either.
    struct stat status;
    if (file != nullptr && (fstat(fileno(file), &status) != 0 || S_ISDIR(status.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

void SkipForward(std::FILE* file, std::uint32_t bytes) {
    fseeko(file, static_cast<off_t>(bytes), SEEK_CUR);
}

std::int64_t MeasureFileSize(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(file);
    if (fseeko(file, 0, SEEK_SET) != 0) return -1;
    return static_cast<std::int64_t>(size);
}

#endif

}  // namespace adlib
