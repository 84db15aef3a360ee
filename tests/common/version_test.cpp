/*
 * Checks the version number and the exact label each screen shows around it.
 */
#include "common/version.h"

#include <gtest/gtest.h>

namespace {

TEST(Version, TextsOfEachScreen)
{
    EXPECT_EQ(Version::number(), QStringLiteral("1.5.0"));
    EXPECT_EQ(Version::menuText(), QStringLiteral("Version 1.5.0"));
    EXPECT_EQ(Version::aboutText(), QStringLiteral("Version: 1.5.0"));
    EXPECT_EQ(Version::splashText(), QStringLiteral("ﾊﾞｰｼﾞｮﾝ 1.5.0"));
}

} // namespace
