// Writes a WAVE clip the library accepts: "RIFF", "WAVE", a 16-byte `fmt `
// chunk first, then `data`, nothing else, the data of even length. The
// bytes go through the tool's replacing writer (replacing_file.h), renamed
// over the output only when complete, so a failed or interrupted run leaves
// the old file or none, never part of one.
#ifndef ADLIB_TOOLS_MEDIA_CLIP_WRITER_H
#define ADLIB_TOOLS_MEDIA_CLIP_WRITER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/replacing_file.h"
#include "media/clip_sink.h"
#include "media/conform.h"

namespace adlib_tool {

// The 44-byte header of a clip of `dataBytes` bytes in `format` (the
// tool's one header writer, clip/wave_header.h).
std::string ClipHeader(ClipFormat format, std::uint32_t dataBytes);

class ClipWriter : public ClipSink {
public:
    // Creates the temporary file; throws ConformError naming `output`.
    // `synced` false leaves syncing to a caller that syncs a whole folder;
    // `keepExisting` refuses to replace a file (ReplaceOptions::keepExisting).
    // `seen`, when given, gets the clip's bytes once they are written, for
    // a clip short enough to be held until Commit (kHeldClipBytes); a
    // longer one is streamed to its file and never shown.
    ClipWriter(const std::string& output, ClipFormat format, bool synced = true, bool keepExisting = false,
               WrittenClipSeen seen = {});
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

    // The data bytes held in memory before a clip is streamed instead:
    // most clips go to their file in one write, with their header.
    static constexpr std::size_t kHeldClipBytes = std::size_t{1} << 20;

private:
    [[noreturn]] void Fail(const std::string& what, int error);
    void StartStreaming();
    void StreamOut(const void* bytes, std::size_t count);
    void CommitHeld(std::uint64_t keepBytes);

    std::string output_;
    ClipFormat format_;
    bool synced_;
    ReplacingFile replacing_;
    std::FILE* file_ = nullptr;  // replacing_'s temporary
    WrittenClipSeen seen_;
    // The header's room and the data, while the clip is held; emptied once
    // it is streamed.
    std::vector<std::uint8_t> held_;
    bool streaming_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t startedWriteback_ = 0;
    int lastByte_ = 0;
};

}  // namespace adlib_tool

#endif
