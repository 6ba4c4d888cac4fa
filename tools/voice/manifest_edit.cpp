/*
 * Edits a manifest as text, so that it follows a change to the catalogue while the lines that stay
 * keep their bytes. A begin function reads and parses the file, planning functions mark lines as
 * dropped and place new text at line indices, and composing joins the two and works out the next
 * build state. Planning changes the edit alone; the manifest is written at the commit. The listing
 * counts lines from 1, the edit's indices from 0. An edit that is not active leaves the manifest
 * alone but may still carry an added clip into the state.
 */
#include "voice/manifest_edit.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "adlib.hpp"
#include "catalog/catalog_file.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "media/conform_options_text.h"
#include "base/input_file.h"
#include "voice/build_plan.h"
#include "voice/file_hash.h"
#include "voice/line_options.h"
#include "voice/voice_build.h"
#include "voice/voice_paths.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

// LinesOf leaves this mark at the front of the first line, so whatever replaces or drops that line
// has to deal with it.
const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Each line keeps its ending, so the pieces joined give the text back byte for byte: "a\r\nb"
// gives "a\r\n" and "b". A final newline adds no empty line, and an empty text has no lines.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The longer ending is tested first, since a line ending in "\r\n" ends in "\n" too. Empty for a
// last line without a newline.
std::string EndingOf(const std::string& line) {
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) return "\r\n";
    if (!line.empty() && line.back() == '\n') return "\n";
    return {};
}

// The indices of the lines that made `items`, in line order.
std::vector<std::size_t> LinesMaking(const ManifestEdit& edit, const std::vector<CatalogItem>& items) {
    std::vector<std::size_t> found;
    // Position i here and in edit.listing.items must mean the same entry, for that is how a match
    // leads back to its line.
    const std::vector<CatalogItem> listed = CatalogItems(ListedRecords(edit.listing));
    // Lines that make equal items are all found, even when `items` names that item once.
    for (std::size_t i = 0; i < listed.size(); ++i)
        if (std::find(items.begin(), items.end(), listed[i]) != items.end())
            found.push_back(edit.listing.items[i].line - 1);
    std::sort(found.begin(), found.end());
    return found;
}

// A recording as a manifest line in `folder` names it: relative where it
// lies below the folder, else absolute.
fs::path SourceAsNamed(const fs::path& folder, const fs::path& source) {
    // Both sides are normalised because lexically_relative compares names without looking at the
    // disk. In folder /v, /v/x/../a.wav becomes "a.wav", while /w/a.wav would be "../w/a.wav" and
    // so stays absolute. An empty relative path, where none can be formed, gives the absolute one
    // too.
    const fs::path absolute = fs::absolute(source).lexically_normal();
    const fs::path relative = absolute.lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." ? relative : absolute;
}

std::string Composed(const ManifestEdit& edit) {
    // New lines take the ending the file's lines have.
    const std::string ending = !edit.lines.empty() && EndingOf(edit.lines[0]) == "\r\n" ? "\r\n" : "\n";
    std::string text;
    // Runs one step past the last line: that index is where appended lines are placed.
    for (std::size_t i = 0; i <= edit.lines.size(); ++i) {
        const bool last = i == edit.lines.size();
        for (const auto& put : edit.placed) {
            if (put.first != i) continue;
            // `last` is tested first, as `dropped` has no element at that index. Text placed at a
            // dropped line replaces it; at any other index it goes in before the line there.
            if (!last && edit.dropped[i]) {
                if (i == 0 && edit.lines[0].compare(0, 3, kByteOrderMark) == 0) text += kByteOrderMark;
                // A replacement takes the ending of the line it stands for, so a file whose last
                // line has no newline still has none after that line is replaced.
                text += put.second + EndingOf(edit.lines[i]);
            } else {
                // Without this, a line appended after one that has no newline would run on from
                // its last field.
                if (!text.empty() && text.back() != '\n') text += ending;
                text += put.second + ending;
            }
        }
        if (last) break;
        if (!edit.dropped[i]) {
            text += edit.lines[i];
        } else if (i == 0 && edit.lines[0].compare(0, 3, kByteOrderMark) == 0 &&
                   std::none_of(edit.placed.begin(), edit.placed.end(), [](const auto& put) { return put.first == 0; })) {
            // The first line goes and nothing takes its place: the mark belongs to the file, so it
            // stays.
            text += kByteOrderMark;
        }
    }
    return text;
}

