// libFuzzer entry for the DirectDraw surface API of the "ddraw.dll" module:
// surfaces from any description, locks and blits with any rectangles,
// palettes, clippers, Z buffers and lost surfaces, in any order. Whatever the
// calls, the module answers with a result code and touches no memory but its
// own and what it handed out.
#include <platform/ddraw.h>

#include "common/com_ptr.h"
#include "fuzz_input.h"

#include <array>
#include <cstring>
#include <vector>

extern "C" HRESULT WINAPI ZvTestLoseSurface(IDirectDrawSurface* surface);

namespace {

using zv::runtime::Com;
using namespace zv::fuzz;

constexpr size_t kSurfaces = 4;
constexpr size_t kPalettes = 2;

struct World {
    Com<IDirectDraw> directDraw;
    std::array<Com<IDirectDrawSurface>, kSurfaces> surfaces;
    std::array<Com<IDirectDrawPalette>, kPalettes> palettes;
    Com<IDirectDrawClipper> clipper;
    // What the current lock of each surface handed out, to write through.
    std::array<DDSURFACEDESC, kSurfaces> locks{};
    std::array<RECT, kSurfaces> lockedAreas{};
    std::array<HDC, kSurfaces> dcs{};
};

DDSURFACEDESC DescriptionFrom(FuzzedDataProvider& in) {
    constexpr DWORD kCaps[] = {
        DDSCAPS_OFFSCREENPLAIN,
        DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE,
        DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY,
        DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY | DDSCAPS_ALLOCONLOAD,
        DDSCAPS_ZBUFFER,
        DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY,
        DDSCAPS_PRIMARYSURFACE,
        DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY,
    };
    DDSURFACEDESC desc = {};
    desc.dwSize =
        in.ConsumeIntegralInRange(0, 31) != 0 ? DDSURFACEDESC_SIZE : in.ConsumeIntegral<DWORD>();
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    if (in.ConsumeBool())
        desc.dwFlags |= DDSD_PIXELFORMAT;
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        desc.dwFlags = in.ConsumeIntegral<DWORD>();
    desc.ddsCaps.dwCaps = in.ConsumeIntegralInRange(0, 15) != 0 ? in.PickValueInArray(kCaps)
                                                                : in.ConsumeIntegral<DWORD>();
    if ((desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0 && in.ConsumeBool())
        desc.dwFlags = DDSD_CAPS;
    if ((desc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) != 0 && in.ConsumeBool()) {
        desc.dwFlags = (desc.dwFlags & ~DDSD_PIXELFORMAT) | DDSD_ZBUFFERBITDEPTH;
        desc.dwZBufferBitDepth = in.ConsumeIntegralInRange<DWORD>(0, 40);
    }
    // Large valid sizes would only make each run slow; the edge values test
    // the size checks.
    desc.dwWidth = SizeFrom(in, 24);
    desc.dwHeight = SizeFrom(in, 24);
    // Two large sides within the limits make a surface of up to 256 MB,
    // which passes every check and only makes the run crawl: one of them
    // stays small.
    if (desc.dwWidth > 64 && desc.dwHeight > 64)
        desc.dwHeight = 1 + desc.dwHeight % 24;
    desc.ddpfPixelFormat = PixelFormatFrom(in);
    return desc;
}

// Fills what the lock handed out, as a program would.
void WriteThroughLock(FuzzedDataProvider& in, const DDSURFACEDESC& lock, const RECT& area) {
    if (lock.lpSurface == nullptr)
        return;
    const DWORD bits = lock.ddpfPixelFormat.dwRGBBitCount;
    const size_t rowBytes = static_cast<size_t>(area.right - area.left) * ((bits + 7) / 8);
    const uint8_t value = in.ConsumeIntegral<uint8_t>();
    for (LONG y = 0; y < area.bottom - area.top; ++y)
        std::memset(static_cast<uint8_t*>(lock.lpSurface) + y * lock.lPitch, value + y, rowBytes);
}

void Step(FuzzedDataProvider& in, World& w) {
    const size_t i = in.ConsumeIntegralInRange<size_t>(0, kSurfaces - 1);
    const size_t j = in.ConsumeIntegralInRange<size_t>(0, kSurfaces - 1);
    const size_t p = in.ConsumeIntegralInRange<size_t>(0, kPalettes - 1);
    IDirectDrawSurface* surface = w.surfaces[i].Get();
    IDirectDrawSurface* other = w.surfaces[j].Get();
    const LONG width = surface != nullptr ? 24 : 4;
    switch (in.ConsumeIntegralInRange(0, 16)) {
    case 0: {
        DDSURFACEDESC desc = DescriptionFrom(in);
        w.dcs[i] = nullptr;
        w.locks[i] = {};
        w.surfaces[i].Reset();
        w.directDraw->CreateSurface(&desc, w.surfaces[i].Put(), nullptr);
        break;
    }
    case 1:
        w.dcs[i] = nullptr;
        w.locks[i] = {};
        w.surfaces[i].Reset();
        break;
    case 2:
        if (surface != nullptr) {
            DDSURFACEDESC lock = {};
            lock.dwSize = in.ConsumeIntegralInRange(0, 31) != 0 ? DDSURFACEDESC_SIZE : 100;
            RECT area = RectFrom(in, width, width);
            const bool whole = in.ConsumeBool();
            if (surface->Lock(whole ? nullptr : &area, &lock, DDLOCK_WAIT, nullptr) == DD_OK) {
                if (whole)
                    area = {0, 0, static_cast<LONG>(lock.dwWidth),
                            static_cast<LONG>(lock.dwHeight)};
                w.locks[i] = lock;
                w.lockedAreas[i] = area;
                WriteThroughLock(in, lock, area);
            }
        }
        break;
    case 3:
        if (surface != nullptr && surface->Unlock(w.locks[i].lpSurface) == DD_OK)
            w.locks[i] = {};
        break;
    case 4:
        // Writing again through a lock that is still held, even if the
        // surface was lost meanwhile: the memory must still be there.
        if (surface != nullptr && w.locks[i].lpSurface != nullptr)
            WriteThroughLock(in, w.locks[i], w.lockedAreas[i]);
        break;
    case 5:
        if (surface != nullptr) {
            RECT to = RectFrom(in, width, width);
            RECT from = RectFrom(in, width, width);
            const bool wholeTo = in.ConsumeBool(), wholeFrom = in.ConsumeBool();
            const DWORD flags =
                in.ConsumeIntegralInRange(0, 7) != 0 ? DDBLT_WAIT : in.ConsumeIntegral<DWORD>();
            surface->Blt(wholeTo ? nullptr : &to, other, wholeFrom ? nullptr : &from, flags,
                         nullptr);
        }
        break;
    case 6: {
        const DWORD flags = in.ConsumeIntegralInRange(0, 7) != 0
                                ? in.PickValueInArray({DDPCAPS_8BIT, DDPCAPS_4BIT,
                                                       DDPCAPS_8BIT | DDPCAPS_INITIALIZE})
                                : in.ConsumeIntegral<DWORD>();
        std::vector<PALETTEENTRY> table(256);
        for (size_t e = 0; e < table.size(); ++e)
            table[e] = {static_cast<BYTE>(e), static_cast<BYTE>(e * 7), static_cast<BYTE>(e * 13),
                        0};
        // The module reads as many entries as the flags ask for; give it no
        // more than that.
        table.resize((flags & DDPCAPS_8BIT) != 0 ? 256 : 16);
        w.palettes[p].Reset();
        w.directDraw->CreatePalette(flags, table.data(), w.palettes[p].Put(), nullptr);
        break;
    }
    case 7:
        if (surface != nullptr)
            surface->SetPalette(in.ConsumeBool() ? w.palettes[p].Get() : nullptr);
        break;
    case 8:
        if (w.palettes[p]) {
            const DWORD base = SizeFrom(in, 260), count = SizeFrom(in, 260);
            // A buffer of exactly the asked size, so that any entry past it
            // is an overflow the sanitizer sees.
            std::vector<PALETTEENTRY> entries(std::min<DWORD>(count, 1024));
            LPPALETTEENTRY buffer = count <= 1024 ? entries.data() : nullptr;
            const DWORD flags = in.ConsumeIntegralInRange(0, 7) != 0 ? 0 : 1;
            if (in.ConsumeBool())
                w.palettes[p]->GetEntries(flags, base, count, buffer);
            else
                w.palettes[p]->SetEntries(flags, base, count, buffer);
        }
        break;
    case 9:
        if (surface != nullptr)
            ZvTestLoseSurface(surface);
        break;
    case 10:
        if (surface != nullptr) {
            surface->Restore();
            surface->IsLost();
        }
        break;
    case 11:
        if (surface != nullptr && other != nullptr)
            surface->AddAttachedSurface(other);
        break;
    case 12:
        if (surface != nullptr) {
            if (w.dcs[i] == nullptr) {
                HDC dc = nullptr;
                if (surface->GetDC(&dc) == DD_OK)
                    w.dcs[i] = dc;
            } else if (surface->ReleaseDC(in.ConsumeBool() ? w.dcs[i] : nullptr) == DD_OK) {
                w.dcs[i] = nullptr;
            }
        }
        break;
    case 13:
        if (surface != nullptr) {
            DDSURFACEDESC desc = {};
            desc.dwSize = in.ConsumeBool() ? DDSURFACEDESC_SIZE : in.ConsumeIntegral<DWORD>();
            surface->GetSurfaceDesc(&desc);
            DDPIXELFORMAT format = {};
            format.dwSize = in.ConsumeBool() ? sizeof format : in.ConsumeIntegral<DWORD>();
            surface->GetPixelFormat(&format);
        }
        break;
    case 14:
        if (!w.clipper)
            w.directDraw->CreateClipper(in.ConsumeIntegralInRange(0, 15) != 0 ? 0 : 1,
                                        w.clipper.Put(), nullptr);
        if (surface != nullptr)
            surface->SetClipper(in.ConsumeBool() ? w.clipper.Get() : nullptr);
        break;
    case 15:
        if (w.clipper) {
            HWND window = nullptr;
            w.clipper->GetHWnd(&window);
            w.clipper->SetHWnd(in.ConsumeIntegralInRange(0, 7) != 0 ? 0 : 1, nullptr);
        }
        break;
    case 16:
        if (surface != nullptr) {
            // The interfaces a surface answers for, and some it does not.
            Com<IUnknown> asked;
            const GUID iids[] = {IID_IUnknown, IID_IDirectDrawSurface, IID_IDirectDraw};
            surface->QueryInterface(in.PickValueInArray(iids),
                                    reinterpret_cast<void**>(asked.Put()));
        }
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    World world;
    if (DirectDrawCreate(nullptr, world.directDraw.Put(), nullptr) != DD_OK)
        __builtin_trap();
    constexpr DWORD kLevels[] = {DDSCL_NORMAL, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, 0};
    world.directDraw->SetCooperativeLevel(nullptr, in.ConsumeIntegralInRange(0, 15) != 0
                                                       ? DDSCL_NORMAL
                                                       : in.PickValueInArray(kLevels));
    for (int steps = 0; steps < 64 && in.remaining_bytes() > 0; ++steps)
        Step(in, world);
    // Surfaces go before the DC they lent is given back, as a careless
    // program would leave them.
    return 0;
}
