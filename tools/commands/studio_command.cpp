// adlib studio MANIFEST [-o VOICE] [--takes DIR] [--port N] [--no-browser] [--rerecord FILE.tsv] [conform options]
#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>

#include <CLI/CLI.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "base/input_file.h"
#include "base/count_text.h"
#include "base/messages.h"
#include "catalog/catalog_listing.h"
#include "commands/build_command.h"
#include "commands/conform_options.h"
#include "commands/subcommand.h"
#include "studio/prompt_list.h"
#include "studio/studio_lock.h"
#include "studio/studio_server.h"
#include "studio/studio_state.h"
#include "studio/studio_token.h"
#include "voice/build_options.h"
#include "voice/build_state.h"
#include "voice/stop_signal.h"
#include "voice/voice_staging.h"

// Runs a local recording studio for a manifest: RunStudio checks the inputs, takes the locks,
// fills a StudioSetup and hands it to a StudioServer. The server runs on a thread of its own while
// the main thread opens the browser and waits for a stop signal. Fail leaves by an exception, so
// the order of steps matters: the manifest and folders are settled before the locks, and the locks
// before the port is bound. Build requests come back through a callback that runs the build
// command in this process and catches its output.
extern char** environ;

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommand = "studio";

struct StudioOptions {
    std::string manifest;
    // Empty when -o is not given; then no voice lock is taken and no build callback is set.
    std::string voice;
    std::string takes;  // default: TAKES beside the manifest
    unsigned port = 0;  // 0: a free one
    bool noBrowser = false;
    std::string rerecord;
    ConformOptions conform;
    LineSettings given;  // the conform options the command line gave
    bool reconvert = false;  // Build goes ahead with options other than the voice was built with
};

// The build as "Build" runs it: all that it prints is the page's to show.
BuildOutcome BuildFromStudio(const BuildOptions& options) {
    std::ostringstream printed;
    BuildOutcome outcome;
    {
        // Puts the two stream buffers back on every way out of the block, an exception included.
        // The block must end before this function returns, since `printed` dies then and the
        // streams would point into a dead buffer. The buffers belong to the whole process:
        // whatever another thread writes to std::cout or std::cerr meanwhile lands in `printed`
        // too.
        struct Restore {
            std::streambuf* out;
            std::streambuf* err;
            ~Restore() {
                std::cout.rdbuf(out);
                std::cerr.rdbuf(err);
            }
        } restore{std::cout.rdbuf(printed.rdbuf()), std::cerr.rdbuf(printed.rdbuf())};
        // A failed build becomes an outcome for the page and does not end the studio.
        // CommandFailure is not a std::exception, so it needs its own handler; when its message is
        // empty, the reasons were printed already and are in `printed`.
        try {
            outcome.status = RunBuild(options);
        } catch (const CommandFailure& failure) {
            outcome.status = failure.status;
            if (!failure.message.empty()) printed << Prefix("build") << failure.message << "\n";
        } catch (const std::exception& failure) {
            outcome.status = kExitFailed;
            printed << Prefix("build") << failure.what() << "\n";
        }
    }
    outcome.output = printed.str();
    return outcome;
}

// The browser the desktop prefers, started on its own: nothing of the
// studio's (its listening socket above all) goes with it.
void OpenBrowser(const std::string& url) {
    // Close-on-exec takes effect only in the program that is started; the studio's own descriptors
    // stay open. The entries "." and ".." read as 0 through atoi and fall out with the standard
    // streams, and the descriptor that lists the folder is left out because closedir ends it.
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(folder)) {
            const int descriptor = std::atoi(entry->d_name);
            if (descriptor > 2 && descriptor != ::dirfd(folder)) ::fcntl(descriptor, F_SETFD, FD_CLOEXEC);
        }
        ::closedir(folder);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The browser's standard streams go to /dev/null, so its chatter does not mix with the
    // studio's lines in the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    char* arguments[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number itself. A failure is only told, because the printed
    // address works without it.
    if (posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ) != 0)
        std::cerr << Prefix(kCommand) << "cannot start xdg-open; open the address above in a browser\n";
    posix_spawn_file_actions_destroy(&actions);
}

