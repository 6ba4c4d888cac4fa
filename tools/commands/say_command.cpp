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
#include <sstream>
#include <system_error>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "base/messages.h"
#include "base/count_text.h"
#include "base/number_text.h"
#include "base/replacing_file.h"
#include "catalog/catalog_loading.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "clip/clip_report.h"
#include "clip/loaded_clip.h"
#include "clip/output_file.h"
#include "clip/wav_output.h"
#include "commands/command_line.h"
#include "commands/subcommand.h"
#include "rules/wave_rules.h"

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

// Writes `bytes` to `target` as the tool writes every file (a temporary
// synced and renamed into place; a FIFO or device as a stream; "-" is
// standard output). Without `replace` an existing file is kept. Fails with
// a message naming the target; `written` gets the size of what was written:
// the temporary's own size before it takes its place, or the bytes a
// stream took.
Done WriteOutput(const std::string& target, const std::string& bytes, bool replace, std::uint64_t& written) {
    if (target == "-") {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
            return Failed("standard output: cannot write" + (errno ? ": " + std::string(std::strerror(errno)) : ""));
        written = bytes.size();
        return {};
    }
    ReplaceOptions options;
    options.streamIntoDevices = true;
    options.keepExisting = !replace;
    ReplacingFile file(target, options);
    if (!file.Write(bytes)) return file.status();
    written = bytes.size();
    if (!file.streaming()) {
        errno = 0;
        if (std::fflush(file.file()) != 0) {
            file.NoteFailure("cannot write", errno);
            return file.status();
        }
#if defined(_WIN32)
        struct _stat64 status {};
        const bool measured = ::_fstat64(_fileno(file.file()), &status) == 0;
#else
        struct stat status {};
        const bool measured = ::fstat(fileno(file.file()), &status) == 0;
#endif
        if (!measured) {
            file.NoteFailure("cannot read back what was written", errno);
            return file.status();
        }
        written = static_cast<std::uint64_t>(status.st_size);
    }
    return file.Commit();
}

// The output is never a clip it reads, nor a file of the voice it reads
// or of the voice it would land in.
void RefuseGuardedOutput(const SayOptions& options, const std::vector<ClipTarget>& targets) {
    if (options.output == "-") return;
    if (const Done creatable = CheckOutputFile(options.output); !creatable.ok())
        Fail(EscapeBytes(options.output) + ": cannot write: " + creatable.message());
    std::vector<GuardedFile> guarded;
    if (options.catalog) guarded = VoiceOwnFiles(*options.catalog, true, true);
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (!targets[i].hostPath.empty())
            guarded.push_back({targets[i].hostPath, "the clip of " + EscapeBytes(options.references[i])});
    const Done allowed = CheckVoiceOutput(options.output, guarded);
    if (allowed.ok()) return;
    Fail(EscapeBytes(options.output) + ": " + allowed.message() + "; say never writes over the clips it reads or a voice's own files");
}

[[noreturn]] void FailRefused(const std::string& reference, const ClipTarget& target, adlib::Result result,
                              bool catalogLoaded) {
    std::cerr << Prefix("say") << EscapeBytes(reference) << ": ";
    if (result == adlib::Result::nameUnresolved)
        std::cerr << adlib::ResultName(result) << ": " << UnresolvedReason(reference, catalogLoaded) << "\n";
    else
        std::cerr << RefusalText(result, target.hostPath, target.completedPath)
                  << CatalogHint(reference, target.hostPath, catalogLoaded) << "\n";
    Fail("nothing written");
}

