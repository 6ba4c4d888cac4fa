// Each expansion path, and the block operations that choose among them,
// against the rule written out plainly here: every value, every mean, the
// repeated last sample, exactly 4n bytes written at any alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "audio/g711.h"
#include "audio/g711_paths.h"

namespace adlib {
namespace {

enum class Law { kALaw, kMuLaw };

struct PathUnderTest {
    std::string name;
    BlockExpander aLaw;
    BlockExpander muLaw;
};

// The paths this processor can run, and "dispatched" for the public pair.
std::vector<PathUnderTest> PathsOnThisProcessor() {
    ExpansionPath listed[kMaxExpansionPaths];
    const int count = ListExpansionPaths(ReadProcessorFeatures(), listed);
    std::vector<PathUnderTest> paths;
    for (int i = 0; i < count; ++i) paths.push_back({listed[i].name, listed[i].aLaw, listed[i].muLaw});
    paths.push_back({"dispatched", ExpandALawBlock, ExpandMuLawBlock});
    return paths;
}

// The block rule, straight from its statement: values at even positions,
// the 32-bit mean of neighbours between them, the last value repeated.
std::vector<unsigned char> ExpectedBytes(Law law, const std::uint8_t* codes, std::int32_t n) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        values[i] = law == Law::kALaw ? ExpandALawByte(codes[i]) : ExpandMuLawByte(codes[i]);
    }
    std::vector<unsigned char> bytes;
    auto put = [&bytes](std::int32_t v) {
        const auto bits = static_cast<std::uint16_t>(v);
        bytes.push_back(static_cast<unsigned char>(bits & 0xFF));
        bytes.push_back(static_cast<unsigned char>(bits >> 8));
    };
    for (std::int32_t i = 0; i < n; ++i) {
        put(values[i]);
        put(i + 1 < n ? (values[i] + values[i + 1]) / 2 : values[i]);
    }
    return bytes;
}

constexpr std::size_t kGuard = 64;
constexpr unsigned char kGuardByte = 0xA5;

// Runs one block with its codes at codes offset `inOffset` and its output
// at `outOffset` bytes into guarded buffers; reports the first difference.
::testing::AssertionResult ExpandsLikeTheRule(const PathUnderTest& path, Law law,
                                              const std::vector<std::uint8_t>& source,
                                              std::size_t inOffset, std::size_t outOffset) {
    const auto n = static_cast<std::int32_t>(source.size());
    std::vector<std::uint8_t> input(inOffset + source.size());
    std::memcpy(input.data() + inOffset, source.data(), source.size());
    std::vector<unsigned char> output(kGuard + outOffset + 4 * source.size() + kGuard, kGuardByte);
    unsigned char* target = output.data() + kGuard + outOffset;

    (law == Law::kALaw ? path.aLaw : path.muLaw)(input.data() + inOffset, n, target);

    const std::vector<unsigned char> expected = ExpectedBytes(law, source.data(), n);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (target[i] != expected[i]) {
            return ::testing::AssertionFailure()
                   << "n=" << n << " in+" << inOffset << " out+" << outOffset << ": byte " << i
                   << " (sample " << i / 2 << ") is " << int{target[i]} << ", expected " << int{expected[i]};
        }
    }
    for (std::size_t i = 0; i < output.size(); ++i) {
        const bool inside = i >= kGuard + outOffset && i < kGuard + outOffset + expected.size();
        if (!inside && output[i] != kGuardByte) {
            return ::testing::AssertionFailure() << "n=" << n << " in+" << inOffset << " out+" << outOffset
                                                 << ": wrote outside the 4n bytes, at buffer byte " << i;
        }
    }
    if (std::memcmp(input.data() + inOffset, source.data(), source.size()) != 0) {
        return ::testing::AssertionFailure() << "n=" << n << ": changed its codes";
    }
    return ::testing::AssertionSuccess();
}

std::vector<std::uint8_t> RandomCodes(std::mt19937& random, std::size_t n) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> codes(n);
    for (auto& c : codes) c = static_cast<std::uint8_t>(byte(random));
    return codes;
}

class ExpansionPathTest : public ::testing::TestWithParam<std::tuple<std::string, Law>> {
protected:
    void SetUp() override {
        for (const PathUnderTest& candidate : PathsOnThisProcessor()) {
            if (candidate.name == std::get<0>(GetParam())) path_ = candidate;
        }
        if (path_.aLaw == nullptr) GTEST_SKIP() << std::get<0>(GetParam()) << " is not available here";
    }
    Law law() const { return std::get<1>(GetParam()); }

    PathUnderTest path_{};
};

TEST_P(ExpansionPathTest, EveryCodeAloneAndInSequence) {
    std::vector<std::uint8_t> all(256);
    for (int c = 0; c < 256; ++c) {
        all[c] = static_cast<std::uint8_t>(c);
        EXPECT_TRUE(ExpandsLikeTheRule(path_, law(), {static_cast<std::uint8_t>(c)}, 0, 0));
    }
    // Every code beside every other code once, in both directions, so each
    // value meets neighbours of both signs and all segments.
    std::vector<std::uint8_t> pairs;
    for (int a = 0; a < 256; ++a) {
        for (int b = a; b < 256; ++b) {
            pairs.push_back(static_cast<std::uint8_t>(a));
            pairs.push_back(static_cast<std::uint8_t>(b));
        }
    }
    pairs.push_back(0);
    EXPECT_TRUE(ExpandsLikeTheRule(path_, law(), all, 0, 0));
    EXPECT_TRUE(ExpandsLikeTheRule(path_, law(), pairs, 0, 0));
}

