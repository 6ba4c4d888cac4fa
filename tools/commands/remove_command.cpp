// adlib remove VOICE_DIR REF... [--delete-files]
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <system_error>

#include <CLI/CLI.hpp>

#include "adlib.hpp"
#include "catalog/catalog_session.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "commands/command_line.h"
#include "commands/commands.h"
#include "commands/voice_commands.h"
#include "voice/catalog_edit.h"
#include "count_text.h"
#include "commands/media_command_names.h"
#include "voice/manifest_edit.h"

namespace adlib_tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCommand = "remove";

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
    if (reference.find('\0') != std::string::npos) return "no name or file name holds \\x00";
    if (reference[0] == '@' || reference[0] == '#') {
        AudioItemRecord found{};
        std::int32_t hit = 0;
        if (reference[0] == '@') {
            hit = ADLIB_GetAudioItemByName(reference.c_str() + 1, &found);
        } else {
            const std::string digits = reference.substr(1);
            if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
                std::stoul(digits) > 65535)
                return "\"" + EscapeBytes(reference) + "\" is no id: write '#' and a decimal number from 0 to 65535";
            hit = ADLIB_GetAudioItemByID(static_cast<std::int32_t>(std::stoul(digits)), &found);
        }
        if (hit == 1) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                if (SameRecord(records[i], found)) {
                    removed.insert(i);
                    return {};
                }
            }
        }
        return UnresolvedReason(reference, true);
    }
    bool any = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (SeparatorsAlike(std::string(adlib::FieldText(records[i].fileName))) == SeparatorsAlike(reference)) {
            removed.insert(i);
            any = true;
        }
    }
    return any ? std::string() : "no catalogue item has the file name " + EscapeBytes(reference);
}

void DeleteClips(const CatalogEdit& edit, const std::vector<AudioItemRecord>& removed,
                 const std::vector<AudioItemRecord>& kept) {
    std::set<std::string> keptFiles;
    for (const AudioItemRecord& record : kept)
        keptFiles.insert(VoiceFileKey(std::string(adlib::FieldText(record.fileName))));
    std::set<std::string> done;
    for (const AudioItemRecord& record : removed) {
        const std::string fileName(adlib::FieldText(record.fileName));
        if (!done.insert(VoiceFileKey(fileName)).second) continue;
        const std::string shown = EscapeBytes(fileName);
        if (keptFiles.count(VoiceFileKey(fileName))) {
            std::cout << "kept " << shown << ": another item still plays it\n";
            continue;
        }
        // A file name from the catalogue may point anywhere; only the
        // voice's own clips are deleted.
        if (!IsInsideVoice(fileName)) {
            std::cout << "kept " << shown << ": it lies outside the voice's folder\n";
            continue;
        }
        const fs::path clip = edit.voice / HostPath(fileName);
        std::error_code error;
        if (fs::remove(clip, error))
            std::cout << "deleted " << clip.string() << "\n";
        else if (error)
            std::cerr << Prefix(kCommand) << clip.string() << ": cannot delete: " << error.message() << "\n";
        else
            std::cout << "no file " << clip.string() << " to delete\n";
    }
}

}  // namespace

int RunRemove(const RemoveOptions& options) {
    CatalogEdit edit;
    if (std::string failure = OpenCatalogForEdit(options.voiceDirectory, false, edit); !failure.empty()) {
        std::cerr << Prefix(kCommand) << failure << "\n";
        return kExitFailed;
    }
    ManifestEdit manifest;
    if (std::string failure = BeginManifestEdit(edit.voice, options.noManifest, manifest); !failure.empty()) {
        std::cerr << Prefix(kCommand) << failure << "; nothing removed\n";
        return kExitFailed;
    }
    const std::vector<AudioItemRecord>& old = edit.image.records;
    std::set<std::size_t> removed;
    std::size_t unresolved = 0;
    {
        const auto catalog = LoadCatalog(kCommand, options.voiceDirectory);
        if (!catalog) return kExitFailed;
        for (const std::string& typed : options.references) {
            const std::string reference = UnescapeBytes(typed);  // as `list` shows names and file names
            if (std::string failure = Resolve(reference, old, removed); !failure.empty()) {
                std::cerr << Prefix(kCommand) << EscapeBytes(reference) << ": " << failure << "\n";
                ++unresolved;
            }
        }
    }
    if (unresolved) {
        std::cerr << Prefix(kCommand) << "nothing removed\n";
        return kExitFailed;
    }
    std::vector<AudioItemRecord> kept;
    std::vector<AudioItemRecord> gone;
    for (std::size_t i = 0; i < old.size(); ++i) (removed.count(i) ? gone : kept).push_back(old[i]);
    PlanRemovedLines(manifest, gone);
    if (std::string failure = CommitCatalog(edit, kept); !failure.empty()) {
        std::cerr << Prefix(kCommand) << failure << "\n";
        return kExitFailed;
    }
    std::vector<std::string> edited;
    if (std::string failure = CommitManifestEdit(manifest, edited); !failure.empty()) {
        std::cerr << Prefix(kCommand) << failure << "; the catalogue is without the items, so the next build "
                  << "stops until the manifest is too\n";
        return kExitFailed;
    }
    if (std::string warning = DroppedBytesWarning(edit); !warning.empty())
        std::cerr << Prefix(kCommand) << warning << "\n";
    for (std::size_t i : removed) std::cout << "removed item " << i << " (" << RecordText(old[i]) << ")\n";
    std::cout << edit.catalogFile.string() << " holds " << Counted(kept.size(), "item", "items")
              << " (the old file is " << kCatalogBackupName << ")\n";
    ShowManifestEdit(edited, Prefix(kCommand));
    if (options.deleteFiles) DeleteClips(edit, gone, kept);
    return kExitOk;
}

void AddRemoveCommand(CLI::App& app, int& status) {
    auto remove = std::make_shared<RemoveOptions>();
    CLI::App* command = app.add_subcommand("remove", MediaCommandSummary("remove"));
    command->add_option("VOICE_DIR", remove->voiceDirectory, "the voice's folder")->type_name("")->required();
    command->add_option("REF", remove->references, "@name, '#id' or a file name")->type_name("")->required();
    command->add_flag("--delete-files", remove->deleteFiles,
                      "also delete the removed items' clip files (inside VOICE_DIR and played by no\n"
                      "other item)");
    command->add_flag("--no-manifest", remove->noManifest,
                      "leave the manifest the voice was built from as it is (the next build then stops\n"
                      "until the manifest lacks the items too, or --discard-edits brings them back)");
    command->footer(
        "@name and '#id' remove the item that the library finds for them (the first with that\n"
        "name, in any letter case, or id); a file name removes every item that names that file.\n"
        "\\xNN in a reference is one byte, as `list` shows names and file names. When any\n"
        "reference names no item, nothing is removed. Every other record is kept byte for byte;\n"
        "the old audiocfg.dat is kept as .adlib/audiocfg.dat.bak and the new one is renamed into\n"
        "place. When the voice was built from a manifest, the items' lines go from it too (the\n"
        "old manifest is kept as MANIFEST.bak).\n\n"
        "Example:\n  adlib remove build/voice @hello '#7' --delete-files\n\n" + std::string(kQuoteHint));
    command->callback([remove, &status] { status = RunRemove(*remove); });
}

}  // namespace adlib_tool
