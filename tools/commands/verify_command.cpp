// adlib verify VOICE_DIR [REF...] [--format text|json] [-j N]
#include <iostream>
#include <memory>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "base/number_text.h"
#include "catalog/catalog_loading.h"
#include "catalog/clip_file_name.h"
#include "catalog/text_escape.h"
#include "clip/clip_paths.h"
#include "commands/command_line.h"
#include "commands/subcommand.h"
#include "media/text_recogniser.h"
#include "voice/voice_verify.h"

namespace adlib_tool {
namespace {

// Filled while CLI11 parses and read by RunVerify once the parse is done.
struct VerifyOptions {
    std::string directory;
    std::vector<std::string> references;
    std::string format = "text";
    // Stays empty unless -j is given, so RunVerify can then take the number of cores. A given
    // value has passed the option's check and lies in 1 to 1024.
    std::optional<unsigned> jobs;
};

// Both output formats print these words, so a change here also changes what readers of the JSON
// must match. An item without a result has no check to look into, hence the test before the
// switch.
const char* DecisionName(const VerifiedItem& item) {
    if (!item.result) return "no text";
    switch (item.result->check.verdict) {
        case TextVerdict::Matches: return "matches";
        case TextVerdict::MayNotMatch: return "may not match";
        // Leaves the switch for the return below it, which also gives the function a value on
        // every path.
        case TextVerdict::NotChecked: break;
    }
    return "not checked";
}

// The name and file name are bytes from the catalogue and are escaped before printing. Id 3, name
// hello and file hello.wav give "#3 hello (hello.wav)".
std::string ItemName(const VerifiedItem& item) {
    return "#" + std::to_string(item.record.id) + " " + EscapeBytes(adlib::FieldText(item.record.name)) + " (" +
           EscapeBytes(adlib::FieldText(item.record.fileName)) + ")";
}

// Each item gets one line with its decision, then indented details as far as its check went: none
// without a result, only the reason when it was not checked, otherwise the score, any better line
// and the words.
void PrintText(const std::vector<VerifiedItem>& items) {
    for (const VerifiedItem& item : items) {
        std::cout << ItemName(item) << ": " << DecisionName(item) << "\n";
        if (!item.result) continue;
        const TextCheck& check = item.result->check;
        std::cout << "  text     " << EscapeBytes(item.text) << "\n";
        if (check.verdict == TextVerdict::NotChecked) {
            std::cout << "  reason   " << check.notChecked << "\n";
            continue;
        }
        // The score is printed only for an aligned take; without an alignment there is no figure
        // to hold against the threshold.
        if (check.aligned)
            std::cout << "  score    " << FixedDecimals(check.score, 2) << " (threshold "
                      << FixedDecimals(kTextScoreThreshold, 2) << ")\n";
        else
            std::cout << "  score    none: the words could not be aligned with the take\n";
        // An empty text here means that no other line of the voice fits the take better.
        const std::string other = SoundsLikeText(*item.result);
        std::cout << "  better   " << (other.empty() ? std::string("no other line fits better") : EscapeBytes(other))
                  << "\n";
        // Times have two decimals: a word hello from 0.1 to 0.45 seconds prints as "hello
        // 0.10-0.45".
        if (!check.words.empty()) {
            std::cout << "  words   ";
            for (const AlignedWord& word : check.words)
                std::cout << " " << word.word << " " << FixedDecimals(word.start, 2) << "-"
                          << FixedDecimals(word.end, 2);
            std::cout << "\n";
        }
    }
}

// The ordered type keeps the keys in the order they are assigned below. Every item carries the
// same keys: a missing text, score or better line is null, a missing reason is an empty string and
// missing words are an empty array.
void PrintJson(const std::string& directory, const std::vector<VerifiedItem>& items) {
    nlohmann::ordered_json json;
    json["directory"] = EscapeBytes(directory);
    json["recogniser"] = HaveRecogniser();
    json["threshold"] = kTextScoreThreshold;
    json["items"] = nlohmann::ordered_json::array();
    for (const VerifiedItem& item : items) {
        nlohmann::ordered_json entry;
        entry["id"] = item.record.id;
        entry["name"] = EscapeBytes(adlib::FieldText(item.record.name));
        entry["fileName"] = EscapeBytes(adlib::FieldText(item.record.fileName));
        // A default-constructed JSON value is null. Both branches are spelled as JSON values
        // because the conditional operator needs one common type.
        entry["text"] = item.result ? nlohmann::ordered_json(EscapeBytes(item.text)) : nlohmann::ordered_json();
        entry["decision"] = DecisionName(item);
        // Null for an item without a result; each use below tests it first.
        const TextCheck* check = item.result ? &item.result->check : nullptr;
        entry["reason"] = check && check->verdict == TextVerdict::NotChecked ? check->notChecked : std::string();
        entry["aligned"] = check && check->aligned;
        entry["score"] = check && check->aligned ? nlohmann::ordered_json(check->score) : nlohmann::ordered_json();
        // Two pairs that each begin with a string make nlohmann::json build an object, here with
        // the keys id and text.
        if (check && check->soundsLike)
            entry["soundsLike"] = {{"id", item.result->soundsLikeId},
                                   {"text", EscapeBytes(item.result->soundsLikeText)}};
        else
            entry["soundsLike"] = nullptr;
        entry["words"] = nlohmann::ordered_json::array();
        if (check)
            for (const AlignedWord& word : check->words)
                entry["words"].push_back({{"word", word.word}, {"start", word.start}, {"end", word.end}});
        json["items"].push_back(entry);
    }
    std::cout << json.dump(2) << "\n";
}

// Turns the references into indices of catalogue records, has VerifyVoice check those, and prints
// the outcome. With no references the index list stays empty, which stands for all items. The
// verdicts do not affect the exit status; only a failure that throws does.
int RunVerify(const VerifyOptions& options) {
    const auto catalog = CatalogFor("verify", options.directory);
    const std::vector<AudioItemRecord> records = AllRecords(*catalog);
    std::vector<std::size_t> chosen;
    for (const std::string& reference : options.references) {
        const ClipTarget target = ResolveClip(reference, options.directory);
        bool found = false;
        for (std::size_t i = 0; i < records.size(); ++i) {
            // Both file names go through VoiceFileKey, so they are compared in the same form. The
            // loop goes on after a match because several records may play one file: if records 2
            // and 5 do, both are chosen.
            if (target.resolved &&
                VoiceFileKey(std::string(adlib::FieldText(records[i].fileName))) == VoiceFileKey(target.fileName)) {
                chosen.push_back(i);
                found = true;
            }
        }
        // Fail throws, so one reference without an item ends the command before any take is
        // verified.
        if (!found) Fail(EscapeBytes(reference) + ": no item of " + EscapeBytes(options.directory) + " plays it");
    }
    // hardware_concurrency may return 0 where the number is unknown; at least one job is needed.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<VerifiedItem> items = VerifyVoice(options.directory, records, chosen, options.jobs.value_or(cores));
    if (options.format == "json")
        PrintJson(options.directory, items);
    else
        PrintText(items);
    return kExitOk;
}

}  // namespace

// CLI11 keeps references to the fields and writes them during the parse, after this function has
// returned. The options are therefore shared: the returned function holds them alive until the
// command has run.
CommandRun SetUpVerify(CLI::App& command) {
    auto options = std::make_shared<VerifyOptions>();
    command.add_option("VOICE_DIR", options->directory, "a voice that build made (it keeps each line's text=)")
        ->type_name("")
        ->required();
    // A vector option takes any number of values, none included, so REF may be left out.
    command.add_option("REF", options->references, "the items to verify (default: all); " + std::string(kReferenceHelp))
        ->type_name("");
    // Any other word fails the parse, so RunVerify can treat whatever is not json as text.
    command.add_option("--format", options->format, "text (default) or json")->check(CLI::IsMember({"text", "json"}));
    // The callback runs only when the option is given, which leaves jobs empty otherwise.
    command.add_option_function<unsigned>(
               "-j,--jobs", [options](unsigned jobs) { options->jobs = jobs; },
               "takes checked at once (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u));
    command.footer(
        "For each item: whether its take says the text its manifest line gave (text=), as build\n"
        "checks it with the speech recogniser (pocketsphinx, US English). The take is aligned with\n"
        "its own words and decoded with a free loop of phones; the score is the alignment's\n"
        "acoustic score less the loop's, per 10 ms frame. A take whose words cannot be aligned,\n"
        "or whose score is under the threshold, may not say its text; one that another line's\n"
        "text fits better names it (\"better\"). The aligned words are shown with their start and\n"
        "end in seconds. A check that the build kept for the clip as it is now is shown as it\n"
        "stands; verify writes nothing. Exit status 0 whatever it finds.\n\n"
        "Example:\n  adlib verify build/voice '#3'");
    return [options] { return RunVerify(*options); };
}

}  // namespace adlib_tool
