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

bool InRows(const std::vector<ChartRaster::RowSpan>& spans, int y)
{
    for (const ChartRaster::RowSpan& span : spans)
        if (y >= span.first && y <= span.last)
            return true;
    return false;
}

// The surface's lines take their own roads (run by run, no test per pixel inside the
// picture); the image's go pixel by pixel. Every slope, direction and width, inside the
// picture and across its edges, must cover the same pixels, in rows the surface noted as
// drawn in.
TEST(ChartRaster, SurfaceAndImageTakeTheSamePixelsForEverySegment)
{
    constexpr int W = 48, H = 48, STRIDE_WORDS = W + 3; // rows of a surface may be padded
    int differ = 0, drawn = 0, unnoted = 0;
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
                    const std::vector<ChartRaster::RowSpan> noted = surface.DrawnRows();
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x)
                        {
                            const bool inImage = rgb[(y * W + x) * 3] == 255;
                            const bool inSurface = words[y * STRIDE_WORDS + x] == 0xffffffffu;
                            drawn += inImage;
                            differ += inImage != inSurface;
                            unnoted += inSurface && !InRows(noted, y);
                        }
                    for (int y = 0; y < H; ++y)
                        for (int x = W; x < STRIDE_WORDS; ++x)
                            differ += words[y * STRIDE_WORDS + x] != 0; // nothing in the padding
                }
    EXPECT_GT(drawn, 10000);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(unnoted, 0);
}

// A picture under the drawing is put back in the rows drawn in alone: each part's rows
// (a chart's line each) stay apart from the next part's, unless they touch.
TEST(ChartRaster, DrawnRowsAreThoseOfEachPart)
{
    struct Case
    {
        const char* what;
        std::vector<ChartRaster::RowSpan> lines; // one vertical line per part, rows first..last
        std::vector<ChartRaster::RowSpan> rows;
    };
    const Case cases[] = {
        {"apart", {{2, 4}, {10, 12}}, {{2, 4}, {10, 12}}},
        {"overlapping", {{2, 8}, {5, 12}}, {{2, 12}}},
        {"touching", {{2, 4}, {5, 6}}, {{2, 6}}},
        {"bottom up", {{20, 25}, {2, 4}, {10, 11}}, {{2, 4}, {10, 11}, {20, 25}}},
        {"one inside another", {{2, 30}, {10, 12}}, {{2, 30}}},
        {"partly off the picture", {{-5, 3}, {35, 50}}, {{0, 3}, {35, 39}}},
        {"wholly off the picture", {{-9, -2}, {5, 6}}, {{5, 6}}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint32_t> words(10 * 40, 0);
        ChartRaster surface(words.data(), 10, 40, 10 * 4);
        surface.NewPart(); // nothing drawn yet: an empty part
        for (const ChartRaster::RowSpan& line : c.lines)
        {
            surface.NewPart();
            surface.Line(5, line.first, 5, line.last, 2, {255, 255, 255});
        }
        const std::vector<ChartRaster::RowSpan> rows = surface.DrawnRows();
        ASSERT_EQ(rows.size(), c.rows.size()) << c.what;
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ(rows[i].first, c.rows[i].first) << c.what;
            EXPECT_EQ(rows[i].last, c.rows[i].last) << c.what;
        }
    }
}

} // namespace
