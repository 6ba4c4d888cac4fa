// adlib build's closing check: a clip file that is still as the last check
// saw it (same device, inode, size and change time) is only opened as a
// stream and its findings are taken from the build state; any other clip
// is checked in full. Either way the build ends with exactly what `adlib
// check` prints, and `check` itself always loads every clip.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "voice_fixture.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

class BuildCheckMemory : public BuiltVoiceTest {
protected:
    fs::path Clip() const { return voice_ / "goodbye.wav"; }
    fs::path State() const { return voice_ / ".adlib" / "build-state"; }

    // Adds a field to goodbye.wav's line of the state.
    void AddToClipLine(const std::string& field) {
        std::istringstream in(ReadText(State()));
        std::string text, line;
        while (std::getline(in, line)) {
            if (line.rfind("clip\tfile=goodbye.wav\t", 0) == 0) line += "\t" + field;
            text += line + "\n";
        }
        std::ofstream(State(), std::ios::binary | std::ios::trunc) << text;
    }

    // A state is only trusted for files whose change time is older than the
    // state itself; written within the same tick of the clock, it is not.
    // Made to look written later, as a state of the next tick would be.
    void AgeEverythingButTheState() {
        fs::last_write_time(State(), fs::last_write_time(State()) + std::chrono::seconds(2));
    }

