// The attributes the bulletin goes in with. (Under wine every regular file
// reads as archive, so a black-box run cannot show a listing without it:
// the rule is checked here over the values Windows can give.)
#include "support/windows/platform.h"

#include <gtest/gtest.h>

namespace rostrum {
namespace {

TEST(WindowsFiles, TheBulletinAlwaysHasTheArchiveAttributeAndKeepsHiddenAndSystem)
{
    struct Case {
        std::uint32_t replaced;
        std::uint32_t bulletin;
    } const cases[] = {
        {0x00, 0x20},    // none at all: a backup has already taken the listing
        {0x80, 0x20},    // FILE_ATTRIBUTE_NORMAL
        {0x20, 0x20},
        {0x02, 0x22},    // hidden, without archive
        {0x04, 0x24},    // system, without archive
        {0x06, 0x26},
        {0x26, 0x26},
        {0x2020, 0x20},  // not content indexed: not the bulletin's business
        {0x100, 0x20},   // temporary
        {0x827, 0x26},   // compressed and read-only (refused before this) are not kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(windows::attributes_of_bulletin(c.replaced), c.bulletin)
            << "from 0x" << std::hex << c.replaced;
}

}  // namespace
}  // namespace rostrum
