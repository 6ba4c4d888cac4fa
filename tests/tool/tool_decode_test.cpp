// decode: what it writes is what the library delivers, behind a correct
// WAVE header, whole or streamed.
#include <gtest/gtest.h>

#include "adlib.hpp"
#include "tool_runner.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

// Reads four bytes, lowest first, as WAVE stores numbers: 80 3E 00 00 gives 0x3E80, or 16000. The
// top byte is cast before its shift because it would otherwise promote to a signed int, which a
// value of 0x80 or more would overflow. The index is not checked, so at + 3 must lie inside b.
std::uint32_t U32At(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t U16At(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::string IdAt(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// The header of a 16 kHz mono 16-bit WAVE file, field by field.
void ExpectCanonicalHeader(const Bytes& wav, std::uint32_t dataBytes) {
    // Stops here on a short file, since the reads below reach offset 43 unchecked.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(IdAt(wav, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field (8 bytes) but counts a pad byte: 5 data
    // bytes make a 50-byte file that states 42.
    EXPECT_EQ(U32At(wav, 4), wav.size() - 8);
    EXPECT_EQ(IdAt(wav, 8), "WAVE");
    EXPECT_EQ(IdAt(wav, 12), "fmt ");
    EXPECT_EQ(U32At(wav, 16), 16u);
    EXPECT_EQ(U16At(wav, 20), 1);      // PCM
    EXPECT_EQ(U16At(wav, 22), 1);      // mono
    EXPECT_EQ(U32At(wav, 24), 16000u); // rate
    EXPECT_EQ(U32At(wav, 28), 32000u); // bytes per second
    EXPECT_EQ(U16At(wav, 32), 2);      // block align
    EXPECT_EQ(U16At(wav, 34), 16);     // bits
    EXPECT_EQ(IdAt(wav, 36), "data");
    EXPECT_EQ(U32At(wav, 40), dataBytes);
    // The data size stays odd while the file is filled to an even length: 44 + 5 + 1 = 50.
    EXPECT_EQ(wav.size(), 44u + dataBytes + dataBytes % 2);
}

// Loads the clip through the library itself, as the yardstick for the tool's output. The bytes are
// copied out because the clip ends with this function.
Bytes WholeLoad(const std::string& directory, const std::string& reference) {
    adlib::CatalogLoad catalog(directory.c_str());
    adlib::Clip clip;
    EXPECT_EQ(clip.loadReference(reference.c_str(), true), adlib::Result::ok) << reference;
    return Bytes(clip.bytes().begin(), clip.bytes().end());
}

// Joins the pieces of a streamed load in order until the stream is done. The segment must equal
// the one given to the tool, as G.711 output depends on where segments end.
Bytes StreamedLoad(const std::string& directory, const std::string& reference, std::uint32_t segment) {
    adlib::CatalogLoad catalog(directory.c_str());
    adlib::ClipStream stream;
    EXPECT_EQ(stream.openReference(reference.c_str()), adlib::Result::ok) << reference;
    Bytes all;
    while (!stream.done()) {
        adlib::Bytes piece;
        EXPECT_EQ(stream.next(segment, piece), adlib::Result::ok);
        all.insert(all.end(), piece.begin(), piece.end());
    }
    return all;
}

// Only for runs that should succeed and write a file: it expects status 0 and the "wrote" line on
// standard output. Tests of failures or of "-o -" call RunTool directly.
Bytes Decode(std::vector<std::string> arguments, const fs::path& output) {
    arguments.insert(arguments.begin(), "decode");
    arguments.push_back("-o");
    arguments.push_back(output.string());
    const ToolRun run = RunTool(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("wrote " + output.string()), std::string::npos) << run.out;
    return ReadFileBytes(output);
}

// One clip of each accepted format: 16-bit PCM, A-law, mu-law.
class ToolDecodeExample : public ::testing::TestWithParam<const char*> {};

TEST_P(ToolDecodeExample, WholeDecodeIsTheLibrarysWholeLoadBehindTheHeader) {
    TempDir out;
    const Bytes expected = WholeLoad(ExampleVoice(), GetParam());
    ASSERT_FALSE(expected.empty());
    const Bytes wav = Decode({"--catalog", ExampleVoice(), GetParam()}, out.path() / "clip.wav");
    ExpectCanonicalHeader(wav, static_cast<std::uint32_t>(expected.size()));
    // Compares up to the end of the file, so it holds only for an even data size; an odd one would
    // add a pad byte.
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), expected);

    EXPECT_EQ(Decode({"--catalog", ExampleVoice(), GetParam(), "--raw"}, out.path() / "clip.raw"), expected);
}

TEST_P(ToolDecodeExample, SegmentedDecodeIsTheLibrarysStreamedDelivery) {
    TempDir out;
    const Bytes expected = StreamedLoad(ExampleVoice(), GetParam(), 1000);
    const Bytes wav = Decode({"--catalog", ExampleVoice(), GetParam(), "--segment", "1000"}, out.path() / "s.wav");
    ExpectCanonicalHeader(wav, static_cast<std::uint32_t>(expected.size()));
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, ToolDecodeExample, ::testing::Values("@hello", "#5", "#3"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Names go by position because gtest allows no "@" or "#" in them. A
                             // change to the order or number of the values above needs a change
                             // here too.
                             return std::string(info.index == 0 ? "Pcm16" : info.index == 1 ? "ALaw" : "MuLaw");
                         });

// A streamed G.711 clip differs from the whole one at segment ends, which
// is what --segment is there to show.
TEST(ToolDecode, SegmentedG711DiffersFromWholeAtSegmentEnds) {
    TempDir out;
    const Bytes whole = Decode({"--catalog", ExampleVoice(), "#3", "--raw"}, out.path() / "w.raw");
    const Bytes streamed = Decode({"--catalog", ExampleVoice(), "#3", "--raw", "--segment", "1000"}, out.path() / "s.raw");
    // Without equal sizes the next check would pass merely because the lengths differ.
    ASSERT_EQ(whole.size(), streamed.size());
    EXPECT_NE(whole, streamed);
    // The first segment of 1000 bytes holds 500 samples. The first 499 must agree; the last, at
    // bytes 998 and 999, is left out because the two loads may part there.
    EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 998), Bytes(streamed.begin(), streamed.begin() + 998));
}

