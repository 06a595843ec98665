// The one conversion to RGBA: alpha from the alpha channel, else the AND mask, else opaque; a
// transparent pixel black; an image that does not hold what its size says refused.
#include <gtest/gtest.h>

#include "platform/imaging/rgba.h"

namespace {

imaging::IconImage Image(std::vector<uint32_t> colour, std::vector<uint8_t> andMask, bool alphaChannel) {
    imaging::IconImage image;
    image.width = static_cast<int32_t>(colour.size());
    image.height = 1;
    image.colour = std::move(colour);
    image.andMask = std::move(andMask);
    image.alphaChannel = alphaChannel;
    return image;
}

TEST(Rgba, AlphaComesFromTheChannelElseTheMaskAndATransparentPixelIsBlack) {
    const struct {
        const char* what;
        imaging::IconImage image;
        std::vector<uint8_t> rgba;
    } cases[] = {
        {"alpha channel, the mask ignored", Image({0x80112233u, 0x00445566u, 0xFF778899u}, {1, 0, 1}, true),
         {0x11, 0x22, 0x33, 0x80, 0, 0, 0, 0, 0x77, 0x88, 0x99, 0xFF}},
        {"AND mask", Image({0x00112233u, 0x00445566u}, {0, 1}, false), {0x11, 0x22, 0x33, 0xFF, 0, 0, 0, 0}},
        {"no mask: opaque", Image({0x00112233u, 0xAB445566u}, {}, false), {0x11, 0x22, 0x33, 0xFF, 0x44, 0x55, 0x66, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        imaging::Picture picture;
        ASSERT_TRUE(imaging::ToPicture(c.image, &picture));
        EXPECT_EQ(picture.width, c.image.width);
        EXPECT_EQ(picture.height, 1);
        EXPECT_EQ(picture.rgba, c.rgba);
    }
    imaging::Picture picture;
    EXPECT_FALSE(imaging::ToPicture(Image({1, 2}, {0}, false), &picture));  // a mask of another size
    EXPECT_FALSE(imaging::ToPicture(Image({}, {}, true), &picture));       // no pixels
    imaging::IconImage shortColour = Image({1, 2}, {}, true);
    shortColour.height = 2;
    EXPECT_FALSE(imaging::ToPicture(shortColour, &picture));
}

}  // namespace
