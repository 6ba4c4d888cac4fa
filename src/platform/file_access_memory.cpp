// The file layer of the fuzz build: files live in memory (memory_files.h)
// and open as stdio streams over it (glibc's fopencookie), so that the
// rest of the library reads them with the same fread, fseeko and fclose as
// it reads the host's files. Path rules as on a POSIX host: backslashes
// become '/', a run of separators counts as one. A seek past the end is
// allowed and the next read meets the end, as with a regular file.
// Built only into the fuzz targets; the shipped library keeps
// file_access.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "adlib.h"
#include "platform/file_access.h"
#include "platform/memory_files.h"

namespace adlib {
namespace {

struct Contents {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

std::mutex filesMutex;
std::map<std::string, Contents, std::less<>>& Files() {
    static std::map<std::string, Contents, std::less<>> files;
    return files;
}

// The path as a POSIX host reads it, into `host` (room for
// ADLIB_PATH_BUFFER bytes); false when it does not fit.
bool HostForm(const char* path, char* host, std::size_t& length) {
    length = 0;
    for (const char* c = path; *c != '\0'; ++c) {
        const char next = *c == '\\' ? '/' : *c;
        if (next == '/' && length > 0 && host[length - 1] == '/') continue;
        if (length + 1 >= ADLIB_PATH_BUFFER) return false;
        host[length++] = next;
    }
    host[length] = '\0';
    return true;
}

struct OpenFile {
    Contents contents;
    std::int64_t position = 0;
    char buffer[BUFSIZ];  // the stream's buffer, taken with the record
};

ssize_t ReadCookie(void* cookie, char* out, std::size_t size) {
    auto* file = static_cast<OpenFile*>(cookie);
    const auto length = static_cast<std::int64_t>(file->contents.size);
    if (file->position >= length) return 0;
    const std::size_t count = std::min<std::size_t>(size, static_cast<std::size_t>(length - file->position));
    std::memcpy(out, file->contents.data + file->position, count);
    file->position += static_cast<std::int64_t>(count);
    return static_cast<ssize_t>(count);
}

int SeekCookie(void* cookie, off64_t* offset, int whence) {
    auto* file = static_cast<OpenFile*>(cookie);
    std::int64_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = static_cast<std::int64_t>(file->contents.size);
    const std::int64_t target = base + *offset;
    if (target < 0) return -1;
    file->position = target;
    *offset = target;
    return 0;
}

int CloseCookie(void* cookie) {
    delete static_cast<OpenFile*>(cookie);
    return 0;
}

}  // namespace

namespace memory_files {

void Place(const char* path, const std::uint8_t* data, std::size_t size) {
    char host[ADLIB_PATH_BUFFER];
    std::size_t length = 0;
    if (!HostForm(path, host, length)) return;
    const std::lock_guard<std::mutex> lock(filesMutex);
    Files()[std::string(host, length)] = Contents{data, size};
}

void RemoveAll() {
    const std::lock_guard<std::mutex> lock(filesMutex);
    Files().clear();
}

}  // namespace memory_files

std::FILE* OpenFileForReading(const char* path) {
    char host[ADLIB_PATH_BUFFER];
    std::size_t length = 0;
    if (std::strlen(path) >= ADLIB_PATH_BUFFER || !HostForm(path, host, length)) return nullptr;
    Contents contents;
    {
        const std::lock_guard<std::mutex> lock(filesMutex);
        const auto found = Files().find(std::string_view(host, length));
        if (found == Files().end()) return nullptr;
        contents = found->second;
    }
    auto* file = new OpenFile{contents, 0, {}};
    std::FILE* stream = fopencookie(file, "rb", cookie_io_functions_t{ReadCookie, nullptr, SeekCookie, CloseCookie});
    if (stream == nullptr) {
        delete file;
        return nullptr;
    }
    // The buffer comes with the record: one allocation per open, not two.
    std::setvbuf(stream, file->buffer, _IOFBF, sizeof file->buffer);
    return stream;
}

std::size_t ReadBytes(std::FILE* file, void* out, std::size_t bytes) { return std::fread(out, 1, bytes, file); }

void SkipForward(std::FILE* file, std::uint32_t bytes) {
    fseeko(file, static_cast<off_t>(bytes), SEEK_CUR);
}

std::int64_t BytesAhead(std::FILE* file) {
    const off_t position = ftello(file);
    if (position < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
    const off_t end = ftello(file);
    if (end < 0 || fseeko(file, position, SEEK_SET) != 0) return -1;
    return static_cast<std::int64_t>(end) - static_cast<std::int64_t>(position);
}

std::int64_t MeasureFileSize(std::FILE* file) {
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    const off_t size = ftello(file);
    if (fseeko(file, 0, SEEK_SET) != 0) return -1;
    return static_cast<std::int64_t>(size);
}

}  // namespace adlib
