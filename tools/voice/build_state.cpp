#include "voice/build_state.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "adlib.hpp"
#include "base/input_file.h"
#include "catalog/catalog_file.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

const char kVersionLine[] = "# adlib build state 2";
const char kOlderVersionLine[] = "# adlib build state 1";

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
    std::istringstream in(text);
    in >> value;
    return !text.empty() && in && in.peek() == std::char_traits<char>::eof();
}

// The fields of a clip line, "key=value" each. To keep something more
// about a clip, give ClipState a member and add a row here; a state
// without that field still reads (the member keeps its default) unless the
// row is required.
struct ClipField {
    const char* key;
    bool required;
    std::function<std::string(const ClipState&)> write;
    std::function<bool(const std::string&, ClipState&)> read;  // the value as stored
};

ClipField Text(const char* key, bool required, std::string ClipState::*member) {
    return {key, required, [member](const ClipState& clip) { return EscapeBytes(clip.*member); },
            [member](const std::string& value, ClipState& clip) {
                clip.*member = UnescapeBytes(value);
                return true;
            }};
}

template <typename Number>
ClipField Count(const char* key, Number FileStamp::*member, FileStamp ClipState::*stamp) {
    return {key, true, [member, stamp](const ClipState& clip) { return std::to_string(clip.*stamp.*member); },
            [member, stamp](const std::string& value, ClipState& clip) {
                return ParseNumber(value, clip.*stamp.*member);
            }};
}

// A field of a stamp kept only when it is known (not 0).
ClipField OptionalStampCount(const char* key, std::int64_t FileStamp::*member, FileStamp ClipState::*stamp) {
    return {key, false,
            [member, stamp](const ClipState& clip) {
                return clip.*stamp.*member ? std::to_string(clip.*stamp.*member) : std::string();
            },
            [member, stamp](const std::string& value, ClipState& clip) {
                return ParseNumber(value, clip.*stamp.*member);
            }};
}

// A count of the clip's own, kept only when it is not 0.
ClipField OptionalCount(const char* key, std::uint64_t ClipState::*member) {
    return {key, false,
            [member](const ClipState& clip) { return clip.*member ? std::to_string(clip.*member) : std::string(); },
            [member](const std::string& value, ClipState& clip) { return ParseNumber(value, clip.*member); }};
}

// A field of what the last check found, kept when a check saw the clip.
ClipField Checked(const char* key, std::function<std::string(const CheckedClip&)> write,
                  std::function<bool(const std::string&, CheckedClip&)> read) {
    return {key, false,
            [write](const ClipState& clip) { return clip.checked ? write(*clip.checked) : std::string(); },
            [read](const std::string& value, ClipState& clip) {
                if (!clip.checked) clip.checked.emplace();
                return read(value, *clip.checked);
            }};
}

template <typename Number>
ClipField CheckedCount(const char* key, Number CheckStamp::*member) {
    return Checked(
        key, [member](const CheckedClip& checked) { return std::to_string(checked.stamp.*member); },
        [member](const std::string& value, CheckedClip& checked) { return ParseNumber(value, checked.stamp.*member); });
}

// A list in one field: each element escaped, a comma between them (one in
// an element is stored as \x2C).
std::string ListText(const std::vector<std::string>& elements) {
    std::string text;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::string& element = elements[i];
        if (i > 0) text += ',';
        for (char c : EscapeBytes(element)) text += c == ',' ? std::string("\\x2C") : std::string(1, c);
    }
    return text;
}

std::vector<std::string> ListElements(const std::string& text) {
    std::vector<std::string> elements;
    if (text.empty()) return elements;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        elements.push_back(UnescapeBytes(text.substr(start, comma - start)));
        if (comma == std::string::npos) return elements;
        start = comma + 1;
    }
}

// Level flags as "kind:text" elements.
std::string FlagsText(const std::vector<LevelFlag>& flags) {
    std::vector<std::string> elements;
    for (const LevelFlag& flag : flags) elements.push_back(flag.kind + ":" + flag.text);
    return ListText(elements);
}

