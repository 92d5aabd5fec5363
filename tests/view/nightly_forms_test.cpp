// The nightly recipe with --also, as cron runs it: nothing in the
// environment but PATH, no terminal, standard input /dev/null, output to a
// log; the built rostrum and rostrum-view on PATH and a fake lister.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "e2e/harness.h"

namespace rostrum::view_tests {
namespace {

using e2e::Board;
using e2e::Options;
using e2e::Result;
using Names = std::vector<std::string>;
using test_files::fixture;
using test_files::quoted_for_shell;

// format is the word given to --also and to rostrum-view's --format; file is the name the script
// publishes that form under.
struct Form {
    std::string format;
    std::string file;
};
// The order counts: also_all asks for the forms in this order, and the good night's test expects
// the log's last line to name the files in it. With ansi first, ansi is also the form that fails
// when rostrum-view is not there.
std::vector<Form> forms()
{
    std::vector<Form> all = {{"ansi", "TOPTEN.ANS"}, {"text", "TOPTEN.ASC"}, {"html", "TOPTEN.HTML"}};
    if (VIEW_DRAWS_PNG)
        all.push_back({"png", "TOPTEN.PNG"});
    return all;
}

// Gives "ansi,text,html", and ",png" after it where the build draws one. The comma goes before
// each name but the first, so the list has no empty entry.
std::string also_all()
{
    std::string list;
    for (const Form& form : forms())
        list += (list.empty() ? "" : ",") + form.format;
    return list;
}

// The text names its file, so a file that ended up under another's name shows as well as one that
// was replaced.
std::string last_night(const std::string& file)
{
    return "last night's " + file + "\r\n";
}

// One night's setting: a work directory with bin, bulletins and the log beside it. Every file that
// could be published is there beforehand, so a test can tell a file left alone from one replaced.
// Each case makes its own Night, as a run changes the files.
class Night {
public:
    Night()
    {
        // run_script puts this directory on the PATH, so the script finds both programs by name.
        // They are links: a case can remove one without touching the built program.
        EXPECT_EQ(symlink(ROSTRUM_PROGRAM, (board.bin() + "/rostrum").c_str()), 0);
        EXPECT_EQ(symlink(VIEW_PROGRAM, (board.bin() + "/rostrum-view").c_str()), 0);
        EXPECT_EQ(mkdir(bulletins().c_str(), 0755), 0);
        board.lister_writes(fixture("listing_sample.txt"));
        for (const std::string& file : published_names())
            board.write("../bulletins/" + file, last_night(file));
    }

    std::string bulletins() const { return board.directory() + "/../bulletins"; }
    // Sorted because the names are compared as vectors, position by position, with what names_in
    // lists.
    static Names published_names()
    {
        Names names = {"TOPTEN.TXT"};
        for (const Form& form : forms())
            names.push_back(form.file);
        std::sort(names.begin(), names.end());
        return names;
    }

    // The script as the crontab's line runs it, its output to a log.
    Result run_script(const std::string& options)
    {
        Options cron;
        // env -i empties the environment, so a variable the script needs but cron would not give
        // fails here too. The board's own bin comes first on the PATH, ahead of any installed
        // rostrum.
        cron.wrapper = {"/usr/bin/env", "-i", "PATH=" + board.bin() + ":/usr/bin:/bin"};
        cron.program = "/bin/sh";
        // The paths are quoted, the options are not: the shell must split "--also html,text" into
        // two words. The log is appended to, and takes standard error too, so said() holds
        // whatever the script and its programs print.
        cron.arguments = {"-c", quoted_for_shell(NIGHTLY_SCRIPT) + " " + options + " " +
                                    quoted_for_shell(board.directory()) + " " + quoted_for_shell(bulletins()) +
                                    " mud_flats_bbs >>" + quoted_for_shell(log()) + " 2>&1"};
        return e2e::run(board, cron);
    }
    std::string log() const { return board.directory() + "/../nightly.log"; }
    std::string said() const { return board.read("../nightly.log"); }
    // The log's last line, the script's own.
    std::string last_line() const
    {
        // The search starts before the final newline, or it would find that one. For "a\nb\n", 4
        // bytes, it starts at 2, finds the newline at 1 and returns "b\n". A log of one line has
        // no earlier newline and is returned whole; an empty log gives an empty string.
        std::string text = said();
        std::size_t start = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
        return text.substr(start == std::string::npos ? 0 : start + 1);
    }

