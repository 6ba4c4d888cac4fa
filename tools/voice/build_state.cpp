#include "voice/build_state.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "adlib.hpp"
#include "base/input_file.h"
#include "base/replacing_file.h"
#include "catalog/catalog_file.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

// The first line of a file must equal this exactly, or none of its lines are read. Changing it
// therefore discards the clips, settings and catalogue of existing states.
const char kVersionLine[] = "# adlib build state 2";
const char kOlderVersionLine[] = "# adlib build state 1";

// The state is read as views into the file's text: a field costs no copy
// until it is kept, and a string kept without escapes is copied once.
using Text = std::string_view;

// Calls `each` with every part of `text` between `separator`s (one empty
// part for an empty text), until it returns false; returns whether every
// part was taken.
template <typename Each>
bool EachPart(Text text, char separator, Each each) {
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        if (!each(text.substr(start, end == Text::npos ? Text::npos : end - start))) return false;
        if (end == Text::npos) return true;
        start = end + 1;
    }
}

void Unescape(Text text, std::string& into) {
    if (text.find('\\') == Text::npos)
        into.assign(text.data(), text.size());  // nothing escaped: the bytes as they stand
    else
        into = UnescapeBytes(text);
}

// A number as the state writes it, read as a stream of the classic locale
// reads one (the state's first reader did), to the same value and verdict:
// blanks before it, a sign ('-' wraps around for an unsigned type),
// decimal digits to the end. Where it fails, `value` is what the stream
// leaves: untouched for blanks alone, 0 without digits, the type's limit
// beyond its range, the number read before anything that follows it.
template <typename Number>
bool ParseNumber(Text text, Number& value) {
    static_assert(std::is_integral<Number>::value, "a count");
    using Unsigned = std::make_unsigned_t<Number>;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    if (i == text.size()) return false;
    bool negative = false;
    if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
    const bool below = negative && std::is_signed<Number>::value;
    const Unsigned most = below ? static_cast<Unsigned>(Unsigned(0) - static_cast<Unsigned>(std::numeric_limits<Number>::min()))
                                : static_cast<Unsigned>(std::numeric_limits<Number>::max());
    Unsigned result = 0;
    bool digits = false, beyond = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        const Unsigned digit = static_cast<Unsigned>(text[i] - '0');
        if (beyond || result > most / 10 || static_cast<Unsigned>(result * 10) > most - digit)
            beyond = true;
        else
            result = static_cast<Unsigned>(result * 10 + digit);
    }
    if (!digits) {
        value = 0;
        return false;
    }
    if (beyond) {
        value = below ? std::numeric_limits<Number>::min() : std::numeric_limits<Number>::max();
        return false;
    }
    value = static_cast<Number>(negative ? static_cast<Unsigned>(Unsigned(0) - result) : result);
    return i == text.size();
}

template <typename Number>
void AppendNumber(std::string& out, Number value) {
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

// Appends `text` escaped, with each of the characters in `separators`
// written as \xNN, so that a list can hold it as one element.
void AppendEscaped(std::string& out, Text text, Text separators = {}) {
    const std::string escaped = EscapeBytes(text);
    for (char c : escaped) {
        if (separators.find(c) != Text::npos) {
            static const char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(c);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
}

// A list in one field: each element escaped, a comma between them (one in
// an element is stored as \x2C).
void AppendList(std::string& out, const std::vector<std::string>& elements) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (i > 0) out += ',';
        AppendEscaped(out, elements[i], ",");
    }
}

void ReadList(Text text, std::vector<std::string>& elements) {
    elements.clear();
    if (text.empty()) return;
    EachPart(text, ',', [&](Text element) {
        elements.emplace_back();
        Unescape(element, elements.back());
        return true;
    });
}

// Level flags as "kind:text" elements.
void AppendFlags(std::string& out, const std::vector<LevelFlag>& flags) {
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (i > 0) out += ',';
        AppendEscaped(out, flags[i].kind + ":" + flags[i].text, ",");
    }
}

bool ReadFlags(Text text, std::vector<LevelFlag>& flags) {
    flags.clear();
    if (text.empty()) return true;
    std::string element;
    return EachPart(text, ',', [&](Text stored) {
        Unescape(stored, element);
        const std::size_t colon = element.find(':');
        if (colon == std::string::npos || colon == 0) return false;
        flags.push_back({element.substr(0, colon), element.substr(colon + 1)});
        return true;
    });
}

