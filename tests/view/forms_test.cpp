// rostrum-view's ANSI, text and PNG forms, for the sample bulletin and for
// one whose names hold what a crafted caller log can carry.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "cells.h"
#include "e2e/harness.h"
#include "png_image.h"
#include "view_options.h"

namespace rostrum::view_tests {
namespace {

using e2e::Board;
using e2e::Options;
using e2e::Result;
using test_files::fixture;
using test_files::output_of;
using test_files::quoted_for_shell;
using test_files::read_file;

// The tests that loop over these put what into the failure trace.
struct Sample {
    const char* what;
    std::string bulletin;
    std::string title;  // the board title, as the heading line holds it
};
// Built on the first call and kept for later ones. The order matters: the cases of
// EachCellIsDrawnInItsCodesColourOnBlack pick a sample by its index here.
const std::vector<Sample>& samples()
{
    static const std::vector<Sample> all = {
        {"the sample board", fixture("bulletin_mud_flats.bin"), "MUD FLATS BBS"},
        {"hostile names", hostile_bulletin(), hostile_title()},
    };
    return all;
}

// The form of the bulletin that rostrum-view writes to standard output.
Result form(Board& board, const std::string& bulletin, const std::string& format)
{
    // Each call overwrites the bulletin, so one board can serve several forms and samples in turn.
    board.write("TOPTEN.TXT", bulletin);
    return e2e::run(board, view({"--format=" + format, "TOPTEN.TXT"}));
}

constexpr std::size_t sauce_size = 128;

// The art before the end-of-file byte and the record after it.
struct AnsiFile {
    std::string art;
    std::string sauce;
};
::testing::AssertionResult split_ansi(const std::string& file, AnsiFile& parts)
{
    // The size is tested first, since the subtraction would wrap round on a file shorter than 129
    // bytes and index far outside it.
    if (file.size() < sauce_size + 1 || file[file.size() - sauce_size - 1] != '\x1a')
        return ::testing::AssertionFailure() << "no end-of-file byte before a SAUCE record";
    // In a file of 1000 bytes the art is the first 871, the end-of-file byte is at 871, and the
    // record fills 872 to 999.
    parts.art = file.substr(0, file.size() - sauce_size - 1);
    parts.sauce = file.substr(file.size() - sauce_size);
    return ::testing::AssertionSuccess();
}

std::string local_day()
{
    // Local time, not UTC, because the day is compared with the date in the record that
    // rostrum-view writes.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y%m%d", &local);
    return day;
}

TEST(AnsiAndTextForms, TheSampleBulletinsFormsAreTheKeptOnes)
{
    Board board;
    Result ansi = form(board, fixture("bulletin_mud_flats.bin"), "ansi");
    EXPECT_EQ(ansi.status, 0);
    EXPECT_EQ(ansi.errors, "");
    AnsiFile parts;
    ASSERT_TRUE(split_ansi(ansi.output, parts));
    // Only the art is compared with a kept file: the record holds the day of the run, so it
    // differs from one day to the next. Both sides go through shown() so that a failure prints
    // control bytes readably.
    EXPECT_EQ(shown(parts.art), shown(fixture("bulletin_mud_flats.ans")));

    Result text = form(board, fixture("bulletin_mud_flats.bin"), "text");
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.errors, "");
    EXPECT_EQ(shown(text.output), shown(fixture("bulletin_mud_flats.asc")));
}

TEST(AnsiAndTextForms, DrawTheBulletinsCellsAndNoControlByte)
{
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.what);
        Board board;
        Cells expected = with_stand_ins(cells_of(sample.bulletin));
        // Guards the comparisons below, which two empty grids would also pass.
        ASSERT_EQ(expected.size(), 14u);

        Result ansi = form(board, sample.bulletin, "ansi");
        EXPECT_EQ(ansi.status, 0);
        AnsiFile parts;
        ASSERT_TRUE(split_ansi(ansi.output, parts));
        Cells drawn;
        std::string problem;
        // A failure here does not end the test, so the next check still shows how far the art was
        // read before the problem.
        EXPECT_TRUE(cells_of_ansi(parts.art, drawn, problem)) << problem;
        EXPECT_EQ(drawn, expected);
        // The last line must be ended and the colour set back, so that whatever a terminal prints
        // next starts at the left in its own colour. cells_of_ansi cannot tell this, as it drops
        // the empty last line.
        EXPECT_TRUE(parts.art.ends_with("\r\n\x1b[0m")) << shown(parts.art);

        // Code page 437 as it stands, CR LF line ends, and in place of each
        // control byte its stand-in, the same as in the art.
        Result text = form(board, sample.bulletin, "text");
        EXPECT_EQ(text.status, 0);
        // The text form has no colour, so the expected bytes are the cells' own, line by line.
        std::string lines;
        for (const auto& line : expected) {
            for (const Cell& cell : line)
                lines += static_cast<char>(cell.byte);
            lines += "\r\n";
        }
        EXPECT_EQ(shown(text.output), shown(lines));
    }
}

