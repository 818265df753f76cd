// Memory and surface device contexts, bitmap selection and BitBlt.
#include "objects.h"

#include <platform/gdi.h>
#include <platform_internal/gdi_surface.h>

#include <algorithm>
#include <cstring>

using namespace zv::gdi;

namespace {

// The pixel depths a surface may have. CreateSurfaceDC refuses any other depth before it reads the
// masks or the palette.
bool ValidDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

// Shrinks the block so that it lies inside both views, moving the other
// corner along with a clipped one.
bool ClipBlock(const PixelView& dst, int& x, int& y, int& w, int& h, const PixelView& src, int& sx,
               int& sy) {
    // Trims one axis. The shift moves both starts forward until neither is negative. The end is
    // the least of the block's own end, the destination's limit, and the source's remaining
    // extent. For example, to=-3, from=2, extent=10, toLimit=5, fromLimit=8 gives shift 3, start
    // 0, sourceStart 5 and end min(7, 5, 3)=3, so to=0, from=5, extent=3. The sums are done in 64
    // bits so that to+extent cannot overflow.
    auto clipAxis = [](int& to, int& from, int& extent, int toLimit, int fromLimit) {
        if (extent <= 0)
            return false;
        const int64_t shift = std::max<int64_t>({0, -int64_t{to}, -int64_t{from}});
        const int64_t start = int64_t{to} + shift, sourceStart = int64_t{from} + shift;
        const int64_t end =
            std::min<int64_t>({int64_t{to} + extent, toLimit, start + (fromLimit - sourceStart)});
        if (end <= start)
            return false;
        to = static_cast<int>(start);
        from = static_cast<int>(sourceStart);
        extent = static_cast<int>(end - start);
        return true;
    };
    // False means the block is empty. The y axis is then never clipped, because of the short
    // circuit.
    return clipAxis(x, sx, w, dst.width, src.width) && clipAxis(y, sy, h, dst.height, src.height);
}

// The bytes a block of rows of a view spans, to tell whether two views share
// memory.
std::pair<const uint8_t*, const uint8_t*> RowSpan(const PixelView& view, int firstRow, int rows) {
    // With a negative pitch the last row lies below the first in memory, hence the min and max.
    // The end adds one whole row. Rows must be at least 1.
    const uint8_t* a = view.Row(firstRow);
    const uint8_t* b = view.Row(firstRow + rows - 1);
    const size_t rowBytes = static_cast<size_t>(view.pitch < 0 ? -view.pitch : view.pitch);
    return {std::min(a, b), std::max(a, b) + rowBytes};
}

} // namespace

namespace zv::gdi {

// The pitch must hold at least one packed row. For example, 10 pixels at 4 bits need (40+7)/8=5
// bytes. A negative pitch always fails this test.
HDC CreateSurfaceDC(const SurfacePixels& pixels) {
    if (!pixels.bits || pixels.width <= 0 || pixels.height <= 0 || !ValidDepth(pixels.bitsPerPixel))
        return nullptr;
    const int64_t rowBytes = (int64_t{pixels.width} * pixels.bitsPerPixel + 7) / 8;
    if (pixels.pitch < rowBytes)
        return nullptr;
    DeviceContext dc;
    dc.kind = DcKind::Surface;
    if (pixels.bitsPerPixel <= 8) {
        dc.surfaceFormat.bitsPerPixel = pixels.bitsPerPixel;
        // Indexed surfaces keep at most 2^depth entries, for example 16 at 4 bits. A longer
        // palette is cut to that length.
        const size_t capacity = size_t{1} << pixels.bitsPerPixel;
        if (pixels.palette && pixels.paletteSize > 0) {
            const size_t count = std::min(capacity, static_cast<size_t>(pixels.paletteSize));
            for (size_t i = 0; i < count; ++i) {
                const PALETTEENTRY& e = pixels.palette[i];
                // Entries are packed as 0x00RRGGBB, the same layout GetDIBColorTable unpacks.
                dc.surfaceFormat.palette.push_back(uint32_t{e.peRed} << 16 |
                                                   uint32_t{e.peGreen} << 8 | e.peBlue);
            }
        } else {
            // A surface without a palette shows the screen's.
            const auto& system = SystemPalette();
            dc.surfaceFormat.palette.assign(system.begin(),
                                            system.begin() + std::min(capacity, system.size()));
        }
    } else if (!MakeDirectFormat(pixels.bitsPerPixel, pixels.redMask, pixels.greenMask,
                                 pixels.blueMask, dc.surfaceFormat)) {
        return nullptr;
    }
    dc.surfaceTop = static_cast<uint8_t*>(pixels.bits);
    dc.surfacePitch = pixels.pitch;
    dc.surfaceWidth = pixels.width;
    dc.surfaceHeight = pixels.height;
    // The context is built unlocked; only its entry into the shared table is made under the lock.
    auto lock = LockObjects();
    return AddDeviceContext(std::move(dc));
}

// Only surface contexts are removed here. A memory context passed in is left alone, because it
// belongs to DeleteDC.
void DeleteSurfaceDC(HDC dc) {
    auto lock = LockObjects();
    if (DeviceContext* context = FindDeviceContext(dc); context && context->kind == DcKind::Surface)
        RemoveObject(dc);
}

} // namespace zv::gdi

