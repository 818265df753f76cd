/*
 * Turns DirectDraw pixel-format descriptions into PixelFormat values, which give each channel as a
 * shift and a width, and turns them back again. It also drives PixelConverter. Prepare runs once
 * for a pair of formats and the source palette: it picks a route (plain copy, palette lookup or
 * per-channel lookup tables) and, where one fits, a vector kernel, and it fills the tables.
 * Convert then lets the vector kernel do the leftmost whole blocks of each row and the per-pixel
 * loops do the rest, so both must produce identical pixels. Convert reads only what Prepare
 * stored, so a changed format or palette needs a new Prepare.
 */
#include "pixel_format.h"

#include "pixel_convert_simd.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zv::ddraw {

namespace {

// A channel from its mask: contiguous, at most 8 bits, inside the pixel.
std::optional<Channel> ChannelFromMask(DWORD mask, int pixelBits) {
    // An empty mask means the channel is absent to the caller, which rejects it for red, green and
    // blue.
    if (mask == 0)
        return std::nullopt;
    // The lowest set bit gives the shift; shifting the mask down leaves the run of channel bits
    // starting at bit 0.
    const int shift = std::countr_zero(mask);
    const DWORD run = mask >> shift;
    // Only a solid run of ones from bit 0 has no bit in common with itself plus one. For example,
    // 0x07E0 gives shift 5 and run 0x3F, and 0x3F & 0x40 is 0. A mask of 0x0A gives run 0b101, and
    // 0b101 & 0b110 is not 0, so that mask is rejected.
    if ((run & (run + 1)) != 0)
        return std::nullopt;
    const int bits = std::popcount(run);
    // The 8-bit limit keeps each value within a 256-entry lane table. The second test rejects, for
    // example, 0xFF0000 in a 16-bit pixel, because 16 + 8 > 16.
    if (bits > 8 || shift + bits > pixelBits)
        return std::nullopt;
    return Channel{shift, bits};
}

std::optional<PixelFormat> RgbFormat(int pixelBits, DWORD red, DWORD green, DWORD blue,
                                     std::optional<DWORD> alpha) {
    if (pixelBits != 8 && pixelBits != 16 && pixelBits != 24 && pixelBits != 32)
        return std::nullopt;
    auto r = ChannelFromMask(red, pixelBits);
    auto g = ChannelFromMask(green, pixelBits);
    auto b = ChannelFromMask(blue, pixelBits);
    if (!r || !g || !b)
        return std::nullopt;
    std::optional<Channel> a;
    if (alpha) {
        a = ChannelFromMask(*alpha, pixelBits);
        if (!a)
            return std::nullopt;
    }
    // An absent alpha adds 0 here, which can never overlap another mask.
    const DWORD masks[] = {red, green, blue, alpha.value_or(0)};
    DWORD seen = 0;
    for (DWORD mask : masks) {
        // A bit claimed by two channels, such as red 0xF800 against green 0xFC00 (both hold
        // 0x0800) or the same mask given twice, rejects the format.
        if ((seen & mask) != 0)
            return std::nullopt;
        seen |= mask;
    }
    PixelFormat format;
    format.kind = PixelFormat::Kind::Rgb;
    // An 8-bit RGB format such as 3-3-2 takes one byte.
    format.bytesPerPixel = pixelBits / 8;
    format.red = *r;
    format.green = *g;
    format.blue = *b;
    // Without alpha the channel has 0 bits, so its Mask() is 0 and Description leaves out
    // DDPF_ALPHAPIXELS.
    format.alpha = a.value_or(Channel{});
    return format;
}

// Exact to the nearest 8-bit value, so that a round trip through the same
// channel width gives the value back.
uint32_t SpreadTo8Bits(uint32_t value, int bits) {
    // Callers pass 1 to 8 bits, so top is at least 1. With 5 bits, 16 gives (4080 + 15) / 31 =
    // 132, and 132 >> 3 is 16 again. With 8 bits every value maps to itself.
    const uint32_t top = (1u << bits) - 1;
    return (value * 255 + top / 2) / top;
}

uint32_t LoadPixel(const std::byte* p, int bytes) {
    uint32_t value = 0;
    // Copies only the pixel's own bytes into a zeroed word, so a 3-byte pixel reads with its top
    // byte 0 on little-endian x86. memcpy also puts no alignment demand on p.
    std::memcpy(&value, p, bytes);
    return value;
}

void StorePixel(std::byte* p, uint32_t value, int bytes) {
    // Only the low `bytes` bytes are written; higher bits of value are dropped.
    std::memcpy(p, &value, bytes);
}

// Red, green and blue where the vector loops expect them in a 32-bit pixel.
bool IsRgb32(const PixelFormat& format) {
    // Alpha is left open. A 32-bit destination gets its alpha from constantBits, and a 32-bit
    // source's alpha has nowhere to go in 5-6-5.
    return format.kind == PixelFormat::Kind::Rgb && format.bytesPerPixel == 4 &&
           format.red == Channel{16, 8} && format.green == Channel{8, 8} &&
           format.blue == Channel{0, 8};
}

bool IsRgb565(const PixelFormat& format) {
    return format.kind == PixelFormat::Kind::Rgb && format.bytesPerPixel == 2 &&
           format.red == Channel{11, 5} && format.green == Channel{5, 6} &&
           format.blue == Channel{0, 5} && format.alpha.bits == 0;
}

} // namespace

