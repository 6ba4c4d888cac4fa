/*
 * Serves the studio page over HTTP on the loopback address and turns its requests into recorded
 * takes, manifest edits, playback and builds. Admit judges a request before a route sees it.
 * Handlers that touch the takes or the state then work under one mutex, and those that change the
 * state save it and answer with the whole of it as JSON, so the page need not merge changes. A
 * recording goes from the request body through TakeWriter into a file, and from there through
 * JudgeTake into the state. Open works on that state without the mutex, so it must finish before
 * Serve starts, and Bind must come between them to set the port.
 */
#include "studio/studio_server.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "adlib.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "catalog/text_escape.h"
#include "studio/request_guard.h"
#include "studio/studio_page_assets.h"
#include "studio/take_files.h"
#include "voice/line_options.h"
#include "voice/manifest_edit.h"

namespace adlib_tool {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The page's policy: its own files and requests, nothing from elsewhere,
// no framing; audio from the studio itself.
const char kContentPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; media-src 'self' blob:; "
    "img-src 'self' data: blob:; worker-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Stands in the page's HTML where the token belongs; the "/" route puts the session's token in its
// place each time it serves the page.
const char kTokenMarker[] = "@TOKEN@";

// Each request's parameters, besides the token.
struct KnownRequest {
    // Compared with the request's whole path, so there are no prefixes or patterns. The HTTP
    // method is not part of the entry; the registrations in SetUpRoutes settle that.
    const char* path;
    std::vector<std::string> parameters;
};

// The replace handler turns invalid UTF-8 into the replacement character. With the library's
// default handler dump() would throw on such bytes, and build output or prompt text may hold some.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Returns nothing, so that a handler can refuse and leave in one statement: return Refuse(...).
void Refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

Json FlagsJson(const std::vector<LevelFlag>& flags) {
    Json list = Json::array();
    for (const LevelFlag& flag : flags) list.push_back({{"kind", flag.kind}, {"text", flag.text}});
    return list;
}

Json WordsJson(const std::vector<TakeWord>& words) {
    Json list = Json::array();
    for (const TakeWord& word : words)
        list.push_back({{"word", word.word}, {"start", word.start}, {"end", word.end}});
    return list;
}

// Rounds to one decimal: -23.456 becomes -234.56, rounds to -235 and is sent as -23.5. JSON has no
// infinity or NaN, so a figure that is not finite goes out as null.
Json FigureJson(double value) { return std::isfinite(value) ? Json(std::round(value * 10) / 10) : Json(nullptr); }
Json FigureJson(const std::optional<double>& value) { return value ? FigureJson(*value) : Json(nullptr); }

// The body's length as the request gives it: 0 without one, none when
// it is not a number.
std::optional<std::uint64_t> BodyLength(const httplib::Request& request) {
    // A missing header counts as length 0, which Admit accepts for requests without a body and
    // refuses for a take. An unreadable header gives none instead, so the two cases stay apart.
    if (!request.has_header("Content-Length")) return 0;
    return WholeNumber(request.get_header_value("Content-Length"), UINT64_MAX / 2);
}

}  // namespace

// Everything the handlers share. The handlers capture this object's address, so it must stay where
// it was allocated for as long as the server runs.
struct StudioServer::Impl {
    StudioSetup setup;
    StudioState state;
    fs::path stateFile;
    fs::path scratch;
    httplib::Server server;
    unsigned port = 0;
    std::mutex mutex;  // one request's work at a time
    Warnings warnings;
    // Kept after the build's own reply, so that each later StateJson still carries the status and
    // output of the last build.
    std::optional<BuildOutcome> lastBuild;
    // The text check: one recogniser made with every line's text, in
    // manifest order, as a build makes it; none without a recogniser or
    // texts.
    std::unique_ptr<TextRecogniser> recogniser;
    // Runs parallel to voiceIds: entry i of both belongs to the prompt whose item is i, which is
    // why TextOf can pass prompt.item along with the two lists.
    std::vector<std::string> voiceTexts;
    std::vector<std::uint16_t> voiceIds;

    explicit Impl(StudioSetup given) : setup(std::move(given)) {
        stateFile = setup.takes / kStudioStateName;
        // A single scratch file serves both judging and listening. Two such calls at once would
        // overwrite each other's audio, so requests use it only while they hold the mutex.
        scratch = setup.takes / ".adlib-studio-listen.wav";
    }

