/*
 * Implements the DirectDraw surface object on top of plain memory. Create checks the caps and the
 * description; an ordinary surface gets zeroed memory, while the primary surface gets the screen's
 * size and format and no memory of its own. Each way of writing pixels (Lock, GetDC, Blt, Pixels)
 * first calls Fetched, so an attached store can supply newer pixels, and then records the written
 * rectangle. Blt copies between equal-sized rectangles through a PixelConverter, or, onto the
 * primary surface, presents to the clipper's window, sharing the source's memory with the display
 * when the formats match. Lose frees the memory unless a lock is held, in which case Unlock frees
 * it; Restore allocates it again.
 */
#include "surface.h"

#include <platform_internal/display.h>
#include <platform_internal/gdi_surface.h>

#include <cstdint>
#include <cstring>
#include <new>

namespace zv::ddraw {

namespace {

// Set by SetSurfaceInterfaceProvider; QueryInterface asks it only for interfaces the object itself
// does not answer. While it is null, no other interfaces are offered.
SurfaceInterfaceProvider g_interfaceProvider = nullptr;

// Create refuses any cap outside this set.
constexpr DWORD kSupportedCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE |
                                 DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE |
                                 DDSCAPS_VIDEOMEMORY | DDSCAPS_ZBUFFER | DDSCAPS_ALLOCONLOAD;
// A Z buffer may carry none of these.
constexpr DWORD kColourCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
// A surface may name at most one of the two placements; Create rejects both together.
constexpr DWORD kPlacementCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;

bool WellFormed(const RECT& r) {
    // An empty or inverted rectangle, such as left == right, is not well formed.
    return r.left < r.right && r.top < r.bottom;
}

// In 64 bits: a well-formed rectangle's side can exceed what LONG holds.
int64_t RectWidth(const RECT& r) {
    return int64_t{r.right} - r.left;
}
int64_t RectHeight(const RECT& r) {
    return int64_t{r.bottom} - r.top;
}

bool Inside(const RECT& inner, const RECT& outer) {
    // Right and bottom are exclusive edges, so they may equal the outer edge.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The pixel format a sized surface asks for: DD_OK or why it cannot have it.
HRESULT SurfaceFormat(const Display& display, const DDSURFACEDESC& desc, DWORD caps,
                      PixelFormat& format) {
    const bool pixelFormatGiven = (desc.dwFlags & DDSD_PIXELFORMAT) != 0;
    // A Z buffer takes its depth from DDSD_ZBUFFERBITDEPTH first, otherwise from a pixel format,
    // which must then describe depth.
    if ((caps & DDSCAPS_ZBUFFER) != 0) {
        if ((caps & kColourCaps) != 0)
            return DDERR_INVALIDCAPS;
        std::optional<PixelFormat> depth;
        if ((desc.dwFlags & DDSD_ZBUFFERBITDEPTH) != 0)
            depth = DepthFormat(desc.dwZBufferBitDepth);
        else if (pixelFormatGiven)
            depth = FormatFromDescription(desc.ddpfPixelFormat);
        else
            return DDERR_INVALIDPARAMS;
        if (!depth || depth->kind != PixelFormat::Kind::Depth)
            return DDERR_INVALIDPIXELFORMAT;
        format = *depth;
        return DD_OK;
    }
    // A colour surface without a pixel format takes the display's.
    if (!pixelFormatGiven) {
        format = display.format;
        return DD_OK;
    }
    auto given = FormatFromDescription(desc.ddpfPixelFormat);
    // A depth format is refused for a colour surface.
    if (!given || given->kind == PixelFormat::Kind::Depth)
        return DDERR_INVALIDPIXELFORMAT;
    format = *given;
    return DD_OK;
}

} // namespace

void SetSurfaceInterfaceProvider(SurfaceInterfaceProvider provider) {
    g_interfaceProvider = provider;
}

HRESULT Surface::Create(const std::shared_ptr<Display>& display, const DDSURFACEDESC& desc,
                        LPDIRECTDRAWSURFACE* surface) {
    *surface = nullptr;
    // Without DDSD_CAPS the caps count as none, which makes an off-screen surface in video memory.
    DWORD caps = (desc.dwFlags & DDSD_CAPS) != 0 ? desc.ddsCaps.dwCaps : 0;
    if ((caps & ~kSupportedCaps) != 0 || (caps & kPlacementCaps) == kPlacementCaps)
        return DDERR_INVALIDCAPS;
    // Memory the caller owns is not something this runtime draws into.
    if ((desc.dwFlags & (DDSD_LPSURFACE | DDSD_PITCH)) != 0)
        return DDERR_INVALIDPARAMS;

    int width = 0, height = 0;
    PixelFormat format;
    if ((caps & DDSCAPS_PRIMARYSURFACE) != 0) {
        // The primary surface may add only DDSCAPS_VIDEOMEMORY.
        if ((caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY)) != 0)
            return DDERR_INVALIDCAPS;
        // The screen decides the primary surface's size and format.
        if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_ZBUFFERBITDEPTH)) !=
            0)
            return DDERR_INVALIDPARAMS;
        // One primary at a time. The flag is set below once creation succeeds and cleared by the
        // destructor.
        if (display->primaryExists)
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        caps |= DDSCAPS_VIDEOMEMORY | DDSCAPS_VISIBLE;
        width = display->screen.width;
        height = display->screen.height;
        format = display->format;
    } else {
        if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) ||
            desc.dwWidth == 0 || desc.dwHeight == 0)
            return DDERR_INVALIDPARAMS;
        // Checked before the casts to int below.
        if (desc.dwWidth > kMaxSurfaceSide)
            return DDERR_TOOBIGWIDTH;
        if (desc.dwHeight > kMaxSurfaceSide)
            return DDERR_TOOBIGHEIGHT;
        if (HRESULT hr = SurfaceFormat(*display, desc, caps, format); hr != DD_OK)
            return hr;
        width = static_cast<int>(desc.dwWidth);
        height = static_cast<int>(desc.dwHeight);
        // The byte count is computed in size_t, after the side limits.
        if (static_cast<size_t>(RowPitch(width, format)) * height > kMaxSurfaceBytes)
            return DDERR_TOOBIGSIZE;
        if ((caps & (kColourCaps | DDSCAPS_ZBUFFER)) == 0)
            caps |= DDSCAPS_OFFSCREENPLAIN;
        // Video memory is plain memory here, so it never runs out first.
        if ((caps & kPlacementCaps) == 0)
            caps |= DDSCAPS_VIDEOMEMORY;
    }

    auto* created = new (std::nothrow) Surface(display, caps, width, height, format);
    if (created == nullptr)
        return DDERR_OUTOFMEMORY;
    // The primary surface draws from the screen and has no memory of its own. Any other surface
    // that cannot get its memory is released again.
    if (!created->IsPrimary() && !created->Allocate()) {
        created->Release();
        return DDERR_OUTOFMEMORY;
    }
    if (created->IsPrimary())
        display->primaryExists = true;
    *surface = created;
    return DD_OK;
}

