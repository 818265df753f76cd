/*
 * Decodes BMP files, held in memory or read from disk, into a Dib whose rows run top-down at a
 * 4-byte-aligned stride, with a colour table or channel masks, and converts its pixels to
 * 0x00RRGGBB. LoadDibFile reads a regular file whole and hands the bytes to DecodeDib, which
 * resets the output, runs Decode and clears the output again on any error, so a failure never
 * leaves partial data behind. Decode checks the file header, parses one of four info-header
 * layouts, validates depth, compression and size, then reads masks, the colour table and the
 * pixels, passing RLE streams to DecodeRle. PixelConverter, built on one ChannelReader per colour,
 * reads a decoded Dib back one pixel or one row at a time.
 */
#include "dib/dib.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {
namespace {

// Sizes of the file header and of the four info-header layouts accepted: core, version 3, version
// 4 and version 5.
constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;
// The three 32-bit masks that follow a version 3 header when it uses bit fields.
constexpr uint32_t kMaskBlockSize = 12;
// Largest file a valid bitmap needs: the biggest header, masks and colour
// table, then 32-bit rows at the largest size.
constexpr uint64_t kMaxFileSize = kFileHeaderSize + kV5HeaderSize + kMaskBlockSize + 256 * 4 +
                                  uint64_t{kDibMaxDimension} * kDibMaxDimension * 4;

// Only these four compression codes are accepted.
enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// Little-endian reads with no bounds check; callers make sure the bytes are present.
uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t ReadU32(const uint8_t* p) {
    return ReadU16(p) | static_cast<uint32_t>(ReadU16(p + 2)) << 16;
}

// Width and height are 64-bit, so negating a top-down height cannot overflow.
struct InfoHeader {
    uint32_t size = 0;
    int64_t width = 0;
    int64_t height = 0; // negative for top-down rows
    uint32_t planes = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = kRgb;
    uint32_t sizeImage = 0;
    uint32_t colorsUsed = 0;
};

// Core headers hold 16-bit unsigned width and height, so they are never top-down and carry no
// compression, image size or colour count; other headers use signed 32-bit sizes. The caller has
// checked that size bytes are present.
InfoHeader ParseInfoHeader(const uint8_t* h, uint32_t size) {
    InfoHeader info;
    info.size = size;
    if (size == kCoreHeaderSize) {
        info.width = ReadU16(h + 4);
        info.height = ReadU16(h + 6);
        info.planes = ReadU16(h + 8);
        info.bitsPerPixel = ReadU16(h + 10);
        return info;
    }
    info.width = static_cast<int32_t>(ReadU32(h + 4));
    info.height = static_cast<int32_t>(ReadU32(h + 8));
    info.planes = ReadU16(h + 12);
    info.bitsPerPixel = ReadU16(h + 14);
    info.compression = ReadU32(h + 16);
    info.sizeImage = ReadU32(h + 20);
    info.colorsUsed = ReadU32(h + 32);
    return info;
}

// 16 and 32 bits need a non-core header.
bool ValidDepth(uint32_t bpp, bool core) {
    switch (bpp) {
    case 1:
    case 4:
    case 8:
    case 24:
        return true;
    case 16:
    case 32:
        return !core;
    default:
        return false;
    }
}

// RLE only suits bottom-up images of the matching depth; bit fields only suit 16 or 32 bits.
bool CompressionFits(const InfoHeader& info) {
    const bool topDown = info.height < 0;
    switch (info.compression) {
    case kRgb:
        return true;
    case kRle8:
        return info.bitsPerPixel == 8 && !topDown;
    case kRle4:
        return info.bitsPerPixel == 4 && !topDown;
    case kBitFields:
        return info.bitsPerPixel == 16 || info.bitsPerPixel == 32;
    default:
        return false;
    }
}

// 8 bits writes a whole byte; otherwise 4 bits, with even x in the high nibble, so x 3 goes to the
// low nibble of byte 1.
void PutPixel(uint8_t* row, int x, uint32_t bpp, uint8_t index) {
    if (bpp == 8) {
        row[x] = index;
    } else {
        const int shift = x % 2 ? 0 : 4;
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | (index & 0xF) << shift);
    }
}

