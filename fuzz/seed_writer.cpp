// Writes the fuzzers' seed corpora: WAVE files of each accepted kind and a
// few refused ones into the first directory, catalogue inputs (a catalogue
// file, queries and the length field behind them) into the second.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "wave_fixture.h"

using adlib_test::Bytes;
using adlib_test::CatalogBytes;
using adlib_test::MakeRecord;
using adlib_test::PatternBytes;
using adlib_test::WaveBytes;
using adlib_test::WaveChunk;
using adlib_test::WaveFormat;
using adlib_test::WaveWithChunks;

namespace {

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// Four request sizes as the wave target reads them from the input's end:
// three bytes each (its range needs 17 bits), least significant first.
Bytes WithRequests(Bytes file, std::uint32_t request) {
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 3; ++b) file.push_back(static_cast<std::uint8_t>(request >> (8 * b)));
    }
    return file;
}

Bytes CatalogInput(const Bytes& catalog, const std::string& queries) {
    Bytes input = catalog;
    input.insert(input.end(), queries.begin(), queries.end());
    const auto length = static_cast<std::uint32_t>(catalog.size());
    for (int b = 0; b < 4; ++b) input.push_back(static_cast<std::uint8_t>(length >> (8 * b)));
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WAVE_CORPUS_DIR CATALOG_CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const std::string waves = argv[1];
    const std::string catalogs = argv[2];

    const Bytes pcmSamples = PatternBytes(40, 1);
    const Bytes alawSamples = PatternBytes(20, 2);
    const WaveChunk list = adlib_test::OtherChunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 2, 0, 0, 0, 'x', 0});
    WaveFormat mulawWithExtra = adlib_test::MuLawFormat();
    mulawWithExtra.extra = {0, 0};
    WaveFormat wrongRate = adlib_test::PcmFormat();
    wrongRate.rate = 8000;

    // Each WAVE seed is "fmt ", the chunks given, then "data", followed by
    // the request sizes.
    const auto writeWave = [&](const char* name, const WaveFormat& format, const std::vector<WaveChunk>& between,
                               const Bytes& samples, std::uint32_t request) {
        return WriteFile(waves + "/" + name, WithRequests(WaveBytes(WaveWithChunks(format, between, samples)), request));
    };
    bool ok = true;
    ok &= writeWave("pcm.wav", adlib_test::PcmFormat(), {}, pcmSamples, 6);
    ok &= writeWave("pcm-list.wav", adlib_test::PcmFormat(), {list}, pcmSamples, 7);
    ok &= writeWave("alaw.wav", adlib_test::ALawFormat(), {}, alawSamples, 12);
    ok &= writeWave("mulaw-fact.wav", mulawWithExtra, {adlib_test::OtherChunk("fact", {20, 0, 0, 0})}, alawSamples, 10);
    ok &= writeWave("wrong-rate.wav", wrongRate, {}, pcmSamples, 4);
    ok &= writeWave("empty-data.wav", adlib_test::ALawFormat(), {}, {}, 4);

    const Bytes catalog = CatalogBytes({{MakeRecord(7, "Voice", "a.wav"), MakeRecord(9, "Numbered", "missing.wav"),
                                         MakeRecord(11, "Far", "\\\\x\\y.wav")}});
    ok &= WriteFile(catalogs + "/three-records", CatalogInput(catalog, "0voice\n1\x09\n2\x01\n3@VOICE\n3#9\n3#+7\n3a.wav\n"
                                                                    "4rel.wav\n4\\\\abs.wav\n5.\n"));
    ok &= WriteFile(catalogs + "/count-beyond-records", CatalogInput(CatalogBytes({{MakeRecord(1, "one", "a.wav")}, 40}),
                                                                     "3@one\n2\x05\n"));
    ok &= WriteFile(catalogs + "/empty", CatalogInput({}, "3#1\n"));
    return ok ? 0 : 1;
}
