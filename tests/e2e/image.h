// Pictures as the tests compare them: screenshots, files read through
// ImageMagick, text rendered for comparison, and the measures of how two of
// them differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv::e2e {

struct Point {
    int x = 0;
    int y = 0;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Pixels as 0xRRGGBB, row by row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    Image Crop(int x, int y, int w, int h) const;
    bool operator==(const Image&) const = default;
};

// Reads a picture file through ImageMagick, independently of the program's
// own bitmap reader; `alpha` receives the opacity as grey levels if given.
Image ReadPicture(const std::string& file, Image* alpha = nullptr);

// The bounding box of the pixels that differ from the image's most common
// colour by more than the threshold in any channel: where text was drawn.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};
Box InkBox(const Image& image, int threshold = 96);

// Text rendered off-screen with the given Pango font, on white.
Image RenderText(const std::string& text, const std::string& font);

// Share of sampled client pixels of the warped picture (the 490 x 490 grid
// from the client's corner, cut to the image) whose colour appears in the
// picture within `slack` texels of where the undisturbed grid samples it.
double PictureMatch(const Image& client, const Image& picture, int slack = 4);
Image FlippedVertically(const Image& picture);
// Empty when the client shows the warped picture in the grid's corner (a
// PictureMatch of at least 0.97) and white wherever the grid does not reach;
// otherwise what is wrong.
std::string PictureOnWhiteProblem(const Image& client, const Image& picture);

// Share of pixels that differ between two images of the same size.
double Changed(const Image& a, const Image& b);
// Share of pixels of `after` whose colour is nowhere within `radius` pixels
// of the same place in `before`: a change beyond a small shift.
double Disturbed(const Image& before, const Image& after, int radius = 3);

} // namespace zv::e2e
