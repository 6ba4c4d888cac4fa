// adlib help [SUBCOMMAND]
#include "commands/help_command.h"

#include <iostream>
#include <memory>

#include "commands/command_line.h"
#include "commands/manual_page.h"
#include "commands/subcommand.h"

namespace adlib_tool {
namespace {

// Named subcommands only: CLI11 keeps option groups as nameless ones.
std::vector<const CLI::App*> Subcommands(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); });
}

// Matching is left to CLI11's check_name, so an alias of a subcommand is found as well as its
// name. Returns null when nothing matches.
const CLI::App* FindSubcommand(const CLI::App& app, const std::string& name) {
    for (const CLI::App* sub : Subcommands(app))
        if (sub->check_name(name)) return sub;
    return nullptr;
}

// Returns the status instead of exiting, so the check before parsing and `help` itself can share
// it.
int ReportUnknown(const CLI::App& app, const std::string& name) {
    std::cerr << "adlib: unknown subcommand \"" << name << "\"; the subcommands are: " << SubcommandList(app)
              << "\nRun adlib --help (or adlib help SUBCOMMAND) for more.\n";
    return kExitUsage;
}

}  // namespace

std::string SubcommandList(const CLI::App& app) {
    std::string list;
    for (const CLI::App* sub : Subcommands(app)) list += (list.empty() ? "" : ", ") + sub->get_name();
    return list;
}

std::optional<int> RefuseMissingOrUnknownSubcommand(const CLI::App& app, int argc, const char* const* argv) {
    bool sawOption = false;
    // Starts at 1 to skip the program name. Only the first argument that does not begin with '-'
    // is judged, and whatever follows a known subcommand is left to CLI11. An empty argument
    // counts as a name, so it is reported as unknown.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!argument.empty() && argument[0] == '-') {
            sawOption = true;
            continue;
        }
        if (FindSubcommand(app, argument) == nullptr) return ReportUnknown(app, argument);
        return std::nullopt;
    }
    // --help and --version stand alone; any other option is CLI11's to refuse.
    if (sawOption) return std::nullopt;
    std::cerr << "adlib: a subcommand is required, one of: " << SubcommandList(app)
              << "\nRun adlib --help (or adlib help SUBCOMMAND) for more.\n";
    return kExitUsage;
}

bool ReferenceWasLost(const CLI::App& app) {
    // Called without a filter, get_subcommands gives the subcommands that were parsed, not all the
    // registered ones.
    for (const CLI::App* sub : app.get_subcommands()) {
        // Null for a subcommand that has no REF option, such as `list`, which is then passed over
        // instead of throwing.
        const CLI::Option* reference = sub->get_option_no_throw("REF");
        if (reference != nullptr && reference->count() == 0) return true;
    }
    return false;
}

CommandRun SetUpHelp(CLI::App& command) {
    auto topic = std::make_shared<std::string>();
    command.add_option("SUBCOMMAND", *topic, "the subcommand to explain")->type_name("");
    const CLI::App& app = *command.get_parent();
    return [&app, topic] {
        // On a terminal, the manual page where the build or the install
        // put one; piped, and where there is none, the options.
        if (topic->empty()) {
            if (const auto shown = ManualOnTerminal("adlib")) return *shown == 0 ? kExitOk : kExitFailed;
            // app.help() would show the help of the subcommand parsed, this one.
            std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
            return kExitOk;
        }
        const CLI::App* sub = FindSubcommand(app, *topic);
        // Told as every unknown subcommand is, before a parse.
        if (sub == nullptr) return ReportUnknown(app, *topic);
        if (const auto shown = ManualOnTerminal("adlib-" + sub->get_name())) return *shown == 0 ? kExitOk : kExitFailed;
        std::cout << sub->help("adlib");
        return kExitOk;
    };
}

}  // namespace adlib_tool
