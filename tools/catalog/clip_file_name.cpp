/*
 * Decides whether a file name from outside may become a file in a voice's folder, and gives names
 * a key under which two spellings of one file compare equal. CheckVoiceFileName applies its rules
 * in order and fails with the first one broken; IsVoiceClipName is the same check without the
 * reason. The tests for reserved names take the key and then fold case on every platform, so they
 * are stricter than the key alone.
 */
#include "catalog/clip_file_name.h"

#include <vector>

#include "catalog/text_escape.h"

namespace adlib_tool {

const char kCatalogFileName[] = "audiocfg.dat";
// Compared as it stands with a case-folded part, so it must stay in lower case.
const char kToolFolderName[] = ".adlib";
const char kCatalogBackupName[] = ".adlib/audiocfg.dat.bak";
const char kBuildStateName[] = ".adlib/build-state";
const char kManifestWriteName[] = ".adlib/manifest-write";
const char kBuildLockName[] = ".adlib-build-lock";
const char kOlderBuildStateName[] = ".adlib-build-state";
const char kOlderCatalogBackupName[] = "audiocfg.dat.bak";

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Keeps empty parts, which the check relies on: "a//b" gives "a", "" and "b", and "a/" ends in an
// empty part. There is at least one part even for an empty name, so element 0 exists.
std::vector<std::string> PartsOf(const std::string& fileName) {
    std::vector<std::string> parts(1);
    for (char c : fileName) {
        if (IsSeparator(c))
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::string CaseFolded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::string VoiceFileKey(const std::string& fileName) {
    std::string key = fileName;
    for (char& c : key) {
        if (c == '/') c = '\\';
#if defined(_WIN32)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
    }
    return key;
}

Done CheckVoiceFileName(const std::string& fileName) {
    if (fileName.empty()) return Failed("the file name is empty");
    const std::string shown = "the file name \"" + EscapeBytes(fileName) + "\"";
    if (IsSeparator(fileName[0]))
        return Failed(shown + " starts with a separator; clips go inside the voice's folder");
    if (fileName.find(':') != std::string::npos)
        return Failed(shown + " holds ':' (a drive or a stream); clips go inside the voice's folder");
    for (const std::string& part : PartsOf(fileName)) {
        if (part.empty()) return Failed(shown + " has an empty folder or file part");
        if (part == "." || part == "..")
            return Failed(shown + " has a \"" + part + "\" part; clips go inside the voice's folder");
    }
    // Only the first part counts, because the tool's folder lies directly in the voice's:
    // ".ADLIB\x.wav" is refused, "a\.adlib\x.wav" passes.
    if (CaseFolded(VoiceFileKey(PartsOf(fileName)[0])) == kToolFolderName)
        return Failed(shown + " lies in " + kToolFolderName + ", the folder of the tool's own files");
    // The voice's own names in any letter case: a voice copied to a system
    // that folds case must not find a clip over its catalogue there. The
    // older names stay reserved: a voice built before may still hold those
    // files.
    const std::string key = CaseFolded(VoiceFileKey(fileName));
    // Names under the tool's folder need no entry here, as the test of the first part has already
    // refused them.
    for (const char* own : {kCatalogFileName, kBuildLockName, kOlderBuildStateName, kOlderCatalogBackupName}) {
        if (key == CaseFolded(VoiceFileKey(own))) return Failed(shown + " is the voice's own " + own);
    }
    return {};
}

bool IsVoiceClipName(const std::string& fileName) { return CheckVoiceFileName(fileName).ok(); }

}  // namespace adlib_tool