// A non-null hdc must name a known context. The new context starts with the stock bitmap; without
// one, creation fails.
HDC WINAPI CreateCompatibleDC(HDC hdc) {
    auto lock = LockObjects();
    if (hdc && !FindDeviceContext(hdc))
        return nullptr;
    DeviceContext dc;
    dc.kind = DcKind::Memory;
    dc.bitmap = StockBitmap();
    return dc.bitmap ? AddDeviceContext(std::move(dc)) : nullptr;
}

// Releasing the selected bitmap first is what lets a later DeleteObject on it succeed.
BOOL WINAPI DeleteDC(HDC hdc) {
    auto lock = LockObjects();
    DeviceContext* dc = FindDeviceContext(hdc);
    if (!dc || dc->kind != DcKind::Memory)
        return FALSE;
    if (Bitmap* bitmap = FindBitmap(dc->bitmap); bitmap && !bitmap->stock)
        bitmap->selectedInto = nullptr;
    RemoveObject(hdc);
    return TRUE;
}

// A non-stock bitmap can be selected into only one context at a time. The stock bitmap may sit in
// many. The previous bitmap is returned so the caller can select it back.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    auto lock = LockObjects();
    DeviceContext* dc = FindDeviceContext(hdc);
    Bitmap* bitmap = FindBitmap(h);
    if (!dc || dc->kind != DcKind::Memory || !bitmap)
        return nullptr;
    if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != hdc)
        return nullptr;
    const HBITMAP previous = dc->bitmap;
    if (Bitmap* old = FindBitmap(previous); old && !old->stock)
        old->selectedInto = nullptr;
    if (!bitmap->stock)
        bitmap->selectedInto = hdc;
    dc->bitmap = static_cast<HBITMAP>(h);
    return previous;
}

// A bitmap still selected into a context cannot be deleted. A stock bitmap reports success but
// stays.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    auto lock = LockObjects();
    Bitmap* bitmap = FindBitmap(ho);
    if (!bitmap || bitmap->selectedInto)
        return FALSE;
    // Stock objects outlive every attempt to delete them.
    if (!bitmap->stock)
        RemoveObject(ho);
    return TRUE;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
    auto lock = LockObjects();
    const Bitmap* bitmap = FindBitmap(h);
    if (!bitmap)
        return 0;
    // A null buffer asks only for the size needed. A short buffer gets 0.
    if (!pv)
        return sizeof(BITMAP);
    if (c < static_cast<int>(sizeof(BITMAP)))
        return 0;
    BITMAP info{};
    info.bmType = 0;
    info.bmWidth = bitmap->width;
    info.bmHeight = bitmap->height;
    // Device-dependent bitmaps count rows in 16-bit words, DIB sections in
    // 32-bit ones.
    const int bitsPerRow = bitmap->width * bitmap->format.bitsPerPixel;
    // For example, width 10 at 4 bits is 40 bits, giving (40+15)/16*2 = 6 bytes.
    info.bmWidthBytes =
        bitmap->dibSection ? static_cast<LONG>(bitmap->stride) : (bitsPerRow + 15) / 16 * 2;
    info.bmPlanes = 1;
    info.bmBitsPixel = static_cast<WORD>(bitmap->format.bitsPerPixel);
    info.bmBits = bitmap->dibSection ? const_cast<uint8_t*>(bitmap->bits.data()) : nullptr;
    std::memcpy(pv, &info, sizeof info);
    return sizeof(BITMAP);
}

