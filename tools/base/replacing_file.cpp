#include "base/replacing_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;
using Native = fs::path::string_type;

// Room in a file name (255 bytes) for the temporary's own part.
constexpr std::size_t kKeptNameLength = 200;
// Forty links are followed by hand; a forty-first is reported as a loop.
constexpr int kLinkHops = 40;

// Copies char by char into the path's own character type, which is right for ASCII only. Callers
// pass the marker, dots and digits, never a user's file name.
Native Widen(const std::string& ascii) { return Native(ascii.begin(), ascii.end()); }

// Messages are byte strings, so Windows' wide paths become UTF-8; elsewhere the path's bytes pass
// unchanged.
std::string Narrow(const Native& text) {
#if defined(_WIN32)
    return fs::path(text).u8string();
#else
    return text;
#endif
}

const Native& Marker() {
    static const Native marker = Widen(".adlib-tmp-");
    return marker;
}

// ".NAME.adlib-tmp-": what every temporary of a file called NAME starts with.
Native TemporaryPrefix(const fs::path& target) {
    // The cut keeps the whole name within 255 bytes: 1 for the dot, 200 kept, 11 for the marker,
    // up to 10 for the process id, 1 dash and 9 digits make 232. Two targets that share their
    // first 200 units therefore share a prefix, and a sweep for one also covers the other.
    return Widen(".") + target.filename().native().substr(0, kKeptNameLength) + Marker();
}

long ProcessId() {
#if defined(_WIN32)
    return static_cast<long>(_getpid());
#else
    return static_cast<long>(::getpid());
#endif
}

// "PID-SERIAL" after the marker; the process id, or -1 for anything else.
long LeftoverProcess(const Native& rest) {
    const std::size_t dash = rest.find(Native::value_type('-'));
    // Both numbers must be there, and the first has at most ten digits. "417-9" gives 417; "-9",
    // "417-" and "417-9x" give -1, and a second dash fails the digit test below.
    if (dash == 0 || dash == Native::npos || dash + 1 == rest.size() || dash > 10) return -1;
    long pid = 0;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const auto c = rest[i];
        if (i == dash) continue;
        if (c < '0' || c > '9') return -1;
        if (i < dash) pid = pid * 10 + (c - '0');
    }
    return pid;
}

// Only a process that is certainly gone: one that runs under another user
// still counts as running.
bool ProcessIsGone(long pid) {
    // A malformed name arrives as -1 and counts as not gone, so its file stays. So do this
    // process's own temporaries, which another ReplacingFile may still be writing.
    if (pid <= 0 || pid == ProcessId()) return false;
#if defined(_WIN32)
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    // Windows reports an invalid parameter for an id that no process has. Any other error, such as
    // access denied, leaves the process counted as running.
    if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    // A process object can outlive its process while a handle is open, so opening it proves
    // nothing; the wait with a zero timeout tells whether it has ended.
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
#else
    // Signal 0 delivers nothing and only checks the id. EPERM means that the process exists under
    // another user, so only ESRCH counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

// Removes the leftovers in `folder` whose names start with one of
// `prefixes` (all of them when `prefixes` is empty).
void SweepNames(const fs::path& folder, const std::set<Native>& prefixes) {
    std::error_code error;
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    // The error_code forms keep a sweep from throwing: a folder that is absent or cannot be read
    // just ends the loop, and the write that follows goes on.
    for (fs::directory_iterator entry(where, error), end; !error && entry != end; entry.increment(error)) {
        const Native name = entry->path().filename().native();
        if (name.empty() || name[0] != '.') continue;
        // The last marker counts, because the target's own name may contain the same text.
        const std::size_t marker = name.rfind(Marker());
        if (marker == Native::npos) continue;
        if (!prefixes.empty() && !prefixes.count(name.substr(0, marker + Marker().size()))) continue;
        if (!ProcessIsGone(LeftoverProcess(name.substr(marker + Marker().size())))) continue;
        std::error_code ignored;
        // Looks at the entry itself and not at what it links to, so a symbolic link or a folder
        // with a matching name is left alone.
        if (fs::symlink_status(entry->path(), ignored).type() == fs::file_type::regular)
            fs::remove(entry->path(), ignored);
    }
}

// Zero means that no system reason is known, and the message then ends without one.
std::string ErrorText(int error) { return error ? std::string(": ") + std::strerror(error) : std::string(); }

Done UsableFolder(const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (status.type() == fs::file_type::not_found)
        return Failed("the folder " + Narrow(folder.native()) + " does not exist");
    if (status.type() != fs::file_type::directory) return Failed(Narrow(folder.native()) + " is not a folder");
    return {};
}

// Exclusive creation fails with EEXIST on any name already there, even a dangling symbolic link,
// so a temporary never opens someone else's file. The constructor takes that errno as its cue to
// try another name.
int OpenExclusive(const fs::path& path, int mode) {
#if defined(_WIN32)
    (void)mode;
    return ::_wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
    return ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, mode);
#endif
}