// A figure, exactly: read back it compares equal.
void AppendFigure(std::string& out, double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    out += text;
}

bool ReadFigure(Text text, double& value) {
    if (text.empty()) return false;
    // strtod wants its text ended: a figure as written fits the buffer.
    char buffer[64];
    std::string longer;
    const char* start = buffer;
    if (text.size() < sizeof buffer) {
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
    } else {
        longer.assign(text.data(), text.size());
        start = longer.c_str();
    }
    char* end = nullptr;
    value = std::strtod(start, &end);
    return end == start + text.size() && std::isfinite(value);
}

// The findings about a recording, "kind;text;name=value;..." each, a comma
// between them; in each part the separators of the list (',') and of the
// parts (';') are written as \x2C and \x3B.
void AppendFindings(std::string& out, const std::vector<RecordingFinding>& findings) {
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const RecordingFinding& finding = findings[i];
        if (i > 0) out += ',';
        AppendEscaped(out, finding.kind, ",;");
        out += ';';
        AppendEscaped(out, finding.text, ",;");
        for (const FindingFigure& figure : finding.figures) {
            out += ';';
            AppendEscaped(out, figure.name, ",;");
            out += '=';
            AppendFigure(out, figure.value);
        }
    }
}

bool ReadFindings(Text text, std::vector<RecordingFinding>& findings) {
    findings.clear();
    if (text.empty()) return true;
    return EachPart(text, ',', [&](Text element) {
        RecordingFinding finding;
        std::size_t part = 0;
        const bool read = EachPart(element, ';', [&](Text stored) {
            switch (part++) {
                case 0:
                    if (stored.empty()) return false;
                    Unescape(stored, finding.kind);
                    return true;
                case 1: Unescape(stored, finding.text); return true;
                default: {
                    const std::size_t equals = stored.find('=');
                    FindingFigure figure;
                    if (equals == Text::npos || !ReadFigure(stored.substr(equals + 1), figure.value)) return false;
                    Unescape(stored.substr(0, equals), figure.name);
                    finding.figures.push_back(std::move(figure));
                    return true;
                }
            }
        });
        if (!read || part < 2) return false;
        findings.push_back(std::move(finding));
        return true;
    });
}

// The fields of a clip line, "key=value" each. To keep something more
// about a clip, give ClipState a member and add a row here; a state
// without that field still reads (the member keeps its default) unless the
// row is required. `write` appends the value, nothing where the clip has
// none to keep; `read` takes the value as stored.
struct ClipField {
    const char* key;
    bool required;
    void (*write)(const ClipState& clip, std::string& value);
    bool (*read)(Text value, ClipState& clip);
};

template <std::string ClipState::*member>
void WriteText(const ClipState& clip, std::string& value) {
    AppendEscaped(value, clip.*member);
}
template <std::string ClipState::*member>
bool ReadText(Text value, ClipState& clip) {
    Unescape(value, clip.*member);
    return true;
}

template <typename Number, FileStamp ClipState::*stamp, Number FileStamp::*member>
void WriteStampCount(const ClipState& clip, std::string& value) {
    AppendNumber(value, clip.*stamp.*member);
}
// A field of a stamp kept only when it is known (not 0).
template <typename Number, FileStamp ClipState::*stamp, Number FileStamp::*member>
void WriteKnownStampCount(const ClipState& clip, std::string& value) {
    if (clip.*stamp.*member) AppendNumber(value, clip.*stamp.*member);
}
template <typename Number, FileStamp ClipState::*stamp, Number FileStamp::*member>
bool ReadStampCount(Text value, ClipState& clip) {
    return ParseNumber(value, clip.*stamp.*member);
}

// A count of the clip's own, kept only when it is not 0.
template <std::uint64_t ClipState::*member>
void WriteKnownCount(const ClipState& clip, std::string& value) {
    if (clip.*member) AppendNumber(value, clip.*member);
}
template <std::uint64_t ClipState::*member>
bool ReadCount(Text value, ClipState& clip) {
    return ParseNumber(value, clip.*member);
}

// What the build found about the recording. "findings" is written whenever
// the recording was measured (with nothing found as "findings=-"), so that
// its presence tells a measured recording from one that an older build
// made.
void WriteFindings(const ClipState& clip, std::string& value) {
    if (!clip.recording) return;
    AppendFindings(value, clip.recording->findings);
    if (value.empty()) value = "-";
}
bool ReadFindingsField(Text value, ClipState& clip) {
    if (!clip.recording) clip.recording.emplace();
    return ReadFindings(value == "-" ? Text() : value, clip.recording->findings);
}