    // Judging and delivered playback both take their options from here, so what is heard is made
    // with the same settings as what was measured.
    ConformOptions OptionsOf(const Prompt& prompt) const { return WithLineSettings(setup.conform, prompt.settings); }

    // Appends to voiceTexts and voiceIds, so it is to run once, and before any take is judged,
    // since TextOf hands out whatever recogniser exists at that moment.
    void MakeRecogniser() {
        // Reorders the prompts by item. The items must be the numbers from 0 to the prompt count
        // less one, each used once: a larger one would write past the end, and a repeated one
        // would leave a null pointer for the loop below to follow.
        std::vector<const Prompt*> byItem(setup.prompts.prompts.size());
        for (const Prompt& prompt : setup.prompts.prompts) byItem[prompt.item] = &prompt;
        bool anyText = false;
        for (const Prompt* prompt : byItem) {
            voiceTexts.push_back(prompt->text);
            voiceIds.push_back(prompt->record.id);
            anyText = anyText || !prompt->text.empty();
        }
        if (anyText && HaveRecogniser()) recogniser = std::make_unique<TextRecogniser>(voiceTexts);
    }

    // The recogniser pointer is null when MakeRecogniser made none; the texts and ids are passed
    // all the same.
    TextToCheck TextOf(const Prompt& prompt) {
        return TextToCheck{recogniser.get(), prompt.text, prompt.item, voiceIds, voiceTexts};
    }

    fs::path FileOf(const Prompt& prompt, unsigned number) const {
        return TakeFile(setup.takes, prompt.stem, number);
    }

    // The median loudness of the chosen takes (their clips as delivered),
    // as the report takes the voice's median; none before the first.
    std::optional<double> RunningMedian() const {
        std::vector<double> loudness;
        for (const Prompt& prompt : setup.prompts.prompts) {
            const auto found = state.prompts.find(prompt.stem);
            if (found == state.prompts.end() || !found->second.chosen) continue;
            // Only a chosen take with a usable loudness counts: it was judged without failure, its
            // figure is finite and it is not marked ungated. An infinity would distort the median
            // and a NaN would break the sort's ordering.
            const TakeRecord* take = FindTake(found->second, *found->second.chosen);
            if (take && take->judged && take->judgement.failure.empty() && std::isfinite(take->judgement.lufs) &&
                !take->judgement.ungated)
                loudness.push_back(take->judgement.lufs);
        }
        if (loudness.empty()) return std::nullopt;
        std::sort(loudness.begin(), loudness.end());
        const std::size_t middle = loudness.size() / 2;
        // An odd count gives the middle value, an even count the mean of the middle two: -23, -20,
        // -18 gives -20, and with -16 added it gives (-20 + -18) / 2 = -19.
        return loudness.size() % 2 ? loudness[middle] : (loudness[middle - 1] + loudness[middle]) / 2;
    }

    // Works on a copy of the stored flags, because the loudness flag depends on the median, which
    // moves whenever another take is chosen. Storing that flag with the take would leave it stale.
    // A failure goes to the front of the list.
    std::vector<LevelFlag> FlagsOf(const TakeRecord& take, const std::optional<double>& median) const {
        std::vector<LevelFlag> flags = take.judgement.flags;
        if (!take.judgement.failure.empty()) flags.insert(flags.begin(), {"failed", take.judgement.failure});
        if (median && !take.judgement.ungated)
            if (const auto flag = LoudnessFlag(take.judgement.lufs, *median)) flags.push_back(*flag);
        return flags;
    }

    // The prompt at which the page is told to start. A skipped prompt still counts as unchosen
    // here. When every prompt has a choice, or there are no prompts, the answer is 0.
    std::size_t FirstUnchosen() const {
        const std::vector<Prompt>& prompts = setup.prompts.prompts;
        for (std::size_t i = 0; i < prompts.size(); ++i) {
            const auto found = state.prompts.find(prompts[i].stem);
            if (found == state.prompts.end() || !found->second.chosen) return i;
        }
        return 0;
    }