Surface::Surface(std::shared_ptr<Display> display, DWORD caps, int width, int height,
                 const PixelFormat& format)
    : display_(std::move(display)), caps_(caps), width_(width), height_(height), format_(format),
      pitch_(RowPitch(width, format)) {}

Surface::~Surface() {
    // Deleting the DC first keeps GDI off memory that is about to go.
    if (dc_ != nullptr)
        gdi::DeleteSurfaceDC(dc_);
    // Clearing attached_ lets the Z buffer be attached to another surface.
    if (Surface* depth = ZBuffer())
        depth->attached_ = false;
    // Lets another primary surface be created.
    if (IsPrimary())
        display_->primaryExists = false;
}

Surface* Surface::From(IUnknown* surface) {
    // Yields null for a null pointer and for an object that is not a Surface.
    return dynamic_cast<Surface*>(surface);
}

bool Surface::Allocate() {
    // Zeroed pages come from the system untouched, so a large surface costs
    // nothing until it is drawn into.
    memory_.reset(static_cast<std::byte*>(std::calloc(static_cast<size_t>(pitch_) * height_, 1)));
    // Fails only when calloc returns null.
    return memory_ != nullptr;
}

void Surface::ReleaseMemory() {
    memory_.reset();
    shared_.reset();
    // Reset so that after Restore the next present may try sharing again.
    sharingTried_ = false;
}

