#include "catalog/catalog_paths.h"

#include "rules/path_rules.h"

namespace adlib_tool {

std::string StoredDirectory(const std::optional<std::string>& catalogDirectory) {
    if (!catalogDirectory || catalogDirectory->empty()) return {};
    std::string stored = *catalogDirectory;
    if (!adlib::EndsInBackslash(stored.data(), stored.size())) stored += '\\';
    return stored;
}

std::string CompletePath(const std::string& storedDirectory, const std::string& fileName) {
    return adlib::CompletionBase(storedDirectory.c_str(), fileName.c_str()) + fileName;
}

std::filesystem::path HostPath(const std::string& completedPath) {
#if defined(_WIN32)
    return std::filesystem::path(completedPath);
#else
    // "myvoice/" as the catalogue gives "myvoice/\\a.wav"; POSIX reads any
    // run of slashes as one, so one is shown.
    std::string host;
    for (char c : completedPath) {
        if (c == '\\') c = '/';
        if (c == '/' && !host.empty() && host.back() == '/') continue;
        host += c;
    }
    return std::filesystem::path(host);
#endif
}

}  // namespace adlib_tool
