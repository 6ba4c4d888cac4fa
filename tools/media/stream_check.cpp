/*
 * Checks that Ogg and FLAC data is whole without keeping any audio. OggPageFault and OggEndFault
 * both judge what ScanOgg finds in a walk over the pages with libogg. FlacStreamFault runs libFLAC
 * with callbacks that share one FlacCheck, then compares the frames counted with the number
 * stated. Each check reads from byte 0 on its own and returns either an empty Done or the fault as
 * text.
 */
#include "media/stream_check.h"

#include <map>
#include <string>
#include <vector>

#include <FLAC/stream_decoder.h>
#include <ogg/ogg.h>

namespace adlib_tool {
namespace {

constexpr std::size_t kReadBytes = 1 << 16;

// The state libFLAC hands back to the callbacks as their data pointer. bytes is borrowed and must
// outlive the decoder's run; frames counts samples per channel, not FLAC's own blocks.
struct FlacCheck {
    InputBytes* bytes = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t stated = 0;
    std::uint64_t frames = 0;
    std::string error;
};

// count holds the room in the buffer on entry and the bytes delivered on return. Zero bytes must
// be reported as the end, or the decoder could go on asking.
FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* count, void* data) {
    auto& check = *static_cast<FlacCheck*>(data);
    const std::size_t got = check.bytes->ReadAt(check.offset, buffer, *count);
    check.offset += got;
    *count = got;
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

// The decoder needs a write callback, though frames are only skipped: a
// skipped frame is never written.
FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[],
                                         void*) {
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

const char* FlacErrorText(FLAC__StreamDecoderErrorStatus status) {
    switch (status) {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return "the decoder lost the frames' sync";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return "a frame header is broken";
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return "a frame's checksum is wrong";
        default: return "a frame cannot be decoded";
    }
}

void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data) {
    auto& check = *static_cast<FlacCheck*>(data);
    // Only the first error is kept, since one damaged spot can make the decoder report several.
    if (check.error.empty()) check.error = FlacErrorText(status);
}

}  // namespace

namespace {

// What a walk over every Ogg page finds.
struct OggScan {
    std::string fault;           // a damaged or missing page
    std::uint64_t wholePages = 0;  // the bytes of the whole pages, from the start
    std::uint64_t bytes = 0;       // of the file
    bool endMarked = false;        // the last whole page ends its stream (EOS)
};

OggScan ScanOgg(InputBytes& bytes) {
    OggScan scan;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::map<long, long> lastPage;  // page number by stream serial
    std::string& fault = scan.fault;
    std::uint64_t offset = 0;      // bytes handed to libogg so far
    std::uint64_t pageStart = 0;   // where the next page begins
    bool ended = false;
    while (fault.empty() && !ended) {
        ogg_page page;
        // libogg returns 1 for a whole page, 0 when it needs more bytes and a negative value when
        // it had to skip bytes to find a page.
        const int got = ogg_sync_pageout(&sync, &page);
        if (got < 0) {
            fault = "a damaged Ogg page near byte " + std::to_string(pageStart) + " (its checksum or framing is wrong)";
            break;
        }
        if (got == 1) {
            const long serial = ogg_page_serialno(&page);
            const long number = ogg_page_pageno(&page);
            // Each stream in the file numbers its own pages, so they are compared by serial. The
            // first page seen of a stream may have any number; after page 5, page 7 is a gap.
            const auto found = lastPage.find(serial);
            if (found != lastPage.end() && number != found->second + 1)
                fault = "an Ogg page is missing before byte " + std::to_string(pageStart) + " (page " +
                        std::to_string(number) + " follows page " + std::to_string(found->second) + ")";
            lastPage[serial] = number;
            // Overwritten at each page, so after the walk it speaks for the last whole one.
            scan.endMarked = ogg_page_eos(&page) != 0;
            pageStart += static_cast<std::uint64_t>(page.header_len + page.body_len);
            continue;
        }
        char* buffer = ogg_sync_buffer(&sync, kReadBytes);
        const std::size_t read = buffer ? bytes.ReadAt(offset, buffer, kReadBytes) : 0;
        // Reached only once libogg has no whole page left in its buffer, so ending here leaves no
        // page unchecked.
        if (read == 0) ended = true;
        ogg_sync_wrote(&sync, static_cast<long>(read));
        offset += read;
    }
    ogg_sync_clear(&sync);
    // Without a fault, the difference between the two is the length of a page cut short. After a
    // fault, bytes is only what was read so far, so callers must look at the fault first.
    scan.wholePages = pageStart;
    scan.bytes = offset;
    return scan;
}

// Walks every frame without restoring its samples: the frame's header,
// subframes and checksum are read and tested as in a full decode (errors
// reach FlacError), and its block size counted. False where the decoder
// stopped on a fault of its own.
bool SkipEveryFrame(FLAC__StreamDecoder* decoder, FlacCheck& check) {
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder)) return false;
    for (;;) {
        if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) return true;
        if (!FLAC__stream_decoder_skip_single_frame(decoder)) return false;
        // The skip also succeeds when it meets the end instead of a frame. Without this second
        // test the last block's size would be added twice.
        if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM) return true;
        check.frames += FLAC__stream_decoder_get_blocksize(decoder);
        // Past the stated length the answer is known: no need to read more.
        if (check.frames > check.stated) return true;
    }
}

}  // namespace