TEST(AnsiForm, TheSauceRecordDescribesTheArt)
{
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.what);
        Board board;
        // The day is taken on both sides of the run, and either is accepted below, so that a run
        // across midnight does not fail.
        std::string before = local_day();
        Result ansi = form(board, sample.bulletin, "ansi");
        std::string after = local_day();
        EXPECT_EQ(ansi.status, 0);
        AnsiFile parts;
        ASSERT_TRUE(split_ansi(ansi.output, parts));
        const std::string& record = parts.sauce;
        // Reads an unsigned number stored low byte first, by going from its last byte down to its
        // first. The two bytes 0x50 0x00 give 0, then 0 * 256 + 0x50, which is 80.
        auto number = [&](std::size_t at, std::size_t bytes) {
            unsigned long value = 0;
            for (std::size_t i = bytes; i-- > 0;)
                value = value << 8 | static_cast<unsigned char>(record[at + i]);
            return value;
        };
        // The title field takes the same small square for a control byte as the art does. In the
        // hostile title 0x1B and 0x1A become 0xFE, while 0x9B stays, being a printable character
        // in code page 437. Neither title holds a NUL, which would be a blank in the art.
        std::string title = sample.title;
        for (char& c : title)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '\xFE';
        // The field is 35 bytes wide and filled up with blanks, not NULs.
        title.resize(35, ' ');
        EXPECT_EQ(record.substr(0, 7), "SAUCE00");
        EXPECT_EQ(shown(record.substr(7, 35)), shown(title));
        EXPECT_EQ(record.substr(42, 20), std::string(20, ' '));  // author
        EXPECT_EQ(record.substr(62, 20), std::string(20, ' '));  // group
        std::string date = record.substr(82, 8);
        EXPECT_TRUE(date == before || date == after) << date;
        // The end-of-file byte is not counted, so the size must equal what split_ansi left in art.
        EXPECT_EQ(number(90, 4), parts.art.size());  // the bytes before the end-of-file byte
        EXPECT_EQ(number(94, 1), 1u);                // character art
        EXPECT_EQ(number(95, 1), 1u);                // ANSi
        EXPECT_EQ(number(96, 2), 80u);               // columns
        EXPECT_EQ(number(98, 2), 14u);               // lines
        EXPECT_EQ(number(100, 4), 0u);               // TInfo3 and 4
        EXPECT_EQ(number(104, 1), 0u);               // no comments
        EXPECT_EQ(number(105, 1), 0u);               // no flags
        // The font's name is filled up with NULs, unlike the text fields above: 7 bytes of name
        // and 15 NULs make the 22 bytes from 106 to the record's end at 128.
        EXPECT_EQ(shown(record.substr(106)), shown(std::string("IBM VGA") + std::string(15, '\0')));
    }
}

// Whether the png form can be tested here, and why not.
std::string why_no_png_test()
{
#if !VIEW_DRAWS_PNG
    // A test skips with whatever text is returned here; empty means that it can run. The build's
    // two conditions are settled by the preprocessor, and only when both hold is the command
    // looked for at run time.
    return "rostrum-view was built without libansilove (Debian: libansilove-dev), so it draws no png form";
#elif !VIEW_TESTS_READ_PNG
    return "the tests were built without libpng (Debian: libpng-dev) to read the image";
#else
    if (output_of("command -v ansilove").empty())
        return "the ansilove command (Debian: ansilove) is not installed";
    return "";
#endif
}

TEST(PngForm, IsTheImageTheAnsiloveCommandDrawsOfTheAnsiForm)
{
    if (std::string why = why_no_png_test(); !why.empty())
        GTEST_SKIP() << why;
    for (const Sample& sample : samples()) {
        SCOPED_TRACE(sample.what);
        Board board;
        board.write("TOPTEN.TXT", sample.bulletin);
        // The art has to be in a file for the ansilove command to read, while the png form under
        // test is taken from standard output.
        ASSERT_EQ(e2e::run(board, view({"--format=ansi", "-o", "TOPTEN.ANS", "TOPTEN.TXT"})).status, 0);
        Result png = e2e::run(board, view({"--format=png", "TOPTEN.TXT"}));
        EXPECT_EQ(png.status, 0);
        EXPECT_EQ(png.errors, "");
        std::string directory = quoted_for_shell(board.directory());
        // The command's messages are caught as well, so that they can be shown if its image cannot
        // be decoded.
        std::string said = output_of("cd " + directory + " && ansilove -o REFERENCE.PNG TOPTEN.ANS 2>&1");
        Image ours, reference;
        std::string problem;
        ASSERT_TRUE(decode_png(png.output, ours, problem)) << problem;
        ASSERT_TRUE(decode_png(board.read("REFERENCE.PNG"), reference, problem)) << problem << "\n" << said;
        EXPECT_EQ(ours.width, 640u);  // 80 columns of 8 pixels
        EXPECT_EQ(ours.width, reference.width);
        EXPECT_EQ(ours.height, reference.height);
        std::size_t differing = 0;
        // The size checks above let the test go on, so the loop stops at the end of the smaller
        // image. Counting the differences gives one failure instead of one for each pixel.
        for (std::size_t i = 0; i < ours.pixels.size() && i < reference.pixels.size(); ++i)
            differing += ours.pixels[i] != reference.pixels[i];
        EXPECT_EQ(differing, 0u);

        // The field's own reader finds the record the art describes.
        std::string record = output_of("cd " + directory + " && ansilove -s TOPTEN.ANS 2>&1");
        // The line end is part of each text looked for, so that "Tinfo1: 80" is not found in a
        // longer number such as 800.
        for (const char* field : {"Datatype: 1\n", "Filetype: 1\n", "Tinfo1: 80\n", "Tinfo2: 14\n",
                                  "Tinfos: IBM VGA\n"})
            EXPECT_NE(record.find(field), std::string::npos) << field << " not in:\n" << record;
    }
}

