// Fixed texts built at compile time from runs of bytes, so that a piece
// reads like its layout ("\gy", then 69 shade cells) and its declared
// length is checked against what it holds.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace rostrum {

struct Run {
    std::string_view bytes;
    std::size_t times = 1;
};

template <std::size_t Length>
struct Piece {
    char bytes[Length];
    constexpr std::string_view view() const { return {bytes, Length}; }
    constexpr operator std::string_view() const { return view(); }
};

// Not constexpr: a piece whose runs do not add up to its declared length
// reaches this call and so does not compile.
void piece_length_differs_from_declared();

template <std::size_t Length>
consteval Piece<Length> make_piece(std::initializer_list<Run> runs)
{
    Piece<Length> piece{};
    std::size_t at = 0;
    for (const Run& run : runs)
        for (std::size_t i = 0; i < run.times; ++i)
            for (char byte : run.bytes) {
                if (at == Length)
                    piece_length_differs_from_declared();
                piece.bytes[at++] = byte;
            }
    if (at != Length)
        piece_length_differs_from_declared();
    return piece;
}

}  // namespace rostrum
