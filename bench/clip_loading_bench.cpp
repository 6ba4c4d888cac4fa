// Whole loads of one minute of audio stored as mu-law, A-law and 16-bit
// PCM (files in the page cache), and streamed delivery of it with 4 KiB
// and 64 KiB requests; and a whole load of ten minutes of mu-law beside
// the floor of any whole load, which reads the stored bytes and writes
// every byte of the block and does nothing else. Counters:
// speed_vs_pcm_whole, the 16-bit whole load's time over this load's;
// speed_vs_whole, the whole load of the same file's time over this
// streamed delivery's; speed_vs_floor, the floor's time over this load's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "adlib.h"
#include "audio/g711.h"
#include "bench_files.h"
#include "paired_timing.h"

namespace adlib_bench {
namespace {

// At 8000 codes a second this makes 480,000 codes, or 1,920,000 bytes once expanded.
constexpr std::size_t kSeconds = 60;

struct StoredAudio {
    const char* fileName;
    // Bytes of 16-bit PCM the library must deliver for this file; LoadWhole checks against it.
    std::uint32_t pcmLength;
};

// The three files, written once: the PCM file holds exactly what the
// library makes of the mu-law one.
struct AudioFiles {
    StoredAudio muLaw{"speech_mulaw.wav", 0};
    StoredAudio aLaw{"speech_alaw.wav", 0};
    StoredAudio pcm{"speech_pcm.wav", 0};

    AudioFiles() {
        LoadBenchCatalogue();  // clips are named relative to its directory
        const std::vector<std::uint8_t> codes = SpeechLikeCodes(kSeconds * 8000);
        // Each code becomes four bytes: the rate doubles from 8 to 16 kHz and each sample takes
        // two bytes.
        std::vector<std::uint8_t> linear(codes.size() * 4);
        adlib::ExpandMuLawBlock(codes.data(), static_cast<std::int32_t>(codes.size()), linear.data());
        // The tuples hold pointers to the members, so the lengths set in the loop land in this
        // object although the tuples are copies.
        for (auto [file, tag, data] : {std::tuple{&muLaw, 7, codes}, std::tuple{&aLaw, 6, MuLawToALaw(codes)},
                                       std::tuple{&pcm, 1, linear}}) {
            // The bytes read back are dropped; the read is there to bring the file into the page
            // cache.
            ReadWholeFile(WriteWaveFile(file->fileName, static_cast<std::uint16_t>(tag), data));
            // PCM data is delivered at its stored size, while G.711 data grows fourfold, so all
            // three files end at 1,920,000.
            file->pcmLength = static_cast<std::uint32_t>(tag == 1 ? data.size() : data.size() * 4);
        }
    }
};

const AudioFiles& Files() {
    static const AudioFiles files;
    return files;
}

constexpr std::size_t kLongSeconds = 600;
constexpr std::size_t kWaveHeaderBytes = 44;

struct LongFile {
    StoredAudio muLaw{"speech_mulaw_10min.wav", 0};
    std::string path;
    std::size_t codes = kLongSeconds * 8000;