// RLE rows run bottom-up; pixels nothing writes keep index 0.
DibError DecodeRle(std::span<const uint8_t> data, Dib& dib) {
    // fileRow counts rows from the bottom of the picture and row() maps it into dib.bits, whose
    // first row is the top: fileRow 0 is row height - 1.
    const uint32_t bpp = dib.bitsPerPixel;
    int x = 0;
    int fileRow = 0;
    size_t pos = 0;
    auto row = [&] {
        return dib.bits.data() + static_cast<size_t>(dib.height - 1 - fileRow) * dib.stride;
    };
    // A run fits only on an existing row without passing the right edge; runs never wrap to the
    // next row.
    auto fitsInRow = [&](int count) { return fileRow < dib.height && x + count <= dib.width; };

    while (pos + 2 <= data.size()) {
        const uint8_t count = data[pos];
        const uint8_t code = data[pos + 1];
        pos += 2;
        // Encoded run: code repeats count times, and at 4 bits its two nibbles alternate, high
        // first. Example: count 3 with code 0x12 writes 1, 2, 1.
        if (count > 0) {
            if (!fitsInRow(count))
                return DibError::RleOverrun;
            uint8_t* out = row();
            for (int i = 0; i < count; ++i)
                PutPixel(out, x + i, bpp, bpp == 8 ? code : (i % 2 ? code & 0xF : code >> 4));
            x += count;
            continue;
        }
        switch (code) {
        case 0: // end of line
            // End of line on a row past the last one is an overrun.
            if (fileRow >= dib.height)
                return DibError::RleOverrun;
            x = 0;
            ++fileRow;
            break;
        case 1: // end of bitmap
            return DibError::None;
        case 2: { // delta
            if (pos + 2 > data.size())
                return DibError::Truncated;
            const int dx = data[pos], dy = data[pos + 1];
            pos += 2;
            // A delta may land exactly on the right edge or one row past the top; the next pixel
            // write then fails the fit check.
            if (x + dx > dib.width || fileRow + dy > dib.height)
                return DibError::RleOverrun;
            x += dx;
            fileRow += dy;
            break;
        }
        default: { // absolute run of `code` pixels, padded to a 16-bit boundary
            // Example: at 4 bits, code 5 uses 3 bytes, and pos advances by 4 with the padding
            // byte.
            const size_t bytes = bpp == 8 ? code : (code + 1u) / 2;
            if (pos + bytes > data.size())
                return DibError::Truncated;
            if (!fitsInRow(code))
                return DibError::RleOverrun;
            uint8_t* out = row();
            for (int i = 0; i < code; ++i) {
                const uint8_t byte = data[pos + (bpp == 8 ? i : i / 2)];
                PutPixel(out, x + i, bpp, bpp == 8 ? byte : (i % 2 ? byte & 0xF : byte >> 4));
            }
            x += code;
            pos += bytes + bytes % 2;
            break;
        }
        }
    }
    // A stream that ends without end-of-bitmap is complete only if every row was closed.
    return fileRow >= dib.height ? DibError::None : DibError::Truncated;
}