// The state's record of the catalogue, edited as the catalogue was.
void FollowInRecord(const ManifestEdit& edit, std::vector<CatalogItem>& record) {
    // The lowest index an item was removed from, where the added one goes. With A B C D, B and D
    // removed and X added, `place` is 1 and the record becomes A X C D. When no removed item was
    // in the record, the added one goes to the end.
    std::optional<std::size_t> place;
    for (const CatalogItem& item : edit.removedItems) {
        const auto found = std::find(record.begin(), record.end(), item);
        if (found == record.end()) continue;
        const std::size_t at = static_cast<std::size_t>(found - record.begin());
        if (!place || at < *place) place = at;
        record.erase(found);
    }
    if (edit.addedItem)
        record.insert(place ? record.begin() + static_cast<std::ptrdiff_t>(*place) : record.end(), *edit.addedItem);
}

std::string LineNumbers(const std::vector<std::size_t>& indices) {
    std::string text = indices.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < indices.size(); ++i) text += (i ? ", " : "") + std::to_string(indices[i] + 1);
    return text;
}

// `add`'s clip as the state now knows it, with what was found about its
// recording. A clip the state cannot stamp is left out: its entry, if any,
// then no longer matches the file, and check says its findings are unknown.
void KeepAddedClip(const ManifestEdit& edit, BuildState& state) {
    if (!edit.addedClip) return;
    ClipState clip = *edit.addedClip;
    // Read from the clip as it lies on disk now, so the clip must be in its place before the
    // commit is composed.
    const std::optional<FileStamp> stamp = StampOf(edit.addedClipFile);
    const std::optional<std::string> hash = HashFile(edit.addedClipFile);
    if (!stamp || !hash) return;
    clip.outputStamp = *stamp;
    clip.outputHash = *hash;
    clip.recording = edit.addedRecording;
    clip.textCheck = edit.addedTextCheck;
    state.clips[VoiceFileKey(clip.fileName)] = clip;
}

}  // namespace

Result<ManifestEdit> BeginManifestEdit(const fs::path& voice, bool skip, const fs::path& source, const fs::path& named) {
    ManifestEdit edit;
    edit.voice = voice;
    edit.state = LoadBuildState(voice);
    // A manifest named by the caller goes before the one the state names.
    const std::optional<fs::path> manifest =
        named.empty() ? ManifestPath(voice, edit.state) : std::optional<fs::path>(fs::absolute(named).lexically_normal());
    // A voice whose state knows its clips learns of the added one even when
    // its manifest is left alone, so that what the add found about the
    // recording stays with the clip.
    if (!source.empty() && (manifest || !edit.state.clips.empty())) {
        edit.source = fs::absolute(source).lexically_normal();
        // Stamped before it is hashed: if the recording is written to in between, the old stamp
        // stands beside the newer hash, and a later comparison of stamps sees a difference.
        edit.sourceStamp = StampOf(edit.source);
        edit.sourceHash = HashFile(edit.source);
    }
    // Returned without being marked active: the state and the recording's stamp and hash are
    // there, but no lines.
    if (skip || !manifest) return edit;
    edit.manifest = *manifest;
    const std::string unreadable = manifest->string() + ": the voice was built from this manifest, which ";
    const std::string optOut = "; --no-manifest edits the catalogue alone (the next build then stops until the "
                               "manifest agrees)";
    std::error_code error;
    if (!fs::is_regular_file(*manifest, error)) return Failed(unreadable + "is no longer there" + optOut);
    std::ifstream in(*manifest, std::ios::binary);
    edit.before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return Failed(unreadable + "cannot be read" + optOut);
    edit.listing = ParseListing(edit.before, ListingKind::Manifest);
    // One faulty line stops the whole edit; the first fault is the one told.
    if (!edit.listing.errors.empty()) {
        const ListingError& fault = edit.listing.errors.front();
        return Failed(EscapeBytes(manifest->string()) + ": not a manifest (line " + std::to_string(fault.line) +
                      ": " + fault.message + "); it is never edited" + optOut);
    }
    // A manifest the caller named skips this check, which is how the refusal below can be
    // answered.
    if (named.empty()) {
        const std::string notTheOne = EscapeBytes(manifest->string()) +
                                      ": the build state names this manifest, but it is not the file the voice was "
                                      "built from (";
        const std::string nameIt = "); --manifest MANIFEST names the one to edit" + optOut;
        // The same file; or, where it is another (a studio copied or
        // restored, a state of an older build that does not say), one that
        // lists exactly the catalogue the state recorded.
        const std::optional<FileIdentity> now = IdentityOf(*manifest);
        const bool sameFile = edit.state.manifestFile && now && *now == *edit.state.manifestFile;
        // The whole lists are compared, order included, so the same items in another order do not
        // count.
        const bool listsTheCatalogue =
            edit.state.catalog && CatalogItems(ListedRecords(edit.listing)) == *edit.state.catalog;
        if (!sameFile && !listsTheCatalogue)
            return Failed(notTheOne +
                          (edit.state.manifestFile ? "another file stands there now"
                                                   : "the state does not say which it was") +
                          ", and it does not list the catalogue the state recorded" + nameIt);
    }
    edit.lines = LinesOf(edit.before);
    // Runs parallel to `lines`, one mark for each, and must keep its length.
    edit.dropped.assign(edit.lines.size(), false);
    // Set last, after every refusal, since the planning and composing steps take it to mean that
    // lines and listing are filled.
    edit.active = true;
    return edit;
}