UINT WINAPI GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq) {
    auto lock = LockObjects();
    const DeviceContext* dc = FindDeviceContext(hdc);
    const Bitmap* bitmap = dc && dc->kind == DcKind::Memory ? FindBitmap(dc->bitmap) : nullptr;
    if (!bitmap || !bitmap->dibSection || !bitmap->format.Indexed() || !prgbq)
        return 0;
    const auto& table = bitmap->format.palette;
    if (iStart >= table.size())
        return 0;
    // For example, a 16-entry table, iStart 10 and cEntries 20 copy 6 entries.
    const UINT count = std::min<UINT>(cEntries, static_cast<UINT>(table.size() - iStart));
    for (UINT i = 0; i < count; ++i) {
        const uint32_t colour = table[iStart + i];
        // RGBQUAD is ordered blue, green, red, so the low byte of the packed colour comes first.
        prgbq[i] = RGBQUAD{static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8),
                           static_cast<BYTE>(colour >> 16), 0};
    }
    return count;
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    // The lock is held for the whole copy, so neither context's bitmap can change midway.
    auto lock = LockObjects();
    DeviceContext* destination = FindDeviceContext(hdc);
    const auto to = destination ? ContextPixels(*destination) : std::nullopt;
    if (!to)
        return FALSE;
    // A fill clips the block against the destination alone. The clipped source corner in sameX and
    // sameY is discarded. A block clipped away still returns TRUE.
    if (rop == BLACKNESS || rop == WHITENESS) {
        int sameX = x, sameY = y;
        if (ClipBlock(*to, x, y, cx, cy, *to, sameX, sameY))
            FillPixels(*to, x, y, cx, cy, rop == BLACKNESS ? 0x000000 : 0xFFFFFF);
        return TRUE;
    }
    // Every raster operation other than a fill or SRCCOPY fails.
    if (rop != SRCCOPY)
        return FALSE;
    DeviceContext* source = FindDeviceContext(hdcSrc);
    auto from = source ? ContextPixels(*source) : std::nullopt;
    if (!from)
        return FALSE;
    // A block entirely outside either view copies nothing but still succeeds.
    if (!ClipBlock(*to, x, y, cx, cy, *from, x1, y1))
        return TRUE;

    // A block that overlaps itself is read completely before it is written.
    std::vector<uint8_t> snapshot;
    const auto [toBegin, toEnd] = RowSpan(*to, y, cy);
    const auto [fromBegin, fromEnd] = RowSpan(*from, y1, cy);
    // The half-open byte ranges intersect, so the rows to be written may hold source pixels not
    // yet read.
    if (toBegin < fromEnd && fromBegin < toEnd) {
        // Whole source rows are copied top-down with a positive pitch. The view is then repointed
        // at the copy. y1 becomes 0 because the copy starts at the first clipped row, while x1
        // stays valid within each row.
        const size_t rowBytes = static_cast<size_t>(from->pitch < 0 ? -from->pitch : from->pitch);
        snapshot.resize(rowBytes * static_cast<size_t>(cy));
        for (int row = 0; row < cy; ++row)
            std::memcpy(snapshot.data() + rowBytes * static_cast<size_t>(row), from->Row(y1 + row),
                        rowBytes);
        from->top = snapshot.data();
        from->pitch = static_cast<ptrdiff_t>(rowBytes);
        from->height = cy;
        y1 = 0;
    }
    CopyPixels(*to, x, y, *from, x1, y1, cx, cy);
    return TRUE;
}
