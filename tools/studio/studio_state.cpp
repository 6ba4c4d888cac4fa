/*
 * Turns the studio's state into JSON text and back. SaveStudioState walks the prompts and their
 * takes, has JudgementJson write each judged take, and replaces the file with the result;
 * LoadStudioState parses the same layout and rebuilds the judgements through JudgementOf. The two
 * directions mirror each other, so a key added to one needs its counterpart in the other. Many
 * fields fall back to a default when their key is absent, but an exception while reading gives up
 * the whole file. FindTake looks a take up by number in a prompt's list.
 */
#include "studio/studio_state.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/replacing_file.h"

namespace adlib_tool {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A const at namespace scope is local to its file by default; the extern declaration in the
// included header is what lets other files link to this one.
const char kStudioStateName[] = "studio-state.json";

namespace {

// Saved with the state and compared on load. Raising it makes files saved under the former number
// load as an empty state with a warning.
constexpr int kStateVersion = 1;

// Decibels may be -inf (silence): kept as null.
Json Figure(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }
// Null, a missing key and any other non-number give -inf. Figure writes NaN and +inf as null too,
// so those also come back as -inf.
double FigureOf(const Json& json) {
    return json.is_number() ? json.get<double>() : -std::numeric_limits<double>::infinity();
}
Json Optional(const std::optional<double>& value) { return value ? Figure(*value) : Json(nullptr); }
// Null means "no value" here, not silence as in FigureOf: an optional holding -inf is saved as
// null and comes back empty.
std::optional<double> OptionalOf(const Json& json) {
    if (json.is_number()) return json.get<double>();
    return std::nullopt;
}

Json JudgementJson(const TakeJudgement& judgement) {
    Json flags = Json::array();
    for (const LevelFlag& flag : judgement.flags) flags.push_back({{"kind", flag.kind}, {"text", flag.text}});
    Json words = Json::array();
    for (const TakeWord& word : judgement.words)
        words.push_back({{"word", word.word}, {"start", word.start}, {"end", word.end}});
    return {{"failure", judgement.failure},
            {"textCheck", judgement.textCheck},
            {"words", words},
            {"trimmedSeconds", judgement.trimmedSeconds},
            {"seconds", judgement.seconds},
            {"deliveredSeconds", judgement.deliveredSeconds},
            {"recordedLufs", Figure(judgement.recordedLufs)},
            {"lufs", Figure(judgement.lufs)},
            {"ungated", judgement.ungated},
            {"truePeak", Figure(judgement.truePeak)},
            {"floorDbfs", Optional(judgement.floorDbfs)},
            {"snrDb", Optional(judgement.snrDb)},
            {"roomTone", judgement.roomTone},
            {"targetLufs", Optional(judgement.targetLufs)},
            {"gainDb", Optional(judgement.gainDb)},
            {"flags", flags},
            {"notes", judgement.notes}};
}

// Absent keys take defaults, so a judgement saved without some of them still loads. A present key
// of the wrong type, such as a string under "seconds", throws, and LoadStudioState catches it.
TakeJudgement JudgementOf(const Json& json) {
    TakeJudgement judgement;
    judgement.failure = json.value("failure", "");
    judgement.textCheck = json.value("textCheck", judgement.textCheck);
    judgement.trimmedSeconds = json.value("trimmedSeconds", 0.0);
    for (const Json& word : json.value("words", Json::array()))
        judgement.words.push_back({word.value("word", ""), word.value("start", 0.0), word.value("end", 0.0)});
    judgement.seconds = json.value("seconds", 0.0);
    judgement.deliveredSeconds = json.value("deliveredSeconds", 0.0);
    // The default is a null Json, not a number: with a double as default, value() would try to
    // convert a stored null and throw.
    judgement.recordedLufs = FigureOf(json.value("recordedLufs", Json()));
    judgement.lufs = FigureOf(json.value("lufs", Json()));
    judgement.ungated = json.value("ungated", false);
    judgement.truePeak = FigureOf(json.value("truePeak", Json()));
    judgement.floorDbfs = OptionalOf(json.value("floorDbfs", Json()));
    judgement.snrDb = OptionalOf(json.value("snrDb", Json()));
    judgement.roomTone = json.value("roomTone", false);
    judgement.targetLufs = OptionalOf(json.value("targetLufs", Json()));
    judgement.gainDb = OptionalOf(json.value("gainDb", Json()));
    for (const Json& flag : json.value("flags", Json::array()))
        judgement.flags.push_back({flag.value("kind", ""), flag.value("text", "")});
    for (const Json& note : json.value("notes", Json::array()))
        if (note.is_string()) judgement.notes.push_back(note.get<std::string>());
    return judgement;
}

}  // namespace

StudioState LoadStudioState(const fs::path& file, Warnings& warnings) {
    StudioState state;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present: it cannot be
    // opened, the empty text fails to parse, and the user gets a warning.
    if (!fs::exists(fs::symlink_status(file, error))) return state;
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const Json json = Json::parse(text);
        // A missing version reads as 0 and is refused too; the throw lands in the same catch as a
        // parse error.
        if (json.value("version", 0) != kStateVersion) throw std::runtime_error("another version");
        for (const auto& [stem, prompt] : json.at("prompts").items()) {
            PromptState& kept = state.prompts[stem];
            for (const Json& take : prompt.value("takes", Json::array())) {
                TakeRecord record;
                // A take without a number throws here, which rejects the whole file and not just
                // that take.
                record.number = take.at("number").get<unsigned>();
                record.discarded = take.value("discarded", false);
                // The key's presence is what stores `judged`; SaveStudioState leaves it out for a
                // take not yet judged.
                if (take.contains("judgement")) {
                    record.judged = true;
                    record.judgement = JudgementOf(take.at("judgement"));
                }
                kept.takes.push_back(record);
            }
            // A negative or non-integer choice is ignored, leaving none, without giving up the
            // file. That the number belongs to a listed take is not checked here.
            if (prompt.contains("chosen") && prompt.at("chosen").is_number_unsigned())
                kept.chosen = prompt.at("chosen").get<unsigned>();
            kept.skipped = prompt.value("skipped", false);
        }
    } catch (const std::exception& failure) {
        warnings.push_back(file.string() + ": unreadable (" + failure.what() + "); the takes on disk are read again");
        // `state` may be half filled by now, so a fresh one is returned.
        return StudioState{};
    }
    return state;
}

