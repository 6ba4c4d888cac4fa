// adlib add VOICE_DIR --id N --name NAME [--file FILENAME] SOURCE [conform options] [--replace]
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include <CLI/CLI.hpp>

#include "adlib.hpp"
#include "base/count_text.h"
#include "base/messages.h"
#include "base/replacing_file.h"
#include "catalog/catalog_listing.h"
#include "catalog/catalog_loading.h"
#include "catalog/clip_file_name.h"
#include "catalog/shadowing.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "commands/check_command.h"
#include "commands/conform_options.h"
#include "commands/subcommand.h"
#include "commands/voice_edit.h"
#include "media/clip_writer.h"
#include "media/conform_report.h"
#include "rules/limits.h"
#include "rules/path_rules.h"
#include "voice/added_item.h"
#include "voice/build_options.h"
#include "voice/catalog_edit.h"
#include "voice/manifest_edit.h"
#include "voice/voice_text_checks.h"
#include "voice/stop_signal.h"
#include "voice/voice_paths.h"
#include "voice/voice_transaction.h"
#include "voice/voice_staging.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

// Adds one recording to a voice's catalogue, or puts it in place of existing items. SetUpAdd binds
// the command line to a shared AddOptions and returns the closure that later calls RunAdd. RunAdd
// settles every refusal it can while holding the voice's lock and before staging anything: names,
// path length, clashes, shared clip files and the item limit. It then converts the recording into
// the staged version, rebuilds the record list, writes catalogue and manifest together and
// publishes. The success report and the closing check come after publishing, because they describe
// the voice as it then stands.
constexpr const char* kCommand = "add";

// Optional members separate "not given" from a given value. RunAdd needs that difference: a
// missing id or name may be taken from the replaced item, and missing text from its manifest line.
struct AddOptions {
    std::string voiceDirectory;
    std::optional<std::string> id;        // as typed; checked like a listing's id
    std::optional<std::string> name;      // as `list` shows it: \xNN is one byte
    std::optional<std::string> fileName;  // default: the name plus ".wav", or the replaced item's
    std::optional<std::string> text;      // the prompt's words for the manifest's line (\xNN is one byte)
    std::string source;
    bool replace = false;
    bool noManifest = false;  // leave the voice's manifest alone
    std::string manifest;     // the manifest to edit; default: the one the build state names
    ConformOptions conform;
    // Kept beside conform because conform alone cannot show whether a value was typed or is a
    // default. Only typed settings should outrank those of the replaced line or the build.
    LineSettings given;  // the conform options the command line gave
};