// On false, errno holds the reason, and Commit reads it before any other call can change it.
bool SyncDescriptor(int descriptor) {
#if defined(_WIN32)
    return ::_commit(descriptor) == 0;
#else
    return ::fsync(descriptor) == 0;
#endif
}

// Gives the finished temporary the target's name only while that name is
// free: EEXIST (or Windows' ERROR_ALREADY_EXISTS) when a file took it.
// The failure is the system's words.
Done RenameIfFree(const fs::path& from, const fs::path& to, bool& existed) {
    existed = false;
#if defined(_WIN32)
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD error = ::GetLastError();
    existed = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return Failed(std::system_category().message(static_cast<int>(error)));
#else
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS) {
        existed = errno == EEXIST;
        return Failed(std::strerror(errno));
    }
#endif
    // Where the file system cannot rename without replacing: a second
    // name, then the temporary's dropped (link() never replaces).
    if (::link(from.c_str(), to.c_str()) != 0) {
        existed = errno == EEXIST;
        return Failed(std::strerror(errno));
    }
    ::unlink(from.c_str());
    return {};
#endif
}

Done RenameOver(const fs::path& from, const fs::path& to) {
#if defined(_WIN32)
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    return Failed(std::system_category().message(static_cast<int>(::GetLastError())));
#else
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    return Failed(std::strerror(errno));
#endif
}

#if defined(__linux__) && defined(O_TMPFILE)
// Gives the unnamed file open as `descriptor` (`self` in /proc) the name
// `path`; fails with EEXIST where the name is taken.
int LinkDescriptor(const std::string& self, int descriptor, const fs::path& path) {
    const int linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT)  // no /proc: the descriptor itself, where allowed
        return ::linkat(descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    return linked;
}
#endif

}  // namespace

// A const array at namespace scope has internal linkage by default; the header's extern
// declaration, included above, is what lets other sources link to it.
const char kExistsUseForce[] = "exists; --force replaces it";