Done SaveStudioState(const fs::path& file, const StudioState& state) {
    Json prompts = Json::object();
    for (const auto& [stem, prompt] : state.prompts) {
        Json takes = Json::array();
        for (const TakeRecord& take : prompt.takes) {
            Json record = {{"number", take.number}, {"discarded", take.discarded}};
            if (take.judged) record["judgement"] = JudgementJson(take.judgement);
            takes.push_back(record);
        }
        Json kept = {{"takes", takes}, {"skipped", prompt.skipped}};
        if (prompt.chosen) kept["chosen"] = *prompt.chosen;
        prompts[stem] = kept;
    }
    const Json json = {{"version", kStateVersion}, {"prompts", prompts}};
    // The replace handler turns bytes that are not valid UTF-8 into U+FFFD; the default one would
    // throw and nothing would be saved.
    return ReplaceFileWith(file, json.dump(1, ' ', false, Json::error_handler_t::replace) + "\n");
}

// The pointer leads into prompt.takes, so adding or removing takes can leave it dangling.
TakeRecord* FindTake(PromptState& prompt, unsigned number) {
    for (TakeRecord& take : prompt.takes)
        if (take.number == number) return &take;
    return nullptr;
}

const TakeRecord* FindTake(const PromptState& prompt, unsigned number) {
    for (const TakeRecord& take : prompt.takes)
        if (take.number == number) return &take;
    return nullptr;
}

}  // namespace adlib_tool