SimdLevel FastestSimdLevel() {
    // The function-local static makes the CPU queries run once, on the first call. The result is
    // never Scalar; only LimitSimdLevel gets a converter down to Scalar.
    static const SimdLevel level =
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")
            ? SimdLevel::Avx512
        : __builtin_cpu_supports("avx2") ? SimdLevel::Avx2
                                         : SimdLevel::Sse2;
    return level;
}

DDPIXELFORMAT PixelFormat::Description() const {
    switch (kind) {
    case Kind::Palette8:
        return Palette8Description();
    case Kind::Rgb:
        return RgbDescription(bytesPerPixel * 8, red.Mask(), green.Mask(), blue.Mask(),
                              alpha.Mask());
    case Kind::Depth:
        // A depth format is described after the switch, by its depth bits alone.
        break;
    }
    DDPIXELFORMAT description = {};
    description.dwSize = sizeof(DDPIXELFORMAT);
    description.dwFlags = DDPF_ZBUFFER;
    description.dwZBufferBitDepth = depthBits;
    return description;
}

std::optional<PixelFormat> FormatFromDescription(const DDPIXELFORMAT& description) {
    // dwSize must match exactly; a smaller or larger structure is refused.
    if (description.dwSize != sizeof(DDPIXELFORMAT))
        return std::nullopt;
    const DWORD flags = description.dwFlags;
    // Only DDPF_ZBUFFER on its own is read as depth. With any other flag added, the allowed-flags
    // test below rejects it.
    if (flags == DDPF_ZBUFFER)
        return DepthFormat(description.dwZBufferBitDepth);
    if ((flags & ~(DDPF_PALETTEINDEXED8 | DDPF_RGB | DDPF_ALPHAPIXELS)) != 0)
        return std::nullopt;
    // DDPF_RGB may come along with the palette flag, because Palette8Description sets both and its
    // output must parse back.
    if ((flags & DDPF_PALETTEINDEXED8) != 0) {
        if ((flags & DDPF_ALPHAPIXELS) != 0 || description.dwRGBBitCount != 8)
            return std::nullopt;
        PixelFormat format;
        format.kind = PixelFormat::Kind::Palette8;
        format.bytesPerPixel = 1;
        return format;
    }
    // Flags without DDPF_RGB here, such as DDPF_ALPHAPIXELS alone, describe no colour format.
    if ((flags & DDPF_RGB) == 0)
        return std::nullopt;
    std::optional<DWORD> alpha;
    // The alpha mask field is read only when DDPF_ALPHAPIXELS is set.
    if ((flags & DDPF_ALPHAPIXELS) != 0)
        alpha = description.dwRGBAlphaBitMask;
    return RgbFormat(static_cast<int>(description.dwRGBBitCount), description.dwRBitMask,
                     description.dwGBitMask, description.dwBBitMask, alpha);
}

