// The graphics layer's fakes, writing every call the retained-mode set-up
// makes on them into one ordered log, and wired to hand out each other as
// the runtimes would.
#pragma once

#include <com_fakes.h>

#include <gfx/hxp.h>

#include <algorithm>
#include <string>
#include <vector>

// Formats a call with one numeric argument, so Call("SetShades", 16) gives "SetShades(16)".
inline std::string Call(const char* method, long long value) {
    return std::string(method) + "(" + std::to_string(value) + ")";
}

// DirectDraw fake that keeps what CreatePalette was given so a test can check the palette's source
// and contents.
struct RecordingDirectDraw : FakeDirectDraw {
    using FakeDirectDraw::FakeDirectDraw;
    HRESULT STDMETHODCALLTYPE CreatePalette(DWORD dwFlags, LPPALETTEENTRY lpColorTable,
                                            LPDIRECTDRAWPALETTE* lplpDDPalette,
                                            IUnknown* pUnkOuter) override {
        // The pointer shows which array the palette was made from. The copy of 256 entries keeps
        // the contents as they were at the call.
        paletteTable = lpColorTable;
        std::copy(lpColorTable, lpColorTable + 256, paletteEntries);
        // Kept so a test can check that no outer object was passed.
        paletteOuter = pUnkOuter;
        *lplpDDPalette = palette;
        // Logged under this fake's name, such as "ddraw->CreatePalette(12)", with the flags as the
        // number.
        return Record(Call("CreatePalette", dwFlags));
    }

    // Handed back from CreatePalette without an added reference; RetainedWorld points it at its
    // palette fake.
    IDirectDrawPalette* palette = nullptr;
    LPPALETTEENTRY paletteTable = nullptr;
    PALETTEENTRY paletteEntries[256] = {};
    IUnknown* paletteOuter = nullptr;
};

// Surface fake that keeps the palette last set on it.
struct RecordingSurface : FakeSurface {
    using FakeSurface::FakeSurface;
    HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE lpDDPalette) override {
        palette = lpDDPalette;
        return Record("SetPalette");
    }

    IDirectDrawPalette* palette = nullptr;
};

// IDirect3DRM: answers the query for IDirect3DRM2 with the second fake.
struct RecordingRetainedModeBase : FakeRetainedMode {
    using FakeRetainedMode::FakeRetainedMode;
    // Only a query for IDirect3DRM2 can succeed. Any other interface is logged by name and refused
    // with E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        *ppvObject = nullptr;
        if (!IsEqualIID(riid, IID_IDirect3DRM2))
            return Record("QueryInterface(" + InterfaceName(riid) + ")", E_NOINTERFACE);
        // On failure the out pointer stays null and no reference is taken, as a failed query
        // leaves it.
        if (queryResult == S_OK) {
            answer->AddRef();
            *ppvObject = answer;
        }
        return Record("QueryInterface(IDirect3DRM2)", queryResult);
    }

    IDirect3DRM2* answer = nullptr;
    // Set to a failing result to script a runtime without the second interface.
    HRESULT queryResult = S_OK;
};

// Second-interface fake that records what each device and viewport is made from and answers with
// preset objects or scripted failures.
struct RecordingRetainedMode : FakeRetainedMode2 {
    using FakeRetainedMode2::FakeRetainedMode2;
    HRESULT STDMETHODCALLTYPE CreateDeviceFromD3D(LPDIRECT3D2 lpD3D, LPDIRECT3DDEVICE2 lpD3DDev,
                                                  LPDIRECT3DRMDEVICE2* lplpD3DRMDevice) override {
        // The inputs are kept even when the call is scripted to fail.
        deviceFrom = {lpD3D, lpD3DDev};
        *lplpD3DRMDevice = createDeviceResult == S_OK ? device : nullptr;
        return Record("CreateDeviceFromD3D", createDeviceResult);
    }
    HRESULT STDMETHODCALLTYPE CreateViewport(LPDIRECT3DRMDEVICE lpDev, LPDIRECT3DRMFRAME lpCamera,
                                             DWORD dwXPos, DWORD dwYPos, DWORD dwWidth,
                                             DWORD dwHeight,
                                             LPDIRECT3DRMVIEWPORT* lplpD3DRMViewport) override {
        // The unsigned position and size are cast to LONG to fit RECT, so width lands in right and
        // height in bottom.
        viewportOn = {lpDev, lpCamera, {LONG(dwXPos), LONG(dwYPos), LONG(dwWidth), LONG(dwHeight)}};
        *lplpD3DRMViewport = createViewportResult == S_OK ? viewport : nullptr;
        return Record("CreateViewport", createViewportResult);
    }
    HRESULT STDMETHODCALLTYPE SetDefaultTextureColors(DWORD dwColors) override {
        // Logged with the number, as in "d3drm->SetDefaultTextureColors(16)".
        return Record(Call("SetDefaultTextureColors", dwColors));
    }
    HRESULT STDMETHODCALLTYPE SetDefaultTextureShades(DWORD dwShades) override {
        return Record(Call("SetDefaultTextureShades", dwShades));
    }