    // Builds the full picture that most replies carry. It reads the shared state without locking,
    // so the caller must already hold the mutex; the mutex is not recursive, and locking it again
    // here would hang the request.
    Json StateJson() const {
        const std::optional<double> median = RunningMedian();
        Json prompts = Json::array();
        std::size_t recorded = 0, chosen = 0, flagged = 0;
        for (std::size_t i = 0; i < setup.prompts.prompts.size(); ++i) {
            const Prompt& prompt = setup.prompts.prompts[i];
            const auto found = state.prompts.find(prompt.stem);
            const PromptState none;
            // Looks the prompt up with find and falls back on an empty record, so that reading the
            // state never adds entries to it, as operator[] would.
            const PromptState& kept = found == state.prompts.end() ? none : found->second;
            Json takes = Json::array();
            // A prompt counts as flagged by its chosen take, or by its last
            // one while none is chosen.
            bool flaggedTake = false;
            for (const TakeRecord& take : kept.takes) {
                if (take.discarded) continue;
                const TakeJudgement& judged = take.judgement;
                const std::vector<LevelFlag> flags = FlagsOf(take, median);
                // With nothing chosen, each kept take overwrites the answer of the one before, so
                // the last one decides; this relies on the takes being in number order. If take 1
                // is flagged and take 2 is not, the prompt counts as unflagged, but once take 1 is
                // chosen it counts as flagged.
                if (!kept.chosen || *kept.chosen == take.number) flaggedTake = !flags.empty();
                takes.push_back({{"number", take.number},
                                 {"seconds", judged.seconds},
                                 {"deliveredSeconds", judged.deliveredSeconds},
                                 {"lufs", FigureJson(judged.lufs)},
                                 {"recordedLufs", FigureJson(judged.recordedLufs)},
                                 {"truePeak", FigureJson(judged.truePeak)},
                                 {"floorDbfs", FigureJson(judged.floorDbfs)},
                                 {"snrDb", FigureJson(judged.snrDb)},
                                 {"roomTone", judged.roomTone},
                                 {"textCheck", judged.textCheck},
                                 {"words", WordsJson(judged.words)},
                                 {"trimmedSeconds", judged.trimmedSeconds},
                                 {"targetLufs", FigureJson(judged.targetLufs)},
                                 {"gainDb", FigureJson(judged.gainDb)},
                                 {"flags", FlagsJson(flags)},
                                 {"notes", judged.notes},
                                 {"status", flags.empty() ? "ok" : "flagged"}});
            }
            // Counts prompts, not takes: a prompt with three kept takes adds one, and a prompt
            // whose takes are all discarded adds none.
            if (!takes.empty()) ++recorded;
            if (kept.chosen) ++chosen;
            if (!takes.empty() && flaggedTake) ++flagged;
            prompts.push_back({{"index", i},
                               {"line", prompt.line},
                               {"id", prompt.record.id},
                               {"name", EscapeBytes(prompt.name)},
                               {"text", prompt.text},
                               {"source", EscapeBytes(prompt.source)},
                               {"rerecord", prompt.rerecord},
                               {"note", prompt.note},
                               {"reviewFlags", prompt.reviewFlags},
                               {"takes", takes},
                               {"chosen", kept.chosen ? Json(*kept.chosen) : Json(nullptr)},
                               {"skipped", kept.skipped}});
        }
        Json json = {{"manifest", setup.manifest.string()},
                     {"takesFolder", setup.takes.string()},
                     {"voice", setup.voice.empty() ? Json(nullptr) : Json(setup.voice)},
                     {"canBuild", static_cast<bool>(setup.build)},
                     {"prompts", prompts},
                     {"start", FirstUnchosen()},
                     {"median", FigureJson(median)},
                     {"progress", {{"prompts", setup.prompts.prompts.size()},
                                   {"recorded", recorded},
                                   {"chosen", chosen},
                                   {"flagged", flagged}}},
                     {"warnings", warnings},
                     {"longestTakeSeconds", kLongestTakeSeconds},
                     {"longestRoomToneSeconds", kLongestRoomToneSeconds}};
        // The key is absent until a build has run in this session, so a missing "build" differs
        // from a build that printed nothing.
        if (lastBuild) json["build"] = {{"status", lastBuild->status}, {"output", lastBuild->output}};
        return json;
    }

    Done SaveState() { return SaveStudioState(stateFile, state); }

    const Prompt* PromptOf(const httplib::Request& request) const {
        const std::optional<std::uint64_t> index =
            WholeNumber(request.get_param_value("prompt"), setup.prompts.prompts.size() - 1);
        // With an empty list, size() - 1 above wraps round to the largest value and would let any
        // number through, so the empty test is needed before indexing.
        if (!index || setup.prompts.prompts.empty()) return nullptr;
        return &setup.prompts.prompts[*index];
    }