// The setting holds for the whole process, and an ignored signal stays ignored in programs it
// later executes.
void FailWritesPastFileSizeLimit() {
#if !defined(_WIN32)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

ResolvedOutput ResolveOutput(const fs::path& target) {
    ResolvedOutput out;
    out.named = target;
    std::error_code error;
    // What the path leads to now, every link followed by the system (so
    // /dev/stdout reaches the pipe or file it stands for).
    const fs::file_status status = fs::status(target, error);
    switch (status.type()) {
        case fs::file_type::regular:
            out.kind = OutputKind::RegularFile;
            out.real = fs::canonical(target, error);
            if (error) out.writable = Failed(error.message());
            return out;
        case fs::file_type::directory: out.kind = OutputKind::Directory; return out;
        case fs::file_type::fifo:
        case fs::file_type::character:
            out.kind = OutputKind::Stream;
            out.real = target;
            return out;
        case fs::file_type::not_found: break;
        case fs::file_type::none:
            out.kind = OutputKind::Other;
            out.writable = Failed(error.message());
            return out;
        default: out.kind = OutputKind::Other; return out;
    }
    // Nothing there: a link that names nothing yet leads to the file it
    // would create, so follow the links by hand.
    fs::path at = target;
    for (int hops = 0; fs::symlink_status(at, error).type() == fs::file_type::symlink; ++hops) {
        const fs::path next = fs::read_symlink(at, error);
        if (error || hops == kLinkHops) {
            out.kind = OutputKind::Other;
            out.writable = Failed(error ? error.message() : std::string("too many levels of symbolic links"));
            return out;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    const fs::path name = at.filename();
    if (name.empty() || name == "." || name == "..") {
        out.kind = OutputKind::Directory;
        return out;
    }
    const fs::path folder = at.parent_path().empty() ? fs::path(".") : at.parent_path();
    out.writable = UsableFolder(folder);
    if (!out.writable.ok()) return out;
    out.real = fs::canonical(folder, error) / name;
    if (error) out.writable = Failed(error.message());
    return out;
}

// Asks the file system afresh, links followed, so the words describe what is there at the moment
// of the call.
std::string OutputKindText(const fs::path& target) {
    std::error_code error;
    switch (fs::status(target, error).type()) {
        case fs::file_type::directory: return "a directory";
        case fs::file_type::fifo: return "a FIFO";
        case fs::file_type::character: return "a character device";
        case fs::file_type::block: return "a block device";
        case fs::file_type::socket: return "a socket";
        case fs::file_type::regular: return "a file";
        case fs::file_type::not_found: return "nothing";
        default: return "not a regular file";
    }
}

// The name lies in the target's own folder, so the later rename stays within one file system. The
// atomic counter keeps names apart between threads, and the random start makes a clash with
// leftovers of an earlier process that had the same id unlikely. Uniqueness is not promised:
// creators must still open exclusively and retry.
fs::path TemporaryNameFor(const fs::path& target) {
    static std::atomic<unsigned> serial{0};
    static const unsigned start = std::random_device{}();
    const unsigned n = (start + serial.fetch_add(1)) % 1000000000u;
    return target.parent_path() / (TemporaryPrefix(target) + Widen(std::to_string(ProcessId()) + "-" + std::to_string(n)));
}

// Give it the resolved path, as the constructor does. A symbolic link's own name would yield
// another prefix, and perhaps another folder, than its temporaries have.
void SweepLeftovers(const fs::path& target) { SweepNames(target.parent_path(), {TemporaryPrefix(target)}); }

void RemoveLeftoverTemporaries(const std::vector<fs::path>& targets) {
    std::map<fs::path, std::set<Native>> prefixesByFolder;
    // Targets a/x, a/y and b/z give two entries, so folder a is read once with two prefixes. No
    // set is ever empty here, which matters because SweepNames takes an empty set to mean every
    // leftover.
    for (const fs::path& target : targets) prefixesByFolder[target.parent_path()].insert(TemporaryPrefix(target));
    for (const auto& [folder, prefixes] : prefixesByFolder) SweepNames(folder, prefixes);
}

void SweepFolder(const fs::path& folder) { SweepNames(folder, {}); }

Done SyncFolder(const fs::path& folder) {
#if defined(_WIN32)
    (void)folder;  // a rename with MOVEFILE_WRITE_THROUGH is on the disk when it returns
    return {};
#else
    const fs::path where = folder.empty() ? fs::path(".") : folder;
    const int descriptor = ::open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return Failed(std::strerror(errno));
    const bool synced = ::fsync(descriptor) == 0;
    const int error = errno;
    ::close(descriptor);
    if (!synced) return Failed(std::strerror(error));
    return {};
#endif
}

Done SyncFileSystemOf(const fs::path& path) {
#if defined(__linux__)
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return Failed(std::strerror(errno));
    const bool synced = ::syncfs(descriptor) == 0;
    const int error = errno;
    ::close(descriptor);
    if (!synced) return Failed(std::strerror(error));
    return {};
#elif defined(_WIN32)
    (void)path;
    return {};
#else
    (void)path;
    ::sync();
    return {};
#endif
}

ReplacingFile::ReplacingFile(const fs::path& target, const ReplaceOptions& options)
    : named_(target), options_(options) {
    if (options_.refuseLinks) {
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(target, error))) {
            Fail("is a link; this file is never written through a link", 0);
            return;
        }
    }
    const ResolvedOutput resolved = ResolveOutput(target);
    if (!resolved.writable.ok()) {
        Fail("cannot create a file in its folder: " + resolved.writable.message(), 0);
        return;
    }
    switch (resolved.kind) {
        case OutputKind::Directory: Fail("is a directory; name a file to write", 0); return;
        case OutputKind::Other: Fail("is " + OutputKindText(target) + "; it is never written", 0); return;
        case OutputKind::Stream:
            if (!options_.streamIntoDevices) {
                Fail("is " + OutputKindText(target) + "; this output must be a regular file", 0);
                return;
            }
            break;
        case OutputKind::RegularFile:
            if (options_.keepExisting) {
                Fail(kExistsUseForce, 0);
                return;
            }
            break;
        case OutputKind::Missing: break;
    }
    real_ = resolved.real;
    int descriptor = -1;
#if defined(_WIN32)
    if (resolved.kind == OutputKind::Stream) {
        descriptor = ::_wopen(target.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        if (descriptor < 0) {
            Fail("cannot open for writing", errno);
            return;
        }
        streaming_ = true;
    }
    const int mode = 0;
#else
    if (resolved.kind == OutputKind::Stream) {
        // Written in place, as a shell's redirection would (a FIFO waits
        // here for its reader).
        descriptor = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (descriptor < 0) {
            Fail("cannot open for writing", errno);
            return;
        }
        streaming_ = true;
    }
    // A replaced file keeps its permissions.
    int mode = 0666;
    struct stat old {};
    const bool replacing = resolved.kind == OutputKind::RegularFile && ::stat(real_.c_str(), &old) == 0;
    if (replacing) mode = static_cast<int>(old.st_mode & 0777);
    targetExisted_ = replacing;
#endif
    if (!streaming_ && options_.sweepLeftovers) SweepLeftovers(real_);
#if defined(__linux__) && defined(O_TMPFILE)
    // An unnamed file is named later through /proc; without it (a chroot)
    // naming it needs a privilege that a user namespace does not give, so
    // it gets a hidden name from the start.
    if (!streaming_ && options_.unnamedTemporary && ::access("/proc/self/fd", X_OK) == 0) {
        // No name until it is complete: whatever ends the process, nothing
        // is left. File systems without O_TMPFILE get a hidden name instead.
        descriptor = ::open(real_.parent_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            unnamed_ = true;
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            Fail("cannot create a file in its folder", errno);
            return;
        }
    }
#endif
    for (int attempt = 0; descriptor < 0 && !streaming_ && attempt < 100; ++attempt) {
        temporary_ = TemporaryNameFor(real_);
        descriptor = OpenExclusive(temporary_, mode);
        if (descriptor < 0 && errno != EEXIST) break;
    }
    if (descriptor < 0) {
        const int error = errno;
        temporary_.clear();
        Fail("cannot create a file in its folder", error);
        return;
    }
#if !defined(_WIN32)
    // A replaced file keeps its owner where the process may give it (root
    // editing another user's files must not take them over), then its
    // permissions, which the process's umask must not take from.
    if (replacing && !streaming_) {
        // Where the process may not give it away, the file is the
        // process's own, as any file it makes; nothing more is to be done.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
            ::fchown(descriptor, old.st_uid, old.st_gid) != 0) {
        }
        (void)::fchmod(descriptor, static_cast<mode_t>(mode));
    }
#endif
    file_ = ::fdopen(descriptor, streaming_ ? "wb" : "w+b");
    if (file_ == nullptr) {
        const int error = errno;
#if defined(_WIN32)
        ::_close(descriptor);
#else
        ::close(descriptor);
#endif
        Fail("cannot create a file in its folder", error);
        return;
    }
    // Large writes: a clip or a page is written in one stream, start to end.
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 18);
}