    LongFile() {
        LoadBenchCatalogue();
        path = WriteWaveFile(muLaw.fileName, 7, SpeechLikeCodes(codes));
        ReadWholeFile(path);
        muLaw.pcmLength = static_cast<std::uint32_t>(codes * 4);
    }
};

const LongFile& Long() {
    static const LongFile file;
    return file;
}

// What no whole load can do without: open the file, take a block of the
// clip's length, read the stored bytes (into the block), write every byte
// of the block once, close, give the block back.
void ReadAndWriteFloor(const LongFile& file) {
    std::FILE* in = std::fopen(file.path.c_str(), "rb");
    auto* block = static_cast<unsigned char*>(std::malloc(file.muLaw.pcmLength));
    if (in == nullptr || block == nullptr || std::fseek(in, kWaveHeaderBytes, SEEK_SET) != 0 ||
        std::fread(block, 1, file.codes, in) != file.codes) {
        throw std::runtime_error("floor cannot read " + file.path);
    }
    std::fclose(in);
    std::memset(block, block[file.codes - 1], file.muLaw.pcmLength);
    benchmark::DoNotOptimize(block[file.muLaw.pcmLength - 1]);
    std::free(block);
}

void LoadWhole(const StoredAudio& audio) {
    AudioClip clip{};
    // The length check keeps a short load from passing as a fast one.
    if (ADLIB_LoadAudio(audio.fileName, &clip, 1) != ADLIB_OK || clip.pcmLength != audio.pcmLength) {
        throw std::runtime_error(std::string("whole load failed: ") + audio.fileName);
    }
    // Reading the last byte makes the loaded samples count as used; it needs a clip that is not
    // empty.
    benchmark::DoNotOptimize(clip.pcmBuffer[clip.pcmLength - 1]);
    ADLIB_ClearAudio(&clip);
}

void Stream(const StoredAudio& audio, std::vector<unsigned char>& buffer) {
    AudioClip clip{};
    if (ADLIB_LoadAudio(audio.fileName, &clip, 0) != ADLIB_OK) {
        throw std::runtime_error(std::string("streamed load failed: ") + audio.fileName);
    }
    // The last request is cut to what remains: 1,920,000 bytes in 4096-byte requests are 468 full
    // ones and one of 3072. An empty buffer would never advance the loop.
    for (std::uint32_t delivered = 0; delivered < clip.pcmLength;) {
        const auto remaining = clip.pcmLength - delivered;
        const auto request = remaining < buffer.size() ? remaining : static_cast<std::uint32_t>(buffer.size());
        ADLIB_GetAudioSegment(&clip, request, buffer.data());
        // Makes the compiler treat the buffer as read, so that no delivery can be dropped as a
        // dead write.
        benchmark::ClobberMemory();
        delivered += request;
    }
    ADLIB_ClearAudio(&clip);
}

void WholeBesidePcm(benchmark::State& state, const StoredAudio& audio) {
    RunPaired(
        state, "speed_vs_pcm_whole", [&] { LoadWhole(audio); }, [] { LoadWhole(Files().pcm); });
    // Counts delivered PCM bytes rather than stored ones, so the throughput of the three formats
    // can be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * audio.pcmLength);
}

void StreamBesideWhole(benchmark::State& state, const StoredAudio& audio) {
    // The request size comes from Arg; the buffer is allocated once, outside the timed loop.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(state.range(0)));
    RunPaired(
        state, "speed_vs_whole", [&] { Stream(audio, buffer); }, [&] { LoadWhole(audio); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * audio.pcmLength);
}

void BM_WholeLoadMuLaw(benchmark::State& state) { WholeBesidePcm(state, Files().muLaw); }
void BM_WholeLoadALaw(benchmark::State& state) { WholeBesidePcm(state, Files().aLaw); }
void BM_WholeLoadPcm(benchmark::State& state) {
    for (auto _ : state) LoadWhole(Files().pcm);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Files().pcm.pcmLength);
}
void BM_WholeLoadLongMuLaw(benchmark::State& state) {
    const LongFile& file = Long();
    RunPaired(
        state, "speed_vs_floor", [&] { LoadWhole(file.muLaw); }, [&] { ReadAndWriteFloor(file); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.muLaw.pcmLength);
}
void BM_StreamMuLaw(benchmark::State& state) { StreamBesideWhole(state, Files().muLaw); }
void BM_StreamALaw(benchmark::State& state) { StreamBesideWhole(state, Files().aLaw); }
void BM_StreamPcm(benchmark::State& state) { StreamBesideWhole(state, Files().pcm); }

BENCHMARK(BM_WholeLoadMuLaw)->Name("Load/whole/mu-law")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeLoadALaw)->Name("Load/whole/A-law")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeLoadLongMuLaw)->Name("Load/whole/mu-law/10-minutes")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeLoadPcm)->Name("Load/whole/pcm16")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamMuLaw)->Name("Load/streamed/mu-law")->Arg(4096)->Arg(65536)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamALaw)->Name("Load/streamed/A-law")->Arg(4096)->Arg(65536)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamPcm)->Name("Load/streamed/pcm16")->Arg(4096)->Arg(65536)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace adlib_bench