    // The take named by the request, not discarded.
    TakeRecord* TakeOf(const httplib::Request& request, const Prompt& prompt) {
        // The request's number is bounded before it is narrowed to unsigned, so the cast below
        // cannot lose digits.
        const std::optional<std::uint64_t> number = WholeNumber(request.get_param_value("take"), 999999);
        if (!number) return nullptr;
        // operator[] adds an empty entry for a prompt that had none. It shows nothing in
        // StateJson, and TakeInFromDisk removes such entries at the next opening.
        TakeRecord* take = FindTake(state.prompts[prompt.stem], static_cast<unsigned>(*number));
        return take && !take->discarded ? take : nullptr;
    }

    void Reply(httplib::Response& response, const Json& json) {
        response.set_content(Dump(json), "application/json; charset=utf-8");
    }

    // Takes in every take on disk the state lacks, in number order.
    void TakeInFromDisk() {
        for (const Prompt& prompt : setup.prompts.prompts) {
            const std::vector<unsigned> numbers = TakeNumbersOnDisk(setup.takes, prompt.stem);
            PromptState& kept = state.prompts[prompt.stem];
            for (unsigned number : numbers) {
                // A discarded take still has its record, so its file is recognised here and not
                // taken in again as a new one.
                if (FindTake(kept, number)) continue;
                TakeRecord take;
                take.number = number;
                take.judged = true;
                // The room tone is passed empty because ReceiveTake writes only the take's own
                // samples to the file, so none is left to read back.
                take.judgement = JudgeTake(FileOf(prompt, number), {}, OptionsOf(prompt), scratch, TextOf(prompt));
                kept.takes.push_back(take);
            }
            // A take the state knows whose file is gone is dropped from it.
            kept.takes.erase(std::remove_if(kept.takes.begin(), kept.takes.end(),
                                            [&](const TakeRecord& take) {
                                                return std::find(numbers.begin(), numbers.end(), take.number) ==
                                                       numbers.end();
                                            }),
                             kept.takes.end());
            // Takes found on disk were appended after the known ones. With records for 1 and 3 and
            // a new file 2, the list reads 1, 3, 2 until this sort, and StateJson counts on the
            // last entry being the newest.
            std::sort(kept.takes.begin(), kept.takes.end(),
                      [](const TakeRecord& a, const TakeRecord& b) { return a.number < b.number; });
            // The chosen take's record may just have been dropped with its file. Clearing the
            // choice keeps the rule that a chosen number has a record in the list.
            if (kept.chosen && !FindTake(kept, *kept.chosen)) kept.chosen.reset();
            // Removes the entry that operator[] made above if nothing came of it. This ends the
            // life of what kept refers to, so it must stay the last use of it in the loop.
            if (kept.takes.empty() && !kept.chosen && !kept.skipped) state.prompts.erase(prompt.stem);
        }
    }

    // Looks at both files and records, so a number is not reused even if only one of them remains.
    // With files 1 and 3 and a record for 4 the answer is 5; the gap at 2 stays empty. The caller
    // must hold the mutex until the take is recorded, or two takes could get the same number.
    unsigned NextNumber(const Prompt& prompt) {
        unsigned next = 1;
        for (unsigned number : TakeNumbersOnDisk(setup.takes, prompt.stem)) next = std::max(next, number + 1);
        for (const TakeRecord& take : state.prompts[prompt.stem].takes) next = std::max(next, take.number + 1);
        return next;
    }

