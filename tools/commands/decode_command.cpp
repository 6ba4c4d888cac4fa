// adlib decode [--catalog DIR] REF -o OUT [--raw] [--segment BYTES]
#include <cstdio>
#include <iostream>
#include <memory>

#include "base/messages.h"
#include "base/number_text.h"
#include "base/terminal.h"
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

// Decodes one clip into a WAV file, bare PCM or standard output. RunDecode resolves the reference
// to a host path and refuses a guarded output, then picks one of two routes: DecodeWhole loads the
// clip at once, DecodeStreamed pulls it in pieces of the requested size. Both open the clip and
// check its length before they open the output, then write header, samples and pad byte in that
// order and end in Finish. Errors leave through helpers that do not return, so the code after each
// check may rely on it.
struct DecodeOptions {
    std::optional<std::string> catalog;
    std::string reference;
    std::string output;
    bool raw = false;
    std::optional<std::uint32_t> segment;
    bool force = false;  // replace an existing file
};

// Room for the header and a pad byte in the 32-bit RIFF size.
constexpr std::uint32_t kLargestWavData = 0xFFFFFFFFu - 36 - 1;

[[noreturn]] void FailRefused(const std::string& reference, const ClipTarget& target, adlib::Result result,
                              bool catalogLoaded) {
    // An unresolved name gets a reason built from the reference alone; every other result is
    // explained with the file the reference led to. catalogLoaded only shapes the wording of the
    // hint.
    if (result == adlib::Result::nameUnresolved)
        Fail(EscapeBytes(reference) + ": " + adlib::ResultName(result) + ": " +
             UnresolvedReason(reference, catalogLoaded));
    Fail(ReferenceAndFile(reference, target.hostPath) + ": " + RefusalText(result, target.hostPath, target.completedPath) +
         CatalogHint(reference, target.hostPath, catalogLoaded));
}

// An existing file is replaced only with --force; a stream (a FIFO, a
// device, standard output) is written into.
ReplaceOptions OutputOptions(const DecodeOptions& options) {
    // Starts from the streaming defaults and changes one field, so without --force an existing
    // file is kept.
    ReplaceOptions replace = PcmOutput::StreamingOptions();
    replace.keepExisting = !options.force;
    return replace;
}

[[noreturn]] void FailUnwritable(const Done& written) { Fail(EscapeBytes(written.message())); }

// The output is never the clip it reads, nor a file of the voice it reads
// or of the voice it would land in.
void RefuseGuardedOutput(const DecodeOptions& options, const ClipTarget& target) {
    // Standard output has no path to compare. For a named file the check runs whether or not
    // --force is given: that flag lifts only the protection of ordinary existing files.
    if (options.output == "-") return;
    std::vector<GuardedFile> guarded;
    if (options.catalog) guarded = VoiceOwnFiles(*options.catalog, true, true);
    // An empty host path names no file and must not enter the guarded list.
    if (!target.hostPath.empty()) guarded.push_back({target.hostPath, "the clip being decoded"});
    const Done allowed = CheckVoiceOutput(options.output, guarded);
    if (allowed.ok()) return;
    Fail(EscapeBytes(options.output) + ": " + allowed.message() + "; decode never writes over its input or a voice's own files");
}

void CheckLength(const DecodeOptions& options, std::uint32_t pcmLength) {
    // Bare PCM has no 32-bit size field, so --raw lifts the limit. Otherwise the largest length
    // accepted is 4294967295 - 37 = 4294967258 bytes.
    if (options.raw || pcmLength <= kLargestWavData) return;
    Fail(EscapeBytes(options.reference) + ": " + std::to_string(pcmLength) +
         " bytes of PCM do not fit in a WAVE file; use --raw");
}

