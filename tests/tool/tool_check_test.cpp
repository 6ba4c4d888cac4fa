// check and info: each failure is found and explained, with the library's
// result code as the verdict.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "catalog_fixture.h"
#include "tool_runner.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

// A pad byte behind an odd LIST chunk, as RIFF writers add it.
WaveDescription PaddedListWave() {
    WaveDescription wave;
    // The LIST chunk carries four bytes but declares 3, so the last byte is the pad. It starts at
    // offset 36 (12 bytes of RIFF header, then 8 + 16 for the format chunk), which puts its
    // declared end at 47 and the "data" id at 48.
    wave.chunks = {FormatChunk(PcmFormat()), OtherChunk("LIST", Bytes{'a', 'b', 'c', 0}, 3u),
                   DataChunk(Bytes(64, 1))};
    return wave;
}

TEST(ToolCheck, ExampleVoiceIsClean) {
    const ToolRun run = RunTool({"check", ExampleVoice()});
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole output is compared, not a part of it, so a single extra finding line fails the
    // test even if the counts stay right.
    EXPECT_EQ(run.out, "7 items: 7 ok, 0 with warnings, 0 failed\n");
}

TEST(ToolCheck, FindsMissingRefusedShadowedAndMisleadingClips) {
    TempDir dir;
    // Written with a forward slash but named with a backslash in the catalogue, so items 0 and 3
    // also depend on the separator being translated where the host does not use it.
    WriteWave(dir, "sub/good.wav", CanonicalWave(PcmFormat(), Bytes(32, 0)));
    WriteWave(dir, "narrow.wav", CanonicalWave(WaveFormat{1, 8000, 16}, Bytes(32, 0)));
    // Ten bytes of samples under a data size of 1000: the clip is still accepted, so the mismatch
    // must come out as a warning, not a failure.
    WriteWave(dir, "short.wav", CanonicalWave(MuLawFormat(), Bytes(10, 0xFF), 1000u));
    WriteWave(dir, "padded.wav", PaddedListWave());
    // Findings give an item by its position from 0 and by its id, which starts at 1 here, so id 2
    // is item 1. Item 3 differs from item 0 in letter case alone, which is enough to count as the
    // same name.
    WriteCatalog(dir, {{MakeRecord(1, "Good", "sub\\good.wav"), MakeRecord(2, "missing", "sub\\missing.wav"),
                        MakeRecord(3, "narrow", "narrow.wav"), MakeRecord(4, "GOOD", "sub\\good.wav"),
                        MakeRecord(5, "short", "short.wav"), MakeRecord(6, "padded", "padded.wav")}});

    const ToolRun run = RunTool({"check", dir.str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.out, "failed   item 1 (id 2, name \"missing\", file sub\\missing.wav): "
                             "ADLIB_ERR_OPEN_FAILED: there is no file"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "failed   item 2 (id 3, name \"narrow\", file narrow.wav): ADLIB_ERR_UNSUPPORTED_FORMAT: "
                             "8000 Hz 16-bit PCM: only 16000 Hz 16-bit PCM, or 8000 Hz 8-bit A-law or μ-law, is accepted"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "shadowed item 3 (id 4, name \"GOOD\", file sub\\good.wav): its name is item 0's too, "
                             "so @Good reaches only item 0"))
        << run.out;
    EXPECT_TRUE(Has(run.out, "warning  item 4 (id 5, name \"short\", file short.wav): declares 1000 bytes of samples but holds "
                             "10 bytes (the \"data\" chunk claims 1000 bytes, the file holds 10)"))
        << run.out;
    // The library reads the next id one byte early and misses "data".
    EXPECT_TRUE(Has(run.out, "warning  item 5 (id 6, name \"padded\", file padded.wav): the \"LIST\" chunk at offset 36 "
                             "has the odd size 3 and a pad byte behind it"))
        << run.out;
    // The same item has a warning line and a failed line: the warning gives the cause, the failure
    // the library's verdict.
    EXPECT_TRUE(Has(run.out, "failed   item 5 (id 6, name \"padded\", file padded.wav): ADLIB_ERR_NO_DATA_CHUNK"))
        << run.out;
    // An item counts once, under its worst finding, so item 5 is failed although it was also
    // warned of. Items 1, 2 and 5 fail. Item 0 is no "ok" either: its 32 bytes are 16 samples, 1
    // ms of sound, which is under the 100 ms limit for short clips.
    EXPECT_TRUE(Has(run.out, "6 items: 0 ok, 3 with warnings, 3 failed\n")) << run.out;
}

