// adlib remove VOICE_DIR REF... [--delete-files]
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <vector>
#include <system_error>

#include <CLI/CLI.hpp>

#include "adlib.hpp"
#include "base/count_text.h"
#include "base/messages.h"
#include "catalog/catalog_loading.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "commands/command_line.h"
#include "commands/subcommand.h"
#include "commands/voice_edit.h"
#include "media/clip_writer.h"
#include "rules/limits.h"
#include "rules/name_rules.h"
#include "voice/catalog_edit.h"
#include "voice/manifest_edit.h"
#include "voice/stop_signal.h"
#include "voice/voice_paths.h"
#include "voice/voice_transaction.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommand = "remove";

// Filled by the parse and read by RunRemove. The references stay as typed here, with any \xNN
// still escaped.
struct RemoveOptions {
    std::string voiceDirectory;
    std::vector<std::string> references;
    bool deleteFiles = false;
    bool noManifest = false;  // leave the voice's manifest alone
    std::string manifest;     // the manifest to edit; default: the one the build state names
};

// Tells which record of the catalogue a lookup returned, since the library hands back a copy and
// no index. The fields are compared over their full size, so bytes after the end of the text count
// as well.
bool SameRecord(const AudioItemRecord& a, const AudioItemRecord& b) {
    return a.id == b.id && std::memcmp(a.name, b.name, sizeof a.name) == 0 &&
           std::memcmp(a.fileName, b.fileName, sizeof a.fileName) == 0;
}

std::string SeparatorsAlike(std::string text) {
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

// The records a reference removes, by index; a message when it names none.
// @name and '#id' are looked up by the library, which finds the first item
// that matches; '#' must be followed by decimal digits only. Any other
// reference is a file name: every record naming that file (with either
// separator) goes.
std::string Resolve(const std::string& reference, const std::vector<AudioItemRecord>& records,
                    std::set<std::size_t>& removed) {
    if (reference.empty()) return "an empty reference names nothing";
    // Unescaping can put a zero byte into a reference, and c_str() would end there: "@ab\x00c"
    // would look up "ab" and remove the wrong item.
    if (reference.find('\0') != std::string::npos) return "no name or file name holds \\x00";
    if (reference[0] == '@' || reference[0] == '#') {
        AudioItemRecord found{};
        std::int32_t hit = 0;
        if (reference[0] == '@') {
            hit = ADLIB_GetAudioItemByName(reference.c_str() + 1, &found);
        } else {
            // Plain digits only, where the library would read "#7x" as 7;
            // the key looked up is the one the library reads.
            const std::string digits = reference.substr(1);
            const std::int32_t key = adlib::ParseDecimalKey(digits.c_str());
            // The key counts only once the text has passed: digits alone, at most five, so
            // "#00007" is accepted and "#000007" is not. The cast makes a negative key a huge
            // unsigned number, so one comparison covers both ends of the range.
            if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
                static_cast<std::uint32_t>(key) > adlib::kMaxItemId)
                return "\"" + EscapeBytes(reference) + "\" is no id: write '#' and a decimal number from 0 to " +
                       std::to_string(adlib::kMaxItemId);
            hit = ADLIB_GetAudioItemByID(key, &found);
        }
        if (hit == 1) {
            // Turns the copy into an index. Where several records are identical byte for byte, the
            // first one is taken and the others stay.
            for (std::size_t i = 0; i < records.size(); ++i) {
                if (SameRecord(records[i], found)) {
                    removed.insert(i);
                    return {};
                }
            }
        }
        return UnresolvedReason(reference, true);
    }
    // The loop does not stop at the first hit, because several items may play one file.
    // "clips/a.wav" matches a record with "clips\a.wav", but letter case has to agree. The set of
    // indexes lets two references name the same item without removing it twice.
    bool any = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (SeparatorsAlike(std::string(adlib::FieldText(records[i].fileName))) == SeparatorsAlike(reference)) {
            removed.insert(i);
            any = true;
        }
    }
    return any ? std::string() : "no catalogue item has the file name " + EscapeBytes(reference);
}

