// adlib add VOICE_DIR --id N --name NAME [--file FILENAME] SOURCE [conform options] [--replace]
#include <iostream>
#include <memory>
#include <random>
#include <system_error>

#include <CLI/CLI.hpp>

#include "adlib.hpp"
#include "catalog/catalog_listing.h"
#include "catalog/catalog_session.h"
#include "catalog/clip_file_name.h"
#include "catalog/shadowing.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "commands/commands.h"
#include "commands/conform_options.h"
#include "commands/conform_report.h"
#include "commands/voice_commands.h"
#include "replacing_file.h"
#include "voice/catalog_edit.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommand = "add";
constexpr std::size_t kMaxItems = 65535;

int Fail(const std::string& message) {
    std::cerr << Prefix(kCommand) << message << "\n";
    return kExitFailed;
}

// Where the clip is conformed before it takes its place: beside it, under a
// name no record uses, so a failed or refused add changes no clip.
fs::path PendingClip(const fs::path& clip) {
    return TemporaryNameFor(clip);  // the replacing writer's name, which its sweep knows
}

}  // namespace

int RunAdd(const AddOptions& options) {
    const std::string name = UnescapeBytes(options.name);
    const std::string fileName = options.fileName ? UnescapeBytes(*options.fileName) : name + ".wav";
    if (!options.fileName && name.empty()) return Fail("the name is empty, so --file must name the clip's file");
    AudioItemRecord added{};
    if (std::string fault = RecordFault(options.id, name, fileName, added); !fault.empty()) return Fail(fault);
    if (std::string fault = VoiceFileNameFault(fileName); !fault.empty()) return Fail(fault);
    std::error_code error;
    if (!fs::is_regular_file(options.source, error))
        return Fail(options.source + (fs::exists(options.source, error) ? ": not a file" : ": no such file"));
    const std::string completed = CompletePath(StoredDirectory(options.voiceDirectory), fileName);
    if (completed.size() > 259)
        return Fail("the clip's path " + EscapeBytes(completed) + " has " + std::to_string(completed.size()) +
                    " bytes; the library opens at most 259");

    CatalogEdit edit;
    if (std::string failure = OpenCatalogForEdit(options.voiceDirectory, true, edit); !failure.empty())
        return Fail(failure);
    const std::vector<AudioItemRecord>& old = edit.image.records;

    // The records with this id or name; with --replace they go, and the new
    // record takes the place of the first.
    std::vector<std::size_t> clashes;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (old[i].id == added.id || FoldName(adlib::FieldText(old[i].name)) == FoldName(name)) clashes.push_back(i);
    }
    if (!clashes.empty() && !options.replace) {
        for (std::size_t i : clashes)
            std::cerr << Prefix(kCommand) << "item " << i << " (" << RecordText(old[i]) << ") has this "
                      << (old[i].id == added.id ? "id" : "name") << "\n";
        return Fail("nothing added; --replace replaces " +
                    std::string(clashes.size() == 1 ? "that item" : "those items"));
    }
    const auto replaced = [&](std::size_t i) {
        for (std::size_t clash : clashes)
            if (clash == i) return true;
        return false;
    };
    // A clip file that a record kept would now hold other audio.
    const std::string key = VoiceFileKey(fileName);
    bool fileIsReplacedItems = false;
    for (std::size_t i = 0; i < old.size(); ++i) {
        if (VoiceFileKey(std::string(adlib::FieldText(old[i].fileName))) != key) continue;
        if (!replaced(i))
            return Fail("the file " + EscapeBytes(fileName) + " is item " + std::to_string(i) + "'s clip (" +
                        RecordText(old[i]) + "); name another --file, or remove that item first");
        fileIsReplacedItems = true;
    }
    const fs::path clip = edit.voice / HostPath(fileName);
    const bool sourceIsClip = fs::equivalent(clip, options.source, error);
    if (fs::exists(clip, error) && !fileIsReplacedItems && !sourceIsClip && !options.replace)
        return Fail(clip.string() + " exists and is no item's clip; --replace writes over it");
    if (old.size() - (options.replace ? clashes.size() : 0) >= kMaxItems)
        return Fail("the catalogue holds 65535 items, the most it can");

    fs::create_directories(clip.parent_path(), error);
    if (error) return Fail(clip.parent_path().string() + ": cannot create the folder: " + error.message());
    const fs::path pending = PendingClip(clip);
    ConformResult conformed;
    try {
        conformed = ConformFile(options.source, pending.string(), options.conform);
    } catch (const std::exception& failure) {
        return Fail(std::string(failure.what()) + "; nothing added");
    }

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
    if (!placed) records.push_back(added);

    fs::rename(pending, clip, error);
    if (error) {
        fs::remove(pending, error);
        return Fail("cannot move the clip to " + clip.string() + "; nothing added");
    }
    if (std::string failure = CommitCatalog(edit, records); !failure.empty()) return Fail(failure);
    if (std::string warning = DroppedBytesWarning(edit); !warning.empty())
        std::cerr << Prefix(kCommand) << warning << "\n";

    for (std::size_t i : clashes) std::cout << "replaced item " << i << " (" << RecordText(old[i]) << ")\n";
    std::cout << (conformed.copiedSampleExact ? "copied " : "conformed ") << options.source << " to "
              << clip.string() << "\n";
    for (const std::string& line : ConformReportLines(conformed, options.conform)) std::cout << "  " << line << "\n";
    std::cout << (edit.existed ? "added " : "new catalogue, added ") << RecordText(added) << ": "
              << edit.catalogFile.string() << " holds " << records.size() << (records.size() == 1 ? " item" : " items");
    if (edit.existed) std::cout << " (the old file is " << kCatalogBackupName << ")";
    std::cout << "\n";
    return kExitOk;
}

void AddAddCommand(CLI::App& app, int& status) {
    auto add = std::make_shared<AddOptions>();
    CLI::App* command = app.add_subcommand("add", "conform one recording into a voice and add its record");
    command->add_option("VOICE_DIR", add->voiceDirectory, "the voice's folder")->type_name("")->required();
    command->add_option("SOURCE", add->source, "the recording (any file conform reads)")->type_name("")->required();
    command->add_option("--id", add->id, "the item's id, 0 to 65535")->type_name("N")->required();
    command->add_option("--name", add->name, "the item's name, at most 31 bytes (\\xNN is one byte)")
        ->type_name("NAME")
        ->required();
    command->add_option_function<std::string>(
               "--file", [add](const std::string& file) { add->fileName = file; },
               "the clip's file name in the catalogue (default: NAME.wav; backslashes make subfolders)")
        ->type_name("FILENAME");
    command->add_flag("--replace", add->replace,
                      "replace the items with this id or name, and write over a clip file that no item keeps");
    AddConformOptions(*command, add->conform);
    command->footer(
        "The record is appended (with --replace it takes the place of the first item replaced);\n"
        "every other record is kept byte for byte. The old audiocfg.dat is kept as\n"
        "audiocfg.dat.bak and the new one is renamed into place. Without an audiocfg.dat in\n"
        "VOICE_DIR a new catalogue is started.\n\n"
        "Example:\n  adlib add build/voice --id 20 --name thanks recordings/thanks.flac --loudness -20\n\n" +
        std::string(kConformOptionsHelp));
    command->callback([add, &status] { status = RunAdd(*add); });
}

}  // namespace adlib_tool