    // POST /take?prompt=I&rate=R&room=FRAMES: the room tone's samples,
    // then the take's, each a 32-bit little-endian float.
    void ReceiveTake(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& read) {
        const Prompt* prompt = PromptOf(request);
        const std::optional<std::uint64_t> rate = WholeNumber(request.get_param_value("rate"), kHighestCaptureRate);
        if (!prompt || !rate || *rate < kLowestCaptureRate)
            return Refuse(response, 400, "a take needs prompt= (a prompt's number) and rate= (" +
                                             std::to_string(kLowestCaptureRate) + " to " +
                                             std::to_string(kHighestCaptureRate) + " Hz)");
        const std::uint64_t mostRoom = static_cast<std::uint64_t>(kLongestRoomToneSeconds * static_cast<double>(*rate));
        const std::optional<std::uint64_t> room = WholeNumber(request.get_param_value("room"), mostRoom);
        if (!room) return Refuse(response, 400, "room= gives the room tone's samples, at most " + std::to_string(mostRoom));
        // Admit has already refused a Content-Length that is not a number, so the fallback to 0 is
        // only a guard, and the next test refuses it.
        const std::uint64_t bytes = BodyLength(request).value_or(0);
        const std::uint64_t mostTake = static_cast<std::uint64_t>(kLongestTakeSeconds * static_cast<double>(*rate));
        // Equality is refused as well, since it would leave a take of no samples. The test also
        // keeps the subtraction below from wrapping. A body of 4400 bytes with room=100 holds 1100
        // floats, of which 1000 are the take.
        if (bytes % 4 != 0 || bytes / 4 <= *room)
            return Refuse(response, 400, "the body holds the room tone and then the take, as 32-bit floats");
        const std::uint64_t frames = bytes / 4 - *room;
        if (frames > mostTake)
            return Refuse(response, 413, "a take lasts at most " + std::to_string(static_cast<int>(kLongestTakeSeconds / 60)) +
                                             " minutes");

        // Taken before the number is picked and held until the reply is made, so the number, the
        // file and the state entry belong together. Other requests that need the mutex wait while
        // the body arrives.
        std::lock_guard<std::mutex> hold(mutex);
        const unsigned number = NextNumber(*prompt);
        const fs::path file = FileOf(*prompt, number);
        TakeWriter writer(file, static_cast<unsigned>(*rate), frames);
        if (Done writable = writer.status(); !writable.ok())
            return Refuse(response, 500, writable.message() + "; nothing was saved");
        std::vector<float> roomTone;
        roomTone.reserve(static_cast<std::size_t>(*room));
        std::string roomBytes;
        std::uint64_t offset = 0;
        bool finite = true;
        // Holds the bytes of an unfinished sample between blocks. If 6 bytes arrive and then 2,
        // the first sample is tested at byte 4, two bytes wait here, and the second is tested once
        // the next block fills it.
        unsigned char carry[4];
        std::size_t carried = 0;
        const bool whole = read([&](const char* data, std::size_t length) {
            // Every sample must be a number; a sample may straddle blocks.
            for (std::size_t i = 0; i < length; ++i) {
                carry[carried++] = static_cast<unsigned char>(data[i]);
                if (carried < 4) continue;
                carried = 0;
                float sample;
                // Copied rather than cast, since the received bytes need not be aligned for a
                // float. The bytes are taken in the machine's own order, so this expects a
                // little-endian machine.
                std::memcpy(&sample, carry, 4);
                if (!std::isfinite(sample)) finite = false;
            }
            // The whole block is tested before any of it is passed on. Returning false makes the
            // read stop early and report failure.
            if (!finite) return false;
            std::size_t used = 0;
            const std::uint64_t roomBytesWanted = *room * 4;
            if (offset < roomBytesWanted) {
                // Splits the block where the room tone ends. With room=2, 8 bytes are wanted; a
                // first block of 12 bytes puts 8 into roomBytes and 4 into the file, and later
                // blocks go to the file whole.
                used = static_cast<std::size_t>(std::min<std::uint64_t>(length, roomBytesWanted - offset));
                roomBytes.append(data, used);
            }
            offset += length;
            return used == length || writer.Write(data + used, length - used);
        });
        // The order of these tests decides the message. A bad sample or a failed write also makes
        // the read report failure, so both must be ruled out before the body is called incomplete.
        if (!finite) return Refuse(response, 400, "the take holds samples that are not numbers");
        if (Done writable = writer.status(); !writable.ok())
            return Refuse(response, 500, writable.message() + "; nothing was saved");
        if (!whole) return Refuse(response, 400, "the take did not arrive whole; nothing was saved");
        // JudgeTake reads the take from its final path, so the commit must come before the
        // judging.
        if (Done committed = writer.Commit(); !committed.ok()) return Refuse(response, 500, committed.message());
        roomTone.resize(roomBytes.size() / 4);
        if (!roomTone.empty()) std::memcpy(roomTone.data(), roomBytes.data(), roomTone.size() * 4);

        TakeRecord take;
        take.number = number;
        take.judged = true;
        take.judgement = JudgeTake(file, roomTone, OptionsOf(*prompt), scratch, TextOf(*prompt));
        PromptState& kept = state.prompts[prompt->stem];
        // NextNumber gave a number above all the others, so appending keeps the list in number
        // order without a sort.
        kept.takes.push_back(take);
        kept.skipped = false;
        Json reply = StateJson();
        // The prompt pointer points into the prompt vector, so the subtraction gives back the
        // index that the page sent.
        reply["saved"] = {{"prompt", prompt - setup.prompts.prompts.data()}, {"take", number}};
        // The audio is already committed, so a failed save is a warning and not a refusal. An
        // error status here would tell the page that the recording was lost.
        if (Done saved = SaveState(); !saved.ok())
            reply["warning"] = "the take is saved, but the studio's state is not (" + saved.message() +
                               "); the studio finds the take again when it opens";
        Reply(response, reply);
    }