template <std::optional<double> RecordingVerdict::*member>
void WriteRecordingFigure(const ClipState& clip, std::string& value) {
    if (clip.recording && (*clip.recording).*member) AppendFigure(value, *((*clip.recording).*member));
}
template <std::optional<double> RecordingVerdict::*member>
bool ReadRecordingFigure(Text value, ClipState& clip) {
    if (!clip.recording) clip.recording.emplace();
    double figure = 0;
    if (!ReadFigure(value == "-" ? Text() : value, figure)) return false;
    (*clip.recording).*member = figure;
    return true;
}

// The fields of what the last check found, kept when a check saw the clip.
CheckedClip& Checked(ClipState& clip) {
    if (!clip.checked) clip.checked.emplace();
    return *clip.checked;
}

template <typename Number, Number CheckStamp::*member>
void WriteCheckedCount(const ClipState& clip, std::string& value) {
    if (clip.checked) AppendNumber(value, clip.checked->stamp.*member);
}
template <typename Number, Number CheckStamp::*member>
bool ReadCheckedCount(Text value, ClipState& clip) {
    return ParseNumber(value, Checked(clip).stamp.*member);
}

void WriteCheckHash(const ClipState& clip, std::string& value) {
    if (clip.checked) AppendEscaped(value, clip.checked->hash);
}
bool ReadCheckHash(Text value, ClipState& clip) {
    Unescape(value, Checked(clip).hash);
    return true;
}
void WriteCheckFormat(const ClipState& clip, std::string& value) {
    if (clip.checked) AppendNumber(value, clip.checked->findings.formatTag);
}
bool ReadCheckFormat(Text value, ClipState& clip) { return ParseNumber(value, Checked(clip).findings.formatTag); }
void WriteCheckLength(const ClipState& clip, std::string& value) {
    if (clip.checked) AppendNumber(value, clip.checked->findings.pcmLength);
}
bool ReadCheckLength(Text value, ClipState& clip) { return ParseNumber(value, Checked(clip).findings.pcmLength); }
void WriteCheckWarnings(const ClipState& clip, std::string& value) {
    if (clip.checked) AppendList(value, clip.checked->findings.warnings);
}
bool ReadCheckWarnings(Text value, ClipState& clip) {
    ReadList(value, Checked(clip).findings.warnings);
    return true;
}
void WriteCheckFlags(const ClipState& clip, std::string& value) {
    if (clip.checked) AppendFlags(value, clip.checked->findings.flags);
}
bool ReadCheckFlags(Text value, ClipState& clip) { return ReadFlags(value, Checked(clip).findings.flags); }

void WriteTextCheck(const ClipState& clip, std::string& value) {
    if (clip.textCheck) value += KeptTextCheckField(*clip.textCheck);
}
// A check that no longer reads is made again.
bool ReadTextCheck(Text value, ClipState& clip) {
    clip.textCheck = ReadKeptTextCheck(std::string(value));
    return true;
}

