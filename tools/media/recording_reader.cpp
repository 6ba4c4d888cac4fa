#include "media/recording_reader.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "media/conform.h"
#include "media/stream_check.h"
#include "rules/wave_rules.h"

namespace adlib_tool {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& cause) { throw ConformError(path + ": " + cause); }

using adlib::ReadLe32;

std::uint64_t Le64(const unsigned char* p) {
    return ReadLe32(p) | (static_cast<std::uint64_t>(ReadLe32(p + 4)) << 32);
}

// What the chunks of a RIFF/RF64 WAVE file state, read here because
// libsndfile reads a WAVE file whose data chunk runs past the end of the
// file as if it were shorter (a truncated copy would pass for a short
// recording), and names a broken rate only as an incomplete SF_INFO.
struct WaveStatement {
    bool wave = false;
    bool rateKnown = false;
    std::uint32_t rate = 0;
    // Stays false when no data chunk was reached or its size is only a placeholder; the
    // constructor then skips its truncation check.
    bool dataKnown = false;
    std::uint64_t dataSize = 0;
    std::uint64_t dataHeld = 0;  // bytes after the data chunk's header
};

WaveStatement ReadWaveStatement(InputBytes& in) {
    WaveStatement statement;
    unsigned char head[12];
    if (in.ReadAt(0, head, sizeof head) != sizeof head) return statement;
    const bool riff = std::memcmp(head, "RIFF", 4) == 0;
    const bool rf64 = std::memcmp(head, "RF64", 4) == 0 || std::memcmp(head, "BW64", 4) == 0;
    if ((!riff && !rf64) || std::memcmp(head + 8, "WAVE", 4) != 0) return statement;
    statement.wave = true;
    const std::uint64_t fileSize = in.size();
    std::uint64_t offset = 12;
    std::uint64_t ds64DataSize = 0;
    while (offset + 8 <= fileSize) {
        unsigned char chunk[8];
        if (in.ReadAt(offset, chunk, sizeof chunk) != sizeof chunk) return statement;
        std::uint64_t size = ReadLe32(chunk + 4);
        unsigned char body[16];
        const bool bodyRead = in.ReadAt(offset + 8, body, sizeof body) == sizeof body;
        if (std::memcmp(chunk, "ds64", 4) == 0 && bodyRead) ds64DataSize = Le64(body + 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && bodyRead) {
            statement.rateKnown = true;
            statement.rate = ReadLe32(body + 4);
        }
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (rf64 && size == 0xFFFFFFFFu) size = ds64DataSize;
            // A size of 0 or 0xFFFFFFFF in a plain RIFF file is what a
            // writer that could not seek back leaves: taken as it is.
            statement.dataKnown = !(riff && (size == 0 || size == 0xFFFFFFFFu));
            statement.dataSize = size;
            statement.dataHeld = fileSize - (offset + 8);
            return statement;
        }
        offset += 8 + size + (size & 1);
    }
    return statement;
}

std::string RateText(std::uint64_t rate) {
    if (rate == 0) return "states a sample rate of 0 Hz: a broken header";
    return "states a sample rate of " + std::to_string(rate) + " Hz; conform takes " +
           std::to_string(kLowestInputRate) + " to " + std::to_string(kHighestInputRate) + " Hz";
}

// The mask drops the container and byte-order bits, so 16-bit PCM gives the same answer whatever
// file type holds it.
StoredSamples StoredForm(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_16: return StoredSamples::Pcm16;
        case SF_FORMAT_ALAW: return StoredSamples::ALaw;
        case SF_FORMAT_ULAW: return StoredSamples::MuLaw;
        default: return StoredSamples::Other;
    }
}

}  // namespace