void WriteHeader(PcmOutput& out, const DecodeOptions& options, std::uint32_t pcmLength) {
    if (options.raw) return;
    // The header goes out first with its final size, since a pipe cannot be rewound to fill it in
    // later. The caller must therefore know the exact PCM length before the first sample is
    // written.
    const std::string header = CanonicalWavHeader(pcmLength);
    out.write(header.data(), header.size());
}

void WritePad(PcmOutput& out, const DecodeOptions& options, std::uint32_t pcmLength) {
    static const unsigned char kPad = 0;
    // RIFF chunks are aligned to two bytes: 5 bytes of PCM are followed by one zero byte, 6 by
    // none. The pad is not part of pcmLength, so the length given to the header and the report
    // stays 5.
    if (!options.raw && pcmLength % 2 == 1) out.write(&kPad, 1);
}

int Finish(PcmOutput& out, const DecodeOptions& options, std::uint32_t pcmLength) {
    // The writes before this point have no result checked in this code, so success may be reported
    // only after finish() has returned ok.
    if (Done finished = out.finish(); !finished.ok()) FailUnwritable(finished);
    // With "-" the audio itself is on standard output, and a report line there would end up inside
    // it.
    if (options.output != "-") {
        // At 16 kHz, mono, 16-bit, a second takes 32000 bytes, so 48000 bytes are shown as 1.500
        // s.
        const std::string seconds = FixedDecimals(static_cast<double>(pcmLength) / adlib::kDeliveredBytesPerSecond, 3);
        std::cout << "wrote " << options.output << ": " << (options.raw ? "raw PCM" : "WAV") << ", 16 kHz mono 16-bit, "
                  << pcmLength << " bytes of PCM (" << seconds << " s)\n";
    }
    return kExitOk;
}

int DecodeWhole(const DecodeOptions& options, const ClipTarget& target, bool catalogLoaded) {
    LoadedClip clip;
    const adlib::Result result = clip.loadReference(options.reference, target.hostPath);
    if (result != adlib::Result::ok) FailRefused(options.reference, target, result, catalogLoaded);
    // What the file holds, never the silence a data chunk only declares.
    const auto length = static_cast<std::uint32_t>(clip.bytes().size);
    // The warning goes to standard error because standard output may be carrying the audio. It
    // does not change the exit status.
    if (clip.cutShort())
        std::cerr << Prefix("decode") << EscapeBytes(options.reference) << ": warning: the clip states "
                  << clip.pcmLength() << " bytes of PCM but its file supplies " << length
                  << "; only those are written (a whole load by the library ends in silence)\n";
    CheckLength(options, length);
    PcmOutput out(options.output, OutputOptions(options));
    if (!out.isOpen()) FailUnwritable(out.status());
    WriteHeader(out, options, length);
    out.write(clip.bytes().data, clip.bytes().size);
    WritePad(out, options, length);
    return Finish(out, options, length);
}

int DecodeStreamed(const DecodeOptions& options, const ClipTarget& target, bool catalogLoaded) {
    adlib::ClipStream stream;
    const adlib::Result result = stream.openReference(options.reference.c_str());
    if (result != adlib::Result::ok) FailRefused(options.reference, target, result, catalogLoaded);
    // The optional is read without a test: RunDecode comes here only when --segment was given, and
    // has already refused 0.
    const std::uint32_t segment = *options.segment;
    // Format tag 1 is plain PCM, which takes any segment size here. For the others 1022 is refused
    // with "try 1020" (1022 - 1022 % 4), while 1 to 3 get no suggestion, as rounding down would
    // give the forbidden 0.
    if (stream.clip().formatTag() != 1 && segment % 4 != 0)
        FailUsage("--segment " + std::to_string(segment) + ": " + EscapeBytes(options.reference) +
                  " is G.711, which yields 4 bytes of PCM per stored byte, so a request must be a multiple of 4" +
                  (segment >= 4 ? " (try " + std::to_string(segment - segment % 4) + ")" : std::string()));
    // This is the length the clip states, needed for the header before any piece has been
    // delivered. DecodeWhole uses the number of bytes it actually holds instead.
    const std::uint32_t pcmLength = stream.clip().pcmLength();
    CheckLength(options, pcmLength);
    PcmOutput out(options.output, OutputOptions(options));
    if (!out.isOpen()) FailUnwritable(out.status());
    WriteHeader(out, options, pcmLength);
    while (!stream.done()) {
        adlib::Bytes piece;
        const adlib::Result delivered = stream.next(segment, piece);
        if (delivered != adlib::Result::ok)  // the output is left as it was
            Fail(EscapeBytes(options.reference) + ": segment refused: " + adlib::ResultName(delivered) + ": " +
                 adlib::ResultExplanation(delivered));
        // The piece's own size is written, not the requested one, so a piece shorter than the
        // segment adds no stray bytes.
        out.write(piece.data, piece.size);
    }
    WritePad(out, options, pcmLength);
    return Finish(out, options, pcmLength);
}

