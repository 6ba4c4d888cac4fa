/*
 * Loads a folder's catalogue and gathers the findings on its clips, from a thread that tries to
 * make that folder its own working directory. CheckFromInside starts the thread and waits for it,
 * CheckInside enters the folder or falls back to its path, and CheckDirectory does the loading. A
 * folder that cannot be entered is a failed Result, whereas a catalogue that does not load is a
 * FolderCheck with its failure set; CheckPasses turns such a check into a verdict.
 */
#include "voice/check_from_inside.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

#include "catalog/catalog_loading.h"
#include "voice/recording_lookup.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

FolderCheck CheckDirectory(const std::string& directory, const KnownFindings& known, const ClipVisitor& seen,
                           const BuildState& state) {
    FolderCheck check;
    Result<std::unique_ptr<adlib::CatalogLoad>> catalog = OpenCatalog(directory);
    if (!catalog.ok()) {
        check.catalogFailure = catalog.message();
        return check;
    }
    const std::vector<AudioItemRecord> records = AllRecords(*catalog.value());
    check.shortCatalog = ShortCatalog(directory, catalog.value()->count());
    check.findings = FindVoiceFindings(directory, records, seen, ClipOpening::ThroughCatalog, known,
                                       RecordingsOfState(state, records));
    return check;
}

// On the check's own thread.
Result<FolderCheck> CheckInside(const fs::path& folder, const KnownFindings& known, const ClipVisitor& seen,
                                const BuildState& state) {
#if defined(__linux__)
    // The thread's working directory becomes its own, so that entering the
    // folder leaves the process's where it is.
    if (::unshare(CLONE_FS) == 0) {
        const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0) return Failed(folder.string() + ": cannot open the folder to check it: " + std::strerror(errno));
        const int entered = ::fchdir(descriptor);
        // Saved before the close, which may overwrite errno.
        const int cause = errno;
        ::close(descriptor);
        if (entered != 0) return Failed(folder.string() + ": cannot enter the folder to check it: " + std::strerror(cause));
        return CheckDirectory(".", known, seen, state);
    }
#endif
    // Reached where unshare is refused or the platform is not Linux. Paths then carry the folder's
    // own name instead of starting at ".".
    return CheckDirectory(folder.string(), known, seen, state);
}

}  // namespace

Result<FolderCheck> CheckFromInside(const fs::path& folder, const KnownFindings& known, const ClipVisitor& seen,
                                    const BuildState& state) {
    std::optional<Result<FolderCheck>> result;
    std::exception_ptr thrown;
    std::thread check([&] {
        try {
            result.emplace(CheckInside(folder, known, seen, state));
        } catch (...) {
            // An exception that leaves a thread's function ends the process, so it is carried
            // across and thrown again on the caller's thread.
            thrown = std::current_exception();
        }
    });
    // The thread writes to locals of this function by reference, so they may be read only after
    // the join. If nothing was thrown, `result` is set.
    check.join();
    if (thrown) std::rethrow_exception(thrown);
    return std::move(*result);
}

bool CheckPasses(const FolderCheck& check, bool strict) {
    // Warnings alone count only under `strict`: 0 failed and 2 warnings passes without it and
    // fails with it.
    return check.catalogFailure.empty() && !check.shortCatalog && check.findings.counts.failed == 0 &&
           !(strict && check.findings.counts.warning > 0);
}

}  // namespace adlib_tool
