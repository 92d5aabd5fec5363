// rostrum-view's web page, loaded in a real browser: headless Chromium,
// driven through its DevTools protocol. Nothing is added to the page; the
// test only asks the browser what it rendered.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "browser.h"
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

// Turns UTF-8 into code points, one for each character, so that a line's length can be compared in
// cells. It expects well-formed text; if the last character is cut short, the loop stops at the
// end of the string.
std::u32string decoded(const std::string& utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the lead byte's own bits: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. For E2 86 90 the lead gives 2, the next byte makes it 0x86 and the last 0x2190,
        // the left arrow.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// Splits at LF and drops a CR before it, so the program's output and the browser's text can be
// compared whichever line end they use. A final line end adds no empty line. "a\r\nb" gives "a"
// and "b".
std::vector<std::u32string> lines_of(const std::string& utf8)
{
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    // end > start keeps an empty line from looking at the byte before it, which belongs to the
    // line above or lies outside the string.
    for (std::size_t end; (end = utf8.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(decoded(utf8.substr(start, end - start - (end > start && utf8[end - 1] == '\r'))));
    if (start < utf8.size())
        lines.push_back(decoded(utf8.substr(start)));
    return lines;
}

// The way back from decoded(), for readable failure messages. Three bytes are the longest it
// writes, so each code point must be below 0x10000, as those of code page 437 are. U+00A2 becomes
// C2 A2.
std::string utf8_of(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "#AA0000" as the browser computes it: "rgb(170, 0, 0)".
std::string computed(const std::string& vga)
{
    // at is where a pair of hex digits starts: 1 for red, 3 for green, 5 for blue, after the # at
    // 0. "#555555" gives 85 three times. The result is compared as text, so the blanks after the
    // commas count.
    auto channel = [&](int at) { return std::stoi(vga.substr(static_cast<std::size_t>(at), 2), nullptr, 16); };
    return "rgb(" + std::to_string(channel(1)) + ", " + std::to_string(channel(3)) + ", " +
           std::to_string(channel(5)) + ")";
}

// What the page rendered: its text, each character's colour and box, and
// what the document is made of.
const char* const rendered = R"((() => {
  const pre = document.querySelector('pre');
  const lines = [[]];
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let node; (node = walker.nextNode());) {
    const colour = getComputedStyle(node.parentElement).color;
    let offset = 0;
    for (const character of node.data) {
      if (character === '\n') {
        lines.push([]);
      } else {
        const range = document.createRange();
        range.setStart(node, offset);
        range.setEnd(node, offset + character.length);
        const box = range.getBoundingClientRect();
        lines[lines.length - 1].push([character, colour, box.left, box.top, box.width, box.height]);
      }
      offset += character.length;
    }
  }
  const style = getComputedStyle(pre);
  const outer = pre.getBoundingClientRect();
  const px = (value) => parseFloat(value);
  return {
    text: pre.innerText,
    title: document.title,
    charset: document.characterSet,
    elements: [...document.querySelectorAll('*')].map((e) => e.tagName),
    attributes: [...document.querySelectorAll('*')].flatMap((e) => [...e.attributes].map((a) => a.name)),
    backgrounds: [getComputedStyle(document.documentElement).backgroundColor,
                  getComputedStyle(document.body).backgroundColor, style.backgroundColor],
    content: [outer.left + px(style.paddingLeft), outer.top + px(style.paddingTop),
              outer.width - px(style.paddingLeft) - px(style.paddingRight),
              outer.height - px(style.paddingTop) - px(style.paddingBottom)],
    lines: lines,
  };
})())";

