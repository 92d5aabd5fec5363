#include "bulletin/bulletin.h"

#include <initializer_list>

#include "support/channel.h"
#include "support/piece.h"
#include "support/runtime.h"
#include "support/text.h"

namespace rostrum {

namespace {

// The board software's colour codes; they take no column on the screen.
constexpr std::string_view grey = "\\gy";
constexpr std::string_view red = "\\rd";
constexpr std::string_view green = "\\gr";
constexpr std::string_view cyan = "\\cy";
constexpr std::string_view dark_grey = "\\dg";

// Code page 437 box drawing: double horizontal strokes joined to single
// vertical ones.
constexpr std::string_view shade = "\xB2";
constexpr std::string_view vertical = "\xB3";
constexpr std::string_view horizontal = "\xCD";
constexpr std::string_view top_left = "\xD5";
constexpr std::string_view top_tee = "\xD1";
constexpr std::string_view top_right = "\xB8";
constexpr std::string_view bottom_left = "\xD4";
constexpr std::string_view bottom_tee = "\xCF";
constexpr std::string_view bottom_right = "\xBE";

constexpr auto indent = make_piece<4>({{" ", 4}});
// Each framed row comes to 73 columns once the three-byte colour codes are left out: here 4 of
// indent and 69 of shade.
constexpr auto frame_line = make_piece<72>({{grey}, {shade, 69}});
constexpr auto frame_edge = make_piece<6>({{grey}, {shade, 3}});
constexpr auto shadow_edge = make_piece<9>({{dark_grey}, {shade}, {grey}, {shade, 2}});
constexpr auto shadow_line = make_piece<75>({{shade, 4}, {dark_grey}, {shade, 63}, {grey}, {shade, 2}});
constexpr auto bar = make_piece<4>({{red}, {vertical}});
constexpr auto top_rule = make_piece<66>(
    {{red}, {top_left}, {horizontal, 30}, {top_tee}, {horizontal, 30}, {top_right}});
constexpr auto bottom_rule = make_piece<66>(
    {{red}, {bottom_left}, {horizontal, 30}, {bottom_tee}, {horizontal, 30}, {bottom_right}});
// 7 + 4 + 11 + 8 makes 30 columns, as wide as an entry and as each horizontal stroke of the rules.
constexpr auto column_heading = make_piece<33>({{green}, {"# Calls"}, {" ", 4}, {"User's Name"}, {" ", 8}});
constexpr std::string_view entry_colour = cyan;
constexpr std::string_view heading_tail = " Top Ten Callers: ";

// The longest line is the heading line with a title of 126 bytes.
constexpr std::size_t longest_line = 126 + heading_tail.size();

// Not copyable, because text_ works on this object's own storage_.
class Line {
public:
    Line() : text_{storage_} {}
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;
    // Returning the line itself lets a temporary be chained; it lives until the write call that
    // takes it has returned.
    Line& operator<<(std::string_view piece)
    {
        text_.append(piece);
        return *this;
    }
    std::string_view view() const { return text_.view(); }

private:
    char storage_[longest_line]{};
    TextBuffer text_;
};

// A service of its own, so that the call site of a failing write is the
// line of write_bulletin that wrote it: one line of the bulletin, made of
// the pieces.
ROSTRUM_SERVICE void write(std::initializer_list<std::string_view> pieces)
{
    ServiceCall call{ROSTRUM_RETURN_ADDRESS()};
    Line line;
    for (std::string_view piece : pieces)
        line << piece;
    write_line(line.view());
}

std::string_view text_of(const Entry& entry)
{
    return {entry.data(), entry.size()};
}

}  // namespace

void write_bulletin(std::string_view board_title, const EntryTable& entries)
{
    open_for_output(bulletin_file_name);
    write({board_title, heading_tail});
    write({" "});
    write({indent, frame_line});
    write({indent, frame_edge, top_rule, frame_edge});
    write({indent, frame_edge, bar, column_heading, bar, column_heading, bar, shadow_edge});
    for (std::size_t row = 0; row < 5; ++row)
        write({indent, frame_edge, bar, entry_colour, text_of(entries[row]), bar, entry_colour,
               text_of(entries[row + 5]), bar, shadow_edge});
    write({indent, frame_edge, bottom_rule, shadow_edge});
    write({indent, shadow_line});
    write({indent, frame_line});
    write({});
    close_channel();
}

}  // namespace rostrum