    // Writes over part of the clip in place and puts its time back, so that
    // the build takes it as the clip it made: only its change time tells.
    void WriteIntoClipKeepingItsTime(std::streamoff at, const std::string& bytes) {
        const auto time = fs::last_write_time(Clip());
        {
            std::fstream file(Clip(), std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(at);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        fs::last_write_time(Clip(), time);
    }

    ToolRun Check(const std::vector<std::string>& more = {}) {
        std::vector<std::string> arguments = {"check", voice_.string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return RunTool(arguments);
    }

    // What an unchanged rebuild prints after its two lines about the clips
    // and the catalogue: the closing check.
    static std::string CheckPart(const ToolRun& build) {
        const std::size_t first = build.out.find('\n');
        const std::size_t second = first == std::string::npos ? first : build.out.find('\n', first + 1);
        return second == std::string::npos ? std::string() : build.out.substr(second + 1);
    }
};

TEST_F(BuildCheckMemory, ARebuildEndsWithWhatCheckPrints) {
    // A data chunk stating more than the file holds: a warning, and the
    // levels are measured on the part the file holds.
    const std::uint32_t dataSize = static_cast<std::uint32_t>(fs::file_size(Clip()) - 44 + 1000);
    std::string field(4, '\0');
    for (int i = 0; i < 4; ++i) field[i] = static_cast<char>((dataSize >> (8 * i)) & 0xFF);
    WriteIntoClipKeepingItsTime(40, field);
    AgeEverythingButTheState();
    const ToolRun check = Check();
    ASSERT_TRUE(Has(check.out, "with warnings")) << check.out;
    const ToolRun strictCheck = Check({"--strict"});
    // The first rebuild checks the changed clip in full and keeps what it
    // found; the next takes it from the state.
    for (int round = 0; round < 2; ++round) {
        const ToolRun rebuild = Build(manifest_, voice_);
        EXPECT_TRUE(Has(rebuild.out, "nothing to convert")) << rebuild.out << rebuild.err;
        EXPECT_EQ(CheckPart(rebuild), check.out) << round;
        EXPECT_EQ(rebuild.status, check.status) << round;
        const ToolRun strict = Build(manifest_, voice_, {"--strict"});
        EXPECT_EQ(CheckPart(strict), strictCheck.out) << round;
        EXPECT_EQ(strict.status, strictCheck.status) << round;
        AgeEverythingButTheState();
    }
    EXPECT_TRUE(Has(ReadText(State()), "checkWarnings=")) << ReadText(State());
}

// The workers look at the clips they write, and the closing check takes
// those looks: what it prints must still be check's own, level flags and
// all.
TEST_F(BuildCheckMemory, AFirstBuildEndsWithWhatCheckPrints) {
    Bytes silence(2 * 16000, 0);
    Bytes clipped;
    for (int i = 0; i < 8000; ++i) {
        const std::uint16_t sample = (i / 10) % 2 ? 0x8000 : 0x7FFF;
        clipped.push_back(static_cast<unsigned char>(sample & 0xFF));
        clipped.push_back(static_cast<unsigned char>(sample >> 8));
    }
    const auto write = [](const fs::path& file, const Bytes& samples) {
        const Bytes bytes = WaveBytes(CanonicalWave(PcmFormat(), samples));
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    };
    write(recordings_ / "silence.wav", silence);
    write(recordings_ / "clipped.wav", clipped);
    { std::ofstream(manifest_, std::ios::app) << "7\tsilence\tsilence.wav\n8\tclipped\tclipped.wav\n"; }
    const fs::path voice = dir_.path() / "flagged";
    const ToolRun build = Build(manifest_, voice);
    const ToolRun check = RunTool({"check", voice.string()});
    ASSERT_TRUE(Has(check.out, "8 items: 6 ok, 2 with warnings, 0 failed")) << check.out << build.err;
    EXPECT_EQ(CheckPart(build), check.out) << build.out;
    EXPECT_EQ(build.status, check.status);
}

// A finding planted in the state shows whether the rebuild took the state's
// findings (the clip unchanged) or checked the clip in full.
TEST_F(BuildCheckMemory, OnlyAClipAsTheCheckSawItKeepsItsFindings) {
    const fs::path copy = dir_.path() / "copy.wav";
    const struct {
        const char* change;
        std::function<void()> make;
        bool taken;
    } cases[] = {
        {"none", [] {}, true},
        {"touched", [&] { fs::last_write_time(Clip(), fs::last_write_time(Clip()) + std::chrono::hours(1)); },
         false},
        {"same size, new content, time put back", [&] { WriteIntoClipKeepingItsTime(44, std::string(20000, '\0')); },
         false},
        {"replaced by a copy with its time",
         [&] {
             fs::copy_file(Clip(), copy, fs::copy_options::overwrite_existing);
             fs::last_write_time(copy, fs::last_write_time(Clip()));
             fs::rename(copy, Clip());
         },
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.change);
        fs::remove_all(voice_);
        ASSERT_EQ(Build(manifest_, voice_).status, 0);
        AddToClipLine("checkWarnings=planted by the test\\x2C with a comma");
        AgeEverythingButTheState();
        test.make();
        const ToolRun rebuild = Build(manifest_, voice_);
        EXPECT_TRUE(Has(rebuild.out, "nothing to convert")) << rebuild.out << rebuild.err;
        EXPECT_EQ(Has(rebuild.out, "goodbye.wav): planted by the test, with a comma\n"), test.taken) << rebuild.out;
        const ToolRun check = Check();
        EXPECT_FALSE(Has(check.out, "planted")) << check.out;
        if (!test.taken) {
            EXPECT_EQ(CheckPart(rebuild), check.out);
            EXPECT_EQ(rebuild.status, check.status);
        }
    }
}

// A clip the build converts is checked in full, whatever the state held.
TEST_F(BuildCheckMemory, AConvertedClipIsCheckedInFull) {
    AddToClipLine("checkWarnings=planted by the test");
    AgeEverythingButTheState();
    fs::copy_file(recordings_ / "welcome.wav", recordings_ / "goodbye.wav", fs::copy_options::overwrite_existing);
    const ToolRun rebuild = Build(manifest_, voice_);
    EXPECT_TRUE(Has(rebuild.out, "converted 1 clip")) << rebuild.out;
    EXPECT_FALSE(Has(rebuild.out, "planted")) << rebuild.out;
}

}  // namespace
}  // namespace adlib_test
