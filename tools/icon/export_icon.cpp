// Writes the program's icon as PNG files for the desktop, so that it shows
// the same icon as the window: export_icon <folder> writes
// <folder>/<n>x<n>/zevra.png for every size of the hicolor theme a desktop
// looks for. Each size is drawn from the largest art whose size divides it,
// every pixel of the art an n x n block, so that the larger ones stay crisp:
// the resource's 16 and 32 pixel images, and a 24 pixel drawing of the same
// icon kept here because only the desktop needs it.
#include "resource.h"

#include <platform/rsrc.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <span>
#include <string>
#include <vector>

extern "C" const rsrc::ResourceTable ModuleResources;

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The 32 pixel image redrawn at 24 pixels in the resource's palette: the
// yellow Z over rings of water.
// clang-format off
constexpr const char* kIcon24[] = {
    "........................",
    "...000000000000000000...",
    ".00C644444CCCC444446C00.",
    ".0C6444CCCCCCCCCC4446C0.",
    ".0644000000000000004460.",
    ".04440BBBBBBBBBBBB04440.",
    ".044C0BBBBBBBBBBBB0C440.",
    ".04CC0BBBBBBBBBBBB0CC40.",
    ".04CC00000000BBBBB0CC40.",
    ".04CC444CC00BBBBB00CC40.",
    ".0CC6444C00BBBBB0046CC0.",
    ".0CC644400BBBBB00446CC0.",
    ".0CC64400BBBBB004446CC0.",
    ".0CC6400BBBBB00C4446CC0.",
    ".04CC00BBBBB00CC444CC40.",
    ".04CC0BBBBB00000000CC40.",
    ".04CC0BBBBBBBBBBBB0CC40.",
    ".044C0BBBBBBBBBBBB0C440.",
    ".04440BBBBBBBBBBBB04440.",
    ".0644000000000000004460.",
    ".0C6444CCCCCCCCCC4446C0.",
    ".00C644444CCCC444446C00.",
    "...000000000000000000...",
    "........................",
};
// clang-format on

void PutBig32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(png, static_cast<uint32_t>(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBig32(png, static_cast<uint32_t>(
                      crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The image enlarged `scale` times as 8-bit RGBA; '.' pixels are the
// transparent ones of the icon's mask.
bool EncodePng(const rsrc::IconImage& image, const uint32_t* palette, int scale,
               std::vector<uint8_t>& png) {
    const int size = image.width * scale;
    std::vector<uint8_t> raw;
    for (int y = 0; y < image.height * scale; ++y) {
        const char* row = image.rows[static_cast<size_t>(y / scale)];
        if (std::strlen(row) != static_cast<size_t>(image.width))
            return false;
        raw.push_back(0); // no filter
        for (int x = 0; x < size; ++x) {
            char pixel = row[x / scale];
            if (pixel == '.') {
                raw.insert(raw.end(), {0, 0, 0, 0});
                continue;
            }
            int index = HexDigit(pixel);
            if (index < 0)
                return false;
            uint32_t rgb = palette[index];
            raw.insert(raw.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                   static_cast<uint8_t>(rgb), 0xFF});
        }
    }
    std::vector<uint8_t> deflated(compressBound(static_cast<uLong>(raw.size())));
    uLongf deflatedSize = deflated.size();
    if (compress2(deflated.data(), &deflatedSize, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return false;
    deflated.resize(deflatedSize);

    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.assign(std::begin(kSignature), std::end(kSignature));
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(size));
    PutBig32(header, static_cast<uint32_t>(image.height * scale));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", deflated);
    PutChunk(png, "IEND", {});
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const rsrc::IconGroup* group = rsrc::FindIcon(ModuleResources, IDR_MAINFRAME);
    if (group == nullptr || group->images.empty()) {
        std::fprintf(stderr, "no icon %d in the resources\n", IDR_MAINFRAME);
        return 1;
    }
    std::vector<rsrc::IconImage> arts(group->images.begin(), group->images.end());
    arts.push_back({24, 24, kIcon24});

    for (int size : kSizes) {
        const rsrc::IconImage* art = nullptr;
        for (const rsrc::IconImage& candidate : arts)
            if (candidate.width == candidate.height && size % candidate.width == 0 &&
                (art == nullptr || candidate.width > art->width))
                art = &candidate;
        if (art == nullptr) {
            std::fprintf(stderr, "no icon image to draw %dx%d from\n", size, size);
            return 1;
        }
        std::vector<uint8_t> png;
        if (!EncodePng(*art, group->palette, size / art->width, png)) {
            std::fprintf(stderr, "icon image %dx%d has a bad pixel or row\n", art->width,
                         art->height);
            return 1;
        }
        std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::filesystem::path dir = std::filesystem::path(argv[1]) / name;
        std::filesystem::create_directories(dir);
        std::filesystem::path file = dir / "zevra.png";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr || std::fwrite(png.data(), 1, png.size(), out) != png.size() ||
            std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
