// adlib say [--catalog DIR] REF... -o OUT.wav [--gap MS] [--force]: the
// clips that the references name, as the library delivers them, joined one
// after another with a gap of silence, as an engine plays them: one 16 kHz
// mono 16-bit WAVE file.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <system_error>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "catalog/catalog_session.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "clip/clip_report.h"
#include "clip/wav_output.h"
#include "commands/command_line.h"
#include "commands/commands.h"
#include "output_file.h"

namespace adlib_tool {
namespace {

struct SayOptions {
    std::optional<std::string> catalog;
    std::vector<std::string> references;
    std::string output;
    double gapMs = 0;
    bool force = false;
};

// Room for the header and a pad byte in the 32-bit RIFF size.
constexpr std::uint64_t kLargestWavData = 0xFFFFFFFFull - 36 - 1;

// Writes `bytes` to `target` through a temporary file in its folder that is
// synced before it takes the target's name, so that a crash leaves the old
// state or the new file, whole. Without `replace`, an existing target is
// left alone (the name is taken with link(), which fails if it exists).
// Returns a message on failure, and the file's size as written.
std::string WriteNewFile(const std::filesystem::path& target, const std::string& bytes, bool replace,
                         std::uint64_t& written) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
#if !defined(_WIN32)
    std::string pattern = (folder / ("." + target.filename().string() + ".say-XXXXXX")).string();
    const int fd = ::mkstemp(&pattern[0]);
    if (fd < 0) return "cannot create a temporary file in " + EscapeBytes(folder.string()) + ": " + std::strerror(errno);
    const std::filesystem::path temporary = pattern;
    const auto fail = [&](const std::string& what) {
        const std::string message = what + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return message;
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write " + EscapeBytes(temporary.string()));
        done += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) return fail("cannot sync " + EscapeBytes(temporary.string()));
    struct stat status;
    if (::fstat(fd, &status) != 0) return fail("cannot read back " + EscapeBytes(temporary.string()));
    written = static_cast<std::uint64_t>(status.st_size);
    if (::close(fd) != 0) {
        ::unlink(temporary.c_str());
        return "cannot write " + EscapeBytes(temporary.string());
    }
    if (replace) {
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            const std::string message = "cannot rename into place: " + std::string(std::strerror(errno));
            ::unlink(temporary.c_str());
            return message;
        }
    } else {
        const bool linked = ::link(temporary.c_str(), target.c_str()) == 0;
        const int linkError = errno;
        ::unlink(temporary.c_str());
        if (!linked) {
            if (linkError == EEXIST) return "it exists; --force replaces it";
            return "cannot put the file into place: " + std::string(std::strerror(linkError));
        }
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
#else
    std::error_code error;
    if (!replace && std::filesystem::exists(target, error)) return "it exists; --force replaces it";
    std::random_device entropy;
    std::filesystem::path temporary = folder / ("." + target.filename().string() + ".say-" + std::to_string(entropy()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return "cannot write " + EscapeBytes(temporary.string());
        }
    }
    written = bytes.size();
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "cannot rename into place: " + error.message();
    }
    return {};
#endif
}

int RunSay(const SayOptions& options) {
    if (!(options.gapMs >= 0 && options.gapMs <= 60000)) {
        std::cerr << Prefix("say") << "--gap " << options.gapMs << ": a gap is 0 to 60000 ms\n";
        return kExitUsage;
    }
    std::unique_ptr<adlib::CatalogLoad> catalog;
    if (!LoadOptionalCatalog("say", options.catalog, catalog)) return kExitFailed;
    const std::string stored = StoredDirectory(options.catalog);
    const auto gapSamples = static_cast<std::size_t>(std::llround(options.gapMs * 16));
    // The clips are joined in memory first: nothing is written unless every
    // reference is delivered.
    std::string pcm;
    for (std::size_t i = 0; i < options.references.size(); ++i) {
        const std::string& reference = options.references[i];
        adlib::Clip clip;
        const adlib::Result result = clip.loadReference(reference.c_str(), true);
        if (result != adlib::Result::ok) {
            const ClipTarget target = ResolveClip(reference, stored);
            std::cerr << Prefix("say") << EscapeBytes(reference) << ": ";
            if (result == adlib::Result::nameUnresolved)
                std::cerr << adlib::ResultName(result) << ": " << UnresolvedReason(reference, catalog != nullptr) << "\n";
            else
                std::cerr << RefusalText(result, target.hostPath, target.completedPath) << "\n";
            std::cerr << Prefix("say") << "nothing written\n";
            return kExitFailed;
        }
        if (i > 0) pcm.append(gapSamples * 2, '\0');
        const adlib::Bytes bytes = clip.bytes();
        pcm.append(reinterpret_cast<const char*>(bytes.data), bytes.size);
        // Clips are whole samples; an odd byte would shift every later one.
        if (pcm.size() % 2) pcm += '\0';
        if (pcm.size() > kLargestWavData) {
            std::cerr << Prefix("say") << "the joined clips do not fit in a WAVE file; nothing written\n";
            return kExitFailed;
        }
    }
    std::string file = CanonicalWavHeader(static_cast<std::uint32_t>(pcm.size()));
    file += pcm;
    std::uint64_t written = 0;
    if (const std::string fault = OutputFileFault(options.output); !fault.empty()) {
        std::cerr << Prefix("say") << EscapeBytes(options.output) << ": cannot write: " << fault << "\n";
        return kExitFailed;
    }
    if (const std::string failure = WriteNewFile(options.output, file, options.force, written); !failure.empty()) {
        std::cerr << Prefix("say") << EscapeBytes(options.output) << ": " << failure << "\n";
        return kExitFailed;
    }
    const std::uint64_t pcmBytes = written >= 44 ? written - 44 : 0;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(pcmBytes) / 32000.0);
    const std::size_t clips = options.references.size();
    std::cout << "wrote " << EscapeBytes(options.output) << ": " << clips << (clips == 1 ? " clip" : " clips")
              << " joined with " << gapSamples / 16.0 << " ms gaps, WAV 16 kHz mono 16-bit, " << pcmBytes
              << " bytes of PCM (" << seconds << " s), " << written << " bytes in all\n";
    return kExitOk;
}

}  // namespace

void AddSayCommand(CLI::App& app, int& status) {
    auto options = std::make_shared<SayOptions>();
    CLI::App* command = app.add_subcommand(
        "say", "join the clips of several references as an engine plays them, into one 16 kHz WAV");
    AddCatalogOption(*command, options->catalog);
    command->add_option("REF", options->references, kReferenceHelp)->type_name("")->required();
    command->add_option("-o,--output", options->output, "the WAV file to write")->type_name("OUT.wav")->required();
    command->add_option("--gap", options->gapMs, "milliseconds of silence between clips (default 0)")
        ->type_name("MS");
    command->add_flag("--force", options->force, "replace OUT.wav when it exists");
    command->footer(std::string("Each clip is delivered whole by the library, as the engine gets it; between\n"
                                "two clips go --gap ms of digital silence (rounded to whole samples). Nothing\n"
                                "is written unless every reference is delivered; an existing file is kept\n"
                                "unless --force.\n\n"
                                "Example:\n  adlib say --catalog examples/voice @hello '#3' @goodbye --gap 150 -o hi.wav\n\n") +
                    kQuoteHint);
    command->callback([options, &status] { status = RunSay(*options); });
}

}  // namespace adlib_tool
