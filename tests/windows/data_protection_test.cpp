/*
 * Checks that a value sealed by dpapiProtect comes back unchanged from dpapiUnprotect, and that
 * input which is not an intact sealed value yields no result.
 */
#include "platform/windows/data_protection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace dovetrail::test {
namespace {

ByteVector bytesOf(const std::string& text)
{
    return ByteVector(text.begin(), text.end());
}

TEST(DataProtection, RoundTripsAndHidesTheValue)
{
    for (const std::string& text : {std::string("api-token-\xEC\x9D\xB8\xEC\xA6\x9D"), std::string()}) {
        const auto sealed = dpapiProtect(bytesOf(text));
        ASSERT_TRUE(sealed) << text;
        // Searching for an empty sequence returns begin(), which would look as if the plain text
        // had been found.
        if (!text.empty()) {
            EXPECT_EQ(std::search(sealed->begin(), sealed->end(), text.begin(), text.end()), sealed->end());
        }
        const auto plain = dpapiUnprotect(*sealed);
        ASSERT_TRUE(plain) << text;
        EXPECT_EQ(*plain, bytesOf(text));
    }
}

TEST(DataProtection, RefusesChangedTruncatedAndForeignValues)
{
    const auto sealed = dpapiProtect(bytesOf("api-key-value"));
    ASSERT_TRUE(sealed);

    ByteVector tampered = *sealed;
    tampered.back() ^= 0x01;
    EXPECT_FALSE(dpapiUnprotect(tampered));

    const ByteVector truncated(sealed->begin(), sealed->end() - 8);
    EXPECT_FALSE(dpapiUnprotect(truncated));

    EXPECT_FALSE(dpapiUnprotect(bytesOf("not a protected value at all")));
    // Empty input is refused, although an empty value that was sealed opens again.
    EXPECT_FALSE(dpapiUnprotect({}));
}

}
}