// The JSON form carries the same findings, each item with its status, and
// the level flags of the clips the library accepted.
TEST(ToolCheck, JsonHasEveryItemWithFindingsAndLevelFlags) {
    TempDir dir;
    // 8000 samples are 500 ms. The zeros behind the full-scale run last about 493 ms, and the
    // table below expects no silence flag for them, so clipping stands alone.
    std::vector<std::int16_t> clipped(8000, 0);
    for (std::size_t i = 100; i < 110; ++i) clipped[i] = 32767;
    std::vector<std::int16_t> late(16000, 0);  // 900 ms of silence, then sound
    // Sound starts at sample 14400, and 14400 / 16 per millisecond gives the 900 ms quoted below.
    for (std::size_t i = 14400; i < 15000; ++i) late[i] = i % 2 ? 3000 : -3000;
    WriteWave(dir, "good.wav", CanonicalWave(PcmFormat(), BytesOf(std::vector<std::int16_t>(3200, 500))));
    WriteWave(dir, "clipped.wav", CanonicalWave(PcmFormat(), BytesOf(clipped)));
    WriteWave(dir, "late.wav", CanonicalWave(PcmFormat(), BytesOf(late)));
    // 800 samples are 50 ms. The value is the same 500 as in good.wav, so length is what sets the
    // two apart.
    WriteWave(dir, "tiny.wav", CanonicalWave(PcmFormat(), BytesOf(std::vector<std::int16_t>(800, 500))));
    // The second name holds markup and quotes and has to survive JSON escaping unchanged. Its file
    // is never written, which makes it the one failed item.
    WriteCatalog(dir, {{MakeRecord(1, "good", "good.wav"), MakeRecord(2, "<b>\"x\"</b>", "missing.wav"),
                        MakeRecord(3, "clipped", "clipped.wav"), MakeRecord(4, "late", "late.wav"),
                        MakeRecord(5, "tiny", "tiny.wav"), MakeRecord(6, "GOOD", "good.wav")}});

    const ToolRun run = RunTool({"check", dir.str(), "--format", "json"});
    EXPECT_EQ(run.status, 1) << "an item failed";
    const nlohmann::json json = nlohmann::json::parse(run.out);
    const nlohmann::json& items = json["items"];
    // An assertion that stops the test, because the loop and the lines after it index six items
    // without checking again.
    ASSERT_EQ(items.size(), 6u) << run.out;
    // Joins the kinds in order, each closed by a semicolon: one clipping entry gives "clipping;"
    // and an empty list gives "". One string comparison thus checks which entries there are, how
    // many and in what order.
    const auto kinds = [](const nlohmann::json& list) {
        std::string text;
        for (const auto& entry : list) text += entry["kind"].get<std::string>() + ";";
        return text;
    };
    struct Expected {
        const char* status;
        const char* findings;
        const char* flags;
    };
    const Expected expected[] = {{"ok", "", ""},
                                 {"failed", "refused;", ""},
                                 {"warning", "", "clipping;"},
                                 {"warning", "", "silence;"},
                                 {"warning", "", "short;"},
                                 {"warning", "shadowed;", ""}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(items[i]["index"], i);
        EXPECT_EQ(items[i]["status"], expected[i].status) << i;
        EXPECT_EQ(kinds(items[i]["findings"]), expected[i].findings) << i;
        EXPECT_EQ(kinds(items[i]["flags"]), expected[i].flags) << i;
    }
    EXPECT_EQ(items[1]["name"], "<b>\"x\"</b>");
    EXPECT_EQ(items[1]["result"], "ADLIB_ERR_OPEN_FAILED");
    // A refused clip has no length to give, so the value is a JSON null rather than 0.
    EXPECT_EQ(items[1]["pcmLength"], nullptr);
    EXPECT_TRUE(Has(items[1]["findings"][0]["text"], "ADLIB_ERR_OPEN_FAILED: there is no file")) << run.out;
    EXPECT_EQ(items[2]["flags"][0]["text"],
              "clipped: peak at full scale, 10 samples at full scale in 1 run of 3 or more (longest 10)");
    EXPECT_EQ(items[3]["flags"][0]["text"], "leading silence of 900 ms (over 500 ms)");
    EXPECT_EQ(items[4]["flags"][0]["text"], "only 50 ms long (under 100 ms)");
    // The reference is spelled as item 0 spells its name, "@good", not as the shadowed item's
    // "GOOD".
    EXPECT_EQ(items[5]["findings"][0]["text"], "its name is item 0's too, so @good reaches only item 0");
    EXPECT_EQ(json["summary"], nlohmann::json({{"items", 6}, {"ok", 1}, {"warning", 4}, {"failed", 1}}));

    // The text form of the same voice counts alike.
    const ToolRun text = RunTool({"check", dir.str()});
    EXPECT_TRUE(Has(text.out, "6 items: 1 ok, 4 with warnings, 1 failed\n")) << text.out;
}

