// The subcommands of adlib, one line each, in the order of `adlib --help`.
// Both programs compile this table, each with its own view of it:
//   adlib          runs the plain commands; hands each media command over
//                  to its media part, or, built without the media
//                  libraries, says that it lacks them;
//   adlib-media    runs the media commands (ADLIB_MEDIA_PART); report says
//                  that it lacks FFTW where the build has none, studio
//                  that it lacks cpp-httplib.
// A subcommand is one line here and one file of its own, which defines the
// line's set-up function.
#include <CLI/CLI.hpp>

#include "commands/commands.h"
#include "commands/subcommand.h"

namespace adlib_tool {

// Each line: the name, the summary, what it needs beyond the library
// (Library, Media, MediaAndFftw or MediaAndHttp), and its set-up function.
#define ADLIB_SUBCOMMANDS(LINE)                                                                                       \
    LINE("list", "show the catalogue of DIR in file order", Library, SetUpList)                                       \
    LINE("resolve", "show the file name each reference resolves to and the path opened", Library, SetUpResolve)       \
    LINE("info", "open each clip as the library does: its format, length and levels, or why it is refused",           \
         Library, SetUpInfo)                                                                                          \
    LINE("decode", "deliver a clip as the library does and write it as a 16 kHz WAV or raw PCM", Library,             \
         SetUpDecode)                                                                                                 \
    LINE("check", "load every item of the catalogue of DIR whole and report each failure", Library, SetUpCheck)       \
    LINE("make-catalog", "build an audiocfg.dat from a tab-separated listing", Library, SetUpMakeCatalog)             \
    LINE("say", "join the clips of several references as an engine plays them, into one 16 kHz WAV", Library,         \
         SetUpSay)                                                                                                    \
    LINE("conform", "turn a recording (WAV, FLAC, Ogg, ...) into a clip the library accepts", Media,                  \
         SetUpConform)                                                                                                \
    LINE("report", "write one self-contained HTML page that shows every item of a voice and plays it",                \
         MediaAndFftw, SetUpReport)                                                                                   \
    LINE("build", "build a voice from a manifest of recordings", Media, SetUpBuild)                                   \
    LINE("add", "conform one recording into a voice and add its record", Media, SetUpAdd)                             \
    LINE("remove", "remove records from a voice's catalogue", Media, SetUpRemove)                                     \
    LINE("studio", "record a manifest's prompts in the browser, judge each take at once, and build the voice",        \
         MediaAndHttp, SetUpStudio)                                                                                   \
    LINE("verify", "tell whether each take of a voice says its text, word by word", Media, SetUpVerify)               \
    /* the last: it explains every other one */                                                                       \
    LINE("help", "show the help of adlib, or of one subcommand", Library, SetUpHelp)

// What runs a line in this program.
#if defined(ADLIB_MEDIA_PART)
#define ADLIB_SET_UP_Library(setUp) nullptr
#define ADLIB_SET_UP_Media(setUp) setUp
#if defined(ADLIB_HAVE_FFTW)
#define ADLIB_SET_UP_MediaAndFftw(setUp) setUp
#else
#define ADLIB_SET_UP_MediaAndFftw(setUp) LacksFftw
#endif
#if defined(ADLIB_HAVE_HTTPLIB)
#define ADLIB_SET_UP_MediaAndHttp(setUp) setUp
#else
#define ADLIB_SET_UP_MediaAndHttp(setUp) LacksHttpLibrary
#endif
#elif defined(ADLIB_HAVE_MEDIA_PART)
#define ADLIB_SET_UP_Library(setUp) setUp
#define ADLIB_SET_UP_Media(setUp) HandOverToMediaPart
#define ADLIB_SET_UP_MediaAndFftw(setUp) HandOverToMediaPart
#define ADLIB_SET_UP_MediaAndHttp(setUp) HandOverToMediaPart
#else
#define ADLIB_SET_UP_Library(setUp) setUp
#define ADLIB_SET_UP_Media(setUp) LacksMediaLibraries
#define ADLIB_SET_UP_MediaAndFftw(setUp) LacksMediaLibraries
#define ADLIB_SET_UP_MediaAndHttp(setUp) LacksMediaLibraries
#endif

// Every set-up is declared, though a program defines only those it runs.
#define ADLIB_DECLARE_SET_UP(name, summary, needs, setUp) CommandRun setUp(CLI::App& command);
ADLIB_SUBCOMMANDS(ADLIB_DECLARE_SET_UP)

#define ADLIB_TABLE_LINE(name, summary, needs, setUp) {name, summary, Needs::needs, ADLIB_SET_UP_##needs(setUp)},

const std::vector<Subcommand>& SubcommandTable() {
    static const std::vector<Subcommand> table = {ADLIB_SUBCOMMANDS(ADLIB_TABLE_LINE)};
    return table;
}

bool StopsCleanly(const std::string& name) { return name == "build" || name == "add" || name == "remove"; }

const Subcommand* FindInTable(const std::string& name) {
    for (const Subcommand& entry : SubcommandTable())
        if (name == entry.name) return &entry;
    return nullptr;
}

}  // namespace adlib_tool
