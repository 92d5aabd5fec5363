// A text file's lines, read in large blocks and handed over in place.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "topten/system.h"

namespace topten {

// The longest line kept, without its line end; a longer one is only marked.
constexpr std::size_t longest_line = 1024;

struct Line {
    long number = 0;        // from 1
    std::string_view text;  // without its line end; empty when too long
    bool too_long = false;
};

class LineSource {
public:
    explicit LineSource(system::Input file);

    // The next line: what comes before an LF, a CR before it dropped.
    // false at the end of the file, at a 0x1A byte (text files written by
    // DOS programs end with it), or when reading fails. The text stays
    // valid until the next call.
    bool next(Line& line)
    {
        // Most lines lie whole in the block at hand.
        const char* at = buffer_.get() + start_;
        if (const void* found = std::memchr(at, '\n', end_ - start_)) {
            auto length = static_cast<std::size_t>(static_cast<const char*>(found) - at);
            line_from(length, line);
            start_ += length + 1;
            at_line_start_ = true;
            return true;
        }
        return next_from_blocks(line);
    }
    // How reading went: a failure, if it failed.
    system::Outcome outcome() const { return outcome_; }
    // Once the lines are over: the number of the line where a 0x1A byte
    // ended them, when more than 0x1A bytes and line ends came after it
    // (0 otherwise). Reads on to tell.
    long stopped_early();

private:
    bool next_from_blocks(Line& line);
    void line_from(std::size_t length, Line& line)
    {
        std::string_view text(buffer_.get() + start_, length);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        line.number = ++number_;
        line.too_long = skipping_ || text.size() > longest_line;
        line.text = line.too_long ? std::string_view() : text;
        skipping_ = false;
    }
    void fill();

    system::Input file_;
    std::size_t block_size_;
    std::unique_ptr<char[]> buffer_;
    std::size_t start_ = 0;  // what is not handed over yet: [start_, end_)
    std::size_t end_ = 0;
    bool ended_ = false;     // the end, or the 0x1A, is in the buffer
    bool skipping_ = false;  // inside a line too long to keep
    bool at_line_start_ = true;
    long number_ = 0;
    bool marked_ = false;         // a 0x1A ended the lines
    std::size_t after_mark_ = 0;  // what the block held after it: [after_mark_, block_end_)
    std::size_t block_end_ = 0;
    system::Outcome outcome_;
};

}  // namespace topten