RecordingReader::RecordingReader(const RecordingInput& input) : path_(input.name), input_(input) {
    const std::string& path = path_;
    if (!input.held()) {
        std::error_code error;
        const auto status = std::filesystem::status(input.path, error);
        if (!std::filesystem::exists(status)) Fail(path, "no such file");
        if (std::filesystem::is_directory(status)) Fail(path, "is a folder, not a recording");
        // A FIFO would hold the reader until a writer came; a device such as
        // /dev/zero would never end.
        if (!std::filesystem::is_regular_file(status))
            Fail(path, std::filesystem::is_fifo(status) ? "is a FIFO, not a recording"
                                                        : "is a device or socket, not a recording");
        if (std::filesystem::file_size(input.path, error) == 0)
            Fail(path, "is empty (0 bytes), not a recording");
    } else if (input.size == 0) {
        Fail(path, "is empty (0 bytes), not a recording");
    }

    InputBytes bytes(input);
    const WaveStatement statement = ReadWaveStatement(bytes);
    SF_INFO sfInfo{};
    if (input.held()) {
        SF_VIRTUAL_IO io{VirtualLength, VirtualSeek, VirtualRead, VirtualWrite, VirtualTell};
        file_ = sf_open_virtual(&io, SFM_READ, &sfInfo, this);
    }
    // A file whose bytes libsndfile does not know it may still read by its
    // name's extension (headerless .au, .vox, .gsm, .mp3): opened by name.
    if (file_ == nullptr && !input.inMemory()) {
        sfInfo = SF_INFO{};
        file_ = sf_open(input.path.c_str(), SFM_READ, &sfInfo);
    }
    if (file_ == nullptr) {
        const std::string cause = sf_strerror(nullptr);
        if (statement.rateKnown && (statement.rate < kLowestInputRate || statement.rate > kHighestInputRate))
            Fail(path, RateText(statement.rate));
        Fail(path, "not a recording that libsndfile can read (" + cause + ")");
    }
    try {
        if (sfInfo.samplerate <= 0 || static_cast<unsigned>(sfInfo.samplerate) < kLowestInputRate ||
            static_cast<unsigned>(sfInfo.samplerate) > kHighestInputRate)
            Fail(path, RateText(static_cast<std::uint64_t>(sfInfo.samplerate)));
        if (sfInfo.channels <= 0) Fail(path, "states no channels");
        if (sfInfo.frames <= 0 || sfInfo.frames == SF_COUNT_MAX) {
            // An Ogg stream's length is in its last page: cut short, it
            // has none, and the cut is the cause to tell.
            if ((sfInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG)
                if (const Done end = OggEndFault(bytes); !end.ok()) Fail(path, end.message());
            Fail(path, sfInfo.frames == 0 ? "holds no audio (0 frames)" : "does not state its length");
        }
        if (statement.dataKnown && statement.dataSize > statement.dataHeld)
            Fail(path, "truncated: its data chunk states " + std::to_string(statement.dataSize) +
                           " bytes but the file holds " + std::to_string(statement.dataHeld));
        // What libsndfile reads past: a damaged Ogg page, FLAC frames
        // beyond (or short of) the stated length.
        const int major = sfInfo.format & SF_FORMAT_TYPEMASK;
        Done stream;
        if (major == SF_FORMAT_OGG) stream = OggPageFault(bytes);
        if (major == SF_FORMAT_FLAC) stream = FlacStreamFault(bytes, static_cast<std::uint64_t>(sfInfo.frames));
        if (!stream.ok()) Fail(path, stream.message());
    } catch (...) {
        sf_close(file_);
        throw;
    }
    info_.frames = static_cast<std::uint64_t>(sfInfo.frames);
    info_.rate = static_cast<unsigned>(sfInfo.samplerate);
    info_.channels = static_cast<unsigned>(sfInfo.channels);
    info_.stored = StoredForm(sfInfo.format);
}

sf_count_t RecordingReader::VirtualLength(void* self) {
    return static_cast<sf_count_t>(static_cast<RecordingReader*>(self)->input_.size);
}

// The limits are compared by subtraction, so a huge offset cannot overflow the sum. With 100 bytes
// and position 40, SEEK_CUR by 90 is cut to 60 and lands on 100, and by -50 is cut to -40 and
// lands on 0.
sf_count_t RecordingReader::VirtualSeek(sf_count_t offset, int whence, void* self) {
    auto& reader = *static_cast<RecordingReader*>(self);
    const auto size = static_cast<sf_count_t>(reader.input_.size);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = reader.memoryOffset_;
    if (whence == SEEK_END) base = size;
    // Clamped to the bytes there are: libsndfile asks for any offset a
    // broken header states.
    if (offset > size - base) offset = size - base;
    if (offset < -base) offset = -base;
    reader.memoryOffset_ = base + offset;
    return reader.memoryOffset_;
}

// Hands over what is left when fewer bytes remain than asked: at position 90 of 100, a request for
// 16 gets 10 and the next gets 0.
sf_count_t RecordingReader::VirtualRead(void* out, sf_count_t count, void* self) {
    auto& reader = *static_cast<RecordingReader*>(self);
    const auto size = static_cast<sf_count_t>(reader.input_.size);
    if (count <= 0 || reader.memoryOffset_ >= size) return 0;
    if (count > size - reader.memoryOffset_) count = size - reader.memoryOffset_;
    std::memcpy(out, reader.input_.data + reader.memoryOffset_, static_cast<std::size_t>(count));
    reader.memoryOffset_ += count;
    return count;
}

// The recording is opened with SFM_READ; this fills the callback's place and reports nothing
// written.
sf_count_t RecordingReader::VirtualWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t RecordingReader::VirtualTell(void* self) { return static_cast<RecordingReader*>(self)->memoryOffset_; }

RecordingReader::~RecordingReader() {
    if (file_) sf_close(file_);
}

// Errors are tested first, so a decoding fault is not reported as truncation. With 1000 frames
// stated and 900 read, a request for 256 that gets 60 throws at 960; one that gets 100 completes
// the length and passes, and a later read returning 0 passes too.
std::size_t RecordingReader::Account(sf_count_t got, std::size_t asked) {
    if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
        Fail(path_, std::string("cannot be decoded: ") + sf_strerror(file_));
    framesRead_ += static_cast<std::uint64_t>(got);
    if (framesRead_ > info_.frames) Fail(path_, "holds more frames than it states");
    // A short read before the stated length is a truncated file (FLAC
    // states its length in STREAMINFO; Ogg in its last page).
    if (static_cast<std::size_t>(got) < asked && framesRead_ < info_.frames)
        Fail(path_, "truncated: it ends after " + std::to_string(framesRead_) + " of its " +
                        std::to_string(info_.frames) + " frames");
    return static_cast<std::size_t>(got);
}

std::size_t RecordingReader::ReadFloat(float* interleaved, std::size_t frames) {
    return Account(sf_readf_float(file_, interleaved, static_cast<sf_count_t>(frames)), frames);
}

std::size_t RecordingReader::ReadShort(std::int16_t* interleaved, std::size_t frames) {
    return Account(sf_readf_short(file_, interleaved, static_cast<sf_count_t>(frames)), frames);
}

std::size_t RecordingReader::ReadStoredBytes(std::uint8_t* codes, std::size_t frames) {
    // One byte a frame: only single-channel G.711 comes here.
    const sf_count_t got = sf_read_raw(file_, codes, static_cast<sf_count_t>(frames * info_.channels));
    // sf_read_raw counts bytes, while Account counts frames. A negative result goes on undivided
    // so that Account still sees the failure.
    return Account(got < 0 ? got : got / static_cast<sf_count_t>(info_.channels), frames);
}

}  // namespace adlib_tool

#if defined(ADLIB_QUIET_MPG123)
#include <dlfcn.h>
#include <mpg123.h>

// libsndfile decodes MP3 with libmpg123 and leaves the decoder's messages
// on, so a note of its own ("Xing stream size off by more than 1%, fuzzy
// seeking may be even more fuzzy than by design!") would reach the
// terminal raw, beside what the tool says of the same file (a truncated
// MP3 is told as such by RecordingReader). libsndfile gives no way to the
// decoder's settings; the handle it asks for is made here instead: by
// libmpg123's own function, then quiet. This definition stands in for
// libmpg123's in the programs that link the media part, and calls it.
extern "C" mpg123_handle* mpg123_new(const char* decoder, int* error) {
    using New = mpg123_handle* (*)(const char*, int*);
    static const New real = reinterpret_cast<New>(dlsym(RTLD_NEXT, "mpg123_new"));
    if (real == nullptr) {
        if (error) *error = MPG123_ERR;
        return nullptr;
    }
    mpg123_handle* handle = real(decoder, error);
    if (handle != nullptr) mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    return handle;
}
#endif