void Surface::ShareWithDisplay(HWND window) {
    // Sharing is tried once per allocation. After a failure the private memory stays in use until
    // ReleaseMemory.
    if (sharingTried_ || memory_ == nullptr)
        return;
    sharingTried_ = true;
    const size_t bytes = static_cast<size_t>(pitch_) * height_;
    auto shared = display::MakeSharedPixels(window, bytes);
    if (shared == nullptr)
        return;
    // The current pixels move into the shared block, which from then on holds the only copy.
    std::memcpy(shared->Data(), memory_.get(), bytes);
    memory_.reset();
    shared_ = std::move(shared);
}

std::byte* Surface::Pixels() const {
    // Null when lost. Otherwise the whole surface counts as written, since the caller may write
    // anywhere.
    if (!Fetched())
        return nullptr;
    Written(Bounds());
    return Base();
}

std::byte* Surface::StoredPixelsToDraw() const {
    if (!Fetched())
        return nullptr;
    // Waits and tells the store, like Written, but logs no area. The drawing_ flag it sets makes
    // BlitToScreen pass no damage list.
    BeforeWrite();
    drawing_ = true;
    return Base();
}

bool Surface::Fetched() const {
    // The wait comes before Fetch, because the display may still be reading the shared block.
    if (store_ != nullptr && !lost_) {
        // The store writes the newer pixels into the memory.
        if (shared_ != nullptr)
            shared_->AwaitDisplay();
        store_->Fetch();
        // Pixels the store brought in count as a change to the whole surface.
        NoteWrite(Bounds());
    }
    return !lost_;
}

void Surface::NoteWrite(const RECT& area) const {
    Drew({static_cast<int32_t>(area.left), static_cast<int32_t>(area.top),
          static_cast<int32_t>(area.right), static_cast<int32_t>(area.bottom)});
}

raster::Rect Surface::LoggedWritesSince(uint64_t writes) const {
    // The log holds only the last kWriteLog writes. When more have happened since, the older ones
    // are overwritten, so the whole surface is returned. A count ahead of writes_ wraps the
    // unsigned difference and also gives the whole surface.
    if (writes_ - writes > kWriteLog)
        return {0, 0, width_, height_};
    raster::Rect written{};
    // For example, writes 10 against writes_ 12 unions log entries 11 and 12.
    for (uint64_t n = writes + 1; n <= writes_; ++n) {
        written = raster::Union(written, writeLog_[n % kWriteLog]);
    }
    return written;
}

void Surface::BeforeWrite() const {
    // The display may still be reading the last present from it.
    if (shared_ != nullptr)
        shared_->AwaitDisplay();
    // The store hears of a write only after the display has let go of the memory.
    if (store_ != nullptr)
        store_->MemoryWritten();
}

void Surface::Written(const RECT& area) const {
    BeforeWrite();
    NoteWrite(area);
}

RECT Surface::Bounds() const {
    return {0, 0, width_, height_};
}

std::byte* Surface::PixelAt(LONG x, LONG y) const {
    // Computed in ptrdiff_t, so y times pitch does not overflow int on large surfaces.
    return Base() + static_cast<ptrdiff_t>(y) * pitch_ + x * format_.bytesPerPixel;
}