// Deletes the removed items' clip files from the staged version; returns
// what it did, in words, for after the version is published. Only regular
// files at a real location inside the voice that no kept item plays, and
// that are not the voice's own files, go.
std::vector<std::string> DeleteClips(const CatalogEdit& edit, const VoiceTransaction& transaction,
                                     const std::vector<AudioItemRecord>& removed,
                                     const std::vector<AudioItemRecord>& kept) {
    std::vector<std::string> said;
    // Holds two kinds of key for each file to protect: the key of its name, and its resolved
    // location with a newline in front to tell the two apart. The location catches a kept item
    // that reaches the same file by another name; a kept name that does not resolve is protected
    // by its name key alone.
    std::set<std::string> keptFiles;
    for (const AudioItemRecord& record : kept) {
        const std::string fileName(adlib::FieldText(record.fileName));
        keptFiles.insert(VoiceFileKey(fileName));
        if (IsVoiceClipName(fileName)) {
            const Result<VoicePath> location = ResolveInVoice(transaction.voice(), fileName);
            if (location.ok()) keptFiles.insert("\n" + location.value().relative.generic_string());
        }
    }
    // Uses the same two kinds of key, so a file is handled and reported once however many removed
    // items name it.
    std::set<std::string> done;
    for (const AudioItemRecord& record : removed) {
        const std::string fileName(adlib::FieldText(record.fileName));
        if (!done.insert(VoiceFileKey(fileName)).second) continue;
        const std::string shown = EscapeBytes(fileName);
        if (keptFiles.count(VoiceFileKey(fileName))) {
            said.push_back("kept " + shown + ": another item still plays it");
            continue;
        }
        // A file name from the catalogue may point anywhere; only the
        // voice's own clips are deleted.
        if (!IsVoiceClipName(fileName)) {
            said.push_back("kept " + shown + ": it lies outside the voice's folder");
            continue;
        }
        // This path is for the messages only; the deletion goes through the staged path below.
        const fs::path clip = edit.voice / HostPath(fileName);
        std::error_code error;
        // Has to come before the name is resolved: the resolved location of a link is its target,
        // and the target would then be deleted in its place. Only the last part of the path is
        // tested, as symlink_status follows links in the folders above it.
        if (fs::is_symlink(fs::symlink_status(transaction.voice() / HostPath(fileName), error))) {
            said.push_back("kept " + EscapeBytes(clip.string()) + ": a link, not a regular file");
            continue;
        }
        const Result<VoicePath> resolved = ResolveInVoice(transaction.voice(), fileName);
        if (!resolved.ok()) {
            said.push_back("kept " + shown + ": " + resolved.message());
            continue;
        }
        const VoicePath& location = resolved.value();
        // Two names that differ can still resolve to one file, for instance through a linked
        // folder, so the location is checked for repeats after the name was.
        if (!done.insert("\n" + location.relative.generic_string()).second) continue;
        if (keptFiles.count("\n" + location.relative.generic_string())) {
            said.push_back("kept " + shown + ": another item still plays it");
            continue;
        }
        // Only the copy in the staged version is touched, so the voice in use keeps the clip until
        // the new version is published.
        const fs::path staged = transaction.staged(location.relative);
        const fs::file_status status = fs::symlink_status(staged, error);
        if (!fs::exists(status)) {
            said.push_back("no file " + EscapeBytes(clip.string()) + " to delete");
        } else if (!fs::is_regular_file(status)) {
            said.push_back("kept " + EscapeBytes(clip.string()) + ": not a regular file");
        } else if (fs::remove(staged, error)) {
            said.push_back("deleted " + EscapeBytes(clip.string()));
        } else {
            // A failed deletion is told at once on standard error and does not stop the remove;
            // the other clips are still tried.
            std::cerr << Prefix(kCommand) << EscapeBytes(clip.string()) << ": cannot delete: " << error.message() << "\n";
        }
    }
    return said;
}

