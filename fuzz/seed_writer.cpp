// Writes the fuzzers' seed corpora: WAVE files of each accepted kind and a
// few refused ones into the first directory, catalogue inputs (a catalogue
// file, queries and the length field behind them) into the second.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture_bytes.h"

using adlib_reliability::Bytes;
using adlib_reliability::BuildCatalog;
using adlib_reliability::BuildWave;
using adlib_reliability::PatternBytes;
using adlib_reliability::WaveSpec;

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

    WaveSpec pcm;
    pcm.data = PatternBytes(40, 1);
    WaveSpec pcmList = pcm;
    pcmList.beforeData = {{"LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 2, 0, 0, 0, 'x', 0}}};
    WaveSpec alaw;
    alaw.tag = 6;
    alaw.rate = 8000;
    alaw.bits = 8;
    alaw.data = PatternBytes(20, 2);
    WaveSpec mulaw = alaw;
    mulaw.tag = 7;
    mulaw.fmtSize = 18;
    mulaw.beforeData = {{"fact", {20, 0, 0, 0}}};
    WaveSpec wrongRate = pcm;
    wrongRate.rate = 8000;
    WaveSpec empty = alaw;
    empty.data.clear();

    bool ok = true;
    ok &= WriteFile(waves + "/pcm.wav", WithRequests(BuildWave(pcm).bytes, 6));
    ok &= WriteFile(waves + "/pcm-list.wav", WithRequests(BuildWave(pcmList).bytes, 7));
    ok &= WriteFile(waves + "/alaw.wav", WithRequests(BuildWave(alaw).bytes, 12));
    ok &= WriteFile(waves + "/mulaw-fact.wav", WithRequests(BuildWave(mulaw).bytes, 10));
    ok &= WriteFile(waves + "/wrong-rate.wav", WithRequests(BuildWave(wrongRate).bytes, 4));
    ok &= WriteFile(waves + "/empty-data.wav", WithRequests(BuildWave(empty).bytes, 4));

    const Bytes catalog = BuildCatalog({{7, "Voice", "a.wav"}, {9, "Numbered", "missing.wav"}, {11, "Far", "\\\\x\\y.wav"}});
    ok &= WriteFile(catalogs + "/three-records", CatalogInput(catalog, "0voice\n1\x09\n2\x01\n3@VOICE\n3#9\n3#+7\n3a.wav\n"
                                                                    "4rel.wav\n4\\\\abs.wav\n5.\n"));
    ok &= WriteFile(catalogs + "/count-beyond-records", CatalogInput(BuildCatalog({{1, "one", "a.wav"}}, 40),
                                                                     "3@one\n2\x05\n"));
    ok &= WriteFile(catalogs + "/empty", CatalogInput({}, "3#1\n"));
    return ok ? 0 : 1;
}