DibError Decode(std::span<const uint8_t> file, Dib& dib) {
    if (file.size() < 2)
        return DibError::Truncated;
    if (file[0] != 'B' || file[1] != 'M')
        return DibError::BadMagic;
    // Enough bytes for the file header and the info header's size field.
    if (file.size() < kFileHeaderSize + 4)
        return DibError::Truncated;
    const uint32_t pixelOffset = ReadU32(&file[10]);
    const uint32_t headerSize = ReadU32(&file[kFileHeaderSize]);
    if (headerSize != kCoreHeaderSize && headerSize != kInfoHeaderSize &&
        headerSize != kV4HeaderSize && headerSize != kV5HeaderSize)
        return DibError::BadHeaderSize;
    // The whole info header must be present before it is parsed.
    if (file.size() < kFileHeaderSize + headerSize)
        return DibError::Truncated;
    const uint8_t* header = &file[kFileHeaderSize];
    const InfoHeader info = ParseInfoHeader(header, headerSize);
    const bool core = headerSize == kCoreHeaderSize;

    if (info.planes != 1)
        return DibError::BadPlanes;
    // Non-positive width, zero height and an INT32_MIN height are rejected.
    if (info.width <= 0 || info.height == 0 || info.height == INT32_MIN)
        return DibError::BadDimensions;
    const int64_t absHeight = info.height < 0 ? -info.height : info.height;
    if (info.width > kDibMaxDimension || absHeight > kDibMaxDimension)
        return DibError::TooLarge;
    if (!ValidDepth(info.bitsPerPixel, core))
        return DibError::UnsupportedDepth;
    if (!CompressionFits(info))
        return DibError::UnsupportedCompression;

    dib.width = static_cast<int32_t>(info.width);
    dib.height = static_cast<int32_t>(absHeight);
    dib.bitsPerPixel = static_cast<uint16_t>(info.bitsPerPixel);
    // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, rounded up to 96, giving stride
    // 12.
    dib.stride = (static_cast<uint32_t>(dib.width) * dib.bitsPerPixel + 31) / 32 * 4;

    uint64_t tableStart = kFileHeaderSize + headerSize;
    // Without bit fields, 16-bit pixels are 5-5-5 and 32-bit ones 8-8-8; masks in the file
    // overwrite these defaults.
    if (info.bitsPerPixel == 16) {
        dib.redMask = 0x7C00;
        dib.greenMask = 0x03E0;
        dib.blueMask = 0x001F;
    } else if (info.bitsPerPixel == 32) {
        dib.redMask = 0xFF0000;
        dib.greenMask = 0x00FF00;
        dib.blueMask = 0x0000FF;
    }
    if (info.compression == kBitFields) {
        // Version 4 and 5 headers carry the masks; version 3 puts them right after itself.
        const uint8_t* masks = header + kInfoHeaderSize;
        // Only the version 3 mask block can run past the header already checked, so only it needs
        // its own size check and moves the colour table's start.
        if (headerSize == kInfoHeaderSize) {
            if (file.size() < tableStart + kMaskBlockSize)
                return DibError::Truncated;
            tableStart += kMaskBlockSize;
        }
        dib.redMask = ReadU32(masks);
        dib.greenMask = ReadU32(masks + 4);
        dib.blueMask = ReadU32(masks + 8);
        if (!ValidBitFieldMasks(dib.redMask, dib.greenMask, dib.blueMask, info.bitsPerPixel))
            return DibError::BadMasks;
    }

    uint64_t tableEnd = tableStart;
    if (info.bitsPerPixel <= 8) {
        // Example: 8 bits with colorsUsed 16 reads 16 entries; colorsUsed 0 or 300 reads all 256.
        const uint32_t fullTable = 1u << info.bitsPerPixel;
        const uint32_t entries =
            info.colorsUsed != 0 && info.colorsUsed < fullTable ? info.colorsUsed : fullTable;
        // Core entries are 3 bytes and others 4; the fourth byte is never read and the stored
        // fourth component is 0.
        const uint32_t entrySize = core ? 3 : 4;
        tableEnd = tableStart + uint64_t{entries} * entrySize;
        if (tableEnd > file.size())
            return DibError::ColorTableOverrun;
        dib.colorTable.resize(entries);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* entry = &file[tableStart + i * entrySize];
            dib.colorTable[i] = {entry[0], entry[1], entry[2], 0};
        }
    }
    // Pixels may not start inside the headers or colour table, nor past the end; an offset equal
    // to the file size leaves no pixel bytes.
    if (pixelOffset < tableEnd || pixelOffset > file.size())
        return DibError::BadPixelOffset;

    const size_t imageBytes = static_cast<size_t>(dib.stride) * dib.height;
    const std::span<const uint8_t> pixels = file.subspan(pixelOffset);
    if (info.compression == kRle8 || info.compression == kRle4) {
        // A non-zero sizeImage bounds the RLE stream; zero means the rest of the file.
        if (info.sizeImage > pixels.size())
            return DibError::PixelDataOverrun;
        // Zeroed first, so pixels the stream skips keep index 0.
        dib.bits.assign(imageBytes, 0);
        return DecodeRle(info.sizeImage ? pixels.first(info.sizeImage) : pixels, dib);
    }
    // Uncompressed data must fill every padded row.
    if (imageBytes > pixels.size())
        return DibError::PixelDataOverrun;
    dib.bits.resize(imageBytes);
    // Padding bits past a row's last pixel are not picture data; keep them zero.
    const uint32_t usedBits = static_cast<uint32_t>(dib.width) * dib.bitsPerPixel;
    const uint32_t partialByte = usedBits / 8;
    // Example: 10 pixels at 1 bit use 10 bits, so byte 1 keeps its top 2 bits (mask 0xC0) and
    // bytes 2 and 3 are cleared. When the bits end on a byte boundary the mask is 0, as that whole
    // byte is padding.
    const auto partialKeep = static_cast<uint8_t>(0xFF00 >> (usedBits % 8));
    for (int y = 0; y < dib.height; ++y) {
        // A negative height means the file is already top-down; otherwise file row 0 is the
        // bottom.
        const int fileRow = info.height < 0 ? y : dib.height - 1 - y;
        uint8_t* row = &dib.bits[static_cast<size_t>(y) * dib.stride];
        std::memcpy(row, &pixels[static_cast<size_t>(fileRow) * dib.stride], dib.stride);
        // False only when the pixels fill the stride exactly, leaving no padding to clear.
        if (partialByte < dib.stride) {
            row[partialByte] &= partialKeep;
            std::memset(row + partialByte + 1, 0, dib.stride - partialByte - 1);
        }
    }
    return DibError::None;
}

