// adlib make-catalog LISTING -o FILE
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "catalog/catalog_file.h"
#include "catalog/catalog_listing.h"
#include "catalog/catalog_session.h"
#include "commands/command_line.h"
#include "commands/commands.h"
#include "catalog/shadowing.h"
#include "catalog/text_escape.h"

namespace adlib_tool {

int RunMakeCatalog(const MakeCatalogOptions& options) {
    std::string text;
    if (options.listing == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(options.listing, std::ios::binary);
        if (!in) {
            std::cerr << Prefix("make-catalog") << options.listing << ": cannot open the listing\n";
            return kExitFailed;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const Listing listing = ParseListing(text);
    for (const ListingError& error : listing.errors)
        std::cerr << Prefix("make-catalog") << options.listing << ":" << error.line << ": " << error.message << "\n";
    if (!listing.errors.empty()) {
        std::cerr << Prefix("make-catalog") << listing.errors.size() << (listing.errors.size() == 1 ? " error" : " errors")
                  << "; " << options.output << " not written\n";
        return kExitFailed;
    }
    // Shadowed items are legal in the file, but one of them is never found.
    for (const Shadowing& shadowing : FindShadowed(listing.records))
        std::cerr << Prefix("make-catalog") << options.listing << ":" << listing.lines[shadowing.index]
                  << ": warning: " << (shadowing.byName ? "name" : "id") << " already on line "
                  << listing.lines[shadowing.shadowedBy] << "; lookups find only that item\n";

    if (const std::string error = WriteFileReplacing(options.output, CatalogFileBytes(listing.records));
        !error.empty()) {
        std::cerr << Prefix("make-catalog") << options.output << ": " << error << "\n";
        return kExitFailed;
    }
    std::cout << "wrote " << options.output << ": " << listing.records.size()
              << (listing.records.size() == 1 ? " item" : " items") << "\n";
    return kExitOk;
}

void AddMakeCatalogCommand(CLI::App& app, int& status) {
    auto make = std::make_shared<MakeCatalogOptions>();
    CLI::App* makeCommand =
        app.add_subcommand("make-catalog", "build an audiocfg.dat from a tab-separated listing");
    makeCommand->add_option("LISTING", make->listing, "id<TAB>name<TAB>fileName per line; - for standard input")
        ->type_name("")->required();
    makeCommand->add_option("-o,--output", make->output, "the catalogue file to write")
        ->type_name("FILE")
        ->required();
    makeCommand->footer(
        "Blank lines and lines starting with # are skipped. Ids are 0 to 65535, names at most\n"
        "31 bytes, file names 1 to 255 bytes, at most 65535 items; \\xNN stands for one byte\n"
        "(not \\x00), raw control bytes are refused. On any error nothing is written; the file is\n"
        "written beside FILE and renamed into place.\n\n"
        "Example:\n  adlib make-catalog examples/voice/audiocfg.tsv -o examples/voice/audiocfg.dat");
    makeCommand->callback([=, &status] { status = RunMakeCatalog(*make); });
}

}  // namespace adlib_tool