TEST(PngForm, EachCellIsDrawnInItsCodesColourOnBlack)
{
    if (std::string why = why_no_png_test(); !why.empty())
        GTEST_SKIP() << why;
    // sample is an index into samples() and so into images, which is filled in the same order.
    struct Case {
        std::size_t sample;
        unsigned line, column;  // from 1
        std::uint32_t colour;
        const char* what;
    };
    const Case cases[] = {
        {0, 1, 1, 0xAAAAAA, "the heading, before any colour code"},
        {0, 3, 5, 0xAAAAAA, "a frame shade"},
        {0, 4, 8, 0xAA0000, "the box's corner"},
        {0, 5, 9, 0x00AA00, "a column heading"},
        {0, 6, 20, 0x00AAAA, "a caller's name"},
        {0, 12, 9, 0x555555, "the drop shadow"},
        {0, 12, 5, 0xAAAAAA, "a shade after the shadow edge's grey on the line before"},
        {1, 6, 20, 0x00AAAA, "the stand-in for ESC in a name"},
        {1, 1, 5, 0xAAAAAA, "the stand-in for ESC in the board title"},
    };
    Board board;
    // Each sample is drawn once, before the cases, as several of them look at the same image.
    std::vector<Image> images;
    for (const Sample& sample : samples()) {
        Result png = form(board, sample.bulletin, "png");
        ASSERT_EQ(png.status, 0) << png.errors;
        Image image;
        std::string problem;
        ASSERT_TRUE(decode_png(png.output, image, problem)) << problem;
        images.push_back(image);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image& image = images[c.sample];
        // A cell is 8 by 16 pixels: each is its colour or black, and some
        // are its colour.
        bool coloured = false;
        for (unsigned y = (c.line - 1) * 16; y < c.line * 16; ++y)
            for (unsigned x = (c.column - 1) * 8; x < c.column * 8; ++x) {
                // An image with too few lines ends the test here instead of being read past its
                // last row.
                ASSERT_LT(y, image.height);
                std::uint32_t pixel = image.at(x, y);
                ASSERT_TRUE(pixel == c.colour || pixel == 0) << std::hex << pixel << " at " << std::dec << x << "," << y;
                coloured = coloured || pixel == c.colour;
            }
        // A cell left wholly black would pass the pixel check above, so at least one pixel must
        // have the colour.
        EXPECT_TRUE(coloured);
    }
}

TEST(PngForm, WithoutTheRendererItIsRefusedSayingWhy)
{
    Board board;
    board.write("TOPTEN.TXT", fixture("bulletin_mud_flats.bin"));
    // An image from before stands under the output's name, so the test can see that a refused run
    // leaves it as it was.
    board.write("TOPTEN.PNG", "last night's image");
    Options options = view({"--format=png", "-o", "TOPTEN.PNG", "TOPTEN.TXT"});
    // The same options, run with a second build of the program that has no renderer.
    options.program = VIEW_PROGRAM_WITHOUT_PNG;
    Result result = e2e::run(board, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors,
              "rostrum-view: cannot draw the png form: this rostrum-view was built without libansilove, "
              "which draws it (Debian: libansilove-dev)\n");
    EXPECT_EQ(board.read("TOPTEN.PNG"), "last night's image");
    // The exact list of names also shows that the refused run left no temporary or half-written
    // file behind.
    EXPECT_EQ(board.names(), (std::vector<std::string>{"TOPTEN.PNG", "TOPTEN.TXT"}));
}

TEST(PngForm, IsNotWrittenToATerminal)
{
    Board board;
    board.write("TOPTEN.TXT", fixture("bulletin_mud_flats.bin"));
    // Standard output has to be a terminal here, which is why this test does not go through
    // form().
    e2e::Terminal terminal(board, view({"--format=png", "TOPTEN.TXT"}));
    EXPECT_EQ(terminal.finish(), 1);
    // The message is all that the terminal got, so no byte of the image came before it.
    EXPECT_EQ(terminal.shown,
              "rostrum-view: will not write the png form to a terminal: name a file with --output, "
              "or redirect standard output\n");
}

}  // namespace
}  // namespace rostrum::view_tests
