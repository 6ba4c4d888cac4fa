// The two records as an engine compiled on its own sees them, stated in
// plain numbers for each pointer width: a 32-bit engine (x86 Linux or
// Windows) must find every field where a 32-bit library writes it. The
// header checks the layout relative to the pointer size; this pins the
// sizes too, which the header does not (an engine may keep arrays).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "adlib.h"

namespace {

TEST(RecordLayout, AudioItemRecordIsTheCatalogueFileRecordOnEveryHost) {
    EXPECT_EQ(sizeof(AudioItemRecord), 290u);
    EXPECT_EQ(alignof(AudioItemRecord), 2u);
    EXPECT_EQ(offsetof(AudioItemRecord, id), 0u);
    EXPECT_EQ(offsetof(AudioItemRecord, name), 2u);
    EXPECT_EQ(offsetof(AudioItemRecord, fileName), 34u);
    EXPECT_EQ(sizeof(AudioItemRecord{}.name), 32u);
    EXPECT_EQ(sizeof(AudioItemRecord{}.fileName), 256u);
}

struct ClipLayout {
    std::size_t size, pcmBuffer, formatTag, pcmLength, position;
};

TEST(RecordLayout, AudioClipFieldsFollowTheTwoPointersUnpadded) {
    static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "a 32-bit or 64-bit host");
    // 32-bit: 4 + 4 + 4 + 4 + 4 bytes; 64-bit: 8 + 8 + 4 + 4 + 4, padded to 32.
    const ClipLayout expected = sizeof(void*) == 4 ? ClipLayout{20, 4, 8, 12, 16} : ClipLayout{32, 8, 16, 20, 24};
    EXPECT_EQ(sizeof(AudioClip), expected.size);
    EXPECT_EQ(alignof(AudioClip), sizeof(void*));
    EXPECT_EQ(offsetof(AudioClip, stream), 0u);
    EXPECT_EQ(offsetof(AudioClip, pcmBuffer), expected.pcmBuffer);
    EXPECT_EQ(offsetof(AudioClip, formatTag), expected.formatTag);
    EXPECT_EQ(offsetof(AudioClip, pcmLength), expected.pcmLength);
    EXPECT_EQ(offsetof(AudioClip, position), expected.position);
}

}  // namespace