    // Changes the manifest first and the state only after that commit succeeded. A refusal on the
    // way leaves the earlier choice standing, so the state does not name a take that the manifest
    // was never given.
    void Choose(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(mutex);
        const Prompt* prompt = PromptOf(request);
        if (!prompt) return Refuse(response, 400, "prompt= names no prompt");
        const TakeRecord* take = TakeOf(request, *prompt);
        if (!take) return Refuse(response, 400, "take= names no take of this prompt");
        Result<ManifestEdit> edit = BeginManifestFileEdit(setup.manifest);
        if (!edit.ok()) return Refuse(response, 409, edit.message());
        if (Done planned = PlanSourceChange(edit.value(), prompt->line, prompt->record, FileOf(*prompt, take->number));
            !planned.ok())
            return Refuse(response, 409, planned.message());
        const Result<std::string> told = CommitManifestEdit(edit.value());
        if (!told.ok()) return Refuse(response, 409, told.message());
        PromptState& kept = state.prompts[prompt->stem];
        kept.chosen = take->number;
        kept.skipped = false;
        Json reply = StateJson();
        reply["edited"] = told.value().empty() ? Json::array() : Json::array({told.value()});
        if (Done saved = SaveState(); !saved.ok())
            reply["warning"] = "the manifest names the take, but the studio's state is not saved (" + saved.message() +
                               ")";
        Reply(response, reply);
    }

    // Only sets the mark; takes and an earlier choice are left alone. A new take or a new choice
    // clears it again.
    void Skip(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(mutex);
        const Prompt* prompt = PromptOf(request);
        if (!prompt) return Refuse(response, 400, "prompt= names no prompt");
        state.prompts[prompt->stem].skipped = true;
        Json reply = StateJson();
        if (Done saved = SaveState(); !saved.ok()) reply["warning"] = saved.message();
        Reply(response, reply);
    }

    // Refuses the chosen take, because the manifest still names its file. The record is marked
    // instead of removed: without it, the next opening would find the file and bring the take
    // back.
    void Discard(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(mutex);
        const Prompt* prompt = PromptOf(request);
        if (!prompt) return Refuse(response, 400, "prompt= names no prompt");
        TakeRecord* take = TakeOf(request, *prompt);
        if (!take) return Refuse(response, 400, "take= names no take of this prompt");
        const PromptState& kept = state.prompts[prompt->stem];
        if (kept.chosen && *kept.chosen == take->number)
            return Refuse(response, 409, "take " + std::to_string(take->number) +
                                             " is the one the manifest names; choose another take first");
        // The file stays: a discarded take is only put aside.
        take->discarded = true;
        Json reply = StateJson();
        if (Done saved = SaveState(); !saved.ok()) reply["warning"] = saved.message();
        Reply(response, reply);
    }