int RunStudio(const StudioOptions& options) {
    const Result<std::string> text = ReadInputFile(options.manifest, kTextInputLimit, "manifest");
    if (!text.ok()) Fail(options.manifest + ": cannot read the manifest: " + text.message());
    const Listing listing = ParseListing(text.value(), ListingKind::Manifest);
    if (!listing.errors.empty()) {
        // Every fault is printed before the one failure, so that the manifest can be mended in one
        // go.
        for (const ListingError& fault : listing.errors)
            std::cerr << Prefix(kCommand) << options.manifest << ":" << fault.line << ": " << fault.message << "\n";
        Fail(Counted(listing.errors.size(), "error", "errors") +
             " in the manifest; the studio edits only a sound one");
    }
    // Stays without a value when no list was named, which keeps that case apart from a list file
    // that is empty.
    std::optional<std::string> rerecord;
    if (!options.rerecord.empty()) {
        Result<std::string> list = ReadInputFile(options.rerecord, kTextInputLimit, "re-record list");
        if (!list.ok()) Fail(options.rerecord + ": cannot read the re-record list: " + list.message());
        rerecord = std::move(list.value());
    }
    PromptList prompts = ListPrompts(listing, rerecord);
    if (prompts.prompts.empty()) Fail(options.manifest + ": the manifest lists no prompts");

    std::error_code error;
    // Made absolute first so that parent_path() names a real folder: voice.manifest run from /work
    // gives /work/TAKES, where the bare name would have an empty parent.
    const fs::path manifest = fs::absolute(options.manifest).lexically_normal();
    fs::path takes = options.takes.empty() ? manifest.parent_path() / "TAKES" : fs::absolute(options.takes);
    // The folder has to exist before canonical() below, which fails on a missing path; one that
    // exists already is no error.
    fs::create_directories(takes, error);
    if (error) Fail(takes.string() + ": cannot create the takes folder: " + error.message());
    // With links resolved, two spellings of one folder lead to the same lock file.
    takes = fs::canonical(takes, error);
    if (error) Fail(takes.string() + ": " + error.message());

    // The state is the studio's own file: a link there would have it
    // replace whatever the link points at.
    if (fs::is_symlink(fs::symlink_status(takes / kStudioStateName, error)))
        Fail((takes / kStudioStateName).string() + ": a link; the studio keeps its state only in a file of its own");

    // One studio per takes folder and per voice, for as long as it runs.
    const StudioLock takesLock(takes / ".adlib-studio-lock", takes.string());
    if (!takesLock.status().ok()) Fail(takesLock.status().message());
    // A pointer, because the lock is taken only with -o yet must last until this function returns.
    // Both locks are declared before the server, so they are released after it is gone.
    std::unique_ptr<StudioLock> voiceLock;
    if (!options.voice.empty()) {
        fs::path voice = fs::absolute(options.voice).lexically_normal();
        // A trailing slash leaves the file name empty: /work/build/voice/ becomes
        // /work/build/voice, and its lock is /work/build/.voice.adlib-studio-lock, beside the
        // voice folder and not in it.
        if (!voice.has_filename()) voice = voice.parent_path();
        fs::create_directories(voice.parent_path(), error);
        voiceLock = std::make_unique<StudioLock>(voice.parent_path() / ("." + voice.filename().string() + ".adlib-studio-lock"),
                                                 voice.string());
        if (!voiceLock->status().ok()) Fail(voiceLock->status().message());
    }

    StudioSetup setup;
    setup.manifest = manifest;
    setup.takes = takes;
    setup.voice = options.voice;
    // Each take is judged as the voice's next build will conform it: with
    // the options the voice was built with where the command line gives
    // none.
    setup.conform = options.conform;
    if (!options.voice.empty()) {
        // When no voice folder is found, as before a first build, the command line's options stand
        // as they are.
        if (Result<fs::path> real = RealVoiceFolder(options.voice, false); real.ok())
            setup.conform = OptionsAsBuilt(options.conform, options.given, LoadBuildState(real.value()).command);
    }
    setup.prompts = std::move(prompts);
    setup.token = NewStudioToken();
    if (!options.voice.empty()) {
        // The build gets the command line's own options and the record of which were given, not
        // the merged set that judges takes. The lambda holds a copy, since it is called long after
        // this block has ended.
        BuildOptions build;
        build.manifest = manifest.string();
        build.voiceDirectory = options.voice;
        build.conform = options.conform;
        build.given = options.given;
        build.reconvert = options.reconvert;
        setup.build = [build] { return BuildFromStudio(build); };
    }
    // Copied now because the setup is moved into the server below, and the address still needs the
    // token.
    const std::string token = setup.token;

    // Ctrl-C or SIGTERM ends the studio once the request in progress is
    // answered; every take is whole on disk by then or was never named.
    StopOnSignal stop;
    stop.KeepUntilExit();
    StudioServer server(std::move(setup));
    for (const std::string& warning : server.Open()) std::cerr << Prefix(kCommand) << "warning: " << warning << "\n";
    // Asked for port 0, Bind picks a free one, so the address is made from what it returns; a
    // returned 0 means failure.
    const unsigned port = server.Bind(options.port);
    if (port == 0)
        Fail("cannot listen on 127.0.0.1" + (options.port ? ":" + std::to_string(options.port) : std::string()));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + token;
    // std::endl flushes, so the address shows at once even when standard output is a pipe.
    std::cout << "studio: " << url << std::endl;
    // Serve() holds its thread until Stop(), which leaves this one free to look for the signal ten
    // times a second.
    std::thread serving([&server] { server.Serve(); });
    if (!options.noBrowser) OpenBrowser(url);
    while (!StopOnSignal::requested()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Stop() comes before join(), or the join would wait for a Serve() that nobody ends. The join
    // cannot be left out: destroying a joinable std::thread terminates the program.
    server.Stop();
    serving.join();
    std::cout << "studio: stopped; the takes are in " << takes.string() << std::endl;
    return kExitOk;
}

}  // namespace

