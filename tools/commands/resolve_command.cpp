// adlib resolve [--catalog DIR] REF...
#include <iostream>
#include <memory>

#include "base/messages.h"
#include "catalog/catalog_loading.h"
#include "catalog/id_reference.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "commands/command_line.h"
#include "commands/subcommand.h"

namespace adlib_tool {
namespace {

// Turns each reference of the command line into a clip's file name and host path, one
// tab-separated line per reference on standard output, and tells notes, warnings and failures on
// standard error. SetUpResolve ties the options to a shared ResolveOptions that the parser fills
// and the returned function later hands to RunResolve. A failing reference does not end the run:
// it sets the exit status and the loop goes on.
struct ResolveOptions {
    std::optional<std::string> catalog;
    std::vector<std::string> references;
};

// Every reference is resolved and shown; the exit status is 1 when any
// resolved to nothing or to a path with no file.
int RunResolve(const ResolveOptions& options) {
    const std::unique_ptr<adlib::CatalogLoad> catalog = OptionalCatalogFor("resolve", options.catalog);
    const std::string directory = StoredDirectory(options.catalog);
    int status = kExitOk;
    for (const std::string& reference : options.references) {
        // A note leaves the status alone: the reference is still resolved below.
        if (const auto note = LenientIdNote(reference))
            std::cerr << Prefix("resolve") << EscapeBytes(reference) << ": note: " << *note << "\n";
        const ClipTarget target = ResolveClip(reference, directory);
        if (!target.resolved) {
            std::cerr << Prefix("resolve") << EscapeBytes(reference) << ": "
                      << adlib::ResultName(adlib::Result::nameUnresolved) << ": "
                      << UnresolvedReason(reference, catalog != nullptr) << "\n";
            status = kExitFailed;
            continue;
        }
        std::cout << EscapeBytes(reference) << "\t" << EscapeBytes(target.fileName) << "\t"
                  << EscapeBytes(target.hostPath.string()) << "\n";
        // size() leaves out the terminating zero, so a path of exactly ADLIB_PATH_BUFFER bytes
        // already warns and one a byte shorter does not. The warning alone keeps the status at
        // kExitOk.
        if (target.completedPath.size() >= ADLIB_PATH_BUFFER)
            std::cerr << Prefix("resolve") << EscapeBytes(reference) << ": warning: the completed path has "
                      << target.completedPath.size() << " bytes; the library opens at most "
                      << ADLIB_PATH_BUFFER - 1 << " and refuses it with ADLIB_ERR_INVALID_PATH\n";
        // The path is shown either way; a path with no file behind it fails.
        if (const Done present = CheckFilePresent(target.hostPath); !present.ok()) {
            std::cerr << Prefix("resolve") << EscapeBytes(reference) << ": " << EscapeBytes(target.hostPath.string())
                      << ": " << present.message() << "\n";
            status = kExitFailed;
        }
    }
    return status;
}

}  // namespace

CommandRun SetUpResolve(CLI::App& command) {
    // Parsing writes into these fields after this function has returned, so they live on the heap;
    // the returned lambda's copy of the pointer keeps them alive until the run.
    auto resolve = std::make_shared<ResolveOptions>();
    CLI::App* resolveCommand = &command;
    AddCatalogOption(*resolveCommand, resolve->catalog);
    resolveCommand->add_option("REF", resolve->references, kReferenceHelp)->type_name("")->required();
    resolveCommand->footer(std::string("Prints REF<TAB>fileName<TAB>path; a reference that resolves to nothing, or to a path\n"
                                       "with no file, makes the exit status 1. A '#' reference that is not digits\n"
                                       "alone (#7x, # 7, #+7) gets a note with the id the library reads.\n\nExample:\n  adlib resolve --catalog examples/voice @hello '#7'\n\n") +
                           kQuoteHint);
    return [resolve] { return RunResolve(*resolve); };
}

}  // namespace adlib_tool