    // Raw playback sends the file's bytes as they are; delivered playback makes the clip anew for
    // each request. The lock is held throughout because the delivered clip goes through the shared
    // scratch file.
    void Listen(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(mutex);
        const Prompt* prompt = PromptOf(request);
        if (!prompt) return Refuse(response, 400, "prompt= names no prompt");
        const TakeRecord* take = TakeOf(request, *prompt);
        if (!take) return Refuse(response, 400, "take= names no take of this prompt");
        const std::string as = request.get_param_value("as");
        const fs::path file = FileOf(*prompt, take->number);
        std::string wave;
        if (as == "raw") {
            std::ifstream in(file, std::ios::binary);
            wave.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A file that cannot be opened sets the fail bit without the end-of-file bit, so it is
            // refused here and not sent as an empty sound.
            if (!in && !in.eof()) return Refuse(response, 500, file.string() + ": cannot read the take");
        } else if (as == "delivered") {
            Result<std::string> delivered = DeliveredWave(file, OptionsOf(*prompt), scratch);
            if (!delivered.ok()) return Refuse(response, 500, delivered.message());
            wave = std::move(delivered.value());
        } else {
            return Refuse(response, 400, "as= is raw or delivered");
        }
        response.set_content(std::move(wave), "audio/wav");
    }

    void Build(httplib::Response& response) {
        std::lock_guard<std::mutex> hold(mutex);
        if (!setup.build) return Refuse(response, 409, "the studio was started without -o VOICE, so it builds no voice");
        // Runs the build to its end with the mutex held, so no take or choice can change under it.
        // A failed build is still a normal reply; its exit status travels in the JSON.
        lastBuild = setup.build();
        Reply(response, StateJson());
    }

