/*
 * A recording graphics layer that the tests link in. Each HXP function and each overridden
 * interface method appends one text entry to the single Recorder's log through Record, then
 * answers what the Recorder's Script says or runs its hooks. Frames and materials that the
 * application asks for are made on demand in the Recorder's deques. Growing a deque at its end
 * keeps the earlier elements where they are, so pointers already handed out stay valid. The device
 * keeps the quads of the latest scene and the selected states at each EndScene, so tests can check
 * what was drawn as well as which calls were made. Recorder::Reset puts all of this, and g_hxp,
 * back to a fresh state.
 */
#include "recording_graphics.h"

#include <platform/afx.h>

#include <algorithm>
#include <cstdio>

// The graphics state the application reads. It is defined here so that the functions below can
// fill it.
GraphicsState g_hxp;

namespace apptest {

namespace {

// %g keeps entries short and free of trailing zeros: 0.5 is logged as "0.5" and 1.0 as "1".
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Every entry goes to the one recorder, including entries from the free functions that have no
// recorder member.
void Record(const std::string& call) {
    TheRecorder().log.Add(call);
}

} // namespace

// Merges only neighbouring equal entries. {"Update", "Update", "Clear"} becomes {"Update x2",
// "Clear"}, while "A", "B", "A" stays three entries. Empty input gives empty output.
std::vector<std::string> Collapsed(const std::vector<std::string>& calls) {
    std::vector<std::pair<std::string, int>> runs;
    for (const std::string& call : calls) {
        if (!runs.empty() && runs.back().first == call)
            ++runs.back().second;
        else
            runs.emplace_back(call, 1);
    }
    std::vector<std::string> entries;
    for (const auto& [call, count] : runs)
        entries.push_back(count == 1 ? call : call + " x" + std::to_string(count));
    return entries;
}

template <class Interface>
Recorded<Interface>::Recorded(Recorder& recorder, std::string name)
    : FakeCom<Interface>(std::move(name), recorder.log), m_recorder(recorder) {}

// The reference frame is logged by its name, so a frame made by CreateFrame appears as frameN.
HRESULT RecordedFrame::SetPosition(LPDIRECT3DRMFRAME lpRef, D3DVALUE rvX, D3DVALUE rvY,
                                   D3DVALUE rvZ) {
    Record("SetPosition(" + m_recorder.NameOf(lpRef) + ", " + Number(rvX) + ", " + Number(rvY) +
           ", " + Number(rvZ) + ")");
    return D3DRM_OK;
}

HRESULT RecordedMaterial::SetMaterial(LPD3DMATERIAL lpMat) {
    Record("SetMaterial");
    // The whole struct is copied so that a test can compare it byte for byte with the material it
    // expects.
    given = *lpMat;
    return D3D_OK;
}

HRESULT RecordedMaterial::GetHandle(LPDIRECT3DDEVICE2 lpDevice, LPD3DMATERIALHANDLE lpHandle) {
    // The handle was fixed when the material was made, from kFirstMaterialHandle and the
    // material's position.
    Record("GetHandle(" + m_recorder.NameOf(lpDevice) + ") = " + Hex(m_handle));
    *lpHandle = m_handle;
    return D3D_OK;
}

HRESULT RecordedRetainedMode::CreateFrame(LPDIRECT3DRMFRAME lpParent,
                                          LPDIRECT3DRMFRAME2* lplpFrame) {
    // The size is read before the new frame is added, so the first frame is named frame1.
    auto& frame = m_recorder.frames.emplace_back(
        m_recorder, "frame" + std::to_string(m_recorder.frames.size() + 1));
    Record("CreateFrame(" + m_recorder.NameOf(lpParent) + ") = " + frame.Name());
    *lplpFrame = &frame;
    return D3DRM_OK;
}

HRESULT RecordedDirect3D::CreateMaterial(LPDIRECT3DMATERIAL2* lplpMaterial, IUnknown* pUnkOuter) {
    // The new material's index: the first one is named material1 and gets handle 0x81, the second
    // 0x82.
    auto number = static_cast<DWORD>(m_recorder.materials.size());
    auto& material = m_recorder.materials.emplace_back(
        m_recorder, "material" + std::to_string(number + 1), kFirstMaterialHandle + number);
    Record("CreateMaterial(" + m_recorder.NameOf(pUnkOuter) + ") = " + material.Name());
    *lplpMaterial = &material;
    return D3D_OK;
}

// Used by Reset; the device's reference count is restored there separately.
void RecordedDevice::Forget() {
    atEndScene.clear();
    quads.clear();
    m_states = {};
}

HRESULT RecordedDevice::BeginScene() {
    Record("BeginScene");
    // Clearing here keeps only the latest scene's quads. The hook runs after the clear, so a test
    // can look at the application's state as each scene starts.
    quads.clear();
    if (m_recorder.script.atBeginScene)
        m_recorder.script.atBeginScene();
    return D3D_OK;
}

HRESULT RecordedDevice::EndScene() {
    Record("EndScene");
    // A snapshot of the states at each scene's end shows whether the application deselected them
    // before ending the scene.
    atEndScene.push_back(m_states);
    return D3D_OK;
}

HRESULT RecordedDevice::SetCurrentViewport(LPDIRECT3DVIEWPORT2 lpViewport) {
    Record("SetCurrentViewport(" + m_recorder.NameOf(lpViewport) + ")");
    return D3D_OK;
}

HRESULT RecordedDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    Record("SetRenderState(" + std::to_string(state) + ", " + Hex(value) + ")");
    // Only the texture handle is tracked; any other render state is only logged.
    if (state == D3DRENDERSTATE_TEXTUREHANDLE)
        m_states.textureHandle = value;
    return D3D_OK;
}

