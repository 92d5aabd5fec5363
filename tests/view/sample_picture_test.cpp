// The picture of the sample bulletin that the README shows is kept in
// docs/. It must be what the sample board's night draws with the programs
// of this build: the sample caller log ranked, the bulletin made and its
// png form drawn, as the sample-forms target does. A change to the lister,
// the bulletin or the renderer that alters the picture fails here until
// the kept one is made again.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"
#include "png_image.h"

namespace rostrum::view_tests {
namespace {

using e2e::Board;
using e2e::Options;
using e2e::Result;
using test_files::read_file;

std::string why_the_picture_cannot_be_drawn()
{
#if !VIEW_DRAWS_PNG
    return "rostrum-view was built without libansilove (Debian: libansilove-dev), so it draws no png form";
#elif !VIEW_TESTS_READ_PNG
    return "the tests were built without libpng (Debian: libpng-dev) to read the images";
#else
    return "";
#endif
}

TEST(SamplePicture, IsWhatTheSampleNightDrawsToday)
{
    if (std::string why = why_the_picture_cannot_be_drawn(); !why.empty())
        GTEST_SKIP() << why;
    Board board;
    Options night;
    night.program = "/bin/sh";
    night.arguments = {SAMPLE_FORMS_SCRIPT, PROGRAM_DIRECTORY, board.directory() + "/sample"};
    Result result = e2e::run(board, night);
    ASSERT_EQ(result.status, 0) << result.output << result.errors;

    Image drawn, kept;
    std::string problem;
    ASSERT_TRUE(decode_png(board.read("sample/TOPTEN.PNG"), drawn, problem)) << problem;
    ASSERT_TRUE(decode_png(read_file(SAMPLE_PICTURE), kept, problem)) << SAMPLE_PICTURE << ": " << problem;
    const char* remedy = "; make it again: cmake --build build --target sample-forms && "
                         "cp build/sample/TOPTEN.PNG docs/sample-bulletin.png";
    ASSERT_EQ(kept.width, drawn.width) << SAMPLE_PICTURE << remedy;
    ASSERT_EQ(kept.height, drawn.height) << SAMPLE_PICTURE << remedy;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
        differing += kept.pixels[i] != drawn.pixels[i];
    EXPECT_EQ(differing, 0u) << "pixels of " << SAMPLE_PICTURE << " differ from tonight's" << remedy;
}

}  // namespace
}  // namespace rostrum::view_tests