CommandRun SetUpStudio(CLI::App& studioCommand) {
    auto studio = std::make_shared<StudioOptions>();
    CLI::App* command = &studioCommand;
    command->add_option("MANIFEST", studio->manifest, "the voice's manifest: its lines are the prompts")
        ->type_name("")
        ->required();
    command->add_option("-o,--output", studio->voice, "the voice that Build builds (without it, no Build)")
        ->type_name("VOICE_DIR");
    command->add_option("--takes", studio->takes, "where the takes go (default: TAKES beside the manifest)")
        ->type_name("DIR");
    // The range is checked only on a value that is given, so the default 0 still means a free port
    // while a typed --port 0 is refused.
    command->add_option("--port", studio->port, "the port on 127.0.0.1 (default: a free one)")
        ->type_name("N")
        ->check(CLI::Range(1u, 65535u));
    command->add_flag("--no-browser", studio->noBrowser, "print the address only; open no browser");
    command->add_option("--rerecord", studio->rerecord,
                        "a review's re-record list (VOICE-rerecord.tsv): its lines first, with their notes")
        ->type_name("FILE.tsv");
    AddConformOptions(*command, studio->conform);
    command->add_flag("--reconvert", studio->reconvert,
                      "let Build convert clips with options other than those the voice was built with");
    command->footer(
        "Serves one page on 127.0.0.1 and prints its address, with a token that every request must\n"
        "carry. The page records each prompt (the manifest's lines, with their text=) from the\n"
        "microphone, raw and at the device's rate, after a second of room tone and a count-in, and\n"
        "judges each take at once: conformed as the build will (the line's settings over these\n"
        "options), its clipping, true peak, loudness, noise floor and length in the words of\n"
        "check and the report. Takes go to TAKES/NAME/NAME-take-N.wav (32-bit float), never\n"
        "written over; TAKES/studio-state.json keeps what was found, the chosen takes and the\n"
        "marks. Choosing a take points the manifest's line at it (the old manifest is kept as\n"
        "MANIFEST.bak); Build builds VOICE_DIR as `adlib build` does. Keys: ? on the page.\n"
        "Ctrl-C stops the studio once the request in progress is answered.\n\n"
        "Example:\n  adlib studio voice.manifest -o build/voice\n\n" +
        std::string(kConformOptionsHelp));
    // Which options were given is known only after parsing, so it is worked out here, when the
    // command runs, and not during set-up.
    return [studio, command] {
        studio->given = GivenConformSettings(*command, studio->conform);
        return RunStudio(*studio);
    };
}

}  // namespace adlib_tool