ReplacingFile::~ReplacingFile() {
    if (!committed_) Discard();
}

void ReplacingFile::Fail(const std::string& what, int error) {
    if (status_.ok()) status_ = Failed(Narrow(named_.native()) + ": " + what + ErrorText(error));
    Discard();
}

void ReplacingFile::NoteFailure(const std::string& what, int error) { Fail(what, error); }

bool ReplacingFile::Write(const void* bytes, std::size_t count) {
    if (!status_.ok() || file_ == nullptr) return false;
    if (count == 0) return true;
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_) != count) {
        Fail("cannot write", errno);
        return false;
    }
    return true;
}

// Can be called repeatedly. The file is closed before its name is removed, as Windows needs; an
// unnamed file vanishes with its last descriptor. Bytes already sent to a stream cannot be taken
// back.
void ReplacingFile::Discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        temporary_.clear();
    }
}

Done ReplacingFile::Commit() {
    if (!status_.ok() || file_ == nullptr) {
        if (status_.ok()) status_ = Failed(Narrow(named_.native()) + ": was not opened");
        return status_;
    }
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) {
        Fail("cannot write", errno);
        return status_;
    }
    if (streaming_) {
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0) {
            Fail("cannot write", errno);
            return status_;
        }
        committed_ = true;
        return {};
    }
    if (options_.syncFile && !SyncDescriptor(fileno(file_))) {
        Fail("cannot write", errno);
        return status_;
    }
