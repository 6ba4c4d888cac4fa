// adlib build ends with check's count, and --strict makes a warning in the
// built voice fail the build, for scripts and CI.
#include <gtest/gtest.h>

#include "voice_fixture.h"
#include "wave_fixture.h"

namespace adlib_test {
namespace {

namespace fs = std::filesystem;

TEST(VoiceBuild, StrictFailsOnAWarningOfTheClosingCheck) {
    TempDir dir;
    // A 60 ms beep, already in the accepted form: it is copied as it is and
    // the closing check flags it as short.
    std::vector<std::int16_t> beep(960);
    for (std::size_t i = 0; i < beep.size(); ++i) beep[i] = static_cast<std::int16_t>(i % 32 < 16 ? 6000 : -6000);
    WriteWave(dir, "recordings/beep.wav", CanonicalWave(PcmFormat(), BytesOf(beep)));
    const fs::path manifest = WriteText(dir.path() / "recordings" / "voice.manifest", "1\tbeep\tbeep.wav\n");
    const fs::path voice = dir.path() / "voice";

    const ToolRun plain = Build(manifest, voice);
    EXPECT_EQ(plain.status, 0) << plain.err << plain.out;
    EXPECT_TRUE(Has(plain.out, "wrote " + (voice / "audiocfg.dat").string() + ": 1 item\n")) << plain.out;
    EXPECT_TRUE(Has(plain.out, "warning  item 0 (id 1, name \"beep\", file beep.wav): only 60 ms long (under 100 ms)\n"
                               "1 item: 0 ok, 1 with warnings, 0 failed\n"))
        << plain.out;

    const ToolRun strict = Build(manifest, voice, {"--strict"});
    EXPECT_EQ(strict.status, 1) << strict.out;
    EXPECT_TRUE(Has(strict.out, "1 item: 0 ok, 1 with warnings, 0 failed\n")) << strict.out;
}

}  // namespace
}  // namespace adlib_test