    // Every request, before any route: the guard, the parameters, the body.
    httplib::Server::HandlerResponse Admit(const httplib::Request& request, httplib::Response& response) {
        // A new route needs an entry here as well as a registration in SetUpRoutes; with the
        // registration alone it is answered with 404. Handled ends a request at this point, while
        // Unhandled passes it on to its route.
        static const std::vector<KnownRequest> routes = {
            {"/", {}},
            {"/studio.css", {}},
            {"/studio.js", {}},
            {"/capture_worklet.js", {}},
            {"/state", {}},
            {"/take", {"prompt", "rate", "room"}},
            {"/choose", {"prompt", "take"}},
            {"/skip", {"prompt"}},
            {"/discard", {"prompt", "take"}},
            {"/listen", {"prompt", "take", "as"}},
            {"/build", {}},
        };
        RequestFacts facts;
        if (request.has_header("Host")) facts.host = request.get_header_value("Host");
        if (request.has_header("Origin")) facts.origin = request.get_header_value("Origin");
        // A token given twice is left out of the facts just like a missing one, so there is no
        // question of which copy counts.
        if (request.get_param_value_count("token") == 1) facts.token = request.get_param_value("token");
        // Comes before the path lookup, so a request that fails the guard gets the guard's answer
        // whether or not its path exists.
        if (const std::optional<Refusal> refusal = RefusalOf(facts, port, setup.token)) {
            Refuse(response, refusal->status, refusal->reason);
            return httplib::Server::HandlerResponse::Handled;
        }
        const auto route = std::find_if(routes.begin(), routes.end(),
                                        [&](const KnownRequest& known) { return request.path == known.path; });
        if (route == routes.end()) {
            Refuse(response, 404, "no such page");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Refuses parameters the route does not list, and repeated ones. A missing parameter
        // passes here, so the handlers have to check for what they need.
        for (const auto& parameter : request.params) {
            if (parameter.first == "token") continue;
            if (std::find(route->parameters.begin(), route->parameters.end(), parameter.first) ==
                    route->parameters.end() ||
                request.get_param_value_count(parameter.first) != 1) {
                Refuse(response, 400, "unknown or repeated parameter " + EscapeBytes(parameter.first));
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        const bool takesBody = request.path == std::string("/take");
        const bool chunked = request.has_header("Transfer-Encoding");
        const std::optional<std::uint64_t> given = BodyLength(request);
        if (!given) {
            Refuse(response, 400, "the Content-Length is not a number");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::uint64_t length = *given;
        // A chunked body does not announce its size, so it could not be measured against the
        // limits before it is read; it is refused even for a take.
        if (chunked || (!takesBody && length > 0)) {
            Refuse(response, 413, takesBody ? "a take's length must be given (Content-Length)" : "this request takes no body");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (takesBody) {
            // Four bytes for each sample of the longest room tone and take at the highest rate.
            // This is only the outer bound: ReceiveTake applies the limits again for the rate the
            // request names.
            const std::uint64_t most =
                static_cast<std::uint64_t>((kLongestTakeSeconds + kLongestRoomToneSeconds) * kHighestCaptureRate) * 4;
            if (length > most || length == 0) {
                Refuse(response, length ? 413 : 411, length ? "the body is larger than the longest take" : "a take's body is missing");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void SetUpRoutes() {
        server.set_default_headers({{"Content-Security-Policy", kContentPolicy},
                                    {"X-Content-Type-Options", "nosniff"},
                                    {"Referrer-Policy", "no-referrer"},
                                    {"Cache-Control", "no-store"},
                                    {"Cross-Origin-Resource-Policy", "same-origin"},
                                    {"X-Frame-Options", "DENY"}});
        // The same bound as in Admit, enforced by the library while it reads. The two must change
        // together, or the smaller one decides.
        server.set_payload_max_length(
            static_cast<std::size_t>((kLongestTakeSeconds + kLongestRoomToneSeconds) * kHighestCaptureRate) * 4);
        server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
            return Admit(request, response);
        });
        // The inner handler copies content and type, because the parameters of this helper are
        // gone by the time a request arrives.
        const auto asset = [this](const char* path, std::string_view (*content)(), const char* type) {
            server.Get(path, [content, type](const httplib::Request&, httplib::Response& response) {
                response.set_content(std::string(content()), type);
            });
        };
        server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
            std::string html(StudioHtml());
            // The search resumes at the start of the token just inserted, so the loop ends only if
            // the token does not itself contain the marker.
            for (std::size_t at = html.find(kTokenMarker); at != std::string::npos; at = html.find(kTokenMarker, at))
                html.replace(at, std::strlen(kTokenMarker), setup.token);
            response.set_content(html, "text/html; charset=utf-8");
        });
        asset("/studio.css", StudioCss, "text/css; charset=utf-8");
        asset("/studio.js", StudioScript, "text/javascript; charset=utf-8");
        asset("/capture_worklet.js", StudioWorklet, "text/javascript; charset=utf-8");
        server.Get("/state", [this](const httplib::Request&, httplib::Response& response) {
            std::lock_guard<std::mutex> hold(mutex);
            Reply(response, StateJson());
        });
        server.Get("/listen", [this](const httplib::Request& request, httplib::Response& response) {
            Listen(request, response);
        });
        // Registered with a content reader, so the body is handed over in blocks as it arrives and
        // is not first collected in memory as a string.
        server.Post("/take", [this](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& read) { ReceiveTake(request, response, read); });
        server.Post("/choose", [this](const httplib::Request& request, httplib::Response& response) {
            Choose(request, response);
        });
        server.Post("/skip", [this](const httplib::Request& request, httplib::Response& response) {
            Skip(request, response);
        });
        server.Post("/discard", [this](const httplib::Request& request, httplib::Response& response) {
            Discard(request, response);
        });
        server.Post("/build", [this](const httplib::Request&, httplib::Response& response) { Build(response); });
    }
};

StudioServer::StudioServer(StudioSetup setup) : impl_(std::make_unique<Impl>(std::move(setup))) { impl_->SetUpRoutes(); }

// Defined here, where Impl is complete; unique_ptr cannot delete the type that the header only
// declares.
StudioServer::~StudioServer() = default;

// The order matters: judging the takes on disk needs the loaded state, to know which are new, and
// the recogniser, to check their texts. A failed save becomes one more warning, and the list is
// kept so that each StateJson repeats it.
Warnings StudioServer::Open() {
    Warnings warnings = impl_->setup.prompts.warnings;
    impl_->state = LoadStudioState(impl_->stateFile, warnings);
    impl_->MakeRecogniser();
    impl_->TakeInFromDisk();
    if (Done saved = impl_->SaveState(); !saved.ok()) warnings.push_back(saved.message());
    impl_->warnings = warnings;
    return warnings;
}

// Stores the port actually bound, because Admit passes it to the guard. On failure the stored port
// is 0, the same value the caller gets.
unsigned StudioServer::Bind(unsigned port) {
    if (port == 0) {
        const int bound = impl_->server.bind_to_any_port("127.0.0.1");
        impl_->port = bound > 0 ? static_cast<unsigned>(bound) : 0;
    } else {
        impl_->port = impl_->server.bind_to_port("127.0.0.1", static_cast<int>(port)) ? port : 0;
    }
    return impl_->port;
}

// Blocks the calling thread until the server stops, so Stop has to come from another thread or
// from a handler.
void StudioServer::Serve() { impl_->server.listen_after_bind(); }

void StudioServer::Stop() { impl_->server.stop(); }

}  // namespace adlib_tool