std::optional<PixelFormat> DepthFormat(DWORD bits) {
    if (bits != 16 && bits != 24 && bits != 32)
        return std::nullopt;
    PixelFormat format;
    format.kind = PixelFormat::Kind::Depth;
    format.depthBits = static_cast<int>(bits);
    // A 24-bit depth takes four bytes.
    format.bytesPerPixel = bits == 16 ? 2 : 4;
    return format;
}

PixelFormat ScreenPixelFormat(const display::ScreenFormat& screen) {
    if (screen.bitsPerPixel <= 8) {
        PixelFormat format;
        format.kind = PixelFormat::Kind::Palette8;
        format.bytesPerPixel = 1;
        return format;
    }
    // The screen's masks carry no alpha, so a screen format is never given one.
    if (auto format = RgbFormat(screen.bitsPerPixel, screen.redMask, screen.greenMask,
                                screen.blueMask, std::nullopt))
        return *format;
    // A screen format we cannot describe is drawn as the common one.
    return *RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, std::nullopt);
}

bool PixelConverter::Prepare(const PixelFormat& source, const PixelFormat& destination,
                             std::span<const PALETTEENTRY> sourcePalette) {
    sourceBytes_ = source.bytesPerPixel;
    destinationBytes_ = destination.bytesPerPixel;
    kernel_ = Kernel::None;
    // The scoped enum orders Scalar < Sse2 < Avx2 < Avx512, so std::min applies both the limit and
    // the CPU.
    level_ = std::min(simdLimit_, FastestSimdLevel());
    // Equal formats need only a copy. This covers palettised to palettised (the palette is not
    // used) and depth to depth of the same size.
    if (source == destination) {
        route_ = Route::Copy;
        return true;
    }
    // Everything past this point ends in RGB. That rules out a depth source, a depth destination
    // and a palettised destination of a different format.
    if (source.kind == PixelFormat::Kind::Depth || destination.kind != PixelFormat::Kind::Rgb)
        return false;

    const Channel* targets[] = {&destination.red, &destination.green, &destination.blue,
                                &destination.alpha};
    // Where 8-bit channel values land in a destination pixel.
    auto place = [&](int channel, uint32_t value8) {
        const Channel& to = *targets[channel];
        // Keeps the top to.bits bits of the 8-bit value. For example, 200 into 5-bit red at shift
        // 11 gives 200 >> 3 = 25, and 25 << 11 = 0xC800. A missing destination channel contributes
        // 0.
        return to.bits == 0 ? 0u : (value8 >> (8 - to.bits)) << to.shift;
    };
    constantBits_ = 0;
    if (source.kind == PixelFormat::Kind::Palette8) {
        route_ = Route::FromPalette;
        // All 256 entries are filled whatever the palette length, so any source byte is a valid
        // index. The destination alpha mask makes every entry opaque.
        for (uint32_t index = 0; index < 256; ++index) {
            // Indices past a short palette read as black.
            PALETTEENTRY entry =
                index < sourcePalette.size() ? sourcePalette[index] : PALETTEENTRY{0, 0, 0, 0};
            paletteTable_[index] = place(0, entry.peRed) | place(1, entry.peGreen) |
                                   place(2, entry.peBlue) | destination.alpha.Mask();
        }
        // Without byte permutes, neither gathers nor 64-bit stores of pixel
        // pairs beat a plain load and store per pixel.
        if (level_ == SimdLevel::Avx512 && destinationBytes_ == 2)
            kernel_ = Kernel::PaletteTo16;
        else if (level_ == SimdLevel::Avx512 && destinationBytes_ == 4)
            kernel_ = Kernel::PaletteTo32;
        return true;
    }

    route_ = Route::Channels;
    const Channel* from[] = {&source.red, &source.green, &source.blue, &source.alpha};
    for (int channel = 0; channel < 4; ++channel) {
        // A channel one side lacks looks up nothing but a zero.
        Lane& lane = lanes_[channel];
        // Resetting leaves mask 0 and a zero table, so a skipped lane always looks up table[0] = 0
        // in ConvertChannels.
        lane = Lane{};
        if (from[channel]->bits == 0 || targets[channel]->bits == 0)
            continue;
        lane.shift = from[channel]->shift;
        // A 5-bit source channel gives mask 31 and fills entries 0 to 31. For example, 16 becomes
        // 132 and lands as 132 << 16 in 8-bit red at shift 16.
        lane.mask = (1u << from[channel]->bits) - 1;
        for (uint32_t value = 0; value <= lane.mask; ++value)
            lane.table[value] = place(channel, SpreadTo8Bits(value, from[channel]->bits));
    }
    // An alpha present in both formats goes through its lane instead, and an alpha the destination
    // lacks is dropped.
    if (source.alpha.bits == 0)
        constantBits_ = destination.alpha.Mask();
    // An alpha in the 32-bit pixel is only ever constant here: 5-6-5 has none
    // to give, nor room to take one.
    if (IsRgb565(source) && IsRgb32(destination))
        kernel_ = Kernel::Rgb565To32;
    else if (IsRgb32(source) && IsRgb565(destination))
        kernel_ = Kernel::Rgb32To565;
    // The 5-6-5 loops stop at AVX2, which already nearly keeps up with memory.
    level_ = std::min(level_, SimdLevel::Avx2);
    return true;
}

