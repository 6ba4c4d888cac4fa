// The calls into a POSIX host that the file layer makes (file_access.cpp),
// each behind a function of its own, so that a test build can substitute
// ones that fail on demand (host_calls_failing.cpp), as memory.h does for
// allocation. Each does exactly what the call it is named after does.
#ifndef ADLIB_PLATFORM_HOST_CALLS_H
#define ADLIB_PLATFORM_HOST_CALLS_H

#if !defined(_WIN32)

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdio>

namespace adlib {
namespace host {

int Open(const char* path, int flags);                  // open
int StatusOf(int descriptor, struct stat* status);       // fstat
int SetStatusFlags(int descriptor, int flags);           // fcntl F_SETFL
std::FILE* StreamOver(int descriptor);                   // fdopen, mode "rb"
int Close(int descriptor);                               // close
std::size_t Read(std::FILE* file, void* out, std::size_t bytes);  // fread
int Seek(std::FILE* file, off_t offset, int whence);     // fseeko
off_t Tell(std::FILE* file);                             // ftello

}  // namespace host
}  // namespace adlib

#endif

#endif
