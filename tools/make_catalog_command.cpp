// adlib make-catalog LISTING -o FILE
#include <fstream>
#include <iostream>
#include <iterator>

#include "catalog_file.h"
#include "catalog_listing.h"
#include "catalog_session.h"
#include "commands.h"
#include "shadowing.h"
#include "text_escape.h"

namespace adlib_tool {

// Reads, parses and checks the whole listing before the output is touched, so a listing with even
// one error leaves any earlier catalogue as it was. Warnings about shadowed items do not change
// the exit status.
int RunMakeCatalog(const MakeCatalogOptions& options) {
    std::string text;
    if (options.listing == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        // Binary mode keeps the listing's bytes as they are; text mode on Windows would drop
        // carriage returns and stop at a Ctrl-Z byte.
        std::ifstream in(options.listing, std::ios::binary);
        if (!in) {
            std::cerr << Prefix("make-catalog") << options.listing << ": cannot open the listing\n";
            return kExitFailed;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const Listing listing = ParseListing(text);
    // Every error is told before giving up, so that one run shows all the lines to mend.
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

    // An empty string means that the file was written; anything else is the reason, and the run
    // then fails without the closing line on standard output.
    if (const std::string error = WriteFileReplacing(options.output, CatalogFileBytes(listing.records));
        !error.empty()) {
        std::cerr << Prefix("make-catalog") << options.output << ": " << error << "\n";
        return kExitFailed;
    }
    std::cout << "wrote " << options.output << ": " << listing.records.size()
              << (listing.records.size() == 1 ? " item" : " items") << "\n";
    return kExitOk;
}

}  // namespace adlib_tool
