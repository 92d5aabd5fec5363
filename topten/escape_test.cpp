#include "topten/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace topten {
namespace {

TEST(EscapeControls, WritesControlBytesAsHex)
{
    EXPECT_EQ(escape_controls("plain text, \\ and \xA0\xFF \xC2\xA0 \xC3\xA9"),
              "plain text, \\ and \xA0\xFF \xC2\xA0 \xC3\xA9");
    // C1 controls (0x9B is CSI on many terminals), raw and in UTF-8.
    EXPECT_EQ(escape_controls("\x80\x9B[2J \x9F\xA0 \xC2\x9B[2J \xC2\x80 \xC2\xC2\x85 \xC2"),
              "\\x80\\x9B[2J \\x9F\xA0 \\xC2\\x9B[2J \\xC2\\x80 \xC2\\xC2\\x85 \xC2");
    EXPECT_EQ(escape_controls("a\x1A" "b"), "a\\x1Ab");
    EXPECT_EQ(escape_controls(std::string("\x00\x1B]0;t\x07\t\r\x7F", 10)),
              "\\x00\\x1B]0;t\\x07\\x09\\x0D\\x7F");
}

}  // namespace
}  // namespace topten
