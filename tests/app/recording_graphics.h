// A graphics layer of the tests' own, linked in place of the real one: every
// HXP function, the texture loader and every interface the application
// reaches through g_hxp write their calls into one log, in call order, and
// answer what the test scripted.
#pragma once

#include <gfx/BitmapTexture.h>
#include <gfx/hxp.h>
#include <com_fakes.h>
#include <sim/WarpedGridMesh.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace apptest {

// The handles the recorded loader gives a loaded texture: non-zero, so that
// clearing them shows.
inline constexpr D3DTEXTUREHANDLE kTextureHandle = 0x71;
inline constexpr D3DMATERIALHANDLE kTextureMaterialHandle = 0x72;
// Material objects hand out 0x81, 0x82, ... in the order they are made.
inline constexpr D3DMATERIALHANDLE kFirstMaterialHandle = 0x81;

using Quad = std::array<GridVertex, kMeshVerticesPerQuad>;

struct DeviceStates {
    DWORD textureHandle;
    DWORD materialHandle;
};

class Recorder;

// The log as the tests read it: a run of identical calls is one entry
// "call xN".
std::vector<std::string> Collapsed(const std::vector<std::string>& calls);

// A double of the kit that can reach the recorder's script and the objects
// it makes on demand.
template <class Interface> class Recorded : public FakeCom<Interface> {
public:
    Recorded(Recorder& recorder, std::string name);

protected:
    Recorder& m_recorder;
};

class RecordedFrame : public Recorded<IDirect3DRMFrame2> {
public:
    using Recorded::Recorded;
    HRESULT STDMETHODCALLTYPE SetPosition(LPDIRECT3DRMFRAME lpRef, D3DVALUE rvX, D3DVALUE rvY,
                                          D3DVALUE rvZ) override;
};

class RecordedMaterial : public Recorded<IDirect3DMaterial2> {
public:
    RecordedMaterial(Recorder& recorder, std::string name, D3DMATERIALHANDLE handle)
        : Recorded(recorder, std::move(name)), m_handle(handle) {}
    HRESULT STDMETHODCALLTYPE SetMaterial(LPD3DMATERIAL lpMat) override;
    HRESULT STDMETHODCALLTYPE GetHandle(LPDIRECT3DDEVICE2 lpDevice,
                                        LPD3DMATERIALHANDLE lpHandle) override;

    // What SetMaterial was given last.
    D3DMATERIAL given{};

private:
    D3DMATERIALHANDLE m_handle;
};

class RecordedRetainedMode : public Recorded<IDirect3DRM2> {
public:
    using Recorded::Recorded;
    HRESULT STDMETHODCALLTYPE CreateFrame(LPDIRECT3DRMFRAME lpParent,
                                          LPDIRECT3DRMFRAME2* lplpFrame) override;
};

class RecordedDirect3D : public Recorded<IDirect3D2> {
public:
    using Recorded::Recorded;
    HRESULT STDMETHODCALLTYPE CreateMaterial(LPDIRECT3DMATERIAL2* lplpMaterial,
                                             IUnknown* pUnkOuter) override;
};

class RecordedDevice : public Recorded<IDirect3DDevice2> {
public:
    using Recorded::Recorded;
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE SetCurrentViewport(LPDIRECT3DVIEWPORT2 lpViewport) override;
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT STDMETHODCALLTYPE SetLightState(D3DLIGHTSTATETYPE state, DWORD value) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                                            LPVOID vertices, DWORD count, DWORD flags) override;

    // Back to no scenes, nothing selected.
    void Forget();

    // The texture and material selected, as they stood at each EndScene.
    std::vector<DeviceStates> atEndScene;
    // The quads drawn since the last BeginScene.
    std::vector<Quad> quads;

private:
    DeviceStates m_states{};
};

class RecordedViewport : public Recorded<IDirect3DViewport2> {
public:
    using Recorded::Recorded;
    HRESULT STDMETHODCALLTYPE SetBackground(D3DMATERIALHANDLE hMat) override;
};

class RecordedRetainedDevice : public Recorded<IDirect3DRMDevice2> {
public:
    using Recorded::Recorded;
    HRESULT STDMETHODCALLTYPE Update() override;
};

class RecordedRetainedViewport : public Recorded<IDirect3DRMViewport> {
public:
    using Recorded::Recorded;
    HRESULT STDMETHODCALLTYPE Clear() override;
    HRESULT STDMETHODCALLTYPE ForceUpdate(DWORD dwX1, DWORD dwY1, DWORD dwX2, DWORD dwY2) override;
    HRESULT STDMETHODCALLTYPE GetDirect3DViewport(LPDIRECT3DVIEWPORT* lplpViewport) override;
};

// What the recorded layer answers, and where a test cuts in.
struct Script {
    BOOL initializeResult = 1;
    BOOL createD3DRMResult = 1;
    // Shown by a failing CreateD3DRM before it returns 0, as the real one
    // shows its own message.
    std::string createD3DRMMessage = "CreateD3DRM's own message";
    // Run inside LoadBitmapTexture, after it has loaded.
    std::function<void()> duringTextureLoad;
    // Run inside BeginScene.
    std::function<void()> atBeginScene;
    // Run when the texture's material is selected.
    std::function<void()> atMaterialSelect;
};

// The one recorded graphics layer of the test program.
class Recorder {
public:
    // A fresh log, fresh objects, g_hxp all zeros, the default script.
    void Reset();

    // The name of an object of the layer or of a handle the test named;
    // "null" for null, the address (%p) for anything else.
    std::string NameOf(const void* object) const;
    void Name(const void* object, std::string name) { log.names[object] = std::move(name); }
    // The log so far, runs collapsed.
    std::vector<std::string> Entries() const { return Collapsed(log.calls); }

    // First, so that the objects below can name themselves in it.
    CallLog log;
    Script script;

    RecordedRetainedMode d3drm{*this, "d3drm"};
    RecordedDirect3D d3d{*this, "d3d"};
    RecordedDevice device{*this, "device"};
    RecordedRetainedDevice rmDevice{*this, "rmDevice"};
    RecordedRetainedViewport rmViewport{*this, "rmViewport"};
    RecordedViewport viewport{*this, "viewport"};
    // Made on demand, named frame1, frame2, ... and material1, ...
    std::deque<RecordedFrame> frames;
    std::deque<RecordedMaterial> materials;

    // Last ForceUpdate region.
    std::array<DWORD, 4> forceUpdate{};
};

Recorder& TheRecorder();

} // namespace apptest
