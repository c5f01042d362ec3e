#include <gtest/gtest.h>

#include "core/keys/KeyFingerprint.h"

namespace lw {
namespace {

TEST(KeyFingerprint, FirstEightDigitsOfTheSha1OfTheKeyText)
{
    // Expected values from Python's hashlib.
    const std::string key = std::string("0123456789ABCDEF0123456789ABCDEF") + "0123456789ABCDEF0123456789ABCDEF";
    const struct {
        std::string text;
        const char* fingerprint;
    } cases[] = {
        {"", "DA39A3EE"},
        {"abc", "A9993E36"},
        {key, "2B448960"},
        {key + "0", "190E8ED2"},  // one more digit: another key, another fingerprint
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyFingerprint(c.text), c.fingerprint) << c.text;
}

TEST(KeyFingerprint, LookAlikesAreRecordsWithTheSameNameAndAddress)
{
    const std::vector<KeyRecord> records = {
        {"Ann", "ann@example.org", "AAAA"},
        {"Ann", "ann@example.net", "BBBB"},  // same name, another address
        {"Bob", "bob@example.org", "CCCC"},
        {"Ann", "ann@example.org", "DDDD"},  // Ann's new key
        {"ann", "ann@example.org", "EEEE"},  // letter case counts, as the archive compares it
    };
    EXPECT_EQ(SharesNameAndEmail(records), (std::vector<bool>{true, false, false, true, false}));
    EXPECT_TRUE(SharesNameAndEmail({}).empty());
}

}  // namespace
}  // namespace lw
