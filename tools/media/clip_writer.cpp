#include "media/clip_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "base/wave_header.h"
#include "rules/wave_rules.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace adlib_tool {
namespace {

constexpr std::uint64_t kWritebackStretch = 1u << 20;
constexpr std::size_t kHeaderBytes = 44;

// Leaves room in the 32-bit RIFF size for the rest of the header.
constexpr std::uint64_t kLargestData = 0xFFFFFFFFull - 36 - 1;

// A build writes many clips into one folder and sweeps it once; a clip is
// never a stream (its header is written last).
ReplaceOptions ClipOptions(bool synced, bool keepExisting) {
    ReplaceOptions options;
    options.syncFile = synced;
    options.sweepLeftovers = false;
    options.keepExisting = keepExisting;
    return options;
}

}  // namespace

std::string ClipHeader(ClipFormat format, std::uint32_t dataBytes) {
    switch (format) {
        case ClipFormat::ALaw: return WaveHeader(kWaveTagALaw, adlib::kG711Rate, 8, dataBytes);
        case ClipFormat::MuLaw: return WaveHeader(kWaveTagMuLaw, adlib::kG711Rate, 8, dataBytes);
        case ClipFormat::Pcm16: break;
    }
    return WaveHeader(kWaveTagPcm, adlib::kDeliveredRate, 16, dataBytes);
}

ClipWriter::ClipWriter(const std::string& output, ClipFormat format, bool synced, bool keepExisting,
                       WrittenClipSeen seen)
    : output_(output),
      format_(format),
      synced_(synced),
      replacing_(output, ClipOptions(synced, keepExisting)),
      seen_(std::move(seen)) {
    if (!replacing_.isOpen()) throw ConformError(replacing_.status().message());
    file_ = replacing_.file();
    // The header's room, filled in by Commit.
    const std::string header = ClipHeader(format_, 0);
    held_.assign(header.begin(), header.end());
}

ClipWriter::~ClipWriter() = default;  // the replacing writer discards an uncommitted clip

void ClipWriter::Fail(const std::string& what, int error) {
    replacing_.NoteFailure(what, error);
    file_ = nullptr;
    throw ConformError(replacing_.status().message());
}

void ClipWriter::Write(const void* bytes, std::size_t count) {
    if (count == 0) return;
    if (!streaming_ && written_ + count <= kHeldClipBytes) {
        const auto* from = static_cast<const std::uint8_t*>(bytes);
        held_.insert(held_.end(), from, from + count);
        written_ += count;
        lastByte_ = from[count - 1];
        return;
    }
    if (!streaming_) StartStreaming();
    StreamOut(bytes, count);
}

// A clip grown past what is held: the header's room and the data so far
// go to the file, and the rest follows as it comes.
void ClipWriter::StartStreaming() {
    streaming_ = true;
    errno = 0;
    if (std::fwrite(held_.data(), 1, held_.size(), file_) != held_.size()) Fail("cannot write", errno);
    std::vector<std::uint8_t>().swap(held_);
}

void ClipWriter::StreamOut(const void* bytes, std::size_t count) {
    if (written_ + count > kLargestData) Fail("the clip would be too long for a WAVE file (4 GB)", 0);
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_) != count) Fail("cannot write", errno);
    written_ += count;
    lastByte_ = static_cast<const unsigned char*>(bytes)[count - 1];
#if defined(__linux__)
    // The disk starts writing each finished stretch at once, so the sync
    // before the rename waits only for the last one.
    if (written_ - startedWriteback_ >= kWritebackStretch) {
        if (std::fflush(file_) != 0) Fail("cannot write", errno);
        ::sync_file_range(fileno(file_), static_cast<off64_t>(startedWriteback_), 0, SYNC_FILE_RANGE_WRITE);
        startedWriteback_ = written_;
    }
#endif
}

// A held clip: cut to `keepBytes`, made even, its header put in front, and
// written in one piece.
void ClipWriter::CommitHeld(std::uint64_t keepBytes) {
    if (keepBytes < written_) written_ = keepBytes;
    held_.resize(kHeaderBytes + static_cast<std::size_t>(written_));
    if (written_ % 2 == 1) {
        // 8-bit codes only: the last one again makes the data even without
        // a pad byte and without a click.
        held_.push_back(held_.back());
        ++written_;
    }
    const std::string header = ClipHeader(format_, static_cast<std::uint32_t>(written_));
    std::copy(header.begin(), header.end(), held_.begin());
    // Unbuffered, so that the clip goes out in one write rather than in
    // the stream's blocks and a tail.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    errno = 0;
    if (std::fwrite(held_.data(), 1, held_.size(), file_) != held_.size()) Fail("cannot write", errno);
#if defined(__linux__)
    if (!synced_) ::sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    file_ = nullptr;
    if (const Done written = replacing_.Commit(); !written.ok()) throw ConformError(written.message());
    if (seen_) seen_(held_.data(), held_.size());
}

void ClipWriter::Commit(std::uint64_t keepBytes) {
    if (!streaming_) {
        CommitHeld(keepBytes);
        return;
    }
    if (keepBytes > written_) keepBytes = written_;
    if (keepBytes < written_) {
        // The tail that --trim cut: flushed first, then cut off the file.
        errno = 0;
        if (std::fflush(file_) != 0) Fail("cannot write", errno);
#if !defined(_WIN32)
        if (::ftruncate(fileno(file_), static_cast<off_t>(kHeaderBytes + keepBytes)) != 0) Fail("cannot shorten the clip", errno);
#else
        if (::_chsize_s(_fileno(file_), static_cast<long long>(kHeaderBytes + keepBytes)) != 0)
            Fail("cannot shorten the clip", errno);
#endif
        if (std::fseek(file_, 0, SEEK_END) != 0) Fail("cannot write", errno);
        if (keepBytes > 0 && format_ != ClipFormat::Pcm16 && keepBytes % 2 == 1) {
            // The last kept code, for the repeat below.
            std::fseek(file_, -1, SEEK_END);
            lastByte_ = std::fgetc(file_);
            std::fseek(file_, 0, SEEK_END);
        }
        written_ = keepBytes;
    }
    if (written_ % 2 == 1) {
        // 8-bit codes only: the last one again makes the data even without
        // a pad byte and without a click.
        const unsigned char repeat = static_cast<unsigned char>(lastByte_);
        Write(&repeat, 1);
    }
    const std::string header = ClipHeader(format_, static_cast<std::uint32_t>(written_));
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size())
        Fail("cannot write", errno);
#if defined(__linux__)
    // A clip left to its caller's sync starts on its way to the disk now,
    // so that the one sync of the whole folder waits for little.
    if (!synced_) {
        if (std::fflush(file_) != 0) Fail("cannot write", errno);
        ::sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#endif
    file_ = nullptr;
    if (const Done written = replacing_.Commit(); !written.ok()) throw ConformError(written.message());
}

}  // namespace adlib_tool