int RunSay(const SayOptions& options) {
    if (!(options.gapMs >= 0 && options.gapMs <= 60000)) {
        std::ostringstream gap;  // as a stream shows a double
        gap << options.gapMs;
        FailUsage("--gap " + gap.str() + ": a gap is 0 to 60000 ms");
    }
    if (options.output == "-") RefuseBinaryToTerminal("-o");
    const std::unique_ptr<adlib::CatalogLoad> catalog = OptionalCatalogFor("say", options.catalog);
    const std::string stored = StoredDirectory(options.catalog);
    std::vector<ClipTarget> targets;
    for (const std::string& reference : options.references) targets.push_back(ResolveClip(reference, stored));
    RefuseGuardedOutput(options, targets);
    const auto gapSamples = static_cast<std::size_t>(std::llround(options.gapMs * 16));
    // The clips are joined in memory first: nothing is written unless every
    // reference is delivered. Each gives what its file holds, never the
    // silence that a data chunk only declares.
    std::string pcm;
    for (std::size_t i = 0; i < options.references.size(); ++i) {
        const std::string& reference = options.references[i];
        LoadedClip clip;
        const adlib::Result result = clip.loadReference(reference, targets[i].hostPath);
        if (result != adlib::Result::ok) FailRefused(reference, targets[i], result, catalog != nullptr);
        const adlib::Bytes bytes = clip.bytes();
        if (clip.cutShort())
            std::cerr << Prefix("say") << EscapeBytes(reference) << ": warning: the clip states " << clip.pcmLength()
                      << " bytes of PCM but its file supplies " << bytes.size
                      << "; only those are joined (a whole load by the library ends in silence)\n";
        if (i > 0) pcm.append(gapSamples * 2, '\0');
        if (pcm.size() + bytes.size > kLargestWavData)
            Fail("the joined clips do not fit in a WAVE file; nothing written");
        pcm.append(reinterpret_cast<const char*>(bytes.data), bytes.size);
        // Clips are whole samples; an odd byte would shift every later one.
        if (pcm.size() % 2) pcm += '\0';
        if (pcm.size() > kLargestWavData) Fail("the joined clips do not fit in a WAVE file; nothing written");
    }
    std::string file = CanonicalWavHeader(static_cast<std::uint32_t>(pcm.size()));
    file += pcm;
    std::uint64_t written = 0;
    if (const Done wrote = WriteOutput(options.output, file, options.force, written); !wrote.ok())
        Fail(EscapeBytes(wrote.message()));
    if (options.output == "-") return kExitOk;  // standard output holds the WAV alone
    const std::uint64_t pcmBytes = written >= 44 ? written - 44 : 0;
    const std::string seconds = FixedDecimals(static_cast<double>(pcmBytes) / adlib::kDeliveredBytesPerSecond, 3);
    const std::size_t clips = options.references.size();
    std::cout << "wrote " << EscapeBytes(options.output) << ": " << Counted(clips, "clip", "clips")
              << " joined with " << gapSamples / 16.0 << " ms gaps, WAV 16 kHz mono 16-bit, " << pcmBytes
              << " bytes of PCM (" << seconds << " s), " << written << " bytes in all\n";
    return kExitOk;
}

}  // namespace

CommandRun SetUpSay(CLI::App& sayCommand) {
    auto options = std::make_shared<SayOptions>();
    CLI::App* command = &sayCommand;
    AddCatalogOption(*command, options->catalog);
    command->add_option("REF", options->references, kReferenceHelp)->type_name("")->required();
    command->add_option("-o,--output", options->output, "the WAV file to write; - for standard output")
        ->type_name("OUT.wav")
        ->required();
    command->add_option("--gap", options->gapMs, "milliseconds of silence between clips (default 0)")
        ->type_name("MS");
    command->add_flag("--force", options->force, "replace OUT.wav when it exists");
    command->footer(std::string("Each clip is delivered whole by the library, as the engine gets it; between\n"
                                "two clips go --gap ms of digital silence (rounded to whole samples). Nothing\n"
                                "is written unless every reference is delivered; an existing file is kept\n"
                                "unless --force; a FIFO or device is written into as a stream. A clip joins\n"
                                "what its file holds, never more (a warning names one that holds less than it\n"
                                "states). OUT.wav is never a clip read nor a voice's own file.\n\n"
                                "Example:\n  adlib say --catalog examples/voice @hello '#3' @goodbye --gap 150 -o hi.wav\n"
                                "  adlib say --catalog examples/voice @hello -o - | aplay\n\n") +
                    kQuoteHint);
    return [options] { return RunSay(*options); };
}

}  // namespace adlib_tool