// Two sources give what is expected: the program's own preview for the characters, and cells_of
// for the colours. The page must agree with both, cell by cell, then hold nothing but plain
// markup, and at last is checked as a picture.
TEST(HtmlForm, AsABrowserRendersIt)
{
    std::string chromium = Browser::find();
    if (chromium.empty())
        GTEST_SKIP() << "chromium is not installed (Debian: chromium), so the web page is not loaded";
    struct Sample {
        const char* what;
        std::string bulletin;
        std::string title;  // the heading line as the page's title shows it
    };
    // The page shows control bytes as a PC screen draws them, not as the square of the other
    // forms: 0x1B is a left arrow, 0x1A a right arrow and 0x9B a cent sign. That is why
    // with_stand_ins is not used in this test.
    const Sample samples[] = {
        {"the sample board", fixture("bulletin_mud_flats.bin"), "MUD FLATS BBS Top Ten Callers:"},
        {"hostile names", hostile_bulletin(),
         "<B>&\"\u2190[5mEVIL\u2192\u00A2 Top Ten Callers:"},
    };
    Board board;
    // The browser's profile goes beside the board's directory, not into it. Declared after the
    // board, the browser is also destroyed before it.
    Browser browser(chromium, board.directory() + "/..");
    ASSERT_TRUE(browser.ready()) << browser.problem();
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.what);
        board.write("TOPTEN.TXT", sample.bulletin);
        Result made = e2e::run(board, view({"--format=html", "-o", "TOPTEN.HTML", "TOPTEN.TXT"}));
        ASSERT_EQ(made.status, 0) << made.errors;
        // The characters a PC screen shows, as the preview shows them.
        Result preview = e2e::run(board, view({"--color=never", "TOPTEN.TXT"}));
        ASSERT_EQ(preview.status, 0) << preview.errors;
        std::vector<std::u32string> expected = lines_of(preview.output);
        Cells cells = cells_of(sample.bulletin);
        // Both lists are walked with one line number below, so they must be equally long.
        ASSERT_EQ(expected.size(), cells.size());

        std::string url = "file://" + e2e::path_in(board, "TOPTEN.HTML");
        ASSERT_TRUE(browser.open(url)) << browser.problem();
        // The script returns one object. Each character in its lines is an array of the character,
        // colour, left, top, width and height, in that order; the indexes below rely on it.
        nlohmann::json page = browser.evaluate(rendered);
        ASSERT_FALSE(page.is_null()) << browser.problem();

        EXPECT_EQ(page["charset"], "UTF-8");
        EXPECT_EQ(page["title"], sample.title);
        // Rendered text, line by line, and each cell's colour.
        std::vector<std::u32string> text = lines_of(page["text"].get<std::string>());
        // Only surplus empty lines at the end are dropped, so a missing line or extra text still
        // fails the next check.
        while (text.size() > expected.size() && text.back().empty())
            text.pop_back();
        ASSERT_EQ(text.size(), expected.size());
        for (std::size_t line = 0; line < expected.size(); ++line)
            EXPECT_EQ(utf8_of(text[line]), utf8_of(expected[line])) << "line " << line + 1;
        const nlohmann::json& lines = page["lines"];
        // Not equality, because the script opens a new line after each line end, and so has an
        // empty one after the last.
        ASSERT_GE(lines.size(), cells.size());
        // One cell's width, from the panel's first line, 73 cells wide.
        ASSERT_EQ(lines[2].size(), 73u);
        // From the first cell's left edge to the 73rd's is 72 steps. If the edges are 576 pixels
        // apart, a cell is 8 wide. Measuring over the whole line evens out rounding.
        double width = (lines[2][72][2].get<double>() - lines[2][0][2].get<double>()) / 72;
        for (std::size_t line = 0; line < cells.size(); ++line) {
            SCOPED_TRACE("line " + std::to_string(line + 1));
            ASSERT_EQ(lines[line].size(), cells[line].size());
            for (std::size_t column = 0; column < cells[line].size(); ++column) {
                const nlohmann::json& shown = lines[line][column];
                EXPECT_EQ(shown[1], computed(cells[line][column].colour)) << "column " << column + 1;
                // All on one line, in the columns of an even grid.
                double left = page["content"][0].get<double>() + static_cast<double>(column) * width;
                EXPECT_NEAR(shown[2].get<double>(), left, 0.5) << "column " << column + 1;
                // A line that wrapped would have characters with a different top from its first.
                EXPECT_NEAR(shown[3].get<double>(), lines[line][0][3].get<double>(), 0.5) << "column " << column + 1;
            }
        }
        // These are of the html, body and pre elements. Each must set black itself: a transparent
        // one would be computed as rgba(0, 0, 0, 0).
        for (const auto& background : page["backgrounds"])
            EXPECT_EQ(background, "rgb(0, 0, 0)");

        // Nothing but the page itself is asked for, and the browser
        // reports nothing (a blocked resource, a script).
        for (const nlohmann::json& event : browser.events()) {
            std::string method = event.value("method", "");
            if (method == "Network.requestWillBeSent") {
                // A style sheet, font or image fetched from elsewhere would show up as a request
                // for another address.
                EXPECT_EQ(event["params"]["request"]["url"], url);
            }
            EXPECT_NE(method, "Log.entryAdded") << event.dump();
            EXPECT_NE(method, "Runtime.consoleAPICalled") << event.dump();
            EXPECT_NE(method, "Runtime.exceptionThrown") << event.dump();
        }
        // Made of these alone: no script, no image, no link to a style
        // sheet or a font.
        for (const auto& element : page["elements"]) {
            std::string name = element;
            EXPECT_TRUE(name == "HTML" || name == "HEAD" || name == "META" || name == "TITLE" || name == "STYLE" ||
                        name == "BODY" || name == "PRE" || name == "SPAN")
                << name;
        }
        // With no style, href, src or event handler among the names, the page can neither link,
        // load nor run anything through an attribute.
        for (const auto& attribute : page["attributes"]) {
            std::string name = attribute;
            EXPECT_TRUE(name == "lang" || name == "charset" || name == "http-equiv" || name == "content" ||
                        name == "name" || name == "class")
                << name;
        }

        // The panel's screenshot is 80 columns wide, the panel's 73
        // drawn in them and nothing past them.
        const nlohmann::json& content = page["content"];
        // The clip is the pre element without its padding, so x in the image counts from the first
        // cell's left edge. Capturing beyond the viewport keeps a panel larger than the window
        // whole, and scale 1 lets the cell width found above serve for the image.
        nlohmann::json shot = browser.call(
            "Page.captureScreenshot",
            {{"format", "png"},
             {"captureBeyondViewport", true},
             {"clip", {{"x", content[0]}, {"y", content[1]}, {"width", content[2]}, {"height", content[3]}, {"scale", 1}}}});
        ASSERT_FALSE(shot.is_null()) << browser.problem();
        std::string png = decoded_base64(shot["data"].get<std::string>());
        unsigned shot_width = 0, shot_height = 0;
        // The size is checked even where the tests were built without libpng; only the pixels
        // below need it.
        ASSERT_TRUE(png_size(png, shot_width, shot_height));
        EXPECT_NEAR(shot_width, 80 * width, 1.0);
#if VIEW_TESTS_READ_PNG
        Image image;
        std::string problem;
        ASSERT_TRUE(decode_png(png, image, problem)) << problem;
        bool frame_drawn = false;
        for (unsigned y = 0; y < image.height; ++y)
            for (unsigned x = 0; x < image.width; ++x) {
                // Columns count from 0 here, so the 73rd cell lies between 72 and 73. With cells 8
                // pixels wide its inner pixels are 577 to 583, and black is required from 588 on;
                // the half cell between leaves room for a glyph's soft edge.
                double column = x / width;
                if (column >= 73.5) {
                    ASSERT_EQ(image.at(x, y), 0u) << "drawn past the panel at " << x << "," << y;
                }
                frame_drawn = frame_drawn || (column > 72 && column < 73 && image.at(x, y) != 0);
            }
        // Without this a wholly black picture would pass, as the loop otherwise only asks that
        // nothing is drawn too far right.
        EXPECT_TRUE(frame_drawn) << "nothing drawn in column 73, the frame's last";
#endif
    }
}

}  // namespace
}  // namespace rostrum::view_tests
