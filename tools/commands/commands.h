// The subcommands of `adlib`. Each takes its parsed options, writes its
// report to standard output and its errors to standard error, and returns
// the exit status. Each also registers itself on the command line
// (Add...Command), so a new subcommand touches main.cpp by one line.
#ifndef ADLIB_TOOLS_COMMANDS_H
#define ADLIB_TOOLS_COMMANDS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "voice/voice_findings.h"
#include "media/conform.h"

namespace CLI {
class App;
}

namespace adlib_tool {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct ListOptions {
    std::string directory;
    std::string format = "table";
};
int RunList(const ListOptions& options);
void AddListCommand(CLI::App& app, int& status);

struct ReferenceOptions {
    std::optional<std::string> catalog;
    std::vector<std::string> references;
};
int RunResolve(const ReferenceOptions& options);
int RunInfo(const ReferenceOptions& options);
void AddResolveCommand(CLI::App& app, int& status);
void AddInfoCommand(CLI::App& app, int& status);

struct DecodeOptions {
    std::optional<std::string> catalog;
    std::string reference;
    std::string output;
    bool raw = false;
    std::optional<std::uint32_t> segment;
    bool force = false;  // replace an existing file
};
int RunDecode(const DecodeOptions& options);
void AddDecodeCommand(CLI::App& app, int& status);

struct CheckOptions {
    std::string directory;
    std::string format = "text";
    bool strict = false;  // exit 1 when any item has a warning, too
};
int RunCheck(const CheckOptions& options);
// The same in text, as a build's closing check: items whose findings
// `known` gives are only opened as streams, and `seen` sees each item as
// it is done.
int RunCheck(const CheckOptions& options, const KnownFindings& known, const ClipVisitor& seen);
void AddCheckCommand(CLI::App& app, int& status);

struct MakeCatalogOptions {
    std::string listing;
    std::string output;
    std::optional<std::string> checkDirectory;  // open every clip against it
    bool force = false;                         // replace an existing file
};
int RunMakeCatalog(const MakeCatalogOptions& options);
void AddMakeCatalogCommand(CLI::App& app, int& status);

// adlib say: references joined into one WAV, as an engine plays them.
void AddSayCommand(CLI::App& app, int& status);

// adlib conform (built with the media libraries only).
struct ConformCommandOptions {
    std::string input;
    std::string output;
    ConformOptions conform;
    bool force = false;
};
int RunConform(const ConformCommandOptions& options);
void AddConformCommand(CLI::App& app, int& status);

// adlib report (with the media libraries and FFTW; without FFTW it is
// registered and says what the build lacks).
void AddReportCommand(CLI::App& app, int& status);

// The subcommands that need the media libraries (libsndfile, libsoxr,
// libebur128, libxxhash, FFTW). In `adlib` they are names that hand their
// command line to the media part (media_command_names.h); in the media part
// they are the commands themselves. A build without those libraries
// registers the same names and each says that this build lacks them,
// exiting 2.
void AddMediaCommands(CLI::App& app, int& status);

// In `adlib`: when the command line names a media command (or `help` of
// one), runs it in the media part and gives its exit status if that could
// not start; the media part then replaces this process. Nothing otherwise,
// and nothing in a build without the media part.
std::optional<int> RunMediaPartIfNamed(int argc, char** argv);

}  // namespace adlib_tool

#endif
