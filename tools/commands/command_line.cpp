/*
 * Holds the help texts, options and catalogue loading that subcommands share. The option helpers
 * only register where the parser is to write; the catalogue helpers run after the parse, and
 * OptionalCatalogFor passes a named directory on to CatalogFor.
 */
#include "commands/command_line.h"

#include <cstdio>
#include <iostream>
#include <system_error>

#include "base/messages.h"
#include "base/terminal.h"
#include "catalog/catalog_loading.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "commands/subcommand.h"

namespace adlib_tool {

const char kQuoteHint[] =
    "Quote references that start with '#': in a shell '#' starts a comment, so\n"
    "write '#7' (or \"#7\"), never a bare #7.";

const char kReferenceHelp[] =
    "clip references: @name (an item's name, any letter case), '#id' (an item's\n"
    "decimal id) or a file name; file names are completed against the catalogue\n"
    "directory, as the engine does";

// The target is captured by reference and must outlive the parse. It stays empty when the option
// is absent, which OptionalCatalogFor turns into null.
void AddCatalogOption(CLI::App& command, std::optional<std::string>& catalog) {
    command.add_option_function<std::string>(
        "-c,--catalog", [&catalog](const std::string& directory) { catalog = directory; },
        "catalogue directory (holding audiocfg.dat) to resolve @name and '#id' against")
        ->type_name("DIR");
}

void AddStrictFlag(CLI::App& command, bool& strict) {
    command.add_flag("--strict", strict, "exit 1 when any item has a warning, not only when one failed (for scripts and CI)");
}

void RefuseBinaryToTerminal(const std::string& option) {
    if (IsTerminal(stdout)) FailUsage(option + " -: standard output is a terminal; redirect it to a file or a player");
}

std::string CatalogHint(const std::string& reference, const std::filesystem::path& hostPath, bool catalogGiven) {
    std::error_code error;
    // The error_code forms keep an unreadable or missing path from throwing: it merely gives no
    // hint, and the caller's own message stands.
    if (catalogGiven || !std::filesystem::is_directory(hostPath, error) ||
        !std::filesystem::exists(hostPath / kCatalogFileName, error))
        return {};
    return "; did you mean --catalog " + EscapeBytes(reference) + "?";
}

std::unique_ptr<adlib::CatalogLoad> CatalogFor(const char* command, const std::string& directory) {
    Result<std::unique_ptr<adlib::CatalogLoad>> opened = OpenCatalog(directory);
    // Relies on Fail not returning, since the value is taken next.
    if (!opened.ok()) Fail(opened.message());
    std::unique_ptr<adlib::CatalogLoad> load = std::move(opened.value());
    // Goes to standard error, so a command's output on standard output stays unmixed.
    if (const std::optional<std::string> shortText = ShortCatalog(directory, load->count()))
        std::cerr << Prefix(command) << directory << ": warning: " << *shortText << "\n";
    return load;
}

std::unique_ptr<adlib::CatalogLoad> OptionalCatalogFor(const char* command,
                                                       const std::optional<std::string>& directory) {
    if (!directory) return nullptr;
    return CatalogFor(command, *directory);
}

}  // namespace adlib_tool
