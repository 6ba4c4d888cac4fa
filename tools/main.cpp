// adlib: the command-line tool for people who build and maintain voices.
// Every subcommand goes through the library's exported functions, so what
// it shows is what an engine gets.
#include <iostream>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "terminal.h"

namespace {

constexpr char kQuoteHint[] =
    "Quote references that start with '#': in a shell '#' starts a comment, so\n"
    "write '#7' (or \"#7\"), never a bare #7.";

constexpr char kReferenceHelp[] =
    "clip references: @name (an item's name, any letter case), '#id' (an item's\n"
    "decimal id) or a file name; file names are completed against the catalogue\n"
    "directory, as the engine does";

void AddCatalogOption(CLI::App& command, std::optional<std::string>& catalog) {
    command.add_option_function<std::string>(
        "-c,--catalog", [&catalog](const std::string& directory) { catalog = directory; },
        "catalogue directory (holding audiocfg.dat) to resolve @name and '#id' against")
        ->type_name("DIR");
}

}  // namespace

int main(int argc, char** argv) {
    // What the tool prints is bytes: a tsv listing goes back into make-catalog
    // byte for byte and `decode -o -` writes a WAV, so Windows must not turn
    // "\n" into "\r\n"; and a listing on standard input must not end at a
    // Ctrl-Z byte or lose its carriage returns.
    adlib_tool::UseBinaryMode(stdin);
    adlib_tool::UseBinaryMode(stdout);
    adlib_tool::UseBinaryMode(stderr);

    CLI::App app{"adlib: look into, check, decode and build the clip catalogues of a voice", "adlib"};
    // CLI11 reads "/x" as the option x on Windows by default, so an absolute
    // path such as /voices/en would vanish from the arguments; options here
    // are spelled with dashes only. Subcommands take this over when added.
    app.allow_windows_style_options(false);
    app.require_subcommand(1, 1);
    app.footer(std::string("Exit status: 0 success, 1 the operation failed, 2 usage error.\n") + kQuoteHint);

    int status = adlib_tool::kExitOk;

    adlib_tool::ListOptions list;
    CLI::App* listCommand = app.add_subcommand("list", "show the catalogue of DIR in file order");
    listCommand->add_option("DIR", list.directory, "directory holding audiocfg.dat")->type_name("")->required();
    listCommand->add_option("--format", list.format, "table (default), tsv (the input of make-catalog) or json")
        ->check(CLI::IsMember({"table", "tsv", "json"}));
    listCommand->footer(
        "Bytes outside printable ASCII are shown as \\xNN; a backslash followed by x and\n"
        "two hex digits is shown as \\x5C. JSON strings carry the same shown text.\n\n"
        "Example:\n  adlib list examples/voice --format tsv > voice.tsv");
    listCommand->callback([&] { status = adlib_tool::RunList(list); });

    adlib_tool::ReferenceOptions resolve;
    CLI::App* resolveCommand =
        app.add_subcommand("resolve", "show the file name each reference resolves to and the path opened");
    AddCatalogOption(*resolveCommand, resolve.catalog);
    resolveCommand->add_option("REF", resolve.references, kReferenceHelp)->type_name("")->required();
    resolveCommand->footer(std::string("Prints REF<TAB>fileName<TAB>path; an unresolved reference makes the exit "
                                       "status 1.\n\nExample:\n  adlib resolve --catalog examples/voice @hello '#7'\n\n") +
                           kQuoteHint);
    resolveCommand->callback([&] { status = adlib_tool::RunResolve(resolve); });

    adlib_tool::ReferenceOptions info;
    CLI::App* infoCommand = app.add_subcommand(
        "info", "open each clip as the library does: its format, length and levels, or why it is refused");
    AddCatalogOption(*infoCommand, info.catalog);
    infoCommand->add_option("REF", info.references, kReferenceHelp)->type_name("")->required();
    infoCommand->footer(std::string("Silence is every sample below -50 dBFS. On a terminal a level sketch is shown.\n\n"
                                    "Example:\n  adlib info --catalog examples/voice @hello '#7'\n\n") +
                        kQuoteHint);
    infoCommand->callback([&] { status = adlib_tool::RunInfo(info); });

    adlib_tool::DecodeOptions decode;
    std::uint32_t segment = 0;
    CLI::App* decodeCommand =
        app.add_subcommand("decode", "deliver a clip as the library does and write it as a 16 kHz WAV or raw PCM");
    AddCatalogOption(*decodeCommand, decode.catalog);
    decodeCommand->add_option("REF", decode.reference, kReferenceHelp)->type_name("")->required();
    decodeCommand->add_option("-o,--output", decode.output, "output file; - for standard output")
        ->type_name("FILE")
        ->required();
    decodeCommand->add_flag("--raw", decode.raw, "bare 16 kHz 16-bit little-endian PCM, no WAV header");
    CLI::Option* segmentOption = decodeCommand->add_option(
        "--segment", segment,
        "stream the clip with requests of BYTES bytes instead of loading it whole; for A-law and mu-law\n"
        "clips BYTES must be a multiple of 4 (each stored byte yields 4 bytes of PCM)");
    segmentOption->type_name("BYTES");
    decodeCommand->footer(
        std::string("The WAV has the canonical 44-byte header: 16 kHz, mono, 16-bit.\n"
                    "A streamed G.711 clip repeats the last value of every segment where a whole load\n"
                    "has the mean with the next one: compare the two with --segment.\n\n"
                    "Example:\n  adlib decode --catalog examples/voice '#7' -o seven.wav\n"
                    "  adlib decode --catalog examples/voice @wait --segment 1024 -o - | aplay\n\n") +
        kQuoteHint);
    decodeCommand->callback([&] {
        if (segmentOption->count() > 0) decode.segment = segment;
        status = adlib_tool::RunDecode(decode);
    });

    adlib_tool::CheckOptions check;
    CLI::App* checkCommand =
        app.add_subcommand("check", "load every item of the catalogue of DIR whole and report each failure");
    checkCommand->add_option("DIR", check.directory, "directory holding audiocfg.dat")->type_name("")->required();
    checkCommand->footer(
        "Reports failed items, warnings (a data size beyond the file, a pad byte the library\n"
        "does not skip) and shadowed items (an id or a name, up to letter case, that an earlier\n"
        "item has), then \"N items: K ok, F failed\". Exit status 1 when any item failed.\n\n"
        "Example:\n  adlib check examples/voice");
    checkCommand->callback([&] { status = adlib_tool::RunCheck(check); });

    adlib_tool::MakeCatalogOptions make;
    CLI::App* makeCommand =
        app.add_subcommand("make-catalog", "build an audiocfg.dat from a tab-separated listing");
    makeCommand->add_option("LISTING", make.listing, "id<TAB>name<TAB>fileName per line; - for standard input")
        ->type_name("")->required();
    makeCommand->add_option("-o,--output", make.output, "the catalogue file to write")
        ->type_name("FILE")
        ->required();
    makeCommand->footer(
        "Blank lines and lines starting with # are skipped. Ids are 0 to 65535, names at most\n"
        "31 bytes, file names 1 to 255 bytes, at most 65535 items; \\xNN stands for one byte\n"
        "(not \\x00), raw control bytes are refused. On any error nothing is written; the file is\n"
        "written beside FILE and renamed into place.\n\n"
        "Example:\n  adlib make-catalog examples/voice/audiocfg.tsv -o examples/voice/audiocfg.dat");
    makeCommand->callback([&] { status = adlib_tool::RunMakeCatalog(make); });

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        if (code == 0) return adlib_tool::kExitOk;
        if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) std::cerr << kQuoteHint << "\n";
        return adlib_tool::kExitUsage;
    }
    return status;
}
