/*
 * Turns PNG bytes in memory into 0xRRGGBB pixels through libpng's simplified interface, or says
 * why it cannot. Built without libpng, decode_png always fails with a fixed reason, while
 * png_size, which reads the header bytes itself, works in either build.
 */
#include "png_image.h"

#if VIEW_TESTS_READ_PNG
#include <png.h>
#endif

namespace rostrum::view_tests {

#if VIEW_TESTS_READ_PNG
bool decode_png(const std::string& bytes, Image& image, std::string& problem)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        problem = png.message;
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which counts from it: 3 bytes a pixel, whatever the file's own
    // format.
    png.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        problem = png.message;
        png_image_free(&png);
        return false;
    }
    image.width = png.width;
    image.height = png.height;
    image.pixels.resize(std::size_t{png.width} * png.height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
    return true;
}
#else
bool decode_png(const std::string&, Image&, std::string& problem)
{
    problem = "the tests were built without libpng";
    return false;
}
#endif

bool png_size(const std::string& bytes, unsigned& width, unsigned& height)
{
    // The two sizes end at byte 24. On false, width and height are left untouched.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return false;
    auto big_endian = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    width = big_endian(16);
    height = big_endian(20);
    return true;
}

}  // namespace rostrum::view_tests
