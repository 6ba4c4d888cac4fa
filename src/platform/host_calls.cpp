/*
 * Passes each file-layer call straight to POSIX with no retry or check, so results and errno reach
 * the caller unchanged; on Windows it compiles to nothing.
 */
#include "platform/host_calls.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <unistd.h>

namespace adlib {
namespace host {

int Open(const char* path, int flags) { return open(path, flags); }

int StatusOf(int descriptor, struct stat* status) { return fstat(descriptor, status); }

int SetStatusFlags(int descriptor, int flags) { return fcntl(descriptor, F_SETFL, flags); }

// On success the stream owns the descriptor and fclose closes it; on null the caller must still
// close it.
std::FILE* StreamOver(int descriptor) { return fdopen(descriptor, "rb"); }

int Close(int descriptor) { return close(descriptor); }

// Item size 1 makes the result a byte count, even for a short read.
std::size_t Read(std::FILE* file, void* out, std::size_t bytes) { return std::fread(out, 1, bytes, file); }

int Seek(std::FILE* file, off_t offset, int whence) { return fseeko(file, offset, whence); }

off_t Tell(std::FILE* file) { return ftello(file); }

}  // namespace host
}  // namespace adlib

#endif
