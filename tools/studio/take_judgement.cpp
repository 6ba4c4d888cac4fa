#include "studio/take_judgement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "base/noise_floor.h"
#include "base/number_text.h"
#include "base/replacing_file.h"
#include "base/wave_header.h"
#include "clip/loaded_clip.h"
#include "media/conform_report.h"
#include "media/clip_text_check.h"
#include "media/loudness_meter.h"
#include "studio/take_files.h"
#include "voice/kept_text_check.h"

namespace adlib_tool {

namespace fs = std::filesystem;

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();


// The delivered PCM of a conformed clip (a WAVE file's bytes in memory).
// A 16-bit PCM clip passes through the library byte for byte; a G.711
// one is expanded by the library itself, from a scratch file.
Result<std::vector<std::int16_t>> Delivered(const std::vector<std::uint8_t>& clip, ClipFormat format,
                                            const fs::path& scratch) {
    std::vector<std::int16_t> samples;
    if (format == ClipFormat::Pcm16) {
        if (clip.size() < 44) return samples;
        samples.resize((clip.size() - 44) / 2);
        std::memcpy(samples.data(), clip.data() + 44, samples.size() * 2);
        return samples;
    }
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(scratch, error)))
        return Failed(scratch.string() + ": a link; the studio writes only files of its own");
    if (Done written = ReplaceFileWith(scratch, std::string_view(reinterpret_cast<const char*>(clip.data()),
                                                                   clip.size()));
        !written.ok())
        return written.failure();
    LoadedClip loaded;
    const bool accepted = loaded.loadFile(scratch.string(), scratch) == adlib::Result::ok;
    if (accepted) {
        const adlib::Samples delivered = loaded.samples();
        samples.assign(delivered.data, delivered.data + delivered.size);
    }
    fs::remove(scratch, error);
    if (!accepted) return Failed("the library refused the conformed take");
    return samples;
}

struct Conformed {
    ConformResult result;
    std::vector<std::int16_t> samples;
};

Result<Conformed> ConformTake(const fs::path& take, const ConformOptions& options, const fs::path& scratch) {
    Conformed conformed;
    std::vector<std::uint8_t> clip;
    try {
        ConformOptions inMemory = options;
        inMemory.syncClip = false;
        conformed.result = Conform(RecordingInput::File(take.string()), ClipOutput::Memory(take.string(), clip), inMemory);
    } catch (const std::exception& error) {
        return Failed(error.what());
    }
    Result<std::vector<std::int16_t>> delivered = Delivered(clip, conformed.result.outputFormat, scratch);
    if (!delivered.ok()) return delivered.failure();
    conformed.samples = std::move(delivered.value());
    return conformed;
}

}  // namespace

