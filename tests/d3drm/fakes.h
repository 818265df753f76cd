// Recording stand-ins for the Immediate Mode objects that retained-mode
// devices and viewports work over. The test owns them and Release never
// deletes, so a test can see every reference given back. Retained-mode
// objects of some other implementation are plain FakeFrame and
// FakeRetainedDevice doubles.
#pragma once

#include <com_fakes.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

struct ClearCall {
    std::vector<D3DRECT> rects;
    DWORD flags;
};

struct ImmediateViewport : FakeViewport {
    using FakeViewport::FakeViewport;
    HRESULT STDMETHODCALLTYPE Clear(DWORD dwCount, LPD3DRECT lpRects, DWORD dwFlags) override {
        clears.push_back({std::vector<D3DRECT>(lpRects, lpRects + dwCount), dwFlags});
        return clearResult;
    }
    HRESULT STDMETHODCALLTYPE SetViewport(LPD3DVIEWPORT lpData) override {
        if (setViewportResult != S_OK)
            return setViewportResult;
        area = *lpData;
        return S_OK;
    }

    std::vector<ClearCall> clears;
    HRESULT clearResult = S_OK;
    std::optional<D3DVIEWPORT> area;
    HRESULT setViewportResult = S_OK;
};

// Hands out a new viewport per CreateViewport; the caller gets the only
// reference to it.
struct ImmediateDirect3D : FakeDirect3D {
    using FakeDirect3D::FakeDirect3D;
    HRESULT STDMETHODCALLTYPE CreateViewport(LPDIRECT3DVIEWPORT2* lplpD3DViewport2,
                                             IUnknown*) override {
        *lplpD3DViewport2 = nullptr;
        if (createViewportResult != S_OK)
            return createViewportResult;
        ImmediateViewport& viewport =
            viewports.emplace_back("viewport" + std::to_string(viewports.size() + 1), Log());
        viewport.setViewportResult = setViewportResult;
        *lplpD3DViewport2 = &viewport;
        return S_OK;
    }

    std::deque<ImmediateViewport> viewports;
    HRESULT createViewportResult = S_OK;
    // What the viewports it makes answer to SetViewport.
    HRESULT setViewportResult = S_OK;
};

// Holds a reference to each viewport added to it, as a device does.
struct ImmediateDevice : FakeDevice {
    using FakeDevice::FakeDevice;
    HRESULT STDMETHODCALLTYPE AddViewport(LPDIRECT3DVIEWPORT2 viewport) override {
        if (addViewportResult != S_OK)
            return addViewportResult;
        viewport->AddRef();
        added.push_back(viewport);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DeleteViewport(LPDIRECT3DVIEWPORT2 viewport) override {
        auto found = std::find(added.begin(), added.end(), viewport);
        if (found == added.end())
            return E_INVALIDARG;
        added.erase(found);
        viewport->Release();
        return S_OK;
    }

    std::vector<IDirect3DViewport2*> added;
    HRESULT addViewportResult = S_OK;
};
