// The floor of a voice's first build: what converting its recordings costs
// at the least, with nothing else. Every recording of a manifest is decoded
// by libsndfile, mixed down to one channel (the mean of all, as a build
// does by default), resampled by libsoxr to 16 kHz with the build's quality
// and written as a 16-bit PCM WAVE file, one thread per core over the list
// of recordings, in one process. No check, no hash, no state, no catalogue.
//
//   build_floor MANIFEST OUTDIR [--jobs N] [--syncfs]
//
// MANIFEST is a build manifest (id, name, recording, optional file name;
// a recording relative to the manifest's folder; a file name's backslashes
// make subfolders, as in a build); each clip is written to OUTDIR at the
// build's place for it. --syncfs ends with one syncfs of OUTDIR's file
// system, as a build flushes its staged version once before its swap.
// Prints nothing; exits 1 with a message on the first failure.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sndfile.h>
#include <soxr.h>

namespace {

constexpr unsigned kOutputRate = 16000;
constexpr sf_count_t kBlockFrames = 8192;

struct Clip {
    std::string recording;
    std::string output;
};

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "build_floor: %s\n", message.c_str());
    std::exit(1);
}

std::vector<Clip> ReadManifest(const std::string& manifest, const std::string& outDir) {
    std::ifstream in(manifest);
    if (!in) Die(manifest + ": cannot read");
    const std::size_t slash = manifest.rfind('/');
    const std::string base = slash == std::string::npos ? std::string() : manifest.substr(0, slash + 1);
    std::vector<Clip> clips;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        if (fields.size() < 3) Die(manifest + ": a line with fewer than three fields");
        std::string file = fields.size() > 3 && !fields[3].empty() ? fields[3] : fields[1] + ".wav";
        std::replace(file.begin(), file.end(), '\\', '/');
        const std::string& source = fields[2];
        clips.push_back({source[0] == '/' ? source : base + source, outDir + "/" + file});
    }
    return clips;
}