#if defined(__linux__) && defined(O_TMPFILE)
    if (unnamed_) {
        const std::string self = "/proc/self/fd/" + std::to_string(fileno(file_));
        // A new file takes its name in one step, with nothing in between.
        if (!targetExisted_ || options_.keepExisting) {
            if (LinkDescriptor(self, fileno(file_), real_) == 0) {
                std::fclose(file_);
                file_ = nullptr;
                committed_ = true;
                return SyncFolderAfterRename();
            }
            if (errno == EEXIST && options_.keepExisting) {
                Fail(kExistsUseForce, 0);
                return status_;
            }
        }
        // Else named beside the target just before the rename; a process
        // that ends in between leaves that name, which the sweep knows.
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            temporary_ = TemporaryNameFor(real_);
            linked = LinkDescriptor(self, fileno(file_), temporary_);
            if (linked != 0 && errno != EEXIST) break;
        }
        if (linked != 0) {
            const int error = errno;
            temporary_.clear();
            Fail("cannot name the finished file in its folder", error);
            return status_;
        }
    }
#endif
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) {
        Fail("cannot write", errno);
        return status_;
    }
    if (options_.keepExisting) {
        bool existed = false;
        if (Done renamed = RenameIfFree(temporary_, real_, existed); !renamed.ok()) {
            Fail(existed ? std::string(kExistsUseForce)
                         : "cannot rename its temporary file into place: " + renamed.message(),
                 0);
            return status_;
        }
    } else if (Done renamed = RenameOver(temporary_, real_); !renamed.ok()) {
        Fail("cannot rename its temporary file into place: " + renamed.message(), 0);
        return status_;
    }
    temporary_.clear();
    committed_ = true;
    return SyncFolderAfterRename();
}

Done ReplacingFile::SyncFolderAfterRename() {
    if (!options_.syncFile) return {};
    if (Done synced = SyncFolder(real_.parent_path()); !synced.ok()) {
        status_ = Failed(Narrow(named_.native()) + ": written, but its folder could not be synced: " + synced.message());
        return status_;
    }
    return {};
}

Done ReplaceFileWith(const fs::path& target, std::string_view bytes, const ReplaceOptions& options) {
    ReplacingFile file(target, options);
    file.Write(bytes);
    return file.Commit();
}

// The base class is built before buffer_, so it starts with no buffer. Setting it here also clears
// the badbit that a null buffer causes.
ReplacingFileStream::ReplacingFileStream(ReplacingFile& file) : std::ostream(nullptr), buffer_(file) {
    rdbuf(&buffer_);
}

// The buffer has no put area, so single characters arrive here one by one and the only buffering
// is that of the FILE. End-of-file as argument means there is nothing to write, which counts as
// success.
ReplacingFileStream::Buffer::int_type ReplacingFileStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return file_.Write(&byte, 1) ? c : traits_type::eof();
}

// A count short of the one asked for makes the ostream set badbit. Flushing the ostream does not
// flush the FILE; Commit does.
std::streamsize ReplacingFileStream::Buffer::xsputn(const char* bytes, std::streamsize count) {
    return file_.Write(bytes, static_cast<std::size_t>(count)) ? count : 0;
}

}  // namespace adlib_tool
