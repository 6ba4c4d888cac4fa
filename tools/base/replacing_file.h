// The one way the tool replaces a file. The bytes go to a temporary file in
// the real folder of the file they replace (an unnamed one where the system
// has O_TMPFILE; elsewhere a hidden name that only this helper makes, with
// the writing process's id in it), are synced, renamed over the target, and
// the folder is synced. Until that rename the old file stays whole, and
// whatever ends the write (a full disk, a file size limit, an I/O error, a
// kill) leaves no temporary behind, or, where a kill came while the file had
// a name, one that the next write of the same target removes once its
// process is gone. A live process's temporary is never touched.
#ifndef ADLIB_TOOLS_BASE_REPLACING_FILE_H
#define ADLIB_TOOLS_BASE_REPLACING_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace adlib_tool {

// A write past the process's file size limit (ulimit -f) then fails with
// EFBIG, as on a full disk, and the writer says so and cleans up, instead
// of SIGXFSZ ending the process with a partial file. The tool calls it
// once at its start.
void FailWritesPastFileSizeLimit();

enum class OutputKind {
    Missing,      // nothing there yet: a file is created
    RegularFile,  // replaced
    Stream,       // a FIFO or a character device: written into as it is
    Directory,
    Other,        // a socket or a block device: never written
};

// The words of a refusal to write over an existing file, after its name.
extern const char kExistsUseForce[];

// What a path to be written leads to, symlinks followed.
struct ResolvedOutput {
    std::filesystem::path named;  // as given
    std::filesystem::path real;   // the file replaced or created, in its real folder; for a stream, as named
    OutputKind kind = OutputKind::Missing;
    // Done unless it cannot be written at all: then why ("the folder X
    // does not exist", a link loop), the kind still saying what is there.
    Done writable;
};

ResolvedOutput ResolveOutput(const std::filesystem::path& target);

// "a FIFO", "a character device", "a directory", ...
std::string OutputKindText(const std::filesystem::path& target);

struct ReplaceOptions {
    // False where the caller syncs a whole folder itself before it makes
    // the folder visible: then neither the file nor its folder is synced.
    bool syncFile = true;
    // Remove what killed writers of the same target left (see above).
    // Off for writers of many files in one folder, which sweep once.
    bool sweepLeftovers = true;
    // A FIFO or character device at the target is written into as a
    // stream; otherwise it is refused.
    bool streamIntoDevices = false;
    // O_TMPFILE where the system has it; off only to test the named path.
    bool unnamedTemporary = true;
    // An existing regular file at the target is kept and the write refused
    // ("exists; --force replaces it"): what a command does without
    // --force. Checked when the temporary is opened and again as the file
    // takes its name, which then never replaces one made in between.
    bool keepExisting = false;
    // A link at the target is refused rather than followed: for the
    // tool's own files, which are regular files it replaces, never a way
    // onto a file it did not make.
    bool refuseLinks = false;
};

class ReplacingFile {
public:
    // Opens the temporary; on failure `status()` says why.
    explicit ReplacingFile(const std::filesystem::path& target, const ReplaceOptions& options = {});
    // Discards the temporary unless Commit succeeded.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Done while all is well; else the first failure, naming the target.
    const Done& status() const { return status_; }
    bool isOpen() const { return file_ != nullptr; }
    bool streaming() const { return streaming_; }
    // The temporary (or the stream), for writers that seek or truncate.
    std::FILE* file() const { return file_; }
    // The name written as given, as messages show it.
    const std::filesystem::path& target() const { return named_; }

    // False (and status() failed) once a write has failed.
    bool Write(const void* bytes, std::size_t count);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // A write that failed outside Write (a writer using file() directly).
    void NoteFailure(const std::string& what, int error);

    // Flushes, syncs, renames over the target and syncs the folder.
    // Done, or a failure naming the target: then the target is as it was
    // and no temporary remains (save when only the folder's sync after the
    // rename failed: the new file is in place, and the message says it may
    // not be on the disk yet).
    Done Commit();
    // Drops the temporary; the target stays as it was.
    void Discard();

private:
    void Fail(const std::string& what, int error);
    Done SyncFolderAfterRename();

    std::filesystem::path named_;
    std::filesystem::path real_;
    std::filesystem::path temporary_;  // the temporary's name, while it has one
    ReplaceOptions options_;
    std::FILE* file_ = nullptr;
    bool unnamed_ = false;
    bool targetExisted_ = true;  // false: a new file, which may take its name directly
    bool streaming_ = false;
    bool committed_ = false;
    Done status_;
};

// Writes `bytes` to `target` through a ReplacingFile: its Commit.
Done ReplaceFileWith(const std::filesystem::path& target, std::string_view bytes,
                     const ReplaceOptions& options = {});

// An std::ostream onto a ReplacingFile, for writers that speak streams; a
// failed write sets badbit and fails the file's status.
class ReplacingFileStream : public std::ostream {
public:
    explicit ReplacingFileStream(ReplacingFile& file);

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(ReplacingFile& file) : file_(file) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* bytes, std::streamsize count) override;

    private:
        ReplacingFile& file_;
    };
    Buffer buffer_;
};

// The hidden name this helper gives a temporary of `target` in its folder:
// ".NAME.adlib-tmp-PID-N". For a writer that must stage a file under a name
// of its own before it takes its place; the sweep knows these names too.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target);

// Removes the temporaries of `target` (or of each of `targets`, reading
// each folder once) that killed processes left; a file whose process
// still runs stays.
void SweepLeftovers(const std::filesystem::path& target);
void RemoveLeftoverTemporaries(const std::vector<std::filesystem::path>& targets);
// Every such leftover in `folder`, whatever its target.
void SweepFolder(const std::filesystem::path& folder);

// Syncs a folder's entries (the names renamed into it); the failure is the
// system's words alone ("Input/output error"), for the caller to name.
Done SyncFolder(const std::filesystem::path& folder);
// Syncs everything written to the file system that holds `path` (Linux:
// syncfs), for a caller that wrote many files with syncFile off; fails as
// SyncFolder does.
Done SyncFileSystemOf(const std::filesystem::path& path);

}  // namespace adlib_tool

#endif