bool ReadFlags(const std::string& text, std::vector<LevelFlag>& flags) {
    flags.clear();
    for (const std::string& element : ListElements(text)) {
        const std::size_t colon = element.find(':');
        if (colon == std::string::npos || colon == 0) return false;
        flags.push_back({element.substr(0, colon), element.substr(colon + 1)});
    }
    return true;
}

// A figure, exactly: read back it compares equal.
std::string FigureText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

bool ReadFigure(const std::string& text, double& value) {
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
}

// One part of a finding: escaped, with the separators of the list (',')
// and of the parts (';') written as \x2C and \x3B.
std::string FindingPart(const std::string& part) {
    std::string text;
    for (char c : EscapeBytes(part)) text += c == ',' ? "\\x2C" : c == ';' ? "\\x3B" : std::string(1, c);
    return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The findings about a recording, "kind;text;name=value;..." each, a comma
// between them.
std::string FindingsText(const std::vector<RecordingFinding>& findings) {
    std::string text;
    for (const RecordingFinding& finding : findings) {
        if (!text.empty()) text += ',';
        text += FindingPart(finding.kind) + ';' + FindingPart(finding.text);
        for (const FindingFigure& figure : finding.figures)
            text += ';' + FindingPart(figure.name) + '=' + FigureText(figure.value);
    }
    return text;
}

bool ReadFindings(const std::string& text, std::vector<RecordingFinding>& findings) {
    findings.clear();
    if (text.empty()) return true;
    for (const std::string& element : Split(text, ',')) {
        const std::vector<std::string> parts = Split(element, ';');
        if (parts.size() < 2 || parts[0].empty()) return false;
        RecordingFinding finding{UnescapeBytes(parts[0]), UnescapeBytes(parts[1]), {}};
        for (std::size_t i = 2; i < parts.size(); ++i) {
            const std::size_t equals = parts[i].find('=');
            FindingFigure figure;
            if (equals == std::string::npos || !ReadFigure(parts[i].substr(equals + 1), figure.value)) return false;
            figure.name = UnescapeBytes(parts[i].substr(0, equals));
            finding.figures.push_back(figure);
        }
        findings.push_back(std::move(finding));
    }
    return true;
}

// A field of what the build found about the recording. "findings" is
// written whenever the recording was measured (empty when nothing was
// found), so that its presence tells a measured recording from one that an
// older build made.
ClipField Recording(const char* key, std::function<std::string(const RecordingVerdict&)> write,
                    std::function<bool(const std::string&, RecordingVerdict&)> read, bool always) {
    return {key, false,
            [write, always](const ClipState& clip) {
                if (!clip.recording) return std::string();
                std::string value = write(*clip.recording);
                // An empty value is not written; "findings=" with nothing
                // found is kept as "findings=-".
                return always && value.empty() ? std::string("-") : value;
            },
            [read](const std::string& value, ClipState& clip) {
                if (!clip.recording) clip.recording.emplace();
                return read(value == "-" ? std::string() : value, *clip.recording);
            }};
}

ClipField RecordingFigure(const char* key, std::optional<double> RecordingVerdict::*member) {
    return Recording(
        key, [member](const RecordingVerdict& recording) {
            return recording.*member ? FigureText(*(recording.*member)) : std::string();
        },
        [member](const std::string& value, RecordingVerdict& recording) {
            double figure = 0;
            if (!ReadFigure(value, figure)) return false;
            recording.*member = figure;
            return true;
        },
        false);
}

const std::vector<ClipField>& ClipFields() {
    static const std::vector<ClipField> fields = {
        Text("file", true, &ClipState::fileName),
        Text("source", true, &ClipState::source),
        Count("sourceSize", &FileStamp::size, &ClipState::sourceStamp),
        Count("sourceTime", &FileStamp::time, &ClipState::sourceStamp),
        Text("sourceHash", true, &ClipState::sourceHash),
        Text("options", true, &ClipState::options),
        Count("outputSize", &FileStamp::size, &ClipState::outputStamp),
        Count("outputTime", &FileStamp::time, &ClipState::outputStamp),
        Text("outputHash", true, &ClipState::outputHash),
        Text("text", false, &ClipState::text),
        OptionalCount("sourceClippedRuns", &ClipState::sourceClippedRuns),
        OptionalStampCount("sourceChanged", &FileStamp::changed, &ClipState::sourceStamp),
        Recording(
            "findings", [](const RecordingVerdict& recording) { return FindingsText(recording.findings); },
            [](const std::string& value, RecordingVerdict& recording) { return ReadFindings(value, recording.findings); },
            true),
        RecordingFigure("noiseFloor", &RecordingVerdict::floorDbfs),
        RecordingFigure("snr", &RecordingVerdict::snrDb),
        CheckedCount("checkDevice", &CheckStamp::device),
        CheckedCount("checkInode", &CheckStamp::inode),
        CheckedCount("checkSize", &CheckStamp::size),
        CheckedCount("checkChanged", &CheckStamp::changed),
        Checked(
            "checkHash", [](const CheckedClip& checked) { return EscapeBytes(checked.hash); },
            [](const std::string& value, CheckedClip& checked) {
                checked.hash = UnescapeBytes(value);
                return true;
            }),
        Checked(
            "checkFormat", [](const CheckedClip& checked) { return std::to_string(checked.findings.formatTag); },
            [](const std::string& value, CheckedClip& checked) {
                return ParseNumber(value, checked.findings.formatTag);
            }),
        Checked(
            "checkLength", [](const CheckedClip& checked) { return std::to_string(checked.findings.pcmLength); },
            [](const std::string& value, CheckedClip& checked) {
                return ParseNumber(value, checked.findings.pcmLength);
            }),
        Checked(
            "checkWarnings", [](const CheckedClip& checked) { return ListText(checked.findings.warnings); },
            [](const std::string& value, CheckedClip& checked) {
                checked.findings.warnings = ListElements(value);
                return true;
            }),
        Checked(
            "checkFlags", [](const CheckedClip& checked) { return FlagsText(checked.findings.flags); },
            [](const std::string& value, CheckedClip& checked) { return ReadFlags(value, checked.findings.flags); }),
        // A check that no longer reads is made again.
        {"textCheck", false,
         [](const ClipState& clip) { return clip.textCheck ? KeptTextCheckField(*clip.textCheck) : std::string(); },
         [](const std::string& value, ClipState& clip) {
             clip.textCheck = ReadKeptTextCheck(value);
             return true;
         }},
    };
    return fields;
}

std::optional<ClipState> ReadClipLine(const std::vector<std::string>& fields) {
    std::map<std::string, std::string> values;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::size_t equals = fields[i].find('=');
        if (equals != std::string::npos) values[fields[i].substr(0, equals)] = fields[i].substr(equals + 1);
    }
    ClipState clip;
    for (const ClipField& field : ClipFields()) {
        const auto value = values.find(field.key);
        if (value == values.end()) {
            if (field.required) return std::nullopt;
        } else if (!field.read(value->second, clip)) {
            return std::nullopt;
        }
    }
    // Figures without the findings field are from no measurement this tool
    // knows.
    if (clip.recording && !values.count("findings")) clip.recording.reset();
    // Findings without the file they were made of are no findings.
    if (clip.checked && (clip.checked->hash.empty() || !values.count("checkChanged"))) clip.checked.reset();
    return clip;
}

