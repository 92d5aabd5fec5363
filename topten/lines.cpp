#include "topten/lines.h"

#include <cstring>

namespace topten {

namespace {

// Before a block, the start of a line that the last block did not end: at
// most the longest line and its CR.
constexpr std::size_t line_start_room = longest_line + 1;
constexpr char end_of_file_byte = 0x1A;

}  // namespace

LineSource::LineSource(system::Input file)
    : file_(file), block_size_(system::input_block_size()), buffer_(new char[block_size_ + line_start_room])
{
}

bool LineSource::next_from_blocks(Line& line)
{
    for (;;) {
        std::size_t kept = end_ - start_;
        const char* at = buffer_.get() + start_;
        if (const void* found = std::memchr(at, '\n', kept)) {
            std::size_t length = static_cast<std::size_t>(static_cast<const char*>(found) - at);
            line_from(length, line);
            start_ += length + 1;
            at_line_start_ = true;
            return true;
        }
        if (kept > longest_line + 1) {
            // Too long whatever follows: only its end is still looked for.
            skipping_ = true;
            start_ = end_;
            kept = 0;
        }
        if (ended_) {
            if (kept == 0 && !skipping_)
                return false;
            line_from(kept, line);
            start_ = end_;
            at_line_start_ = false;
            return true;
        }
        fill();
        if (!outcome_)
            return false;
    }
}

// Moves what is kept to the buffer's start and reads a block after it.
void LineSource::fill()
{
    std::size_t kept = end_ - start_;
    std::memmove(buffer_.get(), buffer_.get() + start_, kept);
    start_ = 0;
    end_ = kept;
    std::size_t got = 0;
    outcome_ = system::read_input(file_, buffer_.get() + end_, block_size_, got);
    if (!outcome_)
        return;
    if (const void* mark = std::memchr(buffer_.get() + end_, end_of_file_byte, got)) {
        block_end_ = end_ + got;
        got = static_cast<std::size_t>(static_cast<const char*>(mark) - (buffer_.get() + end_));
        after_mark_ = end_ + got + 1;
        marked_ = true;
        ended_ = true;
    }
    end_ += got;
    ended_ = ended_ || got == 0;
}

long LineSource::stopped_early()
{
    if (!marked_)
        return 0;
    // DOS editors end a file with a 0x1A, some pad its last block with
    // them: neither is worth a word.
    auto only_ends = [this](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (char c = buffer_[i]; c != end_of_file_byte && c != '\r' && c != '\n')
                return false;
        return true;
    };
    bool more = !only_ends(after_mark_, block_end_);
    for (std::size_t got = 1; !more && got > 0;) {
        // What cannot be read after the mark is left unread all the same.
        if (!system::read_input(file_, buffer_.get(), block_size_ + line_start_room, got))
            break;
        more = !only_ends(0, got);
    }
    return more ? number_ + (at_line_start_ ? 1 : 0) : 0;
}

}  // namespace topten
