// One stub per interface the tests stand in for: every method answers
// E_NOTIMPL (or a neutral value) until a test double overrides it. IUnknown's
// three methods are left to the double's base, FakeCom.
#pragma once

#include <platform/d3d.h>
#include <platform/d3drm.h>
#include <platform/ddraw.h>

// Declared but never defined, so naming Stub<I> for an interface with no specialization below
// fails to compile. Each specialization derives from its interface and overrides methods
// virtually, so a test double derives from Stub<I> and overrides just the calls its test drives.
// Every other call gets a failing HRESULT (FAILED() is true for E_NOTIMPL) and writes nothing
// through its out parameters, which keep whatever the caller put there.
template <class Interface> class Stub;

template <> class Stub<IDirectDraw> : public IDirectDraw {
public:
    // None of the three Create calls hands back an object; the trailing IUnknown* of each is the
    // aggregation outer and is ignored.
    HRESULT STDMETHODCALLTYPE CreateClipper(DWORD, LPDIRECTDRAWCLIPPER*, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreatePalette(DWORD, LPPALETTEENTRY, LPDIRECTDRAWPALETTE*,
                                            IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC, LPDIRECTDRAWSURFACE*,
                                            IUnknown*) override {
        return E_NOTIMPL;
    }
    // Both capability structures stay exactly as the caller filled them, dwSize included.
    HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS, LPDDCAPS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDisplayMode(LPDDSURFACEDESC) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD) override { return E_NOTIMPL; }
};