// The checks run in order and each relies on the earlier ones. Fail and FailUsage must not return:
// the value of a Result is taken straight after its test, with no other guard.
int RunAdd(const AddOptions& options) {
    // Ctrl-C or SIGTERM at any point ends the add with the voice as it was.
    StopOnSignal stop;
    stop.KeepUntilExit();
    FailWritesPastFileSizeLimit();
    // Shared by the staging, interruption and publishing failures below, so that they word the
    // outcome alike.
    const EditWording wording{kCommand, "nothing added", options.voiceDirectory};
    // A new item needs both; --replace finds the item it replaces by either
    // alone, once the catalogue is read.
    if ((!options.id && !options.name) || ((!options.id || !options.name) && !options.replace))
        FailUsage(NameAddedItem({}, options.replace, options.id, options.name, options.fileName).message());
    // Stays empty without --text, which later lets the replaced line's words take its place.
    std::optional<std::string> text;
    if (options.text) {
        // The words go through the parser for a text= setting, so --text follows the same escape
        // rules as that setting instead of having its own.
        LineSettings words;
        if (Done parsed = ParseSettingColumn("text=" + *options.text, words); !parsed.ok())
            FailUsage("--text: " + parsed.message());
        text = words.text;
    }
    std::error_code error;
    // Tested before the lock is taken, so a mistyped source ends the command without touching the
    // voice. The second test only picks the wording: a folder gives "not a file", a missing path
    // "no such file".
    if (!fs::is_regular_file(options.source, error))
        Fail(options.source + (fs::exists(options.source, error) ? ": not a file" : ": no such file"));

    // The lock comes before the catalogue is read, and the same transaction later stages and
    // publishes. The records and files checked below are therefore looked at under the lock the
    // edit is made under.
    VoiceTransaction transaction;
    if (Done locked = transaction.Lock(options.voiceDirectory, VoiceMustExist::Yes); !locked.ok())
        Fail(locked.message());
    const fs::path voice = transaction.voice();
    Result<CatalogEdit> opened = OpenCatalogForEdit(options.voiceDirectory, true);
    if (!opened.ok()) Fail(opened.message());
    CatalogEdit& edit = opened.value();
    // With --replace the existing records can supply whichever of id and name was left out. From
    // here on, names holds the settled values and the options are no longer consulted for them.
    const Result<AddedItemNames> named =
        NameAddedItem(edit.image.records, options.replace, options.id, options.name, options.fileName);
    if (!named.ok()) Fail(named.message() + "; nothing added");
    const AddedItemNames& names = named.value();
    const std::string& name = names.name;
    const std::string& fileName = names.fileName;
    const Result<AudioItemRecord> record = RecordOf(names.id, name, fileName);
    if (!record.ok()) Fail(record.message());
    const AudioItemRecord& added = record.value();
    if (Done usable = CheckVoiceFileName(fileName); !usable.ok()) Fail(usable.message());
    // The limit applies to folder and file name together, so a short file name can still be
    // refused in a deeply nested voice folder.
    const std::string completed = CompletePath(StoredDirectory(options.voiceDirectory), fileName);
    if (!adlib::PathFits(completed.size()))
        Fail("the clip's path " + EscapeBytes(completed) + " has " + std::to_string(completed.size()) +
             " bytes; the library opens at most " + std::to_string(adlib::kMaxPathLength));
    // Gives the clip's place relative to the voice. The same relative path is used on the live
    // voice for the checks and on the staged version for writing, so both mean the same clip.
    const Result<VoicePath> resolved = ResolveInVoice(voice, fileName);
    if (!resolved.ok()) Fail(resolved.message() + "; nothing added");
    const VoicePath& location = resolved.value();
    Result<ManifestEdit> begun = BeginManifestEdit(edit.voice, options.noManifest, options.source, options.manifest);
    if (!begun.ok()) Fail(begun.message() + "; nothing added");
    ManifestEdit& manifest = begun.value();
    // A reference into edit, not a copy. The clash list holds indexes into it that are used again
    // in the final report, so its order must not change in between.
    const std::vector<AudioItemRecord>& old = edit.image.records;

    // The records with this id or name; with --replace they go, and the new
    // record takes the place of the first.
    std::vector<std::size_t> clashes;
    // Id and folded name are matched separately, so one add can clash with two records. With 20
    // "thanks" and 21 "hello" in the catalogue, adding id 20 as "hello" finds both, and --replace
    // turns the two into one.
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i].id == added.id || FoldName(adlib::FieldText(old[i].name)) == FoldName(name)) clashes.push_back(i);
    }
    if (!clashes.empty() && !options.replace) {
        // A record that matches by both id and name is reported as having the id, since that is
        // tested first.
        for (std::size_t i : clashes)
            std::cerr << Prefix(kCommand) << "item " << i << " (" << RecordText(old[i]) << ") has this "
                      << (old[i].id == added.id ? "id" : "name") << "\n";
        Fail("nothing added; --replace replaces " +
             std::string(clashes.size() == 1 ? "that item" : "those items"));
    }
    const auto replaced = [&](std::size_t i) {
        for (std::size_t clash : clashes)
            if (clash == i) return true;
        return false;
    };
    // A clip file that a record kept would now hold other audio: the same
    // name, or another name of the same real file.
    const std::string key = VoiceFileKey(fileName);
    // Empty when no identity can be had for the clip's path; sameClip then falls back on comparing
    // resolved paths.
    const std::optional<FileIdentity> target = IdentityOf(voice / location.relative);
    // Goes from the cheap test to the costly one: equal name keys first, then file identity, which
    // also catches links to one file. A name that is not a voice clip name cannot match beyond its
    // key.
    const auto sameClip = [&](const std::string& other) {
        if (VoiceFileKey(other) == key) return true;
        if (!IsVoiceClipName(other)) return false;
        // target holds a value here, so a record whose file yields no identity compares unequal.
        if (target) return IdentityOf(voice / HostPath(other)) == target;
        const Result<VoicePath> found = ResolveInVoice(voice, other);
        return found.ok() && found.value().relative == location.relative;
    };
    // Ends up true only if at least one record uses this clip and all that do are being replaced,
    // because a record that stays fails the add inside the loop.
    bool fileIsReplacedItems = false;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (!sameClip(std::string(adlib::FieldText(old[i].fileName)))) continue;
        if (!replaced(i))
            Fail("the file " + EscapeBytes(fileName) + " is item " + std::to_string(i) + "'s clip (" +
                 RecordText(old[i]) + "); name another --file, or remove that item first");
        fileIsReplacedItems = true;
    }
    const fs::path clip = edit.voice / HostPath(fileName);  // as the user knows it
    // Applies with --replace too: converting a file onto its own path would destroy the recording
    // that is being read.
    if (SameFile(options.source, voice / location.relative))
        Fail(options.source + " is the clip's own file " + clip.string() +
             "; an add never writes over its recording: keep it outside the voice, or name another --file");
    // Recordings often live beside their clips, and may be the only copy:
    // the clip never goes over what the voice is built from.
    if (const std::optional<FileIdentity> identity = IdentityOf(voice / location.relative)) {
        // Wider than the test above, which knows only this command's SOURCE: the clip may also be
        // a file that other items are built from.
        const std::map<FileIdentity, std::string> reads = FilesTheVoiceIsBuiltFrom(manifest);
        if (const auto read = reads.find(*identity); read != reads.end())
            Fail("the clip file " + EscapeBytes(fileName) + " is " + read->second +
                 "; add never writes over what the voice is built from: name another --file");
    }
    // symlink_status looks at the link itself, so a dangling link at the clip's path counts as
    // existing. Following it would report nothing there.
    if (fs::exists(fs::symlink_status(voice / location.relative, error)) && !fileIsReplacedItems && !options.replace)
        Fail(clip.string() + " exists and is no item's clip; --replace writes over it");
    // Replaced records free their places first. In a full catalogue, replacing one item leaves one
    // less than the limit and passes, while a plain add is refused. The subtraction cannot wrap,
    // as clashes lists each index of old at most once.
    if (old.size() - (options.replace ? clashes.size() : 0) >= adlib::kMaxItemCount)
        Fail("the catalogue holds " + std::to_string(adlib::kMaxItemCount) + " items, the most it can");

    // The new clip and catalogue go into the next version of the voice,
    // which takes the voice's place only when both are written.
    if (Done staged = transaction.Stage(); !staged.ok()) FailEditStep(wording, staged.failure());
    const fs::path staged = transaction.staged(location.relative);
    // The file name may contain subfolders that the staged version lacks. The error code is tested
    // rather than the return value, which is also false when the folder already exists.
    fs::create_directories(staged.parent_path(), error);
    if (error) Fail(staged.parent_path().string() + ": cannot create the folder: " + error.message());
    // Copies of the replaced records, by which their manifest lines are found and later replaced.
    std::vector<AudioItemRecord> gone;
    for (std::size_t i : clashes) gone.push_back(old[i]);
    // What the command line leaves out, the replaced line or the voice's
    // build gives: a replaced item keeps its settings and its words.
    const std::optional<LineSettings> replacedLine = ReplacedLineSettings(manifest, gone);
    const ConformOptions conform =
        OptionsForAddedClip(options.conform, options.given, replacedLine, manifest.state.command);
    if (!text && replacedLine) text = replacedLine->text;
    // Looks at options.text, not text, so words carried over from a replaced line do not set off
    // the warning.
    if (options.text && !manifest.active)
        std::cerr << Prefix(kCommand) << "warning: this add edits no manifest, so --text is kept only with the "
                  << "clip in the build state (the manifest's line gives a build its words)\n";
    ConformResult conformed;
    try {
        // A copy, so that conform keeps the user's settings: the verdict, the manifest line and
        // the report below all read it.
        ConformOptions unsynced = conform;  // the staged version is synced whole when published
        unsynced.syncClip = !kStagingSyncsItsFiles;
        conformed = ConformFile(options.source, staged.string(), unsynced);
    } catch (const std::exception& failure) {
        // A stop request can surface as an exception from the conversion. It is looked for first,
        // so that an interrupted add is not reported as a bad recording.
        if (StopOnSignal::requested()) throw EditInterrupted(wording);
        Fail(std::string(failure.what()) + "; nothing added");
    }

    // Kept records stay in order and the new one appears once. With items A B C D and B and D
    // replaced, the result is A, new, C.
    std::vector<AudioItemRecord> records;
    bool placed = false;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (!replaced(i)) {
            records.push_back(old[i]);
        } else if (!placed) {
            records.push_back(added);
            placed = true;
        }
    }
    // Reached with placed still false exactly when nothing clashed, so the new record goes to the
    // end.
    if (!placed) records.push_back(added);
    // The manifest edit must be complete before WriteEdit, which receives it with the records. The
    // take is checked at its staged path, since the clip is not yet in the live voice.
    manifest.addedRecording = VerdictOf(conformed, conform);
    PlanAddedLine(manifest, gone, added, staged, conform, conformed.outputFormat, text);
    manifest.addedTextCheck = CheckAddedTake(manifest.state, records, fileName, staged, text.value_or(""));

    if (Done written = transaction.WriteEdit(edit, records, manifest); !written.ok())
        Fail(written.message() + "; nothing added");
    const Published published = PublishEdit(transaction, wording, "the catalogue holds the new item");

    // These numbers are positions in the old catalogue, which may differ from those in the new
    // one.
    for (std::size_t i : clashes) std::cout << "replaced item " << i << " (" << RecordText(old[i]) << ")\n";
    std::cout << (conformed.copiedSampleExact ? "copied " : "conformed ") << EscapeBytes(options.source) << " to "
              << EscapeBytes(clip.string()) << "\n";
    for (const std::string& line : ConformReportLines(conformed, conform)) std::cout << "  " << line << "\n";
    std::cout << (edit.existed ? "added " : "new catalogue, added ") << RecordText(added) << ": "
              << edit.catalogFile.string() << " holds " << Counted(records.size(), "item", "items");
    if (edit.existed) std::cout << " (the old file is " << kCatalogBackupName << ")";
    std::cout << "\n";
    if (!published.manifestTold.empty()) std::cout << published.manifestTold << "\n";
    // The voice as check sees it now, the added take's findings among its
    // items', so that the last line counts them. The add itself is done.
    RunCheck(CheckOptions{options.voiceDirectory, "text", false});
    // The result of RunCheck is dropped: findings in the voice do not turn a finished add into a
    // failed one.
    return kExitOk;
}

}  // namespace

