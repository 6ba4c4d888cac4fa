// The findings of a voice's items are made on every core and handed to the
// caller one item at a time, in catalogue order, as if made in turn: the
// same items, the same order, and what a look or the caller's visitor
// throws reaches the caller after exactly the items before it.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "temp_dir.h"
#include "voice/voice_findings.h"
#include "wave_fixture.h"

namespace adlib_tool {
namespace {

// Far more items than cores, so that the workers run ahead of the caller;
// every seventh clip is missing and so refused.
struct ManyItems {
    static constexpr std::size_t kCount = 500;
    adlib_test::TempDir dir;
    std::vector<AudioItemRecord> records;

    ManyItems() {
        for (std::size_t i = 0; i < kCount; ++i) {
            const std::string file = "c" + std::to_string(i) + ".wav";
            if (i % 7 != 0)
                adlib_test::WriteWave(dir, file,
                                      adlib_test::CanonicalWave(adlib_test::PcmFormat(),
                                                                adlib_test::PatternBytes(64 + 2 * i, unsigned(i))));
            records.push_back(adlib_test::MakeRecord(static_cast<std::uint16_t>(i), "n" + std::to_string(i), file));
        }
    }
};

TEST(VoiceFindings, ItemsReachTheVisitorInCatalogueOrderWithTheirOwnFindings) {
    const ManyItems voice;
    std::vector<std::size_t> order;
    const VoiceFindings found = FindVoiceFindings(
        voice.dir.str(), voice.records,
        [&order](const ItemFindings& item, LoadedClip& clip) {
            order.push_back(item.index);
            if (!item.failed()) {
                EXPECT_EQ(clip.pcmLength(), item.pcmLength);
            }
        },
        ClipOpening::CompletedPath);
    ASSERT_EQ(order.size(), ManyItems::kCount);
    ASSERT_EQ(found.items.size(), ManyItems::kCount);
    for (std::size_t i = 0; i < ManyItems::kCount; ++i) {
        EXPECT_EQ(order[i], i);
        const ItemFindings& item = found.items[i];
        EXPECT_EQ(item.index, i);
        EXPECT_EQ(item.record.id, i);
        EXPECT_EQ(item.failed(), i % 7 == 0) << i;
        if (!item.failed()) {
            EXPECT_EQ(item.pcmLength, 64 + 2 * i) << i;
        }
    }
    EXPECT_EQ(found.counts.failed, (ManyItems::kCount + 6) / 7);
}

TEST(VoiceFindings, WhatIsThrownReachesTheCallerAfterTheItemsBeforeIt) {
    const ManyItems voice;
    struct Case {
        const char* label;
        bool inVisitor;  // else while an item is looked at
        std::size_t at;
    };
    for (const Case& c : {Case{"visitor", true, 301}, Case{"look", false, 77}, Case{"first look", false, 0}}) {
        SCOPED_TRACE(c.label);
        std::vector<std::size_t> visited;
        const KnownFindings known = [&c](std::size_t index, const std::filesystem::path&) -> std::optional<ClipFileFindings> {
            if (!c.inVisitor && index == c.at) throw std::runtime_error("look");
            return std::nullopt;
        };
        const ClipVisitor visit = [&](const ItemFindings& item, LoadedClip&) {
            if (c.inVisitor && item.index == c.at) throw std::runtime_error("visit");
            visited.push_back(item.index);
        };
        EXPECT_THROW(FindVoiceFindings(voice.dir.str(), voice.records, visit, ClipOpening::CompletedPath, known),
                     std::runtime_error);
        ASSERT_EQ(visited.size(), c.at);
        for (std::size_t i = 0; i < visited.size(); ++i) EXPECT_EQ(visited[i], i);
    }
}

}  // namespace
}  // namespace adlib_tool
