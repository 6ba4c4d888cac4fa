/*
 * Checks the library before any load: zero items, null directory refused.
 */
#include <gtest/gtest.h>

#include "adlib.h"

TEST(Smoke, EmptyCatalogueRefusesNullDirectory) {
    EXPECT_EQ(ADLIB_GetAudioItemCount(), 0);
    EXPECT_EQ(ADLIB_LoadAudioItems(nullptr), ADLIB_ERR_INVALID_PATH);
}