HRESULT RecordedDevice::SetLightState(D3DLIGHTSTATETYPE state, DWORD value) {
    Record("SetLightState(" + std::to_string(state) + ", " + Hex(value) + ")");
    if (state == D3DLIGHTSTATE_MATERIAL) {
        m_states.materialHandle = value;
        // Selecting 0 never fires the hook, so a deselect at the end of a scene is not mistaken
        // for a selection.
        if (value != 0 && m_recorder.script.atMaterialSelect)
            m_recorder.script.atMaterialSelect();
    }
    return D3D_OK;
}

HRESULT RecordedDevice::DrawPrimitive(D3DPRIMITIVETYPE type, D3DVERTEXTYPE vertexType,
                                      LPVOID vertices, DWORD count, DWORD flags) {
    Record("DrawPrimitive(" + std::to_string(type) + ", " + std::to_string(vertexType) + ", " +
           std::to_string(count) + ", " + Hex(flags) + ")");
    // Only a draw of exactly one quad's vertex count is captured. It is copied, so the test sees
    // the vertices as they were drawn, whatever the caller later does with its buffer.
    if (count == kMeshVerticesPerQuad) {
        Quad quad;
        std::copy_n(static_cast<const GridVertex*>(vertices), quad.size(), quad.begin());
        quads.push_back(quad);
    }
    return D3D_OK;
}

HRESULT RecordedViewport::SetBackground(D3DMATERIALHANDLE hMat) {
    Record("SetBackground(" + Hex(hMat) + ")");
    return D3D_OK;
}

HRESULT RecordedRetainedDevice::Update() {
    Record("Update");
    return D3DRM_OK;
}

HRESULT RecordedRetainedViewport::Clear() {
    Record("Clear");
    return D3DRM_OK;
}

HRESULT RecordedRetainedViewport::ForceUpdate(DWORD dwX1, DWORD dwY1, DWORD dwX2, DWORD dwY2) {
    Record("ForceUpdate(" + std::to_string(dwX1) + ", " + std::to_string(dwY1) + ", " +
           std::to_string(dwX2) + ", " + std::to_string(dwY2) + ")");
    // Each call replaces the region kept from the one before; Reset sets it back to zeros.
    m_recorder.forceUpdate = {dwX1, dwY1, dwX2, dwY2};
    return D3DRM_OK;
}

HRESULT RecordedRetainedViewport::GetDirect3DViewport(LPDIRECT3DVIEWPORT* lplpViewport) {
    // Like the real runtime: the viewport's own reference, none for the caller.
    Record("GetDirect3DViewport = " + m_recorder.viewport.Name());
    *lplpViewport = &m_recorder.viewport;
    return D3DRM_OK;
}

// The log is cleared first and the script reset, so hooks from the previous test cannot fire.
// Clearing the deques destroys the objects made on demand. Each fixed object's reference count
// goes back to 1, and g_hxp is zeroed last.
void Recorder::Reset() {
    log.Clear();
    script = Script{};
    frames.clear();
    materials.clear();
    device.Forget();
    forceUpdate = {};
    for (ULONG* references : {&d3drm.references, &d3d.references, &device.references,
                              &rmDevice.references, &rmViewport.references, &viewport.references})
        *references = 1;
    g_hxp = GraphicsState{};
}

// A name comes from the log when the pointer is null or registered there. Any other pointer is
// logged as its address, so an unexpected object still shows up in the log.
std::string Recorder::NameOf(const void* object) const {
    if (object == nullptr || log.names.count(object) != 0)
        return log.NameOf(object);
    char text[32];
    std::snprintf(text, sizeof text, "%p", object);
    return text;
}