// Scales one mask field to 8 bits: wide fields keep their top bits, narrow
// ones repeat their pattern so full scale reads as 255.
class ChannelReader {
public:
    // shift_ is the mask's lowest set bit and bits_ its width; a zero mask gives a channel that
    // always reads 0.
    explicit ChannelReader(uint32_t mask)
        : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), bits_(std::popcount(mask)) {}

    uint32_t operator()(uint32_t pixel) const {
        if (bits_ == 0)
            return 0;
        const uint32_t value = (pixel & mask_) >> shift_;
        // Wider fields keep their top 8 bits: a 10-bit value 1023 reads 255.
        if (bits_ >= 8)
            return value >> (bits_ - 8);
        uint32_t scaled = 0;
        // Narrow fields repeat downward: a 5-bit 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4
        // = 132.
        for (int shift = 8 - bits_; shift > -bits_; shift -= bits_)
            scaled |= shift >= 0 ? value << shift : value >> -shift;
        return scaled & 0xFF;
    }

private:
    uint32_t mask_;
    int shift_;
    int bits_;
};

// Reads pixels as 0x00RRGGBB. It keeps a reference to the Dib, so it must not outlive it, and
// takes the masks once, at construction.
class PixelConverter {
public:
    explicit PixelConverter(const Dib& dib)
        : dib_(dib), red_(dib.redMask), green_(dib.greenMask), blue_(dib.blueMask) {}

    uint32_t operator()(const uint8_t* row, int x) const {
        switch (dib_.bitsPerPixel) {
        case 1:
            // 1-bit pixels are packed most significant bit first.
            return Indexed(row[x / 8] >> (7 - x % 8) & 1);
        case 4:
            return Indexed(row[x / 2] >> (x % 2 ? 0 : 4) & 0xF);
        case 8:
            return Indexed(row[x]);
        case 16:
            return Masked(ReadU16(row + 2 * x));
        case 24:
            // 24-bit pixels are stored blue, green, red.
            return uint32_t{row[3 * x + 2]} << 16 | uint32_t{row[3 * x + 1]} << 8 | row[3 * x];
        case 32:
            return Masked(ReadU32(row + 4 * x));
        default:
            return 0;
        }
    }

private:
    uint32_t Indexed(uint32_t index) const {
        // Indexes past a short colour table read as black.
        if (index >= dib_.colorTable.size())
            return 0;
        const DibRgbQuad& c = dib_.colorTable[index];
        return uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | c.blue;
    }
    uint32_t Masked(uint32_t pixel) const {
        return red_(pixel) << 16 | green_(pixel) << 8 | blue_(pixel);
    }

    const Dib& dib_;
    ChannelReader red_, green_, blue_;
};

} // namespace