TakeJudgement JudgeTake(const fs::path& take, const std::vector<float>& roomTone, const ConformOptions& options,
                        const fs::path& scratch, const TextToCheck& text) {
    TakeJudgement judgement;
    const Result<Conformed> conforming = ConformTake(take, options, scratch);
    if (!conforming.ok()) {
        judgement.failure = conforming.message();
        return judgement;
    }
    const Conformed& conformed = conforming.value();
    const ConformResult& result = conformed.result;
    judgement.seconds = result.inputRate ? static_cast<double>(result.inputFrames) / result.inputRate : 0;
    judgement.deliveredSeconds = static_cast<double>(conformed.samples.size()) / 16000.0;
    if (result.outputRate) judgement.trimmedSeconds = static_cast<double>(result.trimmedLeading) / result.outputRate;

    // The delivered clip, as check and the report measure it.
    const adlib::Samples delivered{conformed.samples.data(), conformed.samples.size()};
    const ClipMeasures measures = MeasureClip(delivered);
    LoudnessMeter meter(16000);
    meter.Add(conformed.samples.data(), conformed.samples.size());
    const Loudness loudness = meter.Measure();
    judgement.lufs = loudness.lufs;
    judgement.ungated = loudness.method == LoudnessMethod::Ungated;
    judgement.truePeak = meter.TruePeakDb();
    judgement.targetLufs = options.loudnessLufs;
    judgement.gainDb = result.gainDb;
    // The take as recorded, where it reads back (no rate where it does not).
    const Result<TakeSamples> readBack = ReadTake(take);
    const TakeSamples unread;
    const TakeSamples& raw = readBack.ok() ? readBack.value() : unread;
    if (raw.rate > 0) {
        LoudnessMeter recorded(raw.rate, false);
        recorded.Add(raw.samples.data(), raw.samples.size());
        judgement.recordedLufs = recorded.Measure().lufs;
    } else {
        judgement.recordedLufs = result.loudnessBefore.value_or(kMinusInfinity);
    }

    // The room tone recorded before the take is the room itself: its floor
    // stands in for the one conform estimates from the take's quietest
    // frames, against the take's own speech level.
    ConformResult judged = result;
    if (!roomTone.empty() && raw.rate > 0) {
        NoiseFloorMeter room(raw.rate), speech(raw.rate);
        room.Add(roomTone.data(), roomTone.size());
        speech.Add(raw.samples.data(), raw.samples.size());
        const std::optional<NoiseFloor> roomFloor = room.Measure();
        const std::optional<NoiseFloor> takeLevels = speech.Measure();
        if (roomFloor && takeLevels)
            judged.noiseFloor = NoiseFloor{roomFloor->floorDbfs, takeLevels->speechDbfs};
        judgement.roomTone = roomFloor.has_value();
    }
    // A steady take (a tone, hum alone) shows no floor, as a build keeps none.
    if (judged.noiseFloor && !judged.noiseFloor->steady()) {
        judgement.floorDbfs = ClipFloorDbfs(judged);
        judgement.snrDb = judged.noiseFloor->snrDb();
    }

    // What conform finds about the recording, in the words a build keeps
    // with the clip (a clipped take stays clipped whatever gain it gets),
    // then check's flags of the delivered clip: build shows both.
    for (const RecordingFinding& finding : RecordingFindings(judged, options))
        judgement.flags.push_back({finding.kind, finding.text});
    for (LevelFlag& flag : LevelFlags(measures)) judgement.flags.push_back(std::move(flag));
    const bool ceilingSaid = std::any_of(judgement.flags.begin(), judgement.flags.end(),
                                         [](const LevelFlag& flag) { return flag.kind == "over-peak-ceiling"; });
    if (!ceilingSaid && std::isfinite(judgement.truePeak) && judgement.truePeak > kTruePeakCeilingDb)
        judgement.flags.push_back({"true-peak", "true peak of " + FixedDecimals(judgement.truePeak, 1) + " dBTP (over " +
                                                    FixedDecimals(kTruePeakCeilingDb, 0) + " dBTP)"});
    // Whether the delivered clip says the prompt's text, as a build checks
    // it, in its words; the words' times are moved to the take as recorded.
    if (text.text.empty()) {
        judgement.textCheck = "text not checked: the line has no text=";
    } else if (!text.recogniser) {
        judgement.textCheck = std::string("text not checked: ") + kNoRecogniser;
    } else {
        KeptTextCheck kept;
        kept.check = CheckSamplesText(*text.recogniser, SpeechSamples{conformed.samples, 16000}, text.text, text.own);
        if (kept.check.soundsLike && *kept.check.soundsLike < text.texts.size()) {
            kept.soundsLikeId = text.ids[*kept.check.soundsLike];
            kept.soundsLikeText = text.texts[*kept.check.soundsLike];
        }
        const std::string message = KeptTextCheckMessage(kept);
        judgement.textCheck = message.empty() ? "says its text" : message;
        if (const std::optional<RecordingFinding> finding = TextCheckFinding(kept))
            judgement.flags.push_back({finding->kind, finding->text});
        for (const AlignedWord& word : kept.check.words)
            judgement.words.push_back({word.word, word.start, word.end});
    }
    // What conform did (format, trim, gain), as conform reports it.
    // Its warnings are among the flags already.
    judgement.notes = ConformReportLines(judged, options, /*withWarnings=*/false);
    return judgement;
}

Result<std::string> DeliveredWave(const fs::path& take, const ConformOptions& options, const fs::path& scratch) {
    const Result<Conformed> conforming = ConformTake(take, options, scratch);
    if (!conforming.ok()) return conforming.failure();
    const Conformed& conformed = conforming.value();
    std::string wave = CanonicalWavHeader(static_cast<std::uint32_t>(conformed.samples.size() * 2));
    wave.append(reinterpret_cast<const char*>(conformed.samples.data()), conformed.samples.size() * 2);
    return wave;
}

}  // namespace adlib_tool