constexpr ClipField kClipFields[] = {
    {"file", true, WriteText<&ClipState::fileName>, ReadText<&ClipState::fileName>},
    {"source", true, WriteText<&ClipState::source>, ReadText<&ClipState::source>},
    {"sourceSize", true, WriteStampCount<std::uint64_t, &ClipState::sourceStamp, &FileStamp::size>,
     ReadStampCount<std::uint64_t, &ClipState::sourceStamp, &FileStamp::size>},
    {"sourceTime", true, WriteStampCount<std::int64_t, &ClipState::sourceStamp, &FileStamp::time>,
     ReadStampCount<std::int64_t, &ClipState::sourceStamp, &FileStamp::time>},
    {"sourceHash", true, WriteText<&ClipState::sourceHash>, ReadText<&ClipState::sourceHash>},
    {"options", true, WriteText<&ClipState::options>, ReadText<&ClipState::options>},
    {"outputSize", true, WriteStampCount<std::uint64_t, &ClipState::outputStamp, &FileStamp::size>,
     ReadStampCount<std::uint64_t, &ClipState::outputStamp, &FileStamp::size>},
    {"outputTime", true, WriteStampCount<std::int64_t, &ClipState::outputStamp, &FileStamp::time>,
     ReadStampCount<std::int64_t, &ClipState::outputStamp, &FileStamp::time>},
    {"outputHash", true, WriteText<&ClipState::outputHash>, ReadText<&ClipState::outputHash>},
    {"text", false, WriteText<&ClipState::text>, ReadText<&ClipState::text>},
    {"sourceClippedRuns", false, WriteKnownCount<&ClipState::sourceClippedRuns>,
     ReadCount<&ClipState::sourceClippedRuns>},
    {"sourceChanged", false, WriteKnownStampCount<std::int64_t, &ClipState::sourceStamp, &FileStamp::changed>,
     ReadStampCount<std::int64_t, &ClipState::sourceStamp, &FileStamp::changed>},
    {"findings", false, WriteFindings, ReadFindingsField},
    {"noiseFloor", false, WriteRecordingFigure<&RecordingVerdict::floorDbfs>,
     ReadRecordingFigure<&RecordingVerdict::floorDbfs>},
    {"snr", false, WriteRecordingFigure<&RecordingVerdict::snrDb>, ReadRecordingFigure<&RecordingVerdict::snrDb>},
    {"checkDevice", false, WriteCheckedCount<std::uint64_t, &CheckStamp::device>,
     ReadCheckedCount<std::uint64_t, &CheckStamp::device>},
    {"checkInode", false, WriteCheckedCount<std::uint64_t, &CheckStamp::inode>,
     ReadCheckedCount<std::uint64_t, &CheckStamp::inode>},
    {"checkSize", false, WriteCheckedCount<std::uint64_t, &CheckStamp::size>,
     ReadCheckedCount<std::uint64_t, &CheckStamp::size>},
    {"checkChanged", false, WriteCheckedCount<std::int64_t, &CheckStamp::changed>,
     ReadCheckedCount<std::int64_t, &CheckStamp::changed>},
    {"checkHash", false, WriteCheckHash, ReadCheckHash},
    {"checkFormat", false, WriteCheckFormat, ReadCheckFormat},
    {"checkLength", false, WriteCheckLength, ReadCheckLength},
    {"checkWarnings", false, WriteCheckWarnings, ReadCheckWarnings},
    {"checkFlags", false, WriteCheckFlags, ReadCheckFlags},
    {"textCheck", false, WriteTextCheck, ReadTextCheck},
};
constexpr std::size_t kClipFieldCount = sizeof kClipFields / sizeof kClipFields[0];

// The row of `key`, looked for from `from` on (a state lists the fields in
// the table's order, so the next row is the usual one); none for a key
// this tool does not know.
std::optional<std::size_t> RowOf(Text key, std::size_t from) {
    for (std::size_t n = 0; n < kClipFieldCount; ++n) {
        const std::size_t row = (from + n) % kClipFieldCount;
        if (key == kClipFields[row].key) return row;
    }
    return std::nullopt;
}