std::string ManifestLine(const AudioItemRecord& record, const fs::path& manifestFolder, const fs::path& source,
                         const LineSettings& settings) {
    const std::string name(adlib::FieldText(record.name));
    const std::string fileName(adlib::FieldText(record.fileName));
    // The fields are id, name, recording, file name and then the settings. No line ending is added
    // here; Composed supplies it.
    std::string line = std::to_string(record.id) + '\t' + EscapeBytes(name) + '\t' +
                       EscapeBytes(SourceAsNamed(manifestFolder, source).generic_string());
    const std::string columns = SettingColumns(settings);
    // The file name is written where it does not follow from the name: "hello" with "hello.wav"
    // leaves it out. If settings follow, an empty field holds its place, or the first setting
    // would be read as the file name.
    if (name.empty() || fileName != name + ".wav")
        line += '\t' + EscapeBytes(fileName);
    else if (!columns.empty())
        line += '\t';
    return line + columns;
}

std::optional<LineSettings> ReplacedLineSettings(const ManifestEdit& edit, const std::vector<AudioItemRecord>& replaced) {
    if (!edit.active || replaced.empty()) return std::nullopt;
    const std::vector<std::size_t> lines = LinesMaking(edit, CatalogItems(replaced));
    if (lines.empty()) return std::nullopt;
    // Where several lines are replaced, the settings come from the first of them, the line whose
    // place PlanAddedLine gives to the new one.
    for (const ListedItem& item : edit.listing.items)
        if (item.line - 1 == lines.front()) return item.settings;
    return std::nullopt;
}

void PlanAddedLine(ManifestEdit& edit, const std::vector<AudioItemRecord>& replaced, const AudioItemRecord& added,
                   const fs::path& clip, const ConformOptions& options, ClipFormat written,
                   const std::optional<std::string>& text) {
    if (!edit.active) {
        // No line to write: the clip is still kept in the state, as made
        // with the add's own options, for what was found about it.
        if (edit.sourceStamp && edit.sourceHash) {
            // With no manifest folder to be relative to, the recording is keyed by its absolute
            // path.
            ClipState state;
            state.fileName = CatalogItems({added})[0].fileName;
            state.source = RecordingKey(edit.source);
            state.sourceStamp = *edit.sourceStamp;
            state.sourceHash = *edit.sourceHash;
            state.options = ConformOptionsText(options);
            state.text = text.value_or("");
            edit.addedClip = state;
            edit.addedClipFile = clip;
        }
        return;
    }
    edit.removedItems = CatalogItems(replaced);
    edit.addedItem = CatalogItems({added})[0];
    // The line holds just what differs from the build's command. When that command is not known
    // the comparison is with empty settings, so trim, loudness, channel and dither are all spelled
    // out.
    LineSettings settings = SettingsBetween(options, edit.state.command.value_or(LineSettings{}), written);
    settings.text = text;
    const std::string line = ManifestLine(added, edit.manifest.parent_path(), edit.source, settings);
    // What the next build will find for this line, when the state knows the
    // build's options: then it need not convert the clip again.
    if (edit.state.command && edit.sourceStamp && edit.sourceHash) {
        ClipState state;
        state.fileName = edit.addedItem->fileName;
        // Keyed by the path as the new line names it, relative below the manifest's folder, and
        // not by the absolute path.
        state.source = RecordingKey(SourceAsNamed(edit.manifest.parent_path(), edit.source));
        state.sourceStamp = *edit.sourceStamp;
        state.sourceHash = *edit.sourceHash;
        // Layered as defaults, then the build's command, then the line, so that the line wins: a
        // command without trim and a line that asks for it give trim.
        state.options = ConformOptionsText(WithLineSettings(WithLineSettings(ConformOptions{}, *edit.state.command), settings));
        state.text = text.value_or("");
        edit.addedClip = state;
        edit.addedClipFile = clip;
    } else if (edit.sourceStamp && edit.sourceHash) {
        // The build's options are not known: kept as made with the add's,
        // which the next build may not take as its own.
        ClipState state;
        state.fileName = edit.addedItem->fileName;
        state.source = RecordingKey(SourceAsNamed(edit.manifest.parent_path(), edit.source));
        state.sourceStamp = *edit.sourceStamp;
        state.sourceHash = *edit.sourceHash;
        state.options = ConformOptionsText(options);
        state.text = text.value_or("");
        edit.addedClip = state;
        edit.addedClipFile = clip;
    }
    const std::vector<std::size_t> old = LinesMaking(edit, edit.removedItems);
    for (std::size_t index : old) edit.dropped[index] = true;
    edit.placed.push_back({old.empty() ? edit.lines.size() : old.front(), line});
}

