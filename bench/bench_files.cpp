/*
 * Builds the input the benchmarks run on, inside one temporary directory per process: synthetic
 * G.711 codes, WAVE files and a catalogue. File contents are assembled little-endian in a byte
 * vector and written in one go, and a failed write throws std::runtime_error. The directory and
 * the catalogue are function-local statics made on first call. Building the catalogue asks for the
 * directory, so the directory is finished first and removed last.
 */
#include "bench_files.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "adlib.h"
#include "audio/g711.h"

namespace adlib_bench {
namespace {

struct TemporaryDirectory {
    std::string path;
    TemporaryDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "adlib_bench_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and path
        // may be taken only afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TemporaryDirectory() {
        // The error_code overload reports a failed removal here instead of throwing; an exception
        // leaving a destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void PutU16(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<std::uint8_t>& bytes, std::uint32_t v) {
    // Low half first: 16000 (0x3E80) becomes 80 3E 00 00.
    PutU16(bytes, v & 0xFFFF);
    PutU16(bytes, v >> 16);
}

void PutId(std::vector<std::uint8_t>& bytes, const char* id) { bytes.insert(bytes.end(), id, id + 4); }

// The classic G.711 mu-law compressor, only to give the benchmarks codes
// that are distributed as recorded speech would be.
std::uint8_t CompressMuLaw(int sample) {
    const int sign = sample < 0 ? 0x80 : 0;
    // The bias of 33 keeps bit 5 or a higher one set, and the segment is how far the top bit lies
    // above bit 5. For 1000: 250 + 33 = 283, segment 3, step (283 >> 4) & 15 = 1, and the inverted
    // 0x31 gives 0xCE. The cap at 8191 keeps the segment within 7.
    int magnitude = std::abs(sample) / 4 + 33;
    if (magnitude > 8191) magnitude = 8191;
    int segment = 0;
    for (int v = magnitude >> 6; v != 0; v >>= 1) ++segment;
    const int step = (magnitude >> (segment + 1)) & 15;
    return static_cast<std::uint8_t>(~(sign | (segment << 4) | step));
}

// The classic G.711 A-law compressor, for the same purpose.
std::uint8_t CompressALaw(int sample) {
    const int sign = sample >= 0 ? 0x80 : 0;
    int magnitude = std::abs(sample) / 8;
    if (magnitude > 4095) magnitude = 4095;
    int segment = 0;
    for (int v = magnitude >> 5; v != 0; v >>= 1) ++segment;
    // Segments 0 and 1 share one step size, hence the shift by 1 in both. For 1000: magnitude 125,
    // segment 2, step 15, so 0xAF ^ 0x55 = 0xFA.
    const int step = segment == 0 ? (magnitude >> 1) & 15 : (magnitude >> segment) & 15;
    return static_cast<std::uint8_t>((sign | (segment << 4) | step) ^ 0x55);
}

std::vector<std::uint8_t> CatalogueImage() {
    std::vector<std::uint8_t> image;
    // 65535 is the largest count these two bytes can state; one more would wrap to 0.
    PutU16(image, kCatalogueRecords);
    for (std::uint32_t i = 0; i < kCatalogueRecords; ++i) {
        // Zeroed for each record, so the bytes after the text are NUL padding. A record is 2 + 32
        // + 256 = 290 bytes.
        char name[32] = {};
        char fileName[256] = {};
        std::snprintf(name, sizeof name, "item_%05u", static_cast<unsigned>(i));
        std::snprintf(fileName, sizeof fileName, "clip_%05u.wav", static_cast<unsigned>(i));
        PutU16(image, i);
        image.insert(image.end(), name, name + sizeof name);
        image.insert(image.end(), fileName, fileName + sizeof fileName);
    }
    return image;
}

}  // namespace

const std::vector<std::uint8_t>& LoadBenchCatalogue() {
    static const std::vector<std::uint8_t> image = [] {
        std::vector<std::uint8_t> bytes = CatalogueImage();
        const std::string path = BenchDirectory() + "/audiocfg.dat";
        std::FILE* out = std::fopen(path.c_str(), "wb");
        // fclose flushes what is still buffered, so its result counts too, and the file must be
        // closed before the library loads it.
        if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
            std::fclose(out) != 0) {
            throw std::runtime_error("cannot write " + path);
        }
        if (ADLIB_LoadAudioItems(BenchDirectory().c_str()) != ADLIB_OK) {
            throw std::runtime_error("cannot load the catalogue in " + BenchDirectory());
        }
        return bytes;
    }();
    return image;
}

std::vector<std::uint8_t> MuLawToALaw(const std::vector<std::uint8_t>& muLaw) {
    std::vector<std::uint8_t> aLaw(muLaw.size());
    for (std::size_t i = 0; i < muLaw.size(); ++i) aLaw[i] = CompressALaw(adlib::ExpandMuLawByte(muLaw[i]));
    return aLaw;
}

const std::string& BenchDirectory() {
    static const TemporaryDirectory directory;
    return directory.path;
}

std::string WriteWaveFile(const std::string& fileName, std::uint16_t formatTag,
                          const std::vector<std::uint8_t>& data) {
    const bool pcm = formatTag == 1;
    std::vector<std::uint8_t> file;
    PutId(file, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data header make 36.
    PutU32(file, static_cast<std::uint32_t>(36 + data.size()));
    PutId(file, "WAVE");
    PutId(file, "fmt ");
    PutU32(file, 16);
    PutU16(file, formatTag);
    PutU16(file, 1);
    PutU32(file, pcm ? 16000 : 8000);
    PutU32(file, pcm ? 32000 : 8000);
    PutU16(file, pcm ? 2 : 1);
    PutU16(file, pcm ? 16 : 8);
    PutId(file, "data");
    PutU32(file, static_cast<std::uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());

    const std::string path = BenchDirectory() + "/" + fileName;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) throw std::runtime_error("cannot read " + path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(in);
    return bytes;
}

std::vector<std::uint8_t> SpeechLikeCodes(std::size_t count) {
    constexpr double kPi = 3.14159265358979323846;
    // The fixed seed repeats the same noise on every run, so timings compare like with like.
    std::mt19937 random(711);
    std::normal_distribution<double> noise(0.0, 600.0);
    std::vector<std::uint8_t> codes(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 8000.0;
        const double envelope = 0.5 + 0.5 * std::sin(2 * kPi * 3.0 * t);  // syllable rate
        // The tone swells to 12000 and fades to nothing three times a second; in the fades only
        // the noise is left, which reaches the low segments.
        const double voice = 12000.0 * envelope * std::sin(2 * kPi * 180.0 * t);
        codes[i] = CompressMuLaw(static_cast<int>(voice + noise(random)));
    }
    return codes;
}

}  // namespace adlib_bench