std::string ClipLine(const ClipState& clip) {
    std::string line = "clip";
    for (const ClipField& field : ClipFields()) {
        const std::string value = field.write(clip);
        if (field.required || !value.empty()) line += std::string("\t") + field.key + "=" + value;
    }
    return line + "\n";
}

// The state as builds before the .adlib folder wrote it: sources absolute,
// no manifest and no catalogue.
void ReadOlderLines(std::istream& in, BuildState& state) {
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = Fields(line);
        // Files written before the clipped-runs column have nine fields.
        if (fields.size() != 9 && fields.size() != 10) continue;
        ClipState clip;
        clip.fileName = UnescapeBytes(fields[0]);
        clip.source = UnescapeBytes(fields[1]);
        clip.sourceHash = fields[4];
        clip.options = UnescapeBytes(fields[5]);
        clip.outputHash = fields[8];
        if (!ParseNumber(fields[2], clip.sourceStamp.size) || !ParseNumber(fields[3], clip.sourceStamp.time) ||
            !ParseNumber(fields[6], clip.outputStamp.size) || !ParseNumber(fields[7], clip.outputStamp.time) ||
            (fields.size() == 10 && !ParseNumber(fields[9], clip.sourceClippedRuns)))
            continue;
        state.clips[VoiceFileKey(clip.fileName)] = clip;
    }
}