constexpr bool SameKey(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
constexpr std::size_t kFindingsRow = 12;
constexpr std::size_t kCheckChangedRow = 18;
static_assert(SameKey(kClipFields[kFindingsRow].key, "findings") &&
                  SameKey(kClipFields[kCheckChangedRow].key, "checkChanged"),
              "the rows that ReadClipLine looks at once the line is read");

// A clip line's fields after "clip": each read in the table's order, and
// where a key is given twice its last value counts.
std::optional<ClipState> ReadClipLine(Text fields) {
    Text values[kClipFieldCount];
    bool given[kClipFieldCount] = {};
    std::size_t next = 0;
    EachPart(fields, '\t', [&](Text field) {
        const std::size_t equals = field.find('=');
        if (equals == Text::npos) return true;
        if (const std::optional<std::size_t> row = RowOf(field.substr(0, equals), next)) {
            values[*row] = field.substr(equals + 1);
            given[*row] = true;
            next = *row + 1;
        }
        return true;
    });
    ClipState clip;
    for (std::size_t row = 0; row < kClipFieldCount; ++row) {
        if (!given[row]) {
            if (kClipFields[row].required) return std::nullopt;
        } else if (!kClipFields[row].read(values[row], clip)) {
            return std::nullopt;
        }
    }
    // Figures without the findings field are from no measurement this tool
    // knows.
    if (clip.recording && !given[kFindingsRow]) clip.recording.reset();
    // Findings without the file they were made of are no findings.
    if (clip.checked && (clip.checked->hash.empty() || !given[kCheckChangedRow])) clip.checked.reset();
    return clip;
}

void AppendClipLine(std::string& out, const ClipState& clip, std::string& value) {
    out += "clip";
    for (const ClipField& field : kClipFields) {
        value.clear();
        field.write(clip, value);
        if (!field.required && value.empty()) continue;
        out += '\t';
        out += field.key;
        out += '=';
        out += value;
    }
    out += '\n';
}

// Calls `each` with every line of `text` after the version line that is
// neither empty nor a comment.
template <typename Each>
void EachRecordLine(Text text, Each each) {
    bool first = true;
    EachPart(text, '\n', [&](Text line) {
        if (first) {
            first = false;
            return true;
        }
        if (!line.empty() && line[0] != '#') each(line);
        return true;
    });
}

// The state as builds before the .adlib folder wrote it: sources absolute,
// no manifest and no catalogue.
void ReadOlderLines(Text text, BuildState& state) {
    EachRecordLine(text, [&](Text line) {
        Text fields[11];
        std::size_t count = 0;
        EachPart(line, '\t', [&](Text field) {
            if (count < 11) fields[count] = field;
            ++count;
            return true;
        });
        // Files written before the clipped-runs column have nine fields.
        if (count != 9 && count != 10) return;
        ClipState clip;
        Unescape(fields[0], clip.fileName);
        Unescape(fields[1], clip.source);
        clip.sourceHash.assign(fields[4].data(), fields[4].size());
        Unescape(fields[5], clip.options);
        clip.outputHash.assign(fields[8].data(), fields[8].size());
        if (!ParseNumber(fields[2], clip.sourceStamp.size) || !ParseNumber(fields[3], clip.sourceStamp.time) ||
            !ParseNumber(fields[6], clip.outputStamp.size) || !ParseNumber(fields[7], clip.outputStamp.time) ||
            (count == 10 && !ParseNumber(fields[9], clip.sourceClippedRuns)))
            return;
        state.clips[VoiceFileKey(clip.fileName)] = std::move(clip);
    });
}

// The fields of a line after its kind, when there are exactly `N`.
template <std::size_t N>
bool FieldsAfterKind(Text rest, Text (&fields)[N]) {
    std::size_t count = 0;
    EachPart(rest, '\t', [&](Text field) {
        if (count < N) fields[count] = field;
        return ++count <= N;
    });
    return count == N;
}

void ReadLines(Text text, BuildState& state) {
    std::size_t itemsDue = 0;
    EachRecordLine(text, [&](Text line) {
        const std::size_t tab = line.find('\t');
        const Text kind = line.substr(0, tab);
        const Text rest = tab == Text::npos ? Text() : line.substr(tab + 1);
        const bool hasRest = tab != Text::npos;
        if (kind == "clip") {
            if (std::optional<ClipState> clip = ReadClipLine(hasRest ? rest : Text())) {
                std::string key = VoiceFileKey(clip->fileName);
                state.clips[std::move(key)] = std::move(*clip);
            }
        } else if (kind == "manifest") {
            Text fields[1];
            if (hasRest && FieldsAfterKind(rest, fields)) state.manifest = UnescapeBytes(fields[0]);
        } else if (kind == "manifestFile") {
            Text fields[2];
            FileIdentity identity;
            if (hasRest && FieldsAfterKind(rest, fields) && ParseNumber(fields[0], identity.device) &&
                ParseNumber(fields[1], identity.inode))
                state.manifestFile = identity;
        } else if (kind == "command") {
            LineSettings command;
            bool sound = true;
            if (hasRest)
                EachPart(rest, '\t', [&](Text column) {
                    sound = sound && ParseSettingColumn(column, command).ok();
                    return true;
                });
            if (sound) state.command = command;
        } else if (kind == "catalog") {
            Text fields[1];
            if (hasRest && FieldsAfterKind(rest, fields) && ParseNumber(fields[0], itemsDue)) state.catalog.emplace();
        } else if (kind == "item" && state.catalog && itemsDue > 0) {
            Text fields[3];
            CatalogItem item;
            if (!hasRest || !FieldsAfterKind(rest, fields) || !ParseNumber(fields[0], item.id)) return;
            Unescape(fields[1], item.name);
            Unescape(fields[2], item.fileName);
            state.catalog->push_back(std::move(item));
            --itemsDue;
        }
    });
    // A catalogue cut short is no record of what was written.
    if (itemsDue > 0) state.catalog.reset();
}

}  // namespace

