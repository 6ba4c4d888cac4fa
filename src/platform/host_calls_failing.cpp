// Test-only host calls behind the same interface as host_calls.cpp: each
// call is counted and the chosen one refused (fault_injection.h). Only
// the fault-injection archive that the reliability tests link is built from
// this file; the shipped library makes the real calls, and nothing here can
// be switched on at run time.
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <unistd.h>

#include "platform/chosen_refusal.h"
#include "platform/fault_injection.h"
#include "platform/host_calls.h"

namespace adlib {
namespace {

std::mutex controlMutex;
ChosenRefusal calls;
fault_injection::RefusedHostCall refusal{nullptr, -1};
// Streams on which a read, seek or tell was refused.
std::set<std::FILE*>& BrokenStreams() {
    static std::set<std::FILE*> streams;
    return streams;
}

// True when this call is the one chosen to fail; errno is then EIO.
bool RefuseThisCall(const char* name, std::FILE* stream = nullptr) {
    const std::lock_guard<std::mutex> lock(controlMutex);
    if (!calls.Refuses()) return false;
    refusal = {name, stream != nullptr ? static_cast<std::int64_t>(ftello(stream)) : -1};
    if (stream != nullptr) BrokenStreams().insert(stream);
    errno = EIO;
    return true;
}

bool IsBroken(std::FILE* stream) {
    const std::lock_guard<std::mutex> lock(controlMutex);
    return BrokenStreams().count(stream) != 0;
}

}  // namespace

namespace fault_injection {

void FailHostCall(std::uint64_t ordinal) {
    const std::lock_guard<std::mutex> lock(controlMutex);
    calls.Choose(ordinal);
    refusal = {nullptr, -1};
}

std::uint64_t HostCallsMade() { return calls.counted(); }

const RefusedHostCall* HostCallRefused() {
    const std::lock_guard<std::mutex> lock(controlMutex);
    return calls.refused() ? &refusal : nullptr;
}

}  // namespace fault_injection

namespace host {

int Open(const char* path, int flags) { return RefuseThisCall("open") ? -1 : open(path, flags); }

int StatusOf(int descriptor, struct stat* status) {
    return RefuseThisCall("fstat") ? -1 : fstat(descriptor, status);
}

int SetStatusFlags(int descriptor, int flags) {
    return RefuseThisCall("fcntl") ? -1 : fcntl(descriptor, F_SETFL, flags);
}

std::FILE* StreamOver(int descriptor) {
    if (RefuseThisCall("fdopen")) return nullptr;
    std::FILE* file = fdopen(descriptor, "rb");
    // A new stream may have the address of one that broke and was closed.
    const std::lock_guard<std::mutex> lock(controlMutex);
    BrokenStreams().erase(file);
    return file;
}

// Never refused: a failed close still releases the descriptor on the hosts
// the library runs on, and the library has nothing to do about one.
int Close(int descriptor) { return close(descriptor); }

std::size_t Read(std::FILE* file, void* out, std::size_t bytes) {
    if (IsBroken(file) || RefuseThisCall("fread", file)) return 0;
    return std::fread(out, 1, bytes, file);
}

int Seek(std::FILE* file, off_t offset, int whence) {
    if (IsBroken(file) || RefuseThisCall("fseeko", file)) {
        errno = EIO;
        return -1;
    }
    return fseeko(file, offset, whence);
}

off_t Tell(std::FILE* file) {
    if (IsBroken(file) || RefuseThisCall("ftello", file)) {
        errno = EIO;
        return -1;
    }
    return ftello(file);
}

}  // namespace host
}  // namespace adlib