// Options are only declared here; parsing happens after this returns. The callbacks and the
// returned closure share ownership of AddOptions for that reason, while command is a plain
// pointer, so the CLI::App must outlive the closure.
CommandRun SetUpAdd(CLI::App& addCommand) {
    auto add = std::make_shared<AddOptions>();
    CLI::App* command = &addCommand;
    command->add_option("VOICE_DIR", add->voiceDirectory, "the voice's folder")->type_name("")->required();
    command->add_option("SOURCE", add->source, "the recording (any file conform reads)")->type_name("")->required();
    // The callback runs only if the option is on the command line, which leaves id empty
    // otherwise. The name, text and file options work the same way.
    command->add_option_function<std::string>(
               "--id", [add](const std::string& id) { add->id = id; },
               "the item's id, 0 to 65535 (with --replace, --id or --name alone finds the item replaced)")
        ->type_name("N");
    command->add_option_function<std::string>(
               "--name", [add](const std::string& name) { add->name = name; },
               "the item's name, at most 31 bytes (\\xNN is one byte)")
        ->type_name("NAME");
    command->add_option_function<std::string>(
               "--text", [add](const std::string& text) { add->text = text; },
               "the words the prompt says, kept as text= in the item's manifest line (\\xNN is one byte);\n"
               "with --replace the replaced line's words are kept unless --text gives others")
        ->type_name("TEXT");
    command->add_option_function<std::string>(
               "--file", [add](const std::string& file) { add->fileName = file; },
               "the clip's file name in the catalogue (default: NAME.wav; backslashes make subfolders)")
        ->type_name("FILENAME");
    command->add_flag("--replace", add->replace,
                      "replace the items with this id or name, and write over a clip file that no item keeps");
    // An empty string stands for "not given" here, unlike the optional members above.
    command->add_option("--manifest", add->manifest,
                        "the manifest to edit along (default: the one the voice was built from, which\n"
                        "its build state names and which is edited only while it is that same file)")
        ->type_name("MANIFEST");
    command->add_flag("--no-manifest", add->noManifest,
                      "leave the manifest the voice was built from as it is (the next build then stops\n"
                      "until the manifest has the item, or --discard-edits drops it)");
    AddConformOptions(*command, add->conform);
    AddOffSwitches(*command, add->conform);
    command->footer(
        "The record is appended (with --replace it takes the place of the first item replaced);\n"
        "every other record is kept byte for byte. The old audiocfg.dat is kept as\n"
        ".adlib/audiocfg.dat.bak. The new clip and catalogue are made in the next version of the\n"
        "voice beside it, which takes the voice's place in one step; on any failure the voice stays\n"
        "as it was. Without an audiocfg.dat in VOICE_DIR a new catalogue is started. When the\n"
        "voice was built from a manifest, its line for the item is appended (or put in place of\n"
        "the replaced items' lines), with the settings where they differ from the build's\n"
        "options; the old manifest is kept as MANIFEST.bak. Relative sources in it are relative\n"
        "to the manifest's folder.\n\n"
        "Example:\n  adlib add build/voice --id 20 --name thanks recordings/thanks.flac --loudness -20\n\n" +
        std::string(kConformOptionsHelp));
    return [add, command] {
        // Worked out when the command runs, because which options were given is known only after
        // parsing.
        add->given = GivenConformSettings(*command, add->conform);
        return RunAdd(*add);
    };
}

}  // namespace adlib_tool
