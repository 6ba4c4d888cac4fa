/*
 * Turns a clip reference into the host path to open, and words the messages for when that goes
 * wrong. ResolveClip leaves `resolved` false and the other fields empty when the lookup fails, and
 * UnresolvedReason can then say why. CheckFilePresent tests a host path that did resolve.
 */
#include "clip/clip_paths.h"

#include <system_error>
#include <vector>

#include "adlib.h"
#include "catalog/id_reference.h"
#include "catalog/text_escape.h"

namespace adlib_tool {

ClipTarget ResolveClip(const std::string& reference, const std::string& storedDirectory) {
    ClipTarget target;
    // An item's file name has at most 255 bytes; any other reference is
    // copied as it is.
    std::vector<char> realName(reference.size() + ADLIB_PATH_BUFFER, '\0');
    if (ADLIB_GetRealName(reference.c_str(), realName.data()) == 0) return target;
    target.resolved = true;
    target.fileName = realName.data();
    target.completedPath = CompletePath(storedDirectory, target.fileName);
    target.hostPath = HostPath(target.completedPath);
    return target;
}

Done CheckFilePresent(const std::filesystem::path& hostPath) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(hostPath, error);
    // Only a missing path and a directory are refused; a status that cannot be read, as for want
    // of permission, passes as Done.
    if (status.type() == std::filesystem::file_type::not_found) return Failed("there is no such file");
    if (status.type() == std::filesystem::file_type::directory) return Failed("it is a directory, not a file");
    return {};
}

std::string UnresolvedReason(const std::string& reference, bool catalogLoaded) {
    if (!catalogLoaded) return "no catalogue is loaded to look it up in (name one with --catalog DIR)";
    // Needs a non-empty reference: substr(1) drops a one-character prefix, '@' before a name and
    // any other before an id.
    if (reference[0] == '@') return "no catalogue item is named \"" + EscapeBytes(reference.substr(1)) + "\"";
    return "no catalogue item has the id " + std::to_string(IdKeyOf(reference.substr(1)));
}

std::string ReferenceAndFile(const std::string& reference, const std::filesystem::path& hostPath) {
    if (hostPath.string() == reference) return EscapeBytes(reference);
    return EscapeBytes(reference) + " (" + EscapeBytes(hostPath.string()) + ")";
}

}  // namespace adlib_tool
