// adlib resolve [--catalog DIR] REF...
#include <iostream>

#include "catalog_session.h"
#include "clip_paths.h"
#include "commands.h"
#include "text_escape.h"

namespace adlib_tool {

// A reference that does not resolve is reported and the rest are still handled, but the run then
// ends with kExitFailed. Resolved clips go to standard output as tab-separated fields, while
// errors and warnings go to standard error, so a pipe receives nothing but results.
int RunResolve(const ReferenceOptions& options) {
    std::unique_ptr<adlib::CatalogLoad> catalog;
    if (!LoadOptionalCatalog("resolve", options.catalog, catalog)) return kExitFailed;
    const std::string directory = StoredDirectory(options.catalog);
    int status = kExitOk;
    for (const std::string& reference : options.references) {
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
        // A path of exactly ADLIB_PATH_BUFFER bytes is already too long, since the NUL needs one.
        // This is a warning: the line stays printed and the status unchanged.
        if (target.completedPath.size() >= ADLIB_PATH_BUFFER)
            std::cerr << Prefix("resolve") << EscapeBytes(reference) << ": warning: the completed path has "
                      << target.completedPath.size() << " bytes; the library opens at most "
                      << ADLIB_PATH_BUFFER - 1 << " and refuses it with ADLIB_ERR_INVALID_PATH\n";
    }
    return status;
}

}  // namespace adlib_tool
