// Writes a WAVE clip the library accepts: "RIFF", "WAVE", a 16-byte `fmt `
// chunk first, then `data`, nothing else, the data of even length. The
// bytes go to a temporary file in the output's folder, renamed over the
// output only when complete, so a failed or interrupted run leaves the old
// file or none, never part of one.
#ifndef ADLIB_TOOLS_MEDIA_CLIP_WRITER_H
#define ADLIB_TOOLS_MEDIA_CLIP_WRITER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "media/clip_sink.h"
#include "media/conform.h"

namespace adlib_tool {

// The 44-byte header of a clip of `dataBytes` bytes in `format`.
std::string ClipHeader(TargetFormat format, std::uint32_t dataBytes);

// A write past the process's file size limit then fails as on a full disk
// (POSIX: SIGXFSZ is ignored) rather than ending the process with its
// temporary files left behind. Called by every writer; harmless to repeat.
void FailWritesPastFileSizeLimit();

class ClipWriter : public ClipSink {
public:
    // Creates the temporary file; throws ConformError naming `output`.
    ClipWriter(const std::string& output, TargetFormat format);
    // Removes the temporary file unless Commit renamed it.
    ~ClipWriter() override;
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    void Write(const void* bytes, std::size_t count) override;
    std::uint64_t dataBytes() const override { return written_; }

    // Keeps the first `keepBytes` data bytes (at most what was written; an
    // odd count of 8-bit codes gets its last code once more), writes the
    // header, flushes it to the disk and renames the file over the output.
    void Commit(std::uint64_t keepBytes) override;

private:
    [[noreturn]] void Fail(const std::string& what, int error);

    std::string output_;
    std::string temporary_;
    TargetFormat format_;
    std::FILE* file_ = nullptr;
    std::uint64_t written_ = 0;
    std::uint64_t startedWriteback_ = 0;
    bool unnamed_ = false;  // an O_TMPFILE file, named only by Commit
    int lastByte_ = 0;
};

}  // namespace adlib_tool

#endif
