// A text string built in place in a fixed buffer: no heap.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace rostrum {

class TextBuffer {
public:
    explicit TextBuffer(std::span<char> storage) : storage_(storage) {}

    // Bytes past the buffer's end are dropped; callers size their buffers
    // for the longest text they compose.
    void append(char byte)
    {
        if (length_ < storage_.size())
            storage_[length_++] = byte;
    }
    void append(std::string_view bytes)
    {
        for (char byte : bytes)
            append(byte);
    }
    void append_repeated(char byte, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            append(byte);
    }

    std::string_view view() const { return {storage_.data(), length_}; }

private:
    std::span<char> storage_;
    std::size_t length_ = 0;
};

}  // namespace rostrum