// A catalogue's file names are bytes, and the words of a finding quote
// them: the JSON still parses, and the text form is still text.
TEST(ToolCheck, FileNamesThatAreNotTextAreShownAsEscapes) {
    TempDir dir;
    // Two bytes that are not valid UTF-8 by themselves and an escape control character. The file
    // is not created, so the item is refused and the finding has to quote its path.
    WriteCatalog(dir, {{MakeRecord(1, "lost", "b\x80\x81\x1b.wav")}});
    const ToolRun run = RunTool({"check", dir.str(), "--format", "json"});
    EXPECT_EQ(run.status, 1) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    // After parsing, the string holds a literal backslash, an x and two uppercase hex digits for
    // each such byte, so \x1b reads as \x1B.
    EXPECT_EQ(json["items"][0]["fileName"], "b\\x80\\x81\\x1B.wav");
    const std::string text = json["items"][0]["findings"][0]["text"];
    EXPECT_TRUE(Has(text, "there is no file ")) << text;
    // The bytes as the host names them: on Windows the path arrives in
    // UTF-8 from the code page, where 0x80 is a C1 control (\xC2\x80).
    EXPECT_TRUE(Has(text, "\\x80\\x81\\x1B.wav") || Has(text, "\\xC2\\x80\\xC2\\x81\\x1B.wav")) << text;
    const ToolRun plain = RunTool({"check", dir.str()});
    EXPECT_EQ(plain.out.find('\x80'), std::string::npos) << plain.out;
    // A raw escape byte in the text form could start a terminal control sequence, so it must not
    // get through.
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
}

TEST(ToolCheck, ShadowedIdIsReported) {
    TempDir dir;
    WriteWave(dir, "a.wav", CanonicalWave(PcmFormat(), Bytes(4, 0)));
    WriteCatalog(dir, {{MakeRecord(7, "a", "a.wav"), MakeRecord(7, "b", "a.wav")}});
    const ToolRun run = RunTool({"check", dir.str()});
    // Shadowing is a warning, and without --strict warnings leave the exit status at 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(Has(run.out, "shadowed item 1 (id 7, name \"b\", file a.wav): its id is item 0's too, so #7 reaches "
                             "only item 0"))
        << run.out;
}

struct Refusal {
    // Also becomes the last part of the test's name, so it must be unique in the list and keep to
    // letters, digits and underscores, as GoogleTest requires.
    const char* what;
    WaveDescription wave;
    // A fragment looked for in standard error, not the whole message.
    std::string expected;
};

// Test names say which case it is; the bytes of the struct would say nothing.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.what; }

class ToolInfoExplains : public ::testing::TestWithParam<Refusal> {};

TEST_P(ToolInfoExplains, TheRefusal) {
    TempDir dir;
    const std::string name = WriteWave(dir, "clip.wav", GetParam().wave);
    const ToolRun run = RunTool({"info", name});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, GetParam().expected)) << run.err;
}

