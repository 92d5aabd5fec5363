#include "app/run.h"

#include <gtest/gtest.h>

#include <string>

#include "app/board_phone.h"
#include "fake_platform.h"
#include "support/runtime.h"

namespace rostrum {
namespace {

using testing::FakePlatform;

struct TitleCase {
    std::string tail;
    std::string title;
};

const TitleCase title_cases[] = {
    {"", ""},
    {"    ", ""},
    {" mud_flats_bbs", "MUD FLATS BBS"},
    {"  Mud_Flats  ", "MUD FLATS  "},
    {"___", "   "},
    {"\tabc", "\tABC"},
    {"az AZ 09 ~{}\x80\xE1\xFF", "AZ AZ 09 ~{}\x80\xE1\xFF"},
    {std::string("ab\0cd", 5), "AB"},
    {"ab\rcd", "AB"},
    {std::string(126, 'x'), std::string(126, 'X')},
    {std::string(130, 'x'), std::string(126, 'X')},
};

TEST(MakeBoardTitle, NormalisesTheCommandTail)
{
    for (const TitleCase& title_case : title_cases) {
        SCOPED_TRACE("tail \"" + title_case.tail + "\"");
        EXPECT_EQ(make_board_title(title_case.tail).view(), title_case.title);
    }
}

TEST(InterpreterPath, TakesTheFirstExactComspecEntry)
{
    FakePlatform fake;
    start_runtime(fake);
    EXPECT_EQ(interpreter_path(), "/bin/sh");
    fake.environment = {"comspec=/lower", "COMSPEC", "XCOMSPEC=/no", "COMSPEC=/first", "COMSPEC=/second"};
    EXPECT_EQ(interpreter_path(), "/first");
    fake.environment = {"COMSPEC="};
    EXPECT_EQ(interpreter_path(), "");
}

TEST(RunLister, HandsTheInterpreterItsCommandTailRecord)
{
    FakePlatform fake;
    start_runtime(fake);
    run_lister(lister_command_line);
    EXPECT_EQ(fake.record, std::string("\x1D/C topten c10 240 >TOPTEN.TXT\r"));
    EXPECT_EQ(fake.interpreter, "/bin/sh");

    std::string longest(124, 'x');
    run_lister(longest);
    EXPECT_EQ(fake.record, "\x7F/C " + longest + "\r");
}

TEST(Run, CompleteRun)
{
    FakePlatform fake;
    fake.tail = "mud_flats_bbs";
    fake.lister = [](FakePlatform& platform) {
        platform.files["TOPTEN.TXT"] = testing::sample_listing();
    };
    fake.run_program();
    EXPECT_EQ(fake.exit_status, 0);
    EXPECT_EQ(fake.output, std::string(banner()) + "\r\n");
    EXPECT_EQ(banner(),
              " ROSTRUM v0.50 by Abel Q. Fenwicke     -     Call THE GRIMWOLD " ROSTRUM_BOARD_PHONE);
    // Cursor shown for the lister, hidden from its return, shown at the end.
    EXPECT_EQ(fake.screen, "show hide clear show ");
    EXPECT_EQ(fake.files.size(), 1u);
    EXPECT_TRUE(fake.files.at("TOPTEN.TXT").starts_with("MUD FLATS BBS Top Ten Callers: \r\n"));
}

}  // namespace
}  // namespace rostrum
