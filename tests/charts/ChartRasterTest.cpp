/////////////////////////////////////////////////////////////////////////////
// Name:        tests/charts/ChartRasterTest.cpp
// Purpose:     Lines drawn into surface pixels against the same lines in image pixels
/////////////////////////////////////////////////////////////////////////////

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "charts/ChartRaster.h"

namespace
{

// The surface's lines take their own roads (steep ones run by run, no test per pixel
// inside the picture); the image's go pixel by pixel. Every slope, direction and width,
// inside the picture and across its edges, must cover the same pixels.
TEST(ChartRaster, SurfaceAndImageTakeTheSamePixelsForEverySegment)
{
    constexpr int W = 48, H = 48, STRIDE_WORDS = W + 3; // rows of a surface may be padded
    int differ = 0, drawn = 0;
    for (const int width : {1, 2})
        for (const int origin : {24, 3})
            for (int dx = -20; dx <= 20; ++dx)
                for (int dy = -20; dy <= 20; ++dy)
                {
                    std::vector<uint8_t> rgb(W * H * 3, 0);
                    std::vector<uint32_t> words(STRIDE_WORDS * H, 0);
                    ChartRaster image(rgb.data(), W, H);
                    ChartRaster surface(words.data(), W, H, STRIDE_WORDS * 4);
                    image.Line(origin, origin, origin + dx, origin + dy, width, {255, 255, 255});
                    surface.Line(origin, origin, origin + dx, origin + dy, width, {255, 255, 255});
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x)
                        {
                            const bool inImage = rgb[(y * W + x) * 3] == 255;
                            drawn += inImage;
                            differ += inImage != (words[y * STRIDE_WORDS + x] == 0xffffffffu);
                        }
                    for (int y = 0; y < H; ++y)
                        for (int x = W; x < STRIDE_WORDS; ++x)
                            differ += words[y * STRIDE_WORDS + x] != 0; // nothing in the padding
                }
    EXPECT_GT(drawn, 10000);
    EXPECT_EQ(differ, 0);
}

} // namespace