Recorder& TheRecorder() {
    // Never destroyed: windows deleted during exit still log their calls.
    static auto* recorder = new Recorder;
    return *recorder;
}

} // namespace apptest

using apptest::Record;
using apptest::TheRecorder;

// The graphics layer's functions, as the application sees them.

BOOL HXPInitialize() {
    // When the script refuses, the function returns 0 and leaves g_hxp untouched.
    Record("HXPInitialize");
    if (!TheRecorder().script.initializeResult)
        return 0;
    // Only the GraphicsResetBlock base part of g_hxp is zeroed; members outside it keep their
    // values.
    static_cast<GraphicsResetBlock&>(g_hxp) = GraphicsResetBlock{};
    return 1;
}

BOOL HXPSetPreferRgb(int prefer) {
    Record("HXPSetPreferRgb(" + std::to_string(prefer) + ")");
    g_hxp.preferRgb = prefer;
    return 1;
}

BOOL HXPSetRenderEnabled(int enabled) {
    Record("HXPSetRenderEnabled(" + std::to_string(enabled) + ")");
    g_hxp.renderEnabled = enabled;
    return 1;
}

BOOL HXPCleanup() {
    Record("HXPCleanup");
    static_cast<GraphicsResetBlock&>(g_hxp) = GraphicsResetBlock{};
    return 1;
}

BOOL CreateDirectDrawWin(HWND hwnd) {
    Record("CreateDirectDrawWin(" + TheRecorder().NameOf(hwnd) + ")");
    g_hxp.hwnd = hwnd;
    return 1;
}

BOOL HXPResizeWindow(HWND hwnd, int newWidth, int newHeight) {
    Record("HXPResizeWindow(" + TheRecorder().NameOf(hwnd) + ", " + std::to_string(newWidth) +
           ", " + std::to_string(newHeight) + ")");
    return 0;
}

BOOL HXPMoveWindow(HWND hwnd) {
    Record("HXPMoveWindow(" + TheRecorder().NameOf(hwnd) + ")");
    return 1;
}

BOOL HXPPresent() {
    Record("HXPPresent");
    return 1;
}

BOOL HXPRestoreSurfaces() {
    Record("HXPRestoreSurfaces");
    return 1;
}

BOOL CreateD3DRM() {
    Record("CreateD3DRM");
    auto& recorder = TheRecorder();
    // A scripted failure shows the scripted message and returns 0, with no interface pointers
    // placed in g_hxp.
    if (!recorder.script.createD3DRMResult) {
        AfxMessageBox(recorder.script.createD3DRMMessage.c_str(), MB_OK, 0);
        return 0;
    }
    // These assignments hand out the recorder's fixed objects without adding a reference, so their
    // counts stay at the 1 that Reset set.
    g_hxp.d3drm = &recorder.d3drm;
    g_hxp.d3d = &recorder.d3d;
    g_hxp.device = &recorder.device;
    g_hxp.rmDevice = &recorder.rmDevice;
    return 1;
}

BOOL HXPViewport(LPDIRECT3DRMFRAME2 camera) {
    Record("HXPViewport(" + TheRecorder().NameOf(camera) + ")");
    // The camera is only logged; every call answers with the same recorded viewport.
    g_hxp.rmViewport = &TheRecorder().rmViewport;
    return 1;
}

BOOL LoadBitmapTexture(BitmapTexture* texture, LPDIRECT3DDEVICE2 device, LPCSTR name) {
    Record("LoadBitmapTexture(" + TheRecorder().NameOf(device) + ", " + name + ")");
    texture->textureHandle = apptest::kTextureHandle;
    texture->materialHandle = apptest::kTextureMaterialHandle;
    // The hook runs after the handles are set, so a test sees the texture already loaded.
    if (TheRecorder().script.duringTextureLoad)
        TheRecorder().script.duringTextureLoad();
    return 1;
}

BOOL LoadBitmapTextureFrom(BitmapTexture* texture, LPDIRECT3DDEVICE2 device, HBITMAP bitmap) {
    Record("LoadBitmapTextureFrom(" + TheRecorder().NameOf(device) + ", " +
           (bitmap != nullptr ? "a bitmap" : "null") + ")");
    texture->textureHandle = apptest::kTextureHandle;
    texture->materialHandle = apptest::kTextureMaterialHandle;
    // The handles are set even when the bitmap is null; only the return value shows the failure.
    return bitmap != nullptr;
}

void ReleaseBitmapTexture(BitmapTexture* texture) {
    Record("ReleaseBitmapTexture");
    texture->textureHandle = 0;
    texture->materialHandle = 0;
}

// A texture object that is destroyed logs a release, just like an explicit ReleaseBitmapTexture
// call.
BitmapTexture::~BitmapTexture() {
    ReleaseBitmapTexture(this);
}