void ReadLines(std::istream& in, BuildState& state) {
    std::string line;
    std::size_t itemsDue = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> fields = Fields(line);
        const std::string& kind = fields[0];
        if (kind == "clip") {
            if (std::optional<ClipState> clip = ReadClipLine(fields)) state.clips[VoiceFileKey(clip->fileName)] = *clip;
        } else if (kind == "manifest" && fields.size() == 2) {
            state.manifest = UnescapeBytes(fields[1]);
        } else if (kind == "manifestFile" && fields.size() == 3) {
            FileIdentity identity;
            if (ParseNumber(fields[1], identity.device) && ParseNumber(fields[2], identity.inode))
                state.manifestFile = identity;
        } else if (kind == "command") {
            LineSettings command;
            bool sound = true;
            for (std::size_t i = 1; i < fields.size(); ++i) sound = sound && ParseSettingColumn(fields[i], command).empty();
            if (sound) state.command = command;
        } else if (kind == "catalog" && fields.size() == 2 && ParseNumber(fields[1], itemsDue)) {
            state.catalog.emplace();
        } else if (kind == "item" && fields.size() == 4 && state.catalog && itemsDue > 0) {
            CatalogItem item;
            if (!ParseNumber(fields[1], item.id)) continue;
            item.name = UnescapeBytes(fields[2]);
            item.fileName = UnescapeBytes(fields[3]);
            state.catalog->push_back(item);
            --itemsDue;
        }
    }
    // A catalogue cut short is no record of what was written.
    if (itemsDue > 0) state.catalog.reset();
}

}  // namespace

std::optional<FileStamp> StampOf(const fs::path& file) {
#if !defined(_WIN32)
    // One system call where std::filesystem takes two: a rebuild stamps
    // every recording and every clip.
    struct stat status;
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
                     static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
#else
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error) return std::nullopt;
    const auto time = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(size), static_cast<std::int64_t>(time.time_since_epoch().count())};
#endif
}

std::optional<CheckStamp> CheckStampOf(const fs::path& file) {
#if !defined(_WIN32)
    struct stat status;
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return CheckStamp{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                      static_cast<std::uint64_t>(status.st_size),
                      static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
#else
    (void)file;  // no change time that a write is sure to move: every clip is checked in full
    return std::nullopt;
#endif
}

bool operator==(const CheckedClip& a, const CheckedClip& b) {
    if (!(a.stamp == b.stamp) || a.hash != b.hash || a.findings.formatTag != b.findings.formatTag ||
        a.findings.pcmLength != b.findings.pcmLength || a.findings.warnings != b.findings.warnings ||
        a.findings.flags.size() != b.findings.flags.size())
        return false;
    for (std::size_t i = 0; i < a.findings.flags.size(); ++i)
        if (a.findings.flags[i].kind != b.findings.flags[i].kind || a.findings.flags[i].text != b.findings.flags[i].text)
            return false;
    return true;
}

std::vector<CatalogItem> CatalogItems(const std::vector<AudioItemRecord>& records) {
    std::vector<CatalogItem> items;
    items.reserve(records.size());
    for (const AudioItemRecord& record : records)
        items.push_back({record.id, std::string(adlib::FieldText(record.name)),
                         std::string(adlib::FieldText(record.fileName))});
    return items;
}

BuildState LoadBuildState(const fs::path& voice) {
    BuildState state;
    const fs::path file = voice / kBuildStateName;
    std::string version;
    std::error_code error;
    // Read without blocking and within a size limit, as every input: a
    // FIFO or a device where the state should be counts as no state.
    if (fs::exists(fs::symlink_status(file, error))) {
        Result<std::string> text = ReadInputFile(file, kTextInputLimit, "build state");
        if (!text.ok()) return state;
        std::istringstream in(std::move(text.value()));
        if (std::getline(in, version) && version == kVersionLine) ReadLines(in, state);
        if (const std::optional<FileStamp> stamp = StampOf(file)) state.writtenTime = stamp->time;
        return state;
    }
    const fs::path older = voice / kOlderBuildStateName;
    if (!fs::exists(fs::symlink_status(older, error))) return state;
    Result<std::string> text = ReadInputFile(older, kTextInputLimit, "build state");
    if (!text.ok()) return state;
    std::istringstream olderIn(std::move(text.value()));
    if (std::getline(olderIn, version) && version == kOlderVersionLine) ReadOlderLines(olderIn, state);
    state.fromOlderBuild = true;
    if (const std::optional<FileStamp> stamp = StampOf(older)) state.writtenTime = stamp->time;
    return state;
}

std::string MakeToolFolder(const fs::path& voice) {
    const fs::path folder = voice / kToolFolderName;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (fs::is_symlink(status))
        return folder.string() + " is a link; the tool keeps its own files in a folder inside the voice";
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) return folder.string() + " exists and is not a folder";
        return {};
    }
    fs::create_directory(folder, error);
    if (error) return folder.string() + ": cannot create the folder: " + error.message();
    return {};
}