void Surface::Describe(DDSURFACEDESC& desc) const {
    // The caller's dwSize survives the clear; every other field starts at zero.
    const DWORD size = desc.dwSize;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = size;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = width_;
    desc.dwHeight = height_;
    desc.ddsCaps.dwCaps = caps_;
    desc.ddpfPixelFormat = format_.Description();
    // The primary surface has no memory, so no pitch is reported for it.
    if (!IsPrimary()) {
        desc.dwFlags |= DDSD_PITCH;
        desc.lPitch = pitch_;
    }
    if (format_.kind == PixelFormat::Kind::Depth) {
        desc.dwFlags |= DDSD_ZBUFFERBITDEPTH;
        desc.dwZBufferBitDepth = format_.depthBits;
    }
}

void Surface::Lose() {
    if (dc_ != nullptr) {
        gdi::DeleteSurfaceDC(dc_);
        dc_ = nullptr;
    }
    lost_ = true;
    // The store is told of the loss as well as the surface.
    if (store_ != nullptr)
        store_->Lost();
    // Whoever holds a lock still writes into the memory; it goes at Unlock.
    if (!locked_)
        ReleaseMemory();
}

HRESULT Surface::QueryInterface(REFIID riid, void** ppvObject) {
    HRESULT hr = ComObject::QueryInterface(riid, ppvObject);
    if (hr == E_NOINTERFACE && g_interfaceProvider != nullptr)
        hr = g_interfaceProvider(*this, riid, ppvObject);
    return hr;
}

HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE lpDDSAttachedSurface) {
    Surface* depth = From(lpDDSAttachedSurface);
    if (depth == nullptr)
        return DDERR_INVALIDPARAMS;
    // One Z buffer per surface, and each Z buffer on at most one surface.
    if (zBuffer_ || depth->attached_)
        return DDERR_SURFACEALREADYATTACHED;
    // Only a Z buffer of the same size goes onto a surface Direct3D renders to.
    if (depth->format_.kind != PixelFormat::Kind::Depth || (caps_ & DDSCAPS_3DDEVICE) == 0 ||
        depth->width_ != width_ || depth->height_ != height_)
        return DDERR_CANNOTATTACHSURFACE;
    // The surface keeps its own reference to the Z buffer through zBuffer_.
    zBuffer_ = runtime::Com<IDirectDrawSurface>::Share(depth);
    depth->attached_ = true;
    return DD_OK;
}

HRESULT Surface::PrepareConverter(const Surface& source, PixelConverter& converter) const {
    // An attached palette is passed whatever the formats. Palettised to palettised with equal
    // formats is a copy and needs none.
    const Palette* palette = source.AttachedPalette();
    std::span<const PALETTEENTRY> entries;
    if (palette != nullptr)
        entries = palette->Entries();
    else if (source.format_.kind == PixelFormat::Kind::Palette8 &&
             format_.kind != PixelFormat::Kind::Palette8)
        return DDERR_NOPALETTEATTACHED;
    // Prepare's refusal, such as RGB into palettised, is reported as an unusable pixel format.
    if (!converter.Prepare(source.format_, format_, entries))
        return DDERR_INVALIDPIXELFORMAT;
    return DD_OK;
}

