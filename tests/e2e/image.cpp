/*
 * Reads pictures as P6 pixmaps that ImageMagick's convert prints, packing each pixel as 0xRRGGBB,
 * and measures screenshots against such pictures. Distance, the largest per-channel difference, is
 * the tolerance used everywhere: within 8 counts as equal in PictureMatch and Disturbed, and
 * InkBox takes its threshold as a parameter. PictureMatch maps sampled client pixels to texels
 * with wrapping, and PictureOnWhiteProblem builds on it by also checking the white outside the
 * grid. Reading failures yield an empty image of width 0 rather than an error.
 */
#include "image.h"

#include "program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace zv::e2e {

namespace {

// P6 pixmaps from ImageMagick: "P6 <w> <h> 255" and RGB triples.
Image ReadPixmap(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // Skips the single whitespace byte that ends the header; without this step every pixel would
    // start one byte early.
    in.get();
    Image image;
    if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
        return image;
    size_t start = static_cast<size_t>(in.tellg());
    // A short or truncated output gives the empty image instead of reading past the end.
    if (bytes.size() < start + static_cast<size_t>(width) * height * 3)
        return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start);
    for (auto& pixel : image.pixels) {
        // For example, the bytes 0x12 0x34 0x56 become the pixel 0x123456.
        pixel = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        p += 3;
    }
    return image;
}

int Channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

// For example, (10,0,0) against (0,5,0) gives max(10,5,0) = 10.
int Distance(uint32_t a, uint32_t b) {
    return std::max({std::abs(Channel(a, 16) - Channel(b, 16)),
                     std::abs(Channel(a, 8) - Channel(b, 8)),
                     std::abs(Channel(a, 0) - Channel(b, 0))});
}

} // namespace

Image Image::Crop(int x, int y, int w, int h) const {
    Image part;
    // The left and top edges are clamped to 0, and the width and height are cut to what is left of
    // the image. A region entirely outside the image returns the empty image.
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = std::min(w, width - x);
    h = std::min(h, height - y);
    if (w <= 0 || h <= 0)
        return part;
    part.width = w;
    part.height = h;
    part.pixels.reserve(static_cast<size_t>(w) * h);
    for (int row = y; row < y + h; ++row)
        for (int column = x; column < x + w; ++column)
            part.pixels.push_back(at(column, row));
    return part;
}

Image ReadPicture(const std::string& file, Image* alpha) {
    if (alpha != nullptr)
        *alpha =
            ReadPixmap(Output("convert '" + file + "' -alpha extract -depth 8 ppm:- 2>/dev/null"));
    return ReadPixmap(Output("convert '" + file + "' -alpha off -depth 8 ppm:- 2>/dev/null"));
}

Box InkBox(const Image& image, int threshold) {
    std::map<uint32_t, int> counts;
    for (uint32_t pixel : image.pixels)
        ++counts[pixel];
    uint32_t background = 0;
    int most = 0;
    // std::map iterates in ascending pixel order and `>` keeps the first maximum, so among equally
    // common colours the lowest value becomes the background.
    for (auto [pixel, count] : counts)
        if (count > most) {
            most = count;
            background = pixel;
        }
    // The box starts inverted: with no ink, a 100 x 50 image gives {100, 50, 0, 0}, whose empty()
    // is true.
    Box box{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (Distance(image.at(x, y), background) > threshold) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // The box is exclusive, so ink at x = 7 makes right 8.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

Image RenderText(const std::string& text, const std::string& font) {
    std::string file = TempName("text.png");
    std::string textFile = TempName("text.txt");
    std::ofstream(textFile) << text;
    // The text goes through a file rather than the command line, so any characters in it reach
    // pango-view unquoted; both temporary files are removed after the read.
    Output("pango-view -q --dpi=96 --margin=4 --font='" + font + "' --output='" + file + "' '" +
           textFile + "' 2>/dev/null");
    Image image = ReadPicture(file);
    std::remove(file.c_str());
    std::remove(textFile.c_str());
    return image;
}

double PictureMatch(const Image& client, const Image& picture, int slack) {
    if (picture.width == 0 || client.width == 0)
        return 0;
    // Ten pixels per quad, 0.02 of the texture per quad.
    const int width = std::min(client.width, 490), height = std::min(client.height, 490);
    long sampled = 0, matched = 0;
    // Every fifth pixel is sampled, starting at 2 and staying two pixels off the edge. A 490 x 490
    // client gives 98 x 98 = 9604 samples.
    for (int y = 2; y < height - 2; y += 5)
        for (int x = 2; x < width - 2; x += 5) {
            uint32_t shown = client.at(x, y);
            // The factor 0.002 makes 500 client pixels span the texture once. For a 256-wide
            // picture, x = 247 gives 247.5 * 0.512 = 126.72, so u = 126.
            int u = static_cast<int>((x + 0.5) * 0.002 * picture.width);
            int v = static_cast<int>((y + 0.5) * 0.002 * picture.height);
            bool found = false;
            for (int dy = -slack; dy <= slack && !found; ++dy)
                for (int dx = -slack; dx <= slack && !found; ++dx) {
                    // Texture addressing wraps.
                    int tu = ((u + dx) % picture.width + picture.width) % picture.width;
                    int tv = ((v + dy) % picture.height + picture.height) % picture.height;
                    found = Distance(picture.at(tu, tv), shown) <= 8;
                }
            ++sampled;
            matched += found;
        }
    // Zero samples happen only for clients under five pixels on a side, and score 0.
    return sampled == 0 ? 0 : static_cast<double>(matched) / static_cast<double>(sampled);
}

std::string PictureOnWhiteProblem(const Image& client, const Image& picture) {
    constexpr uint32_t kWhite = 0xFFFFFF;
    constexpr int kGrid = 490;
    double match = PictureMatch(client, picture);
    if (match < 0.97)
        return "picture match " + std::to_string(match);
    long coloured = 0;
    for (int y = 0; y < client.height; ++y)
        for (int x = 0; x < client.width; ++x)
            if ((x >= kGrid || y >= kGrid) && client.at(x, y) != kWhite)
                ++coloured;
    if (coloured > 0)
        return std::to_string(coloured) + " pixels beside the grid are not white";
    return {};
}

Image FlippedVertically(const Image& picture) {
    Image flipped = picture;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            flipped.pixels[static_cast<size_t>(y) * picture.width + x] =
                picture.at(x, picture.height - 1 - y);
    return flipped;
}

double Changed(const Image& a, const Image& b) {
    // A size mismatch or an empty image counts as wholly changed (1).
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 1;
    long changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        changed += a.pixels[i] != b.pixels[i];
    return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

double Disturbed(const Image& before, const Image& after, int radius) {
    if (before.width != after.width || before.height != after.height || after.pixels.empty())
        return 1;
    long disturbed = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            bool found = false;
            for (int dy = -radius; dy <= radius && !found; ++dy)
                for (int dx = -radius; dx <= radius && !found; ++dx) {
                    int bx = x + dx, by = y + dy;
                    // Neighbours outside `before` never match. With radius 3, each pixel tries up
                    // to 49 positions and stops at the first within 8.
                    found = bx >= 0 && by >= 0 && bx < before.width && by < before.height &&
                            Distance(before.at(bx, by), after.at(x, y)) <= 8;
                }
            disturbed += !found;
        }
    return static_cast<double>(disturbed) / static_cast<double>(after.pixels.size());
}

} // namespace zv::e2e