// Lock fails without filling the description, so no lpSurface pointer or pitch comes back. GetDC
// returns no HDC. IsLost answers a failure code rather than DD_OK, so a caller that compares
// against DD_OK sees a failure.
template <> class Stub<IDirectDrawSurface> : public IDirectDrawSurface {
public:
    HRESULT STDMETHODCALLTYPE AddAttachedSurface(LPDIRECTDRAWSURFACE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Blt(LPRECT, LPDIRECTDRAWSURFACE, LPRECT, DWORD, LPDDBLTFX) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetDC(HDC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsLost() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Lock(LPRECT, LPDDSURFACEDESC, DWORD, HANDLE) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ReleaseDC(HDC) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Restore() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPalette(LPDIRECTDRAWPALETTE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unlock(LPVOID) override { return E_NOTIMPL; }
};

template <> class Stub<IDirectDrawClipper> : public IDirectDrawClipper {
public:
    // GetHWnd leaves the caller's HWND as passed.
    HRESULT STDMETHODCALLTYPE GetHWnd(HWND*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHWnd(DWORD, HWND) override { return E_NOTIMPL; }
};

template <> class Stub<IDirectDrawPalette> : public IDirectDrawPalette {
public:
    // GetEntries copies nothing, so the PALETTEENTRY array keeps the caller's contents.
    HRESULT STDMETHODCALLTYPE GetEntries(DWORD, DWORD, DWORD, LPPALETTEENTRY) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetEntries(DWORD, DWORD, DWORD, LPPALETTEENTRY) override {
        return E_NOTIMPL;
    }
};

template <> class Stub<IDirect3D2> : public IDirect3D2 {
public:
    // Returns without ever calling the callback, so an enumeration through this stub reports no
    // device.
    HRESULT STDMETHODCALLTYPE EnumDevices(LPD3DENUMDEVICESCALLBACK, LPVOID) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateMaterial(LPDIRECT3DMATERIAL2*, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateViewport(LPDIRECT3DVIEWPORT2*, IUnknown*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateDevice(REFCLSID, LPDIRECTDRAWSURFACE,
                                           LPDIRECT3DDEVICE2*) override {
        return E_NOTIMPL;
    }
};

template <> class Stub<IDirect3DDevice2> : public IDirect3DDevice2 {
public:
    HRESULT STDMETHODCALLTYPE GetCaps(LPD3DDEVICEDESC, LPD3DDEVICEDESC) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddViewport(LPDIRECT3DVIEWPORT2) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteViewport(LPDIRECT3DVIEWPORT2) override { return E_NOTIMPL; }
    // Never calls back either, so no texture format is offered.
    HRESULT STDMETHODCALLTYPE EnumTextureFormats(LPD3DENUMTEXTUREFORMATSCALLBACK, LPVOID) override {
        return E_NOTIMPL;
    }
    // BeginScene and EndScene fail independently, so a double that overrides only one of them
    // still sees the other fail.
    HRESULT STDMETHODCALLTYPE BeginScene() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndScene() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCurrentViewport(LPDIRECT3DVIEWPORT2) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentViewport(LPDIRECT3DVIEWPORT2*) override {
        return E_NOTIMPL;
    }
    // The get methods here write nothing through their LPDWORD.
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE, LPDWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetLightState(D3DLIGHTSTATETYPE, LPDWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetLightState(D3DLIGHTSTATETYPE, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE, D3DVERTEXTYPE, LPVOID, DWORD,
                                            DWORD) override {
        return E_NOTIMPL;
    }
};

template <> class Stub<IDirect3DTexture2> : public IDirect3DTexture2 {
public:
    // Leaves the texture handle unwritten, and Load copies nothing.
    HRESULT STDMETHODCALLTYPE GetHandle(LPDIRECT3DDEVICE2, LPD3DTEXTUREHANDLE) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Load(LPDIRECT3DTEXTURE2) override { return E_NOTIMPL; }
};

template <> class Stub<IDirect3DMaterial2> : public IDirect3DMaterial2 {
public:
    HRESULT STDMETHODCALLTYPE SetMaterial(LPD3DMATERIAL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMaterial(LPD3DMATERIAL) override { return E_NOTIMPL; }
    // GetMaterial and GetHandle leave their outputs as the caller set them.
    HRESULT STDMETHODCALLTYPE GetHandle(LPDIRECT3DDEVICE2, LPD3DMATERIALHANDLE) override {
        return E_NOTIMPL;
    }
};

// GetViewport and SetViewport already answer E_NOTIMPL in the interface.
template <> class Stub<IDirect3DViewport2> : public IDirect3DViewport2 {
public:
    // GetBackground fails without writing either the handle or the BOOL.
    HRESULT STDMETHODCALLTYPE SetBackground(D3DMATERIALHANDLE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBackground(LPD3DMATERIALHANDLE, LPBOOL) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Clear(DWORD, LPD3DRECT, DWORD) override { return E_NOTIMPL; }
};

// Overrides nothing, so a double derived from it inherits only what IDirect3DRM itself declares.
template <> class Stub<IDirect3DRM> : public IDirect3DRM {};

template <> class Stub<IDirect3DRM2> : public IDirect3DRM2 {
public:
    HRESULT STDMETHODCALLTYPE CreateFrame(LPDIRECT3DRMFRAME, LPDIRECT3DRMFRAME2*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateDeviceFromD3D(LPDIRECT3D2, LPDIRECT3DDEVICE2,
                                                  LPDIRECT3DRMDEVICE2*) override {
        return E_NOTIMPL;
    }
    // The device, the frame and four DWORD placement values are all ignored, and no viewport is
    // returned.
    HRESULT STDMETHODCALLTYPE CreateViewport(LPDIRECT3DRMDEVICE, LPDIRECT3DRMFRAME, DWORD, DWORD,
                                             DWORD, DWORD, LPDIRECT3DRMVIEWPORT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetDefaultTextureColors(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultTextureShades(DWORD) override { return E_NOTIMPL; }
};

template <> class Stub<IDirect3DRMDevice2> : public IDirect3DRMDevice2 {
public:
    // Each setter fails and keeps no value; Update fails as well.
    HRESULT STDMETHODCALLTYPE SetBufferCount(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDither(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetShades(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetQuality(D3DRMRENDERQUALITY) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTextureQuality(D3DRMTEXTUREQUALITY) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return E_NOTIMPL; }
};

template <> class Stub<IDirect3DRMFrame2> : public IDirect3DRMFrame2 {
public:
    // GetPosition leaves the D3DVECTOR unwritten.
    HRESULT STDMETHODCALLTYPE GetPosition(LPDIRECT3DRMFRAME, LPD3DVECTOR) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPosition(LPDIRECT3DRMFRAME, D3DVALUE, D3DVALUE,
                                          D3DVALUE) override {
        return E_NOTIMPL;
    }
};

template <> class Stub<IDirect3DRMViewport> : public IDirect3DRMViewport {
public:
    HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ForceUpdate(DWORD, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBack(D3DVALUE) override { return E_NOTIMPL; }
    // The one method here that returns a plain value rather than an HRESULT, so it cannot report
    // failure; 0.0f is indistinguishable from a real back plane at zero.
    D3DVALUE STDMETHODCALLTYPE GetBack() override { return 0.0f; }
    HRESULT STDMETHODCALLTYPE GetDirect3DViewport(LPDIRECT3DVIEWPORT*) override {
        return E_NOTIMPL;
    }
};
