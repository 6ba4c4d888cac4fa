/*
 * Turns descriptions of WAVE files into bytes, files and clip names for tests. Chunks are made
 * from a format and sample bytes, WaveBytes lays them out behind the RIFF header, and WriteWave
 * stores the result and returns a name that path completion treats as absolute. Size fields follow
 * the real lengths unless a description states another value, which is how a header that disagrees
 * with its contents is made.
 */
#include "wave_fixture.h"

#include <algorithm>
#include <stdexcept>

namespace adlib_test {
namespace {

void PutU16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// Least significant byte first, as RIFF asks: 16000 is 0x3E80 and becomes 80 3E 00 00.
void PutU32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>((value >> shift) & 0xFF));
}

void PutText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

WaveFormat PcmFormat() { return {1, 16000, 16, 1, {}}; }
WaveFormat ALawFormat() { return {6, 8000, 8, 1, {}}; }
WaveFormat MuLawFormat() { return {7, 8000, 8, 1, {}}; }

WaveChunk FormatChunk(const WaveFormat& format, std::optional<std::uint32_t> statedSize) {
    // Bits are rounded up to whole bytes per sample, so mono with 12 bits takes 2.
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(format.channels * ((format.bits + 7) / 8));
    Bytes body;
    PutU16(body, format.tag);
    PutU16(body, format.channels);
    PutU32(body, format.rate);
    PutU32(body, format.rate * blockAlign);
    PutU16(body, blockAlign);
    PutU16(body, format.bits);
    // The extra bytes go in as given, with no length field added in front of them.
    body.insert(body.end(), format.extra.begin(), format.extra.end());
    return {"fmt ", body, statedSize};
}

WaveChunk DataChunk(const Bytes& samples, std::optional<std::uint32_t> statedSize) {
    return {"data", samples, statedSize};
}

WaveChunk OtherChunk(const std::string& id, const Bytes& body, std::optional<std::uint32_t> statedSize) {
    return {id, body, statedSize};
}

WaveDescription CanonicalWave(const WaveFormat& format, const Bytes& samples,
                              std::optional<std::uint32_t> statedDataSize) {
    WaveDescription description;
    description.chunks = {FormatChunk(format), DataChunk(samples, statedDataSize)};
    return description;
}

WaveDescription WaveWithChunks(const WaveFormat& format, const std::vector<WaveChunk>& between,
                               const Bytes& samples) {
    WaveDescription description;
    description.chunks.push_back(FormatChunk(format));
    description.chunks.insert(description.chunks.end(), between.begin(), between.end());
    description.chunks.push_back(DataChunk(samples));
    return description;
}

// Mirrors the layout WaveBytes writes, so the two must change together. In a canonical PCM file
// the data body starts at 12 + 24 + 8 = 44.
std::size_t ChunkBodyOffset(const WaveDescription& description, std::size_t index) {
    const std::size_t kSizeField = 4;
    std::size_t offset = description.riffId.size() + kSizeField + description.form.size();
    for (std::size_t i = 0; i < index; ++i) {
        const WaveChunk& chunk = description.chunks.at(i);
        offset += chunk.id.size() + kSizeField + chunk.body.size();
    }
    return offset + description.chunks.at(index).id.size() + kSizeField;
}

Bytes WaveBytes(const WaveDescription& description) {
    Bytes chunks;
    for (const WaveChunk& chunk : description.chunks) {
        PutText(chunks, chunk.id);
        PutU32(chunks, chunk.statedSize.value_or(static_cast<std::uint32_t>(chunk.body.size())));
        // No pad byte follows an odd body; a caller that wants one includes it in the body.
        chunks.insert(chunks.end(), chunk.body.begin(), chunk.body.end());
    }
    Bytes file;
    PutText(file, description.riffId);
    // With 4 sample bytes in a canonical PCM file this is 4 + 24 + 12 = 40, and the file has 48
    // bytes.
    PutU32(file, description.riffSize.value_or(static_cast<std::uint32_t>(description.form.size() + chunks.size())));
    PutText(file, description.form);
    file.insert(file.end(), chunks.begin(), chunks.end());
    // Cutting comes after the sizes are set, so the header still states the full length.
    if (description.truncateTo) file.resize(std::min(file.size(), *description.truncateTo));
    return file;
}

// CompleteClipPath leaves a name alone only if it starts with two backslashes or a drive letter,
// so a POSIX path needs a second leading separator.
std::string ClipName(const std::filesystem::path& file) {
    const std::filesystem::path absolute = std::filesystem::absolute(file);
#if defined(_WIN32)
    return absolute.string();
#else
    // "/tmp/x.wav" becomes "\\tmp\x.wav", which the library opens as "//tmp/x.wav".
    std::string name = "\\" + absolute.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
#endif
}

std::string WriteWave(const TempDir& dir, const std::string& relative, const WaveDescription& description) {
    return ClipName(dir.Write(relative, WaveBytes(description)));
}

std::filesystem::path TestDataFile(const std::string& name) {
    return std::filesystem::path(ADLIB_TEST_DATA_DIR) / name;
}

Bytes ReadTestData(const std::string& name) {
    const std::filesystem::path file = TestDataFile(name);
    // Checked here because ReadFileBytes would return an empty vector for a missing file.
    if (!std::filesystem::is_regular_file(file)) throw std::runtime_error("missing test data " + file.string());
    return ReadFileBytes(file);
}

// The same seed gives the same bytes, with the unsigned arithmetic wrapping at 32 bits. Seed 0
// starts at state 1, the first step gives 0x41C67EA6, and the byte taken is 0xC6.
Bytes PatternBytes(std::size_t count, unsigned seed) {
    Bytes bytes(count);
    // A linear congruential sequence; its upper bits vary the most.
    unsigned state = seed * 2654435761u + 1u;
    for (unsigned char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
}

// An odd last byte is dropped. The bytes 84 82 form 0x8284, which as a signed value is -32124.
std::vector<std::int16_t> SamplesOf(const Bytes& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

Bytes BytesOf(const std::vector<std::int16_t>& samples) {
    Bytes bytes;
    for (std::int16_t sample : samples) PutU16(bytes, static_cast<std::uint16_t>(sample));
    return bytes;
}

}  // namespace adlib_test