std::string SaveBuildState(const fs::path& voice, const BuildState& state) {
    std::string text = std::string(kVersionLine) + "\n";
    if (!state.manifest.empty()) text += "manifest\t" + EscapeBytes(state.manifest) + "\n";
    if (state.manifestFile)
        text += "manifestFile\t" + std::to_string(state.manifestFile->device) + "\t" +
                std::to_string(state.manifestFile->inode) + "\n";
    if (state.command) {
        const std::string columns = SettingColumns(*state.command);
        text += "command" + columns + "\n";
    }
    if (state.catalog) {
        text += "catalog\t" + std::to_string(state.catalog->size()) + "\n";
        for (const CatalogItem& item : *state.catalog)
            text += "item\t" + std::to_string(item.id) + '\t' + EscapeBytes(item.name) + '\t' +
                    EscapeBytes(item.fileName) + '\n';
    }
    for (const auto& entry : state.clips) text += ClipLine(entry.second);
    if (std::string failure = MakeToolFolder(voice); !failure.empty()) return failure;
    if (Done written = WriteFileReplacing(voice / kBuildStateName, text); !written.ok()) return written.message();
    std::error_code ignored;
    fs::remove(voice / kOlderBuildStateName, ignored);
    return {};
}

void RecordBuild(BuildState& state, const fs::path& voice, const fs::path& manifest, const LineSettings& command) {
    // Relative to the voice, so that a studio folder that holds both can
    // move; absolute where no relative path leads there.
    const fs::path absolute = fs::absolute(manifest).lexically_normal();
    const fs::path relative = absolute.lexically_relative(fs::absolute(voice).lexically_normal());
    state.manifest = relative.empty() ? absolute.string() : relative.generic_string();
    state.manifestFile = std::nullopt;
#if !defined(_WIN32)
    struct stat status;
    if (::stat(absolute.c_str(), &status) == 0)
        state.manifestFile = FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                          static_cast<std::uint64_t>(status.st_ino)};
#endif
    state.command = command;
}

std::string RecordCatalog(BuildState& state, const fs::path& voice, const std::vector<AudioItemRecord>& records) {
    std::vector<CatalogItem> items = CatalogItems(records);
    if (state.catalog == items) return {};
    state.catalog = std::move(items);
    return SaveBuildState(voice, state);
}

std::optional<fs::path> ManifestPath(const fs::path& voice, const BuildState& state) {
    if (state.manifest.empty()) return std::nullopt;
    const fs::path manifest(state.manifest);
    return (manifest.is_absolute() ? manifest : fs::absolute(voice) / manifest).lexically_normal();
}

fs::path RecordingPath(const fs::path& voice, const BuildState& state, const ClipState& clip) {
    const fs::path source(clip.source);
    if (source.is_absolute()) return source;
    const std::optional<fs::path> manifest = ManifestPath(voice, state);
    return ((manifest ? manifest->parent_path() : fs::absolute(voice)) / source).lexically_normal();
}

}  // namespace adlib_tool