HRESULT Surface::Blt(LPRECT lpDestRect, LPDIRECTDRAWSURFACE lpDDSrcSurface, LPRECT lpSrcRect,
                     DWORD dwFlags, LPDDBLTFX lpDDBltFx) {
    // Never busy for long, so DDBLT_WAIT has nothing to wait for; effects
    // (fills, raster operations, colour keys) are not offered.
    if ((dwFlags & ~DDBLT_WAIT) != 0 || lpDDBltFx != nullptr)
        return DDERR_UNSUPPORTED;
    Surface* source = From(lpDDSrcSurface);
    if (source == nullptr)
        return DDERR_INVALIDPARAMS;
    // The screen's pixels cannot be read back.
    if (source->IsPrimary())
        return DDERR_UNSUPPORTED;
    if (lost_ || source->lost_)
        return DDERR_SURFACELOST;
    if (Busy() || source->Busy())
        return DDERR_SURFACEBUSY;

    const RECT from = lpSrcRect != nullptr ? *lpSrcRect : source->Bounds();
    RECT to = lpDestRect != nullptr ? *lpDestRect : Bounds();
    // Only the source rectangle must lie inside its surface here. The destination is checked
    // later, and only when it is not the primary surface, whose output goes through the clipper's
    // window.
    if (!WellFormed(from) || !Inside(from, source->Bounds()) || !WellFormed(to))
        return DDERR_INVALIDRECT;
    // No stretching: the two rectangles must have the same width and height.
    if (RectWidth(to) != RectWidth(from) || RectHeight(to) != RectHeight(from))
        return DDERR_NOSTRETCHHW;
    // The source is fetched before anything is written, so a copy reads its newest pixels.
    if (!source->Fetched())
        return DDERR_SURFACELOST;
    if (IsPrimary())
        return BlitToScreen(to, *source, from);
    if (!Inside(to, Bounds()))
        return DDERR_INVALIDRECT;

    PixelConverter converter;
    if (HRESULT hr = PrepareConverter(*source, converter); hr != DD_OK)
        return hr;
    if (!Fetched())
        return DDERR_SURFACELOST;
    // Written comes before the copy, so the display wait and the store notice happen before any
    // pixel changes.
    Written(to);

    // Both rectangles lie inside surfaces bounded by kMaxSurfaceSide, so the differences fit int.
    const int width = from.right - from.left, height = from.bottom - from.top;
    const std::byte* in = source->PixelAt(from.left, from.top);
    std::byte* out = PixelAt(to.left, to.top);
    ptrdiff_t inPitch = source->pitch_, outPitch = pitch_;
    // Within one surface, rows moving down are copied from the bottom up so
    // that none is overwritten before it is read.
    if (source == this && to.top > from.top) {
        in += (height - 1) * inPitch;
        // For example, from.top 0, to.top 10 and height 20 start at rows 19 and 29 and step up
        // with negated pitches. Overlap within a row is left to memmove, because one surface
        // always gives the Copy route.
        out += (height - 1) * outPitch;
        inPitch = -inPitch;
        outPitch = -outPitch;
    }
    converter.Convert(in, inPitch, out, outPitch, width, height);
    return DD_OK;
}