bool ValidBitFieldMasks(uint32_t red, uint32_t green, uint32_t blue, int bitsPerPixel) {
    // For 16 bits the masks must stay within 0xFFFF; 32 bits takes all ones directly because 1u <<
    // 32 is undefined.
    const uint32_t pixelBits = bitsPerPixel == 32 ? 0xFFFFFFFFu : (1u << bitsPerPixel) - 1;
    for (uint32_t mask : {red, green, blue}) {
        if (mask & ~pixelBits)
            return false;
        // Contiguous: shifting out the trailing zeros leaves 2^n - 1.
        const uint32_t field = mask ? mask >> std::countr_zero(mask) : 0;
        // Example: 0x03E0 shifts to 0x1F, and 0x1F & 0x20 is 0, so it passes; 0x05 stays 0b101,
        // and 0b101 & 0b110 is non-zero, so it fails. A zero mask passes.
        if (field & (field + 1))
            return false;
    }
    // No two masks may share a bit.
    return !(red & green) && !(red & blue) && !(green & blue);
}

const char* DibErrorName(DibError error) {
    switch (error) {
    case DibError::None:
        return "None";
    case DibError::Unreadable:
        return "Unreadable";
    case DibError::Truncated:
        return "Truncated";
    case DibError::BadMagic:
        return "BadMagic";
    case DibError::BadHeaderSize:
        return "BadHeaderSize";
    case DibError::BadDimensions:
        return "BadDimensions";
    case DibError::TooLarge:
        return "TooLarge";
    case DibError::BadPlanes:
        return "BadPlanes";
    case DibError::UnsupportedDepth:
        return "UnsupportedDepth";
    case DibError::UnsupportedCompression:
        return "UnsupportedCompression";
    case DibError::BadMasks:
        return "BadMasks";
    case DibError::ColorTableOverrun:
        return "ColorTableOverrun";
    case DibError::BadPixelOffset:
        return "BadPixelOffset";
    case DibError::PixelDataOverrun:
        return "PixelDataOverrun";
    case DibError::RleOverrun:
        return "RleOverrun";
    }
    // Reached only for a value outside the listed enumerators.
    return "Unknown";
}

DibError DecodeDib(std::span<const uint8_t> file, Dib& out) {
    // Reset before and after decoding, so on failure out is empty rather than half filled.
    out = Dib{};
    const DibError error = Decode(file, out);
    if (error != DibError::None)
        out = Dib{};
    return error;
}

DibError LoadDibFile(const std::filesystem::path& path, Dib& out, std::string* why) {
    out = Dib{};
    // Only Unreadable failures fill why; TooLarge and decode errors leave it untouched.
    auto unreadable = [why](const char* reason) {
        if (why != nullptr)
            *why = reason;
        return DibError::Unreadable;
    };
    // Non-blocking, so that a FIFO or a device named like the picture cannot
    // stall the open; only a regular file is read, and never past the size
    // it had when opened.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return unreadable(std::strerror(errno));
    // Closes the descriptor on every return path below.
    struct FdCloser {
        int fd;
        ~FdCloser() { close(fd); }
    } closer{fd};
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return unreadable(std::strerror(errno));
    if (S_ISDIR(info.st_mode))
        return unreadable(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
        return unreadable("not a regular file");
    // Files bigger than any valid bitmap are refused before reading.
    if (static_cast<uint64_t>(info.st_size) > kMaxFileSize)
        return DibError::TooLarge;
    // Exactly the size fstat gave is read; bytes appended later are ignored.
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted reads are retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return unreadable(std::strerror(errno));
        // A file that shrank since fstat, or one whose size is not what it
        // delivers, is as unreadable as one that fails.
        if (got == 0)
            return unreadable("shorter than its size");
        done += static_cast<size_t>(got);
    }
    return DecodeDib(bytes, out);
}

uint32_t DibPixelXrgb(const Dib& dib, int x, int y) {
    // Builds a converter on every call; DibRowToXrgb reuses one across a whole row.
    return PixelConverter(dib)(dib.Row(y), x);
}

// out must have room for dib.width values.
void DibRowToXrgb(const Dib& dib, int y, uint32_t* out) {
    const PixelConverter convert(dib);
    const uint8_t* row = dib.Row(y);
    for (int x = 0; x < dib.width; ++x)
        out[x] = convert(row, x);
}

} // namespace zv
