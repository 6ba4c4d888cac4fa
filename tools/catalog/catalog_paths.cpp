#include "catalog/catalog_paths.h"

namespace adlib_tool {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string StoredDirectory(const std::optional<std::string>& catalogDirectory) {
    if (!catalogDirectory || catalogDirectory->empty()) return {};
    std::string stored = *catalogDirectory;
    if (stored.back() != '\\') stored += '\\';
    return stored;
}

std::string CompletePath(const std::string& storedDirectory, const std::string& fileName) {
    const bool uncName = fileName.size() >= 2 && fileName[0] == '\\' && fileName[1] == '\\';
    const bool driveName = fileName.size() >= 2 && IsAsciiLetter(fileName[0]) && fileName[1] == ':';
    return uncName || driveName ? fileName : storedDirectory + fileName;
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