HRESULT Surface::BlitToScreen(const RECT& to, Surface& source, const RECT& from) {
    // A clipper of another kind counts as none.
    Clipper* clipper = Clipper::From(clipper_.Get());
    // Without a window the blit would land on other programs' windows.
    if (clipper == nullptr)
        return DDERR_NOCLIPPERATTACHED;
    if (clipper->Window() == nullptr)
        return DDERR_NOCLIPLIST;

    // On a palettised screen the window shows the pixels through the primary
    // surface's palette: it goes to the window whenever it or its entries
    // changed since the last frame.
    if (const Palette* palette = AttachedPalette();
        palette != nullptr &&
        (palette->Stamp() != shownPaletteStamp_ || clipper->Window() != shownPaletteWindow_)) {
        // The Stamp and the window are recorded, so an unchanged palette is not sent again each
        // frame.
        display::SetWindowPalette(clipper->Window(), palette->Entries().data(),
                                  static_cast<int>(palette->Entries().size()));
        shownPaletteStamp_ = palette->Stamp();
        shownPaletteWindow_ = clipper->Window();
    }

    const int width = from.right - from.left, height = from.bottom - from.top;
    // With matching formats, a shared block lets the display take the pixels without a copy.
    if (source.format_ == format_) {
        source.ShareWithDisplay(clipper->Window());
        if (source.shared_ != nullptr) {
            // The byte offset of the source rectangle's corner within the shared block.
            const size_t offset =
                static_cast<size_t>(source.PixelAt(from.left, from.top) - source.shared_->Data());
            // What changed since the last present, in the presented block.
            std::array<RECT, raster::Region::kMaxParts> parts;
            display::Changes changes;
            // Damage is passed only when the last present went to the same window and nothing drew
            // through StoredPixelsToDraw since. Otherwise the default Changes is passed.
            if (source.presentedTo_ == clipper->Window() && !source.drawing_) {
                size_t count = 0;
                // Each damaged part is moved so that it is relative to the corner of the source
                // rectangle.
                for (const raster::Rect& part : source.damage_)
                    parts[count++] = {part.left - from.left, part.top - from.top,
                                      part.right - from.left, part.bottom - from.top};
                changes = {false, {parts.data(), count}};
            }
            if (!display::PresentToWindow(clipper->Window(), to.left, to.top, width, height,
                                          source.shared_, offset, source.pitch_, changes))
                return DDERR_NOHWND;
            // The damage is cleared only after a present succeeds, so a failed one leaves it for
            // the next.
            source.damage_.Clear();
            source.presentedTo_ = clipper->Window();
            return DD_OK;
        }
    }
    // Reached when the formats differ or sharing could not be set up.
    const std::byte* pixels = source.PixelAt(from.left, from.top);
    int pitch = source.pitch_;
    if (source.format_ != format_) {
        PixelConverter converter;
        if (HRESULT hr = PrepareConverter(source, converter); hr != DD_OK)
            return hr;
        // Converted rows get a pitch of their own. The buffer only grows and is reused from frame
        // to frame.
        pitch = RowPitch(width, format_);
        const size_t bytes = static_cast<size_t>(pitch) * height;
        if (screenPixels_.size() < bytes)
            screenPixels_ = std::vector<std::byte>(bytes);
        converter.Convert(pixels, source.pitch_, screenPixels_.data(), pitch, width, height);
        pixels = screenPixels_.data();
    }
    // In the screen's format the source's own rows go straight to the window.
    if (!display::PresentToWindow(clipper->Window(), to.left, to.top, width, height, pixels, pitch))
        return DDERR_NOHWND;
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* lphDC) {
    if (lphDC == nullptr)
        return DDERR_INVALIDPARAMS;
    *lphDC = nullptr;
    // GDI gets no DC for the screen or for depth.
    if (IsPrimary() || format_.kind == PixelFormat::Kind::Depth)
        return DDERR_CANTCREATEDC;
    if (lost_)
        return DDERR_SURFACELOST;
    if (dc_ != nullptr)
        return DDERR_DCALREADYCREATED;
    // A lock and a DC exclude each other.
    if (locked_)
        return DDERR_SURFACEBUSY;
    if (!Fetched())
        return DDERR_SURFACELOST;
    // GDI may draw anywhere, so the whole surface counts as written before the DC exists, and
    // again at ReleaseDC.
    Written(Bounds());
    gdi::SurfacePixels pixels = {};
    pixels.bits = Base();
    pixels.pitch = pitch_;
    pixels.width = width_;
    pixels.height = height_;
    pixels.bitsPerPixel = format_.bytesPerPixel * 8;
    pixels.redMask = format_.red.Mask();
    pixels.greenMask = format_.green.Mask();
    pixels.blueMask = format_.blue.Mask();
    // A palette is passed only when one is attached.
    if (const Palette* palette = AttachedPalette()) {
        pixels.palette = palette->Entries().data();
        pixels.paletteSize = static_cast<int>(palette->Entries().size());
    }
    dc_ = gdi::CreateSurfaceDC(pixels);
    if (dc_ == nullptr)
        return DDERR_CANTCREATEDC;
    *lphDC = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC hDC) {
    if (dc_ == nullptr)
        return DDERR_NODC;
    // Only the DC this surface handed out is accepted.
    if (hDC != dc_)
        return DDERR_INVALIDPARAMS;
    gdi::DeleteSurfaceDC(dc_);
    dc_ = nullptr;
    NoteWrite(Bounds());
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT lpDDPixelFormat) {
    // dwSize must match exactly, as in FormatFromDescription.
    if (lpDDPixelFormat == nullptr || lpDDPixelFormat->dwSize != sizeof(DDPIXELFORMAT))
        return DDERR_INVALIDPARAMS;
    *lpDDPixelFormat = format_.Description();
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC lpDDSurfaceDesc) {
    if (lpDDSurfaceDesc == nullptr || lpDDSurfaceDesc->dwSize != DDSURFACEDESC_SIZE)
        return DDERR_INVALIDPARAMS;
    Describe(*lpDDSurfaceDesc);
    return DD_OK;
}