int RunDecode(const DecodeOptions& options) {
    if (options.segment && *options.segment == 0) FailUsage("--segment 0: a segment must have at least 1 byte");
    if (options.output == "-") RefuseBinaryToTerminal("-o");
    // The catalogue is loaded before the reference is resolved and stays in scope until the decode
    // has returned. Further on only its presence is passed along, for the error texts.
    const std::unique_ptr<adlib::CatalogLoad> catalog = OptionalCatalogFor("decode", options.catalog);
    const ClipTarget target = ResolveClip(options.reference, StoredDirectory(options.catalog));
    // This must come before either decode function, since both open the output.
    RefuseGuardedOutput(options, target);
    return options.segment ? DecodeStreamed(options, target, catalog != nullptr)
                           : DecodeWhole(options, target, catalog != nullptr);
}

}  // namespace

// CLI11 stores the parsed values through references into these shared objects. The returned
// function holds them too, so they are still alive when it runs after this function has returned.
CommandRun SetUpDecode(CLI::App& command) {
    auto decode = std::make_shared<DecodeOptions>();
    auto segment = std::make_shared<std::uint32_t>(0);
    CLI::App* decodeCommand = &command;
    AddCatalogOption(*decodeCommand, decode->catalog);
    decodeCommand->add_option("REF", decode->reference, kReferenceHelp)->type_name("")->required();
    decodeCommand->add_option("-o,--output", decode->output, "output file; - for standard output")
        ->type_name("FILE")
        ->required();
    decodeCommand->add_flag("--force", decode->force, "replace FILE if it exists");
    decodeCommand->add_flag("--raw", decode->raw, "bare 16 kHz 16-bit little-endian PCM, no WAV header");
    CLI::Option* segmentOption = decodeCommand->add_option(
        "--segment", *segment,
        "stream the clip with requests of BYTES bytes instead of loading it whole; for A-law and mu-law\n"
        "clips BYTES must be a multiple of 4 (each stored byte yields 4 bytes of PCM)");
    segmentOption->type_name("BYTES");
    decodeCommand->footer(
        std::string("The WAV has the canonical 44-byte header: 16 kHz, mono, 16-bit. An existing FILE\n"
                    "is kept unless --force; a FIFO or device is written into as a stream.\n"
                    "A streamed G.711 clip repeats the last value of every segment where a whole load\n"
                    "has the mean with the next one: compare the two with --segment.\n\n"
                    "Example:\n  adlib decode --catalog examples/voice '#7' -o seven.wav\n"
                    "  adlib decode --catalog examples/voice @wait --segment 1024 -o - | aplay\n\n") +
        kQuoteHint);
    return [decode, segment, segmentOption] {
        // The count tells "not given" from "given as 0": without the option the optional stays
        // empty and the clip is loaded whole, while a typed 0 reaches RunDecode and is refused
        // there.
        if (segmentOption->count() > 0) decode->segment = *segment;
        return RunDecode(*decode);
    };
}

}  // namespace adlib_tool