TEST_P(ExpansionPathTest, RandomBlocksOfEveryShortLengthAtEveryAlignment) {
    std::mt19937 random(6);
    for (std::size_t n = 1; n <= 300; ++n) {
        const std::vector<std::uint8_t> codes = RandomCodes(random, n);
        // Every input alignment, and every output alignment, against a
        // partner offset that moves with them.
        for (std::size_t offset = 0; offset < 32; ++offset) {
            ASSERT_TRUE(ExpandsLikeTheRule(path_, law(), codes, offset, (offset * 7 + n) % 32));
            ASSERT_TRUE(ExpandsLikeTheRule(path_, law(), codes, (offset * 5 + n) % 32, offset));
        }
    }
}

TEST_P(ExpansionPathTest, LargeBlocks) {
    std::mt19937 random(66);
    for (const std::size_t n : {4096u, 65536u + 17u, (1u << 20) + 5u}) {
        const std::vector<std::uint8_t> codes = RandomCodes(random, n);
        EXPECT_TRUE(ExpandsLikeTheRule(path_, law(), codes, 0, 0));
        EXPECT_TRUE(ExpandsLikeTheRule(path_, law(), codes, 3, 1));
    }
    // A large block's output at every offset of whole samples from a
    // 64-byte line, which a path may reach by expanding the first few
    // codes apart.
    const std::vector<std::uint8_t> codes = RandomCodes(random, 70000);
    for (std::size_t outOffset = 0; outOffset < 64; outOffset += 4)
        EXPECT_TRUE(ExpandsLikeTheRule(path_, law(), codes, 1, outOffset)) << outOffset;
}

INSTANTIATE_TEST_SUITE_P(
    AllPaths, ExpansionPathTest,
    ::testing::Combine(::testing::Values("scalar", "sse2", "avx2", "avx512", "neon", "dispatched"),
                       ::testing::Values(Law::kALaw, Law::kMuLaw)),
    [](const ::testing::TestParamInfo<ExpansionPathTest::ParamType>& info) {
        return std::get<0>(info.param) + (std::get<1>(info.param) == Law::kALaw ? "_ALaw" : "_MuLaw");
    });

#if ADLIB_G711_X86_PATHS
// A build that lost its vector files would still pass every test above:
// every processor that runs the suite here (x86-64, and 32-bit x86 since
// about 2003) has SSE2, so the SSE2 path must be listed, and the path
// taken must be the best that the processor reports.
TEST(ExpansionPaths, EveryX86ProcessorWithSse2GetsItsVectorPaths) {
    const ProcessorFeatures features = ReadProcessorFeatures();
#if defined(__x86_64__)
    EXPECT_TRUE(features.sse2) << "SSE2 is part of every x86-64 processor";
#endif
    ASSERT_TRUE(features.sse2) << "this processor reports no SSE2: only the portable rule is tried";
    ExpansionPath listed[kMaxExpansionPaths];
    const int count = ListExpansionPaths(ReadProcessorFeatures(), listed);
    ASSERT_EQ(count, 2 + (features.avx2 ? 1 : 0) + (features.avx512bw ? 1 : 0));
    EXPECT_STREQ(listed[0].name, "scalar");
    EXPECT_STREQ(listed[1].name, "sse2");
    EXPECT_STREQ(listed[count - 1].name, features.avx512bw ? "avx512" : features.avx2 ? "avx2" : "sse2");
    EXPECT_STREQ(ChooseExpansionPath(features).name, listed[count - 1].name);
}

// The listing and the choice for every processor are made here too,
// whatever this machine has, so that no branch goes untried: a 32-bit
// processor without SSE2 gets the portable rule alone.
TEST(ExpansionPaths, ListAndChoiceFollowTheProcessor) {
    struct Case {
        ProcessorFeatures features;
        std::vector<std::string> listed;  // the last one is the choice
    };
    const Case cases[] = {{{true, true, true}, {"scalar", "sse2", "avx2", "avx512"}},
                          {{true, true, false}, {"scalar", "sse2", "avx2"}},
                          {{true, false, false}, {"scalar", "sse2"}},
                          {{false, false, false}, {"scalar"}}};
    for (const Case& c : cases) {
        ExpansionPath listed[kMaxExpansionPaths];
        const int count = ListExpansionPaths(c.features, listed);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) names.push_back(listed[i].name);
        EXPECT_EQ(names, c.listed);
        EXPECT_EQ(ChooseExpansionPath(c.features).name, c.listed.back());
    }
}
#elif ADLIB_G711_NEON_PATH
// Every 64-bit ARM processor has NEON, so it is listed and chosen always.
TEST(ExpansionPaths, EveryArm64ProcessorGetsTheNeonPath) {
    ExpansionPath listed[kMaxExpansionPaths];
    ASSERT_EQ(ListExpansionPaths(ReadProcessorFeatures(), listed), 2);
    EXPECT_STREQ(listed[0].name, "scalar");
    EXPECT_STREQ(listed[1].name, "neon");
    const ProcessorFeatures features = ReadProcessorFeatures();
    EXPECT_FALSE(features.sse2);
    EXPECT_FALSE(features.avx2);
    EXPECT_STREQ(ChooseExpansionPath(features).name, "neon");
    EXPECT_STREQ(ChooseExpansionPath({true, true}).name, "neon");
}
#else
TEST(ExpansionPaths, ChoiceIsThePortableRuleElsewhere) {
    const ProcessorFeatures features = ReadProcessorFeatures();
    EXPECT_FALSE(features.sse2);
    EXPECT_FALSE(features.avx2);
    EXPECT_STREQ(ChooseExpansionPath(features).name, "scalar");
}
#endif

}  // namespace
}  // namespace adlib
