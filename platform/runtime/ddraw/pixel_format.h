// How the module stores and converts the pixels of its surfaces.
#pragma once

#include <platform/ddraw.h>
#include <platform_internal/display.h>
#include <platform/gdi.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zv::ddraw {

// Where one colour channel sits in a pixel; bits 0 when the format has none.
struct Channel {
    int shift = 0;
    int bits = 0;

    DWORD Mask() const { return bits == 0 ? 0 : ((1u << bits) - 1) << shift; }
    bool operator==(const Channel&) const = default;
};

struct PixelFormat {
    enum class Kind { Palette8, Rgb, Depth };

    Kind kind = Kind::Rgb;
    // Bytes one pixel occupies: 1 for Palette8; 2, 3 or 4 for Rgb (1 for
    // 3-3-2); 2 for a 16-bit depth, 4 for 24 and 32 bits (a 24-bit depth
    // lives in the low 24 bits of a 32-bit word).
    int bytesPerPixel = 4;
    // Bits of depth for Kind::Depth.
    int depthBits = 0;
    Channel red, green, blue, alpha;

    // As GetSurfaceDesc and Lock report it.
    DDPIXELFORMAT Description() const;
    bool operator==(const PixelFormat&) const = default;
};

// Descriptions as the module reports its formats: RGB with DDPF_ALPHAPIXELS
// when there is an alpha mask, and 8-bit palettised, which also says RGB.
constexpr DDPIXELFORMAT RgbDescription(DWORD bits, DWORD red, DWORD green, DWORD blue,
                                       DWORD alpha = 0) {
    DDPIXELFORMAT description = {};
    description.dwSize = sizeof(DDPIXELFORMAT);
    description.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
    description.dwRGBBitCount = bits;
    description.dwRBitMask = red;
    description.dwGBitMask = green;
    description.dwBBitMask = blue;
    description.dwRGBAlphaBitMask = alpha;
    return description;
}

constexpr DDPIXELFORMAT Palette8Description() {
    DDPIXELFORMAT description = {};
    description.dwSize = sizeof(DDPIXELFORMAT);
    description.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
    description.dwRGBBitCount = 8;
    return description;
}

// The formats a surface can be created in: 8-bit palettised and RGB of 8, 16,
// 24 or 32 bits with contiguous channels of at most 8 bits, alpha optional.
// Nothing for anything else (FourCC, alpha-only, fewer palette bits).
std::optional<PixelFormat> FormatFromDescription(const DDPIXELFORMAT& description);
// 16, 24 or 32 bits of depth; nothing for other depths.
std::optional<PixelFormat> DepthFormat(DWORD bits);
// The screen's format; depths of 8 bits and less are palettised.
PixelFormat ScreenPixelFormat(const display::ScreenFormat& screen);

// Bytes from one row of pixels to the next: whole 32-bit words.
inline int RowPitch(int width, const PixelFormat& format) {
    return (width * format.bytesPerPixel + 3) & ~3;
}

// The widest vector instructions a conversion may use; Avx512 means with the
// byte and byte-permute extensions (BW and VBMI).
enum class SimdLevel { Scalar, Sse2, Avx2, Avx512 };

// The widest level this CPU runs.
SimdLevel FastestSimdLevel();

// Copies pixels from one format into another, row by row. Prepared once for a
// pair of formats (and the source's palette), then run on any rectangle.
// 16-bit 5-6-5 to and from 32-bit RGB run vector loops, and so does
// palettised to 16 and 32 bits where the CPU has AVX-512 byte permutes, which must give exactly
// what the per-pixel loops give; the per-pixel loops do every other pair and the ends of rows.
class PixelConverter {
public:
    // False when there is no sensible conversion: into a palettised format
    // from anything but itself, between depth and colour, between depths of
    // different sizes.
    bool Prepare(const PixelFormat& source, const PixelFormat& destination,
                 std::span<const PALETTEENTRY> sourcePalette);
    void Convert(const std::byte* source, ptrdiff_t sourcePitch, std::byte* destination,
                 ptrdiff_t destinationPitch, int width, int height) const;

    // The fastest level the CPU runs unless held lower, as tests do to compare
    // each level with the per-pixel loops. Applies from the next Prepare.
    void LimitSimdLevel(SimdLevel level) { simdLimit_ = level; }
    // What the prepared conversion runs: Scalar when the pair has no vector
    // loop.
    SimdLevel Level() const { return kernel_ == Kernel::None ? SimdLevel::Scalar : level_; }

private:
    enum class Route { Copy, FromPalette, Channels };
    enum class Kernel { None, Rgb565To32, Rgb32To565, PaletteTo16, PaletteTo32 };

    void ConvertPerPixel(const std::byte* source, ptrdiff_t sourcePitch, std::byte* destination,
                         ptrdiff_t destinationPitch, int width, int height) const;
    // Pixels of every row the vector loop did, from the left.
    int ConvertVector(const std::byte* source, ptrdiff_t sourcePitch, std::byte* destination,
                      ptrdiff_t destinationPitch, int width, int height) const;

    template <int SourceBytes, int DestinationBytes>
    void ConvertChannels(const std::byte* source, ptrdiff_t sourcePitch, std::byte* destination,
                         ptrdiff_t destinationPitch, int width, int height) const;
    template <int DestinationBytes>
    void ConvertFromPalette(const std::byte* source, ptrdiff_t sourcePitch, std::byte* destination,
                            ptrdiff_t destinationPitch, int width, int height) const;

    // One source channel, looked up into its destination channel in place.
    struct Lane {
        int shift = 0;
        uint32_t mask = 0;
        uint32_t table[256] = {};
    };

    Route route_ = Route::Copy;
    Kernel kernel_ = Kernel::None;
    SimdLevel simdLimit_ = SimdLevel::Avx512;
    SimdLevel level_ = SimdLevel::Scalar;
    int sourceBytes_ = 0;
    int destinationBytes_ = 0;
    // Red, green, blue, alpha.
    Lane lanes_[4];
    // Destination bits that no source channel feeds: an alpha the source lacks
    // is opaque.
    uint32_t constantBits_ = 0;
    // FromPalette: the destination pixel of every index.
    uint32_t paletteTable_[256] = {};
};

} // namespace zv::ddraw