std::optional<FileStamp> StampFrom(const std::optional<FileStatus>& status) {
    if (!status || !status->regular) return std::nullopt;
    return FileStamp{status->size, status->time, status->changed};
}

// One system call where std::filesystem takes two: a rebuild stamps every
// recording and every clip.
std::optional<FileStamp> StampOf(const fs::path& file) { return StampFrom(StatusOf(file)); }

std::optional<CheckStamp> CheckStampFrom(const std::optional<FileStatus>& status) {
    // Where there is no inode there is no change time that a write is sure
    // to move either: every clip is checked in full.
    if (!status || !status->regular || !status->identity) return std::nullopt;
    return CheckStamp{status->identity->device, status->identity->inode, status->size, status->changed};
}

std::optional<CheckStamp> CheckStampOf(const fs::path& file) { return CheckStampFrom(StatusOf(file)); }

// Warnings and flags are compared in order, so the same findings in another order count as
// different. A new member of the findings has to be added here, or a change in it goes unnoticed.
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
    std::error_code error;
    // Read without blocking and within a size limit, as every input: a
    // FIFO or a device where the state should be counts as no state.
    if (fs::exists(fs::symlink_status(file, error))) {
        const Result<std::string> text = ReadInputFile(file, kTextInputLimit, "build state");
        if (!text.ok()) return state;
        if (Text(text.value()).substr(0, text.value().find('\n')) == kVersionLine) ReadLines(text.value(), state);
        if (const std::optional<FileStamp> stamp = StampOf(file)) state.writtenTime = stamp->time;
        return state;
    }
    const fs::path older = voice / kOlderBuildStateName;
    if (!fs::exists(fs::symlink_status(older, error))) return state;
    const Result<std::string> text = ReadInputFile(older, kTextInputLimit, "build state");
    if (!text.ok()) return state;
    if (Text(text.value()).substr(0, text.value().find('\n')) == kOlderVersionLine) ReadOlderLines(text.value(), state);
    state.fromOlderBuild = true;
    if (const std::optional<FileStamp> stamp = StampOf(older)) state.writtenTime = stamp->time;
    return state;
}

Done MakeToolFolder(const fs::path& voice) {
    const fs::path folder = voice / kToolFolderName;
    std::error_code error;
    const fs::file_status status = fs::symlink_status(folder, error);
    if (fs::is_symlink(status))
        return Failed(folder.string() + " is a link; the tool keeps its own files in a folder inside the voice");
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) return Failed(folder.string() + " exists and is not a folder");
        return {};
    }
    fs::create_directory(folder, error);
    if (error) return Failed(folder.string() + ": cannot create the folder: " + error.message());
    return {};
}

Done SaveBuildState(const fs::path& voice, const BuildState& state, bool synced) {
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
    std::string value;
    for (const auto& entry : state.clips) AppendClipLine(text, entry.second, value);
    if (Done made = MakeToolFolder(voice); !made.ok()) return made;
    ReplaceOptions options;
    options.refuseLinks = true;
    options.syncFile = synced;
    if (Done written = ReplaceFileWith(voice / kBuildStateName, text, options); !written.ok()) return written;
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

Done RecordCatalog(BuildState& state, const fs::path& voice, const std::vector<AudioItemRecord>& records) {
    std::vector<CatalogItem> items = CatalogItems(records);
    if (state.catalog == items) return {};
    state.catalog = std::move(items);
    return SaveBuildState(voice, state);
}

std::optional<fs::path> ManifestPath(const fs::path& voice, const BuildState& state) {
    if (state.manifest.empty()) return std::nullopt;
    const fs::path manifest(state.manifest);
    // Undoes RecordBuild: /studio/anna joined with ../lines.tsv normalises to /studio/lines.tsv.
    // An absolute manifest replaces the voice's folder altogether.
    return (manifest.is_absolute() ? manifest : fs::absolute(voice) / manifest).lexically_normal();
}

fs::path RecordingPath(const fs::path& voice, const BuildState& state, const ClipState& clip) {
    const fs::path source(clip.source);
    if (source.is_absolute()) return source;
    const std::optional<fs::path> manifest = ManifestPath(voice, state);
    // Relative sources start at the manifest's folder, as they do when a build is planned:
    // wav/a.wav beside /studio/lines.tsv is /studio/wav/a.wav. The voice's own folder stands in
    // when no manifest was recorded.
    return ((manifest ? manifest->parent_path() : fs::absolute(voice)) / source).lexically_normal();
}

}  // namespace adlib_tool