// Leaves `voice` empty, by which ComposeManifestCommit knows that there is no state to update.
// Faults in single lines do not fail here; they stay in the listing.
Result<ManifestEdit> BeginManifestFileEdit(const fs::path& manifest) {
    ManifestEdit edit;
    edit.manifest = manifest;
    std::ifstream in(manifest, std::ios::binary);
    if (!in) return Failed(manifest.string() + ": cannot read the manifest");
    edit.before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return Failed(manifest.string() + ": cannot read the manifest");
    edit.listing = ParseListing(edit.before, ListingKind::Manifest);
    edit.lines = LinesOf(edit.before);
    edit.dropped.assign(edit.lines.size(), false);
    edit.active = true;
    return edit;
}

Done PlanSourceChange(ManifestEdit& edit, std::size_t line, const AudioItemRecord& record, const fs::path& source) {
    const auto item = std::find_if(edit.listing.items.begin(), edit.listing.items.end(),
                                   [line](const ListedItem& listed) { return listed.line == line; });
    // The line number comes from an earlier reading of the file, so id and name must still match
    // before the line is touched. The last test keeps the index below inside `lines`.
    if (item == edit.listing.items.end() || item->record.id != record.id ||
        adlib::FieldText(item->record.name) != adlib::FieldText(record.name) || line > edit.lines.size())
        return Failed(edit.manifest.string() + ":" + std::to_string(line) + ": the line no longer holds id " +
                      std::to_string(record.id) + ", name \"" +
                      EscapeBytes(std::string(adlib::FieldText(record.name))) +
                      "\" (the manifest changed since it was read)");
    std::string text = edit.lines[line - 1];
    // Ending and byte order mark are taken off because Composed puts both back for a replaced
    // line; left on, they would come out twice.
    text.resize(text.size() - EndingOf(text).size());
    if (line == 1 && text.compare(0, 3, kByteOrderMark) == 0) text.erase(0, 3);
    // The third field is the recording; every other byte stays.
    const std::size_t first = text.find('\t');
    // With no first tab, npos is passed on, so the one test below covers a line with no tab and a
    // line with one.
    const std::size_t second = first == std::string::npos ? first : text.find('\t', first + 1);
    if (second == std::string::npos)
        return Failed(edit.manifest.string() + ":" + std::to_string(line) + ": no recording field");
    const std::size_t third = text.find('\t', second + 1);
    const std::string named = EscapeBytes(SourceAsNamed(edit.manifest.parent_path(), source).generic_string());
    // With new.wav as the recording, the fields 7, hi, old.wav, hi.wav become 7, hi, new.wav,
    // hi.wav. A line that ends with the recording has no rest to add.
    text = text.substr(0, second + 1) + named + (third == std::string::npos ? std::string() : text.substr(third));
    edit.dropped[line - 1] = true;
    edit.placed.push_back({line - 1, text});
    return {};
}