void PutLE(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// One worker's buffers and resamplers, kept from clip to clip: a resampler
// per input rate, cleared for each recording.
struct Worker {
    std::vector<float> interleaved, mono, resampled;
    std::vector<std::uint8_t> file;
    std::vector<std::pair<unsigned, soxr_t>> resamplers;

    ~Worker() {
        for (auto& entry : resamplers) soxr_delete(entry.second);
    }

    soxr_t ResamplerFor(unsigned rate) {
        for (auto& entry : resamplers)
            if (entry.first == rate) {
                soxr_clear(entry.second);
                return entry.second;
            }
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, SOXR_ROLLOFF_NONE);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_t made = soxr_create(rate, kOutputRate, 1, &error, &io, &quality, &runtime);
        if (error != nullptr || made == nullptr) Die("libsoxr cannot convert " + std::to_string(rate) + " Hz");
        resamplers.emplace_back(rate, made);
        return made;
    }

    // Appends `count` samples as 16-bit PCM, rounded and clamped.
    void Write(const float* samples, std::size_t count) {
        const std::size_t at = file.size();
        file.resize(at + 2 * count);
        for (std::size_t i = 0; i < count; ++i) {
            const float scaled = std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f);
            const auto value = static_cast<std::int16_t>(std::lrint(scaled));
            file[at + 2 * i] = static_cast<std::uint8_t>(value & 0xFF);
            file[at + 2 * i + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        }
    }

    // Runs `count` samples (none: the flush) through `resampler` and writes
    // what comes out, up to `expected` samples in all.
    void Resample(soxr_t resampler, const float* in, std::size_t count, std::uint64_t expected) {
        std::size_t used = 0;
        for (;;) {
            std::size_t consumed = 0, made = 0;
            if (const soxr_error_t error =
                    soxr_process(resampler, in ? in + used : nullptr, in ? count - used : 0, &consumed,
                                 resampled.data(), resampled.size(), &made))
                Die(std::string("libsoxr failed: ") + error);
            used += consumed;
            const std::uint64_t written = (file.size() - 44) / 2;
            Write(resampled.data(), static_cast<std::size_t>(std::min<std::uint64_t>(made, expected - written)));
            if (in ? used >= count && made < resampled.size() : made == 0) break;
        }
    }

    void Convert(const Clip& clip) {
        SF_INFO info{};
        SNDFILE* in = sf_open(clip.recording.c_str(), SFM_READ, &info);
        if (in == nullptr) Die(clip.recording + ": " + sf_strerror(nullptr));
        const auto channels = static_cast<std::size_t>(info.channels);
        const auto rate = static_cast<unsigned>(info.samplerate);
        const std::uint64_t expected =
            rate == kOutputRate ? static_cast<std::uint64_t>(info.frames)
                                : static_cast<std::uint64_t>(std::llround(static_cast<double>(info.frames) *
                                                                          kOutputRate / rate));
        soxr_t resampler = rate == kOutputRate ? nullptr : ResamplerFor(rate);
        interleaved.resize(static_cast<std::size_t>(kBlockFrames) * channels);
        mono.resize(kBlockFrames);
        resampled.resize(kBlockFrames * 4 + 4096);
        file.assign(44, 0);
        for (;;) {
            const auto frames = static_cast<std::size_t>(sf_readf_float(in, interleaved.data(), kBlockFrames));
            if (frames == 0) break;
            const float* block = interleaved.data();
            if (channels > 1) {
                const float share = 1.0f / static_cast<float>(channels);
                for (std::size_t i = 0; i < frames; ++i) {
                    float sum = 0.0f;
                    for (std::size_t c = 0; c < channels; ++c) sum += interleaved[i * channels + c];
                    mono[i] = sum * share;
                }
                block = mono.data();
            }
            if (resampler)
                Resample(resampler, block, frames, expected);
            else
                Write(block, frames);
        }
        sf_close(in);
        if (resampler) Resample(resampler, nullptr, 0, expected);
        // soxr's flush may fall a sample short: the last one is repeated.
        while ((file.size() - 44) / 2 < expected) {
            const std::size_t at = file.size();
            file.push_back(at > 44 ? file[at - 2] : 0);
            file.push_back(at > 44 ? file[at - 1] : 0);
        }
        const auto data = static_cast<std::uint32_t>(file.size() - 44);
        std::memcpy(file.data(), "RIFF", 4);
        PutLE(file, 4, 36 + data, 4);
        std::memcpy(file.data() + 8, "WAVEfmt ", 8);
        PutLE(file, 16, 16, 4);
        PutLE(file, 20, 1, 2);
        PutLE(file, 22, 1, 2);
        PutLE(file, 24, kOutputRate, 4);
        PutLE(file, 28, 2 * kOutputRate, 4);
        PutLE(file, 32, 2, 2);
        PutLE(file, 34, 16, 2);
        std::memcpy(file.data() + 36, "data", 4);
        PutLE(file, 40, data, 4);
        const int out = ::open(clip.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) Die(clip.output + ": " + std::strerror(errno));
        if (::write(out, file.data(), file.size()) != static_cast<ssize_t>(file.size()))
            Die(clip.output + ": cannot write");
        ::close(out);
    }
};

// The folders the clips go into, made before the workers start.
void MakeFolders(const std::string& outDir, const std::vector<Clip>& clips) {
    std::set<std::string> folders{outDir};
    for (const Clip& clip : clips) folders.insert(clip.output.substr(0, clip.output.rfind('/')));
    for (const std::string& folder : folders) {
        // Every parent first; an existing folder is fine.
        for (std::size_t at = 1; at != std::string::npos;) {
            at = folder.find('/', at + 1);
            const std::string part = folder.substr(0, at);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) Die(part + ": " + std::strerror(errno));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> positional;
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    bool syncfs = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--syncfs") {
            syncfs = true;
        } else if (argument == "--jobs" && i + 1 < argc) {
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) {
        std::fprintf(stderr, "usage: build_floor MANIFEST OUTDIR [--jobs N] [--syncfs]\n");
        return 2;
    }
    const std::vector<Clip> clips = ReadManifest(positional[0], positional[1]);
    MakeFolders(positional[1], clips);
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::min<std::size_t>(jobs, clips.size()); ++t)
        threads.emplace_back([&] {
            Worker worker;
            for (std::size_t i; (i = next.fetch_add(1)) < clips.size();) worker.Convert(clips[i]);
        });
    for (std::thread& thread : threads) thread.join();
    if (syncfs) {
        const int folder = ::open(positional[1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::syncfs(folder) != 0) Die(positional[1] + ": cannot sync: " + std::strerror(errno));
        ::close(folder);
    }
    return 0;
}