// Judges damage and gaps only; a file cut short at its end passes here and is left to OggEndFault.
Done OggPageFault(InputBytes& bytes) {
    const OggScan scan = ScanOgg(bytes);
    if (!scan.fault.empty()) return Failed(scan.fault);
    return {};
}

Done OggEndFault(InputBytes& bytes) {
    const OggScan scan = ScanOgg(bytes);
    if (!scan.fault.empty()) return Failed(scan.fault);
    // With whole pages up to byte 9000 in a file of 9100, the last page starts at 9000 and the
    // file ends 100 bytes into it.
    if (scan.wholePages < scan.bytes)
        return Failed("truncated: its last Ogg page, at byte " + std::to_string(scan.wholePages) +
                      ", is cut short (the file ends " + std::to_string(scan.bytes - scan.wholePages) +
                      " bytes into it)");
    // A cut exactly between two pages leaves no partial page, so only the missing end mark shows
    // it.
    if (!scan.endMarked)
        return Failed("truncated: its Ogg stream ends at byte " + std::to_string(scan.bytes) +
                      " without the page that ends the stream");
    return {};
}

Done FlacStreamFault(InputBytes& bytes, std::uint64_t statedFrames) {
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr) return Failed("cannot set up the FLAC check");
    // Skipped frames yield no samples, so there is nothing to compute an MD5 from.
    FLAC__stream_decoder_set_md5_checking(decoder, false);
    FlacCheck check;
    check.bytes = &bytes;
    check.stated = statedFrames;
    std::string fault;
    // The four null callbacks are seek, tell, length and end-of-file: the stream is read strictly
    // forward. The later one is for metadata.
    if (FLAC__stream_decoder_init_stream(decoder, FlacRead, nullptr, nullptr, nullptr, nullptr, FlacWrite, nullptr,
                                         FlacError, &check) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        fault = "cannot set up the FLAC check";
    } else if (!SkipEveryFrame(decoder, check) && check.error.empty() && check.frames <= statedFrames) {
        // Only for a stop that no callback has explained. The state text is copied into fault
        // here, while the decoder still exists.
        fault = std::string("its FLAC stream cannot be decoded (") +
                FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state(decoder)] + ")";
    } else if (!check.error.empty()) {
        // Comes before the counts, because a damaged frame can also leave the count short, and the
        // damage is the better cause to name.
        fault = "its FLAC stream is damaged: " + check.error;
    } else if (check.frames > statedFrames) {
        fault = "its FLAC frames hold more than the " + std::to_string(statedFrames) +
                " frames its STREAMINFO states";
    } else if (check.frames < statedFrames) {
        fault = "truncated: its FLAC frames hold " + std::to_string(check.frames) + " of the " +
                std::to_string(statedFrames) + " frames its STREAMINFO states";
    }
    // Every path after the decoder is created comes through here, so it is released whatever the
    // outcome.
    FLAC__stream_decoder_finish(decoder);
    FLAC__stream_decoder_delete(decoder);
    if (!fault.empty()) return Failed(fault);
    return {};
}

}  // namespace adlib_tool