TEST(ToolDecode, StandardOutputCarriesTheSameBytesAsAFile) {
    TempDir out;
    const Bytes file = Decode({"--catalog", ExampleVoice(), "@wait"}, out.path() / "f.wav");
    const ToolRun piped = RunTool({"decode", "--catalog", ExampleVoice(), "@wait", "-o", "-"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    // Equality also shows that no message is mixed into standard output.
    EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), file);
}

// An odd data size (16-bit clips may have one) gets a pad byte; an odd
// segment streams a 16-bit clip as it is.
TEST(ToolDecode, OddSizedClipGetsAPadByteAndOddSegmentsWork) {
    TempDir dir;
    const Bytes samples{1, 2, 3, 4, 5};
    const std::string name = WriteWave(dir, "odd.wav", CanonicalWave(PcmFormat(), samples));
    const Bytes wav = Decode({name}, dir.path() / "out.wav");
    ExpectCanonicalHeader(wav, 5);
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), (Bytes{1, 2, 3, 4, 5, 0}));
    // Segments of 3 and 2 bytes cut through a sample, yet join up unchanged, and raw output gets
    // no pad byte.
    EXPECT_EQ(Decode({name, "--raw", "--segment", "3"}, dir.path() / "out.raw"), samples);
}

TEST(ToolDecode, G711SegmentThatIsNoMultipleOf4IsAUsageErrorAndWritesNothing) {
    TempDir out;
    const fs::path output = out.path() / "never.wav";
    const ToolRun run = RunTool({"decode", "--catalog", ExampleVoice(), "#5", "--segment", "1002", "-o", output.string()});
    // Status 2 marks a usage error, while a refused clip gives 1. Here 1002 leaves 2 over when
    // divided by 4, and the message offers the multiple just below.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("multiple of 4 (try 1000)"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(output));
}

TEST(ToolDecode, RefusedClipIsExplainedAndFails) {
    TempDir dir;
    const std::string name = WriteWave(dir, "narrow.wav", CanonicalWave(WaveFormat{1, 8000, 16}, Bytes(8, 0)));
    const ToolRun run = RunTool({"decode", name, "-o", (dir.path() / "x.wav").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("ADLIB_ERR_UNSUPPORTED_FORMAT: 8000 Hz 16-bit PCM: only 16000 Hz 16-bit PCM"),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace adlib_test