HRESULT Surface::IsLost() {
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::Restore() {
    if (!lost_)
        return DD_OK;
    // A surface still locked while it was lost kept its memory.
    if (!IsPrimary() && Base() == nullptr && !Allocate())
        return DDERR_OUTOFMEMORY;
    lost_ = false;
    // Restored memory is zeroed, or holds whatever the lock left, so all of it counts as changed.
    NoteWrite(Bounds());
    return DD_OK;
}

// The lock flags and the event handle are ignored.
HRESULT Surface::Lock(LPRECT lpDestRect, LPDDSURFACEDESC lpDDSurfaceDesc, DWORD, HANDLE) {
    if (lpDDSurfaceDesc == nullptr || lpDDSurfaceDesc->dwSize != DDSURFACEDESC_SIZE)
        return DDERR_INVALIDPARAMS;
    if (IsPrimary())
        return DDERR_CANTLOCKSURFACE;
    if (lost_)
        return DDERR_SURFACELOST;
    if (Busy())
        return DDERR_SURFACEBUSY;
    const RECT area = lpDestRect != nullptr ? *lpDestRect : Bounds();
    if (!WellFormed(area) || !Inside(area, Bounds()))
        return DDERR_INVALIDRECT;
    if (!Fetched())
        return DDERR_SURFACELOST;
    // Written is recorded now, and again at Unlock, because the caller writes between the two.
    Written(area);
    lockedArea_ = area;
    Describe(*lpDDSurfaceDesc);
    lpDDSurfaceDesc->dwFlags |= DDSD_LPSURFACE;
    // Points at the corner of the locked area; rows follow at the lPitch that Describe filled in.
    lpDDSurfaceDesc->lpSurface = PixelAt(area.left, area.top);
    locked_ = true;
    return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
    if (!locked_)
        return DDERR_NOTLOCKED;
    locked_ = false;
    NoteWrite(lockedArea_);
    // Memory kept through a loss while locked is freed now, as Lose left it for this point.
    if (lost_)
        ReleaseMemory();
    return DD_OK;
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER lpDDClipper) {
    // A null clipper detaches the current one.
    if (lpDDClipper != nullptr && Clipper::From(lpDDClipper) == nullptr)
        return DDERR_INVALIDPARAMS;
    // Only the primary surface clips by its clipper; elsewhere rectangles
    // must lie inside the surface.
    clipper_ = runtime::Com<IDirectDrawClipper>::Share(lpDDClipper);
    return DD_OK;
}

HRESULT Surface::SetPalette(LPDIRECTDRAWPALETTE lpDDPalette) {
    if (lpDDPalette == nullptr) {
        palette_.Reset();
        return DD_OK;
    }
    // A palette of another kind is refused.
    if (Palette::From(lpDDPalette) == nullptr)
        return DDERR_INVALIDPARAMS;
    // Only a palettised surface takes a palette.
    if (format_.kind != PixelFormat::Kind::Palette8)
        return DDERR_NOTPALETTIZED;
    palette_ = runtime::Com<IDirectDrawPalette>::Share(lpDDPalette);
    return DD_OK;
}

} // namespace zv::ddraw