template <int SourceBytes, int DestinationBytes>
void PixelConverter::ConvertChannels(const std::byte* source, ptrdiff_t sourcePitch,
                                     std::byte* destination, ptrdiff_t destinationPitch, int width,
                                     int height) const {
    // Copies are held in locals: stores through a std::byte pointer may alias any object, so
    // members read in the loop would otherwise be reloaded after every store.
    const Lane &r = lanes_[0], &g = lanes_[1], &b = lanes_[2], &a = lanes_[3];
    const int rs = r.shift, gs = g.shift, bs = b.shift, as = a.shift;
    const uint32_t rm = r.mask, gm = g.mask, bm = b.mask, am = a.mask;
    for (int row = 0; row < height; ++row) {
        const std::byte* in = source + row * sourcePitch;
        std::byte* out = destination + row * destinationPitch;
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = LoadPixel(in + x * SourceBytes, SourceBytes);
            // Each table already holds its bits in their destination place, so the lookups are
            // simply ORed. A missing channel's zero mask always picks entry 0, which is 0.
            const uint32_t result = constantBits_ | r.table[(pixel >> rs) & rm] |
                                    g.table[(pixel >> gs) & gm] | b.table[(pixel >> bs) & bm] |
                                    a.table[(pixel >> as) & am];
            StorePixel(out + x * DestinationBytes, result, DestinationBytes);
        }
    }
}

template <int DestinationBytes>
void PixelConverter::ConvertFromPalette(const std::byte* source, ptrdiff_t sourcePitch,
                                        std::byte* destination, ptrdiff_t destinationPitch,
                                        int width, int height) const {
    for (int row = 0; row < height; ++row) {
        // A byte can hold only 0 to 255, so every lookup stays inside the 256-entry table.
        const auto* in = reinterpret_cast<const uint8_t*>(source + row * sourcePitch);
        std::byte* out = destination + row * destinationPitch;
        for (int x = 0; x < width; ++x)
            StorePixel(out + x * DestinationBytes, paletteTable_[in[x]], DestinationBytes);
    }
}

void PixelConverter::Convert(const std::byte* source, ptrdiff_t sourcePitch, std::byte* destination,
                             ptrdiff_t destinationPitch, int width, int height) const {
    // The vector loop reports how many leftmost pixels of every row it finished. With SSE2 and
    // width 13 it does 8, and the per-pixel loop does the last 5, starting 8 pixels in on both
    // sides. A width under 8 leaves everything to the per-pixel loop.
    const int done =
        ConvertVector(source, sourcePitch, destination, destinationPitch, width, height);
    if (done < width)
        ConvertPerPixel(source + done * sourceBytes_, sourcePitch,
                        destination + done * destinationBytes_, destinationPitch, width - done,
                        height);
}

