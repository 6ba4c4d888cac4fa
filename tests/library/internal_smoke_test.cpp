/*
 * Checks one known expansion for each of the G.711 laws.
 */
#include <gtest/gtest.h>

#include "audio/g711.h"

TEST(Smoke, TellingCodes) {
    EXPECT_EQ(adlib::ExpandALawByte(0xD5), 8);
    EXPECT_EQ(adlib::ExpandMuLawByte(0x00), -32124);
}
