// The file names that a voice builder's commands write clips to. A
// catalogue may name any file, but `build` and `add` create the file a
// record names, so the name comes from outside input and must not reach
// beyond the voice's folder or over the voice's own files.
#ifndef ADLIB_TOOLS_CATALOG_CLIP_FILE_NAME_H
#define ADLIB_TOOLS_CATALOG_CLIP_FILE_NAME_H

#include <string>

#include "base/result.h"

namespace adlib_tool {

// The files a voice's folder holds besides its clips: the catalogue, which
// an engine loads, and the tool's own files, all in one hidden folder that
// a voice is shipped without. The names of those files are relative to the
// voice's folder, so `voice / kBuildStateName` is the file.
extern const char kCatalogFileName[];   // audiocfg.dat
extern const char kToolFolderName[];    // .adlib
extern const char kCatalogBackupName[]; // .adlib/audiocfg.dat.bak
extern const char kBuildStateName[];    // .adlib/build-state
extern const char kManifestWriteName[]; // .adlib/manifest-write
extern const char kBuildLockName[];     // .adlib-build-lock
// Where builds before the .adlib folder kept their state: read once, then
// replaced by kBuildStateName.
extern const char kOlderBuildStateName[];  // .adlib-build-state
extern const char kOlderCatalogBackupName[];  // audiocfg.dat.bak

// Done when a clip may be written at this file name; else why not. It
// must be relative (no leading separator, no drive, no ':'), made of
// non-empty parts that are not "." or "..", separated by backslashes (or
// '/'), and neither one of the voice's own files nor inside its .adlib
// folder.
Done CheckVoiceFileName(const std::string& fileName);

// Two names are the same clip file when their keys match: the separators
// do not count, and on Windows, whose file systems fold it, neither does
// ASCII letter case. On POSIX "A.wav" and "a.wav" are two files, as the
// library opens them.
std::string VoiceFileKey(const std::string& fileName);

// Whether `fileName` may name one of the voice's clips: CheckVoiceFileName
// finds nothing, so build and add may write a clip there and remove may
// delete it. The catalogue and the tool's own files lie inside the voice
// too, but no clip may have their names.
bool IsVoiceClipName(const std::string& fileName);

}  // namespace adlib_tool

#endif