int PixelConverter::ConvertVector(const std::byte* source, ptrdiff_t sourcePitch,
                                  std::byte* destination, ptrdiff_t destinationPitch, int width,
                                  int height) const {
    // Level Scalar comes only from LimitSimdLevel and lets tests run the per-pixel loops alone.
    if (kernel_ == Kernel::None || level_ == SimdLevel::Scalar)
        return 0;
    const simd::Rows rows{source, sourcePitch, destination, destinationPitch, width, height};
    // The 5-6-5 kernels run their AVX2 loops at Avx512 too. The palette kernels are only chosen at
    // Avx512.
    const bool avx2 = level_ >= SimdLevel::Avx2;
    switch (kernel_) {
    case Kernel::None:
        break;
    case Kernel::Rgb565To32:
        return avx2 ? simd::Rgb565To32Avx2(rows, constantBits_)
                    : simd::Rgb565To32Sse2(rows, constantBits_);
    case Kernel::Rgb32To565:
        return avx2 ? simd::Rgb32To565Avx2(rows) : simd::Rgb32To565Sse2(rows);
    case Kernel::PaletteTo16:
        return simd::PaletteTo16Avx512(rows, paletteTable_);
    case Kernel::PaletteTo32:
        return simd::PaletteTo32Avx512(rows, paletteTable_);
    }
    return 0;
}

void PixelConverter::ConvertPerPixel(const std::byte* source, ptrdiff_t sourcePitch,
                                     std::byte* destination, ptrdiff_t destinationPitch, int width,
                                     int height) const {
    switch (route_) {
    case Route::Copy:
        for (int row = 0; row < height; ++row)
            std::memmove(destination + row * destinationPitch, source + row * sourcePitch,
                         static_cast<size_t>(width) * sourceBytes_);
        return;
    case Route::FromPalette: {
        using Loop = void (PixelConverter::*)(const std::byte*, ptrdiff_t, std::byte*, ptrdiff_t,
                                              int, int) const;
        static constexpr Loop loops[4] = {
            &PixelConverter::ConvertFromPalette<1>, &PixelConverter::ConvertFromPalette<2>,
            &PixelConverter::ConvertFromPalette<3>, &PixelConverter::ConvertFromPalette<4>};
        (this->*loops[destinationBytes_ - 1])(source, sourcePitch, destination, destinationPitch,
                                              width, height);
        return;
    }
    case Route::Channels:
        break;
    }
    // One loop per pair of pixel sizes, so that loads and stores are plain.
    using Loop = void (PixelConverter::*)(const std::byte*, ptrdiff_t, std::byte*, ptrdiff_t, int,
                                          int) const;
    static constexpr Loop loops[4][4] = {
        {&PixelConverter::ConvertChannels<1, 1>, &PixelConverter::ConvertChannels<1, 2>,
         &PixelConverter::ConvertChannels<1, 3>, &PixelConverter::ConvertChannels<1, 4>},
        {&PixelConverter::ConvertChannels<2, 1>, &PixelConverter::ConvertChannels<2, 2>,
         &PixelConverter::ConvertChannels<2, 3>, &PixelConverter::ConvertChannels<2, 4>},
        {&PixelConverter::ConvertChannels<3, 1>, &PixelConverter::ConvertChannels<3, 2>,
         &PixelConverter::ConvertChannels<3, 3>, &PixelConverter::ConvertChannels<3, 4>},
        {&PixelConverter::ConvertChannels<4, 1>, &PixelConverter::ConvertChannels<4, 2>,
         &PixelConverter::ConvertChannels<4, 3>, &PixelConverter::ConvertChannels<4, 4>},
    };
    (this->*loops[sourceBytes_ - 1][destinationBytes_ - 1])(source, sourcePitch, destination,
                                                            destinationPitch, width, height);
}

} // namespace zv::ddraw