WaveDescription ListFirst() {
    WaveDescription wave = CanonicalWave(PcmFormat(), Bytes(4, 0));
    // The chunk has an even size and a true length, so its place before the format chunk is the
    // one thing wrong.
    wave.chunks.insert(wave.chunks.begin(), OtherChunk("LIST", Bytes(4, 0)));
    return wave;
}
WaveDescription NoData() {
    WaveDescription wave;
    wave.chunks = {FormatChunk(ALawFormat()), OtherChunk("fact", Bytes(4, 0))};
    return wave;
}
WaveDescription ChunkPastEnd() {
    WaveDescription wave;
    // The JUNK chunk holds 4 bytes but claims 5000. A real data chunk follows it, yet skipping by
    // the claimed size lands past the end of the file, so the verdict is that there is no data
    // chunk.
    wave.chunks = {FormatChunk(PcmFormat()), OtherChunk("JUNK", Bytes(4, 0), 5000u), DataChunk(Bytes(4, 0))};
    return wave;
}
// Callers change one of the two ids at a time, so each message can be tied to its own field. The
// lowercase "riff" case shows that the id is compared with regard to case.
WaveDescription Form(const std::string& riff, const std::string& form) {
    WaveDescription wave = CanonicalWave(PcmFormat(), Bytes(4, 0));
    wave.riffId = riff;
    wave.form = form;
    return wave;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ToolInfoExplains,
    ::testing::Values(
        Refusal{"ListBeforeFmt", ListFirst(),
                "ADLIB_ERR_UNSUPPORTED_FORMAT: a \"LIST\" chunk stands before the \"fmt \" chunk"},
        Refusal{"NotRiff", Form("riff", "WAVE"), "ADLIB_ERR_UNSUPPORTED_FORMAT: the file starts with \"riff\""},
        Refusal{"NotWave", Form("RIFF", "AVI "), "the RIFF form is \"AVI \", not \"WAVE\""},
        Refusal{"ALawAt16k", CanonicalWave(WaveFormat{6, 16000, 8}, Bytes(4, 0)),
                "16000 Hz 8-bit A-law: only 16000 Hz 16-bit PCM"},
        Refusal{"Float", CanonicalWave(WaveFormat{3, 16000, 32}, Bytes(4, 0)), "16000 Hz 32-bit IEEE float: only"},
        Refusal{"NoDataChunk", NoData(), "ADLIB_ERR_NO_DATA_CHUNK: no \"data\" chunk: the file ends"},
        Refusal{"ChunkPastEnd", ChunkPastEnd(),
                "ADLIB_ERR_NO_DATA_CHUNK: the \"JUNK\" chunk at offset 36 claims 5000 bytes, past the end"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.what); });

TEST(ToolInfo, AcceptedClipShowsFormatLengthAndLevels) {
    TempDir dir;
    // 1 ms of silence, then full scale for 1 ms, then 2 ms of silence.
    std::vector<std::int16_t> samples(16, 0);
    // 16 of the 64 samples are at full scale, so the mean square is 1/4 and the RMS 1/2, which is
    // -6.0 dBFS beside a peak of 0.0. The 64 samples make the 128 bytes and 4 ms expected below.
    samples.insert(samples.end(), 16, -32768);
    samples.insert(samples.end(), 32, 0);
    const std::string name = WriteWave(dir, "c.wav", CanonicalWave(PcmFormat(), BytesOf(samples)));
    const ToolRun run = RunTool({"info", name});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "  format      16-bit PCM 16 kHz\n  pcmLength   128 bytes\n  duration    0.004 s at 16 kHz\n"
                             "  peak        0.0 dBFS\n  rms         -6.0 dBFS\n  silence     1 ms leading, 2 ms trailing\n"
                             "  noise floor not measured (under 200 ms)\n"))
        << run.out;
    EXPECT_FALSE(Has(run.out, "level")) << "no sketch when standard output is no terminal";
}

TEST(ToolInfo, UnresolvedReferenceSaysWhy) {
    // One reference resolves and two do not: the good one is still shown on standard output, the
    // others are explained on standard error, and the exit status is 1 for the whole run.
    const ToolRun run = RunTool({"info", "--catalog", ExampleVoice(), "@hello", "@nobody", "#70000"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.out, "@hello: ")) << run.out;
    EXPECT_TRUE(Has(run.err, "@nobody: ADLIB_ERR_NAME_UNRESOLVED: no catalogue item is named \"nobody\"")) << run.err;
    EXPECT_TRUE(Has(run.err, "#70000: ADLIB_ERR_NAME_UNRESOLVED")) << run.err;
}

}  // namespace
}  // namespace adlib_test
