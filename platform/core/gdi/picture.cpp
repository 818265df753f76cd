// LoadPictureSquare: the file checked, decoded by the reader that knows its
// format, and cut to the square the program shows.
#include "objects.h"

#include <backend/picture.h>
#include <dib/dib.h>
#include <dib/square.h>
#include <platform/picture.h>
#include <platform_internal/diagnostics.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zv::gdi;

namespace {

// Owns the descriptor so that each early return in LoadPictureSquare closes it; -1 means there is
// nothing to close.
struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0)
            close(fd);
    }
};

// The reason the last LoadPictureSquare call failed. It is cleared at the start of each call, and
// GetPictureFailure hands out its buffer, so that pointer is good only until the next call.
std::string g_failure;

// Keeps the reason in two places: here for GetPictureFailure, and with diagnostics, where the
// message box adds it to its text. It returns null so that callers can return it directly.
HBITMAP Fail(std::string reason) {
    g_failure = reason;
    zv::diagnostics::NoteFailure(std::move(reason));
    return nullptr;
}

bool ReadBitmapFile(const char* path, zv::ArgbPicture& picture, std::string& why) {
    zv::Dib dib;
    // LoadDibFile may write its own reason into why. That reason is kept only for Unreadable; any
    // other error replaces it with the error's name.
    if (zv::DibError error = zv::LoadDibFile(path, dib, &why); error != zv::DibError::None) {
        if (error != zv::DibError::Unreadable)
            why = zv::DibErrorName(error);
        return false;
    }
    picture.width = dib.width;
    picture.height = dib.height;
    picture.pixels.resize(static_cast<size_t>(dib.width) * dib.height);
    for (int y = 0; y < dib.height; ++y) {
        uint32_t* row = picture.pixels.data() + static_cast<size_t>(y) * dib.width;
        zv::DibRowToXrgb(dib, y, row);
        // Sets the top byte of each pixel, so every pixel reads as opaque whatever the file stored
        // there.
        for (int x = 0; x < dib.width; ++x)
            row[x] |= 0xFF000000u;
    }
    return true;
}

// 24 bits, blue first, bottom row first.
Bitmap SquareBitmap(const std::vector<uint32_t>& square, int side) {
    Bitmap bitmap;
    MakeDirectFormat(24, 0, 0, 0, bitmap.format);
    bitmap.width = side;
    bitmap.height = side;
    // Rows are padded to whole 4-byte words. For example, side 5 gives 15 bytes, and (15 + 3) / 4
    // * 4 = 16.
    bitmap.stride = (static_cast<uint32_t>(side) * 3 + 3) / 4 * 4;
    bitmap.dibSection = true;
    bitmap.bits.resize(static_cast<size_t>(bitmap.stride) * side);
    for (int y = 0; y < side; ++y) {
        // The square runs top row first, so row y is written at side - 1 - y. Each pixel goes out
        // as blue, green, red.
        uint8_t* row = bitmap.bits.data() + static_cast<size_t>(side - 1 - y) * bitmap.stride;
        for (int x = 0; x < side; ++x) {
            const uint32_t rgb = square[static_cast<size_t>(y) * side + x];
            row[3 * x] = static_cast<uint8_t>(rgb);
            row[3 * x + 1] = static_cast<uint8_t>(rgb >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(rgb >> 16);
        }
    }
    return bitmap;
}

} // namespace

LPCSTR WINAPI GetPictureFailure() {
    return g_failure.c_str();
}

HBITMAP WINAPI LoadPictureSquare(LPCSTR path, int side) {
    // The failure is cleared first so that a success leaves nothing stale for GetPictureFailure.
    g_failure.clear();
    if (path == nullptr || side < 1)
        return Fail("no picture named");
    // Non-blocking: opening a FIFO must not wait for a writer.
    FileDescriptor file;
    file.fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.fd < 0)
        return Fail(std::strerror(errno));
    struct stat status = {};
    if (fstat(file.fd, &status) != 0)
        return Fail(std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        return Fail(std::strerror(EISDIR));
    if (!S_ISREG(status.st_mode))
        return Fail("not a regular file");

    zv::ArgbPicture picture;
    std::string why;
    char magic[2] = {};
    // Only a file whose first two bytes are "BM" goes to the DIB reader, which reopens it by path.
    // Everything else goes to the backend with the open descriptor and the wanted side. pread
    // reads at offset 0 without moving the file position.
    const bool bitmapFile =
        pread(file.fd, magic, sizeof magic, 0) == 2 && magic[0] == 'B' && magic[1] == 'M';
    const bool decoded = bitmapFile ? ReadBitmapFile(path, picture, why)
                                    : zv::backend::DecodePicture(file.fd, side, picture, why);
    if (!decoded)
        return Fail(why.empty() ? "not a picture" : why);
    // An empty square means the decoded picture gave nothing to show.
    std::vector<uint32_t> square = zv::CentredSquare(picture, side);
    if (square.empty())
        return Fail("not a picture");
    // Success is noted before the bitmap is added. If the table is full, Fail then notes the
    // failure over it.
    zv::diagnostics::NoteSuccess();
    // The lock is held across AddBitmap, as the object table requires.
    auto lock = LockObjects();
    HBITMAP bitmap = AddBitmap(SquareBitmap(square, side));
    if (bitmap == nullptr)
        return Fail("no room for another bitmap");
    return bitmap;
}