int RunRemove(const RemoveOptions& options) {
    // Ctrl-C or SIGTERM at any point ends the remove with the voice as it was.
    StopOnSignal stop;
    stop.KeepUntilExit();
    FailWritesPastFileSizeLimit();
    const EditWording wording{kCommand, "nothing removed", options.voiceDirectory};
    VoiceTransaction transaction;
    // The lock is taken before the catalogue is read, so the records read below are those the edit
    // is based on. Fail does not return, which is why the values after each check can be used
    // directly.
    if (Done locked = transaction.Lock(options.voiceDirectory, VoiceMustExist::Yes); !locked.ok())
        Fail(locked.message());
    Result<CatalogEdit> opened = OpenCatalogForEdit(options.voiceDirectory, false);
    if (!opened.ok()) Fail(opened.message());
    CatalogEdit& edit = opened.value();
    // Begun before any reference is looked up, so a manifest that cannot be edited ends the
    // command before a new version is staged.
    Result<ManifestEdit> begun = BeginManifestEdit(edit.voice, options.noManifest, {}, options.manifest);
    if (!begun.ok()) Fail(begun.message() + "; nothing removed");
    ManifestEdit& manifest = begun.value();
    // Refers into the opened image and is read again for the closing messages, so the image's
    // records must not change before then.
    const std::vector<AudioItemRecord>& old = edit.image.records;
    std::set<std::size_t> removed;
    std::size_t unresolved = 0;
    {
        // The ADLIB_ lookups in Resolve take no catalogue argument, so the catalogue has to be
        // open for as long as the loop runs. The block ends its life before the new version is
        // staged.
        const auto catalog = CatalogFor(kCommand, options.voiceDirectory);
        for (const std::string& typed : options.references) {
            const std::string reference = UnescapeBytes(typed);  // as `list` shows names and file names
            if (std::string failure = Resolve(reference, old, removed); !failure.empty()) {
                std::cerr << Prefix(kCommand) << EscapeBytes(reference) << ": " << failure << "\n";
                // Counting instead of stopping lets one run report every reference that names
                // nothing.
                ++unresolved;
            }
        }
    }
    if (unresolved) Fail("nothing removed");
    std::vector<AudioItemRecord> kept;
    std::vector<AudioItemRecord> gone;
    // Splits the records without reordering them: of items 0 to 3 with index 1 removed, gone gets
    // item 1 and kept gets 0, 2 and 3.
    for (std::size_t i = 0; i < old.size(); ++i) (removed.count(i) ? gone : kept).push_back(old[i]);
    PlanRemovedLines(manifest, gone);

    // The new catalogue, and the deletions, go into the next version of the
    // voice, which takes its place in one step.
    if (Done staged = transaction.Stage(); !staged.ok()) FailEditStep(wording, staged.failure());
    if (Done written = transaction.WriteEdit(edit, kept, manifest); !written.ok())
        Fail(written.message() + "; nothing removed");
    std::vector<std::string> deletions;
    // Runs after the new catalogue is written and before publishing, so the records and their
    // clips disappear in the same step. The lines it returns are held back until that step has
    // succeeded.
    if (options.deleteFiles) deletions = DeleteClips(edit, transaction, gone, kept);
    const Published published = PublishEdit(transaction, wording, "the catalogue is without the items");
    // Printed only after publishing, so standard output reports no removal that did not happen.
    // The number is the position in the old catalogue, not the item's id, and the set gives
    // ascending order whatever order the references were typed in.
    for (std::size_t i : removed) std::cout << "removed item " << i << " (" << RecordText(old[i]) << ")\n";
    std::cout << edit.catalogFile.string() << " holds " << Counted(kept.size(), "item", "items")
              << " (the old file is " << kCatalogBackupName << ")\n";
    if (!published.manifestTold.empty()) std::cout << published.manifestTold << "\n";
    for (const std::string& line : deletions) std::cout << line << "\n";
    return kExitOk;
}

}  // namespace

CommandRun SetUpRemove(CLI::App& removeCommand) {
    // CLI11 keeps references to these fields and writes them during the parse, after this function
    // has returned. The returned function holds a share of the options and so keeps them alive
    // until the command has run.
    auto remove = std::make_shared<RemoveOptions>();
    CLI::App* command = &removeCommand;
    command->add_option("VOICE_DIR", remove->voiceDirectory, "the voice's folder")->type_name("")->required();
    // Being required, it takes at least one reference, so RunRemove is not reached with an empty
    // list.
    command->add_option("REF", remove->references, "@name, '#id' or a file name")->type_name("")->required();
    command->add_flag("--delete-files", remove->deleteFiles,
                      "also delete the removed items' clip files (inside VOICE_DIR and played by no\n"
                      "other item)");
    command->add_option("--manifest", remove->manifest,
                        "the manifest to edit along (default: the one the voice was built from, which\n"
                        "its build state names and which is edited only while it is that same file)")
        ->type_name("MANIFEST");
    command->add_flag("--no-manifest", remove->noManifest,
                      "leave the manifest the voice was built from as it is (the next build then stops\n"
                      "until the manifest lacks the items too, or --discard-edits brings them back)");
    command->footer(
        "@name and '#id' remove the item that the library finds for them (the first with that\n"
        "name, in any letter case, or id); a file name removes every item that names that file.\n"
        "\\xNN in a reference is one byte, as `list` shows names and file names. When any\n"
        "reference names no item, nothing is removed. Every other record is kept byte for byte;\n"
        "the old audiocfg.dat is kept as .adlib/audiocfg.dat.bak. The new catalogue (and the\n"
        "deletions) are made in the next version of the voice beside it, which takes the voice's\n"
        "place in one step. --delete-files deletes regular files only, at a real location inside\n"
        "the voice (links followed) that is not one of its own files. When the voice was built\n"
        "from a manifest, the items' lines go from it too (the old manifest is kept as\n"
        "MANIFEST.bak).\n\n"
        "Example:\n  adlib remove build/voice @hello '#7' --delete-files\n\n" + std::string(kQuoteHint));
    return [remove] { return RunRemove(*remove); };
}

}  // namespace adlib_tool