    // The contents show that no file was replaced, the list of names that no temporary copy was
    // left among them.
    void expect_nothing_published() const
    {
        for (const std::string& file : published_names())
            EXPECT_EQ(board.read("../bulletins/" + file), last_night(file)) << file;
        EXPECT_EQ(Board::names_in(bulletins()), published_names());
    }

    Board board;
};

// What rostrum-view makes of the sample bulletin, run here by the test.
std::string form_of_sample(Board& board, const Form& form)
{
    // The input is the kept fixture, not the bulletin the script made, so a wrong bulletin cannot
    // make its own forms look right. It lies outside the bulletins directory, whose names the
    // tests compare.
    board.write("../sample.txt", fixture("bulletin_mud_flats.bin"));
    Options options;
    options.program = VIEW_PROGRAM;
    options.arguments = {"--format=" + form.format, "../sample.txt"};
    Result result = e2e::run(board, options);
    EXPECT_EQ(result.status, 0) << result.errors;
    return result.output;
}

// The ANSI file's SAUCE date is the day of the run.
std::string without_day(std::string form, const std::string& format)
{
    // The SAUCE record is the last 128 bytes and its date the 8 bytes from offset 82 in it: in a
    // file of 1000 bytes, those from 954 on. The size check keeps the subtraction from wrapping
    // round on a shorter file.
    if (format == "ansi" && form.size() >= 128)
        form.replace(form.size() - 128 + 82, 8, "YYYYMMDD");
    return form;
}

TEST(NightlyRecipeAlso, AGoodNightPublishesEveryFormAskedFor)
{
    Night night;
    Result result = night.run_script("--also " + also_all());
    EXPECT_EQ(result.status, 0) << night.said();
    EXPECT_EQ(night.board.read("../bulletins/TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    std::string with;
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.format);
        EXPECT_EQ(without_day(night.board.read("../bulletins/" + form.file), form.format),
                  without_day(form_of_sample(night.board, form), form.format));
        with += " " + form.file;
    }
    EXPECT_NE(night.last_line().find(" nightly: bulletin published to "), std::string::npos) << night.said();
    EXPECT_TRUE(night.last_line().ends_with("/TOPTEN.TXT, with" + with + "\n")) << night.last_line();
    EXPECT_EQ(Board::names_in(night.bulletins()), Night::published_names());  // no copy left behind
}

TEST(NightlyRecipeAlso, OnlyTheFormsAskedForArePublished)
{
    Night night;
    // html is asked for twice but is named once in the last line, and the files stand there in the
    // order asked for, not in that of forms(). The ansi form, not asked for, keeps last night's
    // contents.
    Result result = night.run_script("--also=html,text,html");
    EXPECT_EQ(result.status, 0) << night.said();
    EXPECT_EQ(night.board.read("../bulletins/TOPTEN.TXT"), fixture("bulletin_mud_flats.bin"));
    // form_of_sample uses only the format, so the file name can stay empty.
    EXPECT_EQ(night.board.read("../bulletins/TOPTEN.HTML"), form_of_sample(night.board, {"html", ""}));
    EXPECT_EQ(night.board.read("../bulletins/TOPTEN.ASC"), form_of_sample(night.board, {"text", ""}));
    EXPECT_EQ(night.board.read("../bulletins/TOPTEN.ANS"), last_night("TOPTEN.ANS"));
    EXPECT_TRUE(night.last_line().ends_with("/TOPTEN.TXT, with TOPTEN.HTML TOPTEN.ASC\n")) << night.last_line();
}

TEST(NightlyRecipeAlso, AFailingNightKeepsEveryPublishedFile)
{
    struct Case {
        const char* what;
        std::string lister;    // empty: the sample listing
        std::string prepare;   // shell commands in the work directory first
        std::string line;      // the script's last line holds it
    };
    // In the second case a directory in the work directory has the html form's name. ansi and text
    // come before html in the list, and still must not be published.
    const Case cases[] = {
        {"the lister fails", "echo 'topten: cannot read CALLERS.LOG' >&2; exit 1", "",
         "rostrum failed (exit status 1); the published bulletin stays as it was"},
        {"a form cannot be made", "", "mkdir TOPTEN.HTML",
         "cannot make the html form (TOPTEN.HTML); the published bulletin and its forms stay as they were"},
        {"rostrum-view is not on PATH", "", "rm ../bin/rostrum-view",
         "cannot make the ansi form (TOPTEN.ANS); the published bulletin and its forms stay as they were"},
        {"a form cannot be published", "", "rm ../bulletins/TOPTEN.ASC && mkdir ../bulletins/TOPTEN.ASC",
         "cannot publish to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Night night;
        // With no lister of its own, a case keeps the one the constructor set up, so rostrum
        // succeeds and only the later step fails.
        if (!c.lister.empty())
            night.board.lister(c.lister);
        bool directory_published = c.prepare.find("bulletins/TOPTEN.ASC") != std::string::npos;
        if (!c.prepare.empty()) {
            // The commands run in the work directory, which their relative paths count from. The
            // status is 0 only when every command joined by && succeeded; otherwise the case would
            // not test what it says.
            ASSERT_EQ(std::system(("cd " + quoted_for_shell(night.board.directory()) + " && " + c.prepare).c_str()), 0);
        }
        Result result = night.run_script("--also " + also_all());
        EXPECT_EQ(result.status, 1) << night.said();
        EXPECT_NE(night.last_line().find(c.line), std::string::npos) << night.said();
        if (directory_published) {
            // That one is a directory now; every other file stays too.
            for (const std::string& file : Night::published_names())
                if (file != "TOPTEN.ASC") {
                    EXPECT_EQ(night.board.read("../bulletins/" + file), last_night(file)) << file;
                }
            // The directory has the name of the file it replaced, so the list is the usual one
            // unless a temporary copy was left.
            EXPECT_EQ(Board::names_in(night.bulletins()), Night::published_names());
        } else {
            night.expect_nothing_published();
        }
    }
}

TEST(NightlyRecipeAlso, AnUnknownFormIsRefusedBeforeAnythingRuns)
{
    // One unknown name refuses the whole list, even beside a good one. terminal is a format
    // rostrum-view itself takes, but not one for the recipe. A bare --also is followed directly by
    // the work directory, which is no format.
    for (const char* also : {"--also pdf", "--also html,gif", "--also=ansi,terminal", "--also"}) {
        SCOPED_TRACE(also);
        Night night;
        // This lister only leaves a mark beside the work directory. With no mark there afterwards,
        // the refusal came before the lister was started.
        night.board.lister("echo ran > ../lister-ran");
        Result result = night.run_script(also);
        EXPECT_EQ(result.status, 2) << night.said();
        EXPECT_NE(night.said().find("usage: nightly.sh [--also FORMAT[,FORMAT...]] WORK_DIR BULLETIN_DIR BOARD_NAME"),
                  std::string::npos)
            << night.said();
        EXPECT_EQ(access((night.board.directory() + "/../lister-ran").c_str(), F_OK), -1) << "rostrum ran";
        night.expect_nothing_published();
    }
}

}  // namespace
}  // namespace rostrum::view_tests
