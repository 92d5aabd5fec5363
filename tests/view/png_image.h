// A PNG image's pixels, read with libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rostrum::view_tests {

struct Image {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row

    std::uint32_t at(unsigned x, unsigned y) const { return pixels[y * width + x]; }
};

// False, with libpng's reason in problem, when the bytes are no PNG image.
bool decode_png(const std::string& bytes, Image& image, std::string& problem);

// The width and height a PNG image's header gives.
bool png_size(const std::string& bytes, unsigned& width, unsigned& height);

}  // namespace rostrum::view_tests