void PlanRemovedLines(ManifestEdit& edit, const std::vector<AudioItemRecord>& removed) {
    if (!edit.active) return;
    edit.removedItems = CatalogItems(removed);
    // An item that no line makes drops nothing; if that holds for all, the text stays equal and
    // the commit says so.
    for (std::size_t index : LinesMaking(edit, edit.removedItems)) edit.dropped[index] = true;
}

ManifestCommit ComposeManifestCommit(const ManifestEdit& edit) {
    ManifestCommit commit;
    // Worked on as a copy, so that edit.state is there to compare with at the end.
    BuildState state = edit.state;
    if (edit.active) {
        const std::string after = Composed(edit);
        std::error_code error;
        // A manifest reached through a link is edited where it lies.
        fs::path real = fs::canonical(edit.manifest, error);
        if (error) real = edit.manifest;
        fs::path backup = real;
        backup += ".bak";
        if (after != edit.before) {
            commit.write = ManifestWrite{real, edit.before, after};
            std::vector<std::size_t> removed, replaced;
            for (std::size_t i = 0; i < edit.lines.size(); ++i) {
                if (!edit.dropped[i]) continue;
                const bool put = std::any_of(edit.placed.begin(), edit.placed.end(),
                                             [i](const auto& placed) { return placed.first == i; });
                (put ? replaced : removed).push_back(i);
            }
            std::string done;
            if (!replaced.empty()) done += "replaced " + LineNumbers(replaced);
            if (!removed.empty()) done += std::string(done.empty() ? "" : ", ") + "removed " + LineNumbers(removed);
            for (const auto& put : edit.placed)
                if (put.first == edit.lines.size()) done += std::string(done.empty() ? "" : ", ") + "appended a line";
            commit.told = "edited " + edit.manifest.string() + ": " + done + " (the old one is " +
                          backup.filename().string() + ")";
        } else {
            commit.told = edit.manifest.string() + " has no line of these items; left as it was";
        }
        // A manifest edited without a voice behind it (the studio's) has no
        // state to bring along.
        if (edit.voice.empty()) return commit;
        if (state.catalog) FollowInRecord(edit, *state.catalog);
        // The manifest the next edit may take: this one, wherever it was
        // named, and the file it is now; once its write replaces it
        // (another file), CompleteManifestWrite keeps the new one.
        const fs::path relative = edit.manifest.lexically_relative(fs::absolute(edit.voice).lexically_normal());
        // Unlike a recording's path, this one may lead upwards: a manifest /a/m.txt of the voice
        // /a/v is kept as "../m.txt". The full path is kept where no relative one can be formed.
        state.manifest = relative.empty() ? edit.manifest.string() : relative.generic_string();
        state.manifestFile = IdentityOf(edit.manifest);
    }
    KeepAddedClip(edit, state);
    // Left unset when nothing changed, so a caller can tell that there is no new state to store.
    if (!(state == edit.state)) commit.state = state;
    return commit;
}

std::map<FileIdentity, std::string> FilesTheVoiceIsBuiltFrom(const ManifestEdit& edit) {
    // An active edit has its listing parsed already; otherwise the manifest is read afresh below.
    // An empty map is the answer both for no manifest and for one that cannot be read.
    if (edit.active) return FilesABuildReads(edit.listing, edit.manifest, edit.manifest.parent_path());
    // Left alone (--no-manifest), the manifest still names the recordings.
    const std::optional<fs::path> manifest = edit.voice.empty() ? std::nullopt : ManifestPath(edit.voice, edit.state);
    if (!manifest) return {};
    const Result<std::string> text = ReadInputFile(*manifest, kTextInputLimit, "manifest");
    if (!text.ok()) return {};
    return FilesABuildReads(ParseListing(text.value(), ListingKind::Manifest), *manifest, manifest->parent_path());
}

Result<std::string> CommitManifestEdit(const ManifestEdit& edit) {
    const ManifestCommit commit = ComposeManifestCommit(edit);
    // No write is planned when the text came out unchanged, and the message is still returned. The
    // commit's state is not stored here.
    if (commit.write)
        if (Done written = WriteManifest(*commit.write); !written.ok())
            return Failed(written.message() + "; " + edit.manifest.string() + " left as it was");
    return commit.told;
}

}  // namespace adlib_tool