    struct {
        IDirect3D2* d3d;
        IDirect3DDevice2* device;
    } deviceFrom = {};
    struct {
        IDirect3DRMDevice* device;
        IDirect3DRMFrame* camera;
        // x, y, width, height
        RECT placement;
    } viewportOn = {};
    IDirect3DRMDevice2* device = nullptr;
    IDirect3DRMViewport* viewport = nullptr;
    // Set to a failing result to script the runtime refusing the device or the viewport.
    HRESULT createDeviceResult = S_OK;
    HRESULT createViewportResult = S_OK;
};

// Each setter logs its argument as a plain number, so an expected line carries the raw value, such
// as "rmDevice->SetQuality(137)".
struct RecordingRetainedDevice : FakeRetainedDevice {
    using FakeRetainedDevice::FakeRetainedDevice;
    HRESULT STDMETHODCALLTYPE SetBufferCount(DWORD dwCount) override {
        return Record(Call("SetBufferCount", dwCount));
    }
    HRESULT STDMETHODCALLTYPE SetDither(BOOL bDither) override {
        return Record(Call("SetDither", bDither));
    }
    HRESULT STDMETHODCALLTYPE SetShades(DWORD dwShades) override {
        return Record(Call("SetShades", dwShades));
    }
    HRESULT STDMETHODCALLTYPE SetQuality(D3DRMRENDERQUALITY rqQuality) override {
        return Record(Call("SetQuality", rqQuality));
    }
    HRESULT STDMETHODCALLTYPE SetTextureQuality(D3DRMTEXTUREQUALITY tqTextureQuality) override {
        return Record(Call("SetTextureQuality", tqTextureQuality));
    }
};

struct RecordingRetainedViewport : FakeRetainedViewport {
    using FakeRetainedViewport::FakeRetainedViewport;
    HRESULT STDMETHODCALLTYPE SetBack(D3DVALUE rvBack) override {
        // The back plane is kept even when the call is scripted to fail.
        back = rvBack;
        return Record("SetBack", setBackResult);
    }

    D3DVALUE back = 0.0f;
    // Set to a failing result to make SetBack fail.
    HRESULT setBackResult = S_OK;
};

// What the retained-mode set-up finds after CreateDirectDrawWin, and what
// the runtimes and device selection give it.
struct RetainedWorld {
    // Wires the fakes so each one hands out the next: the base answers with d3drm, which answers
    // with rmDevice and rmViewport.
    RetainedWorld() {
        ddraw.palette = &palette;
        d3drmBase.answer = &d3drm;
        d3drm.device = &rmDevice;
        d3drm.viewport = &rmViewport;
    }

    // The DirectDraw objects, one reference each.
    void InstallSurfaces(GraphicsState& state) {
        // Stored as CreateDirectDrawWin leaves them; the failure clean-up releases and clears
        // these four.
        state.ddraw = &ddraw;
        state.primarySurface = &primarySurface;
        state.backSurface = &backSurface;
        state.clipper = &clipper;
    }

    // Declared first because members are built in order, so the log exists before the fakes that
    // take it by reference. Sharing one log lets the order of calls across objects be checked.
    CallLog log;
    RecordingDirectDraw ddraw{"ddraw", log};
    RecordingSurface primarySurface{"primarySurface", log};
    RecordingSurface backSurface{"backSurface", log};
    FakeClipper clipper{"clipper", log};
    FakePalette palette{"palette", log};
    FakeSurface zBuffer{"zBuffer", log};
    FakeDirect3D d3d{"d3d", log};
    FakeDevice device{"device", log};
    RecordingRetainedModeBase d3drmBase{"d3drmBase", log};
    RecordingRetainedMode d3drm{"d3drm", log};
    RecordingRetainedDevice rmDevice{"rmDevice", log};
    RecordingRetainedViewport rmViewport{"rmViewport", log};
};
