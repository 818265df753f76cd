/*
 * Makes Direct3D's hardware device draw its triangles with OpenGL. Each created device gets a
 * GlAccelerator that turns every draw into triangle-list vertices in one pending batch, keyed by a
 * DrawKey of the render states, viewport and surfaces it uses. A draw with a different key, or
 * while another accelerator's batch is pending, draws the pending batch first. The batch is
 * registered with the renderer as its pending flush, so the renderer's Flush, which Clear and
 * GlSurface::Fetch call, sets GL state from the key and draws it into the target's framebuffer.
 * The free functions report the device's capabilities and description, add its part of the driver
 * caps and create it over a target surface.
 */
#include "hardware/hal_device.h"

#include "common/com_ptr.h"
#include "d3d/device.h"
#include "d3d/formats.h"
#include "d3d/software_devices.h"
#include "hardware/gl_surface.h"
#include "hardware/renderer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zv::hardware {

namespace {

constexpr DWORD D3DDEVCAPS_TLVERTEXVIDEOMEMORY = 0x80;
constexpr DWORD D3DDEVCAPS_CANRENDERAFTERFLIP = 0x800;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x80000;

// The device draws as the software devices do, so it is described as they
// are, apart from where its work is done.
constexpr d3d::SoftwareDevice kKind = {&IID_IDirect3DHALDevice, kDeviceName, D3DCOLOR_RGB, false};

// Any comparison value not listed draws as GL_ALWAYS.
GLenum CompareFunction(uint32_t func) {
    switch (func) {
    case raster::kCmpNever:
        return GL_NEVER;
    case raster::kCmpLess:
        return GL_LESS;
    case raster::kCmpEqual:
        return GL_EQUAL;
    case raster::kCmpLessEqual:
        return GL_LEQUAL;
    case raster::kCmpGreater:
        return GL_GREATER;
    case raster::kCmpNotEqual:
        return GL_NOTEQUAL;
    case raster::kCmpGreaterEqual:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// ONE, and any value not listed, becomes GL_ONE; the BOTH modes never reach here, because KeyOf
// rewrites them.
GLenum BlendFactor(uint32_t mode) {
    switch (mode) {
    case raster::kBlendZero:
        return GL_ZERO;
    case raster::kBlendSrcColor:
        return GL_SRC_COLOR;
    case raster::kBlendInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case raster::kBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case raster::kBlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    // Targets keep no alpha of their own: GL's reads as one, as ours does.
    case raster::kBlendDestAlpha:
        return GL_DST_ALPHA;
    case raster::kBlendInvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case raster::kBlendDestColor:
        return GL_DST_COLOR;
    case raster::kBlendInvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case raster::kBlendSrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// Any value not listed repeats.
GLint Wrap(uint32_t address) {
    switch (address) {
    case raster::kAddressMirror:
        return GL_MIRRORED_REPEAT;
    // Border colours are not kept: BORDER clamps, as on the software devices.
    case raster::kAddressClamp:
    case raster::kAddressBorder:
        return GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// The textures have only level 0, so each mip variant takes its filter within that level:
// LINEAR_MIP_NEAREST filters linearly.
GLint Filter(uint32_t filter) {
    return filter == raster::kFilterLinear || filter == raster::kFilterLinearMipNearest ||
                   filter == raster::kFilterLinearMipLinear
               ? GL_LINEAR
               : GL_NEAREST;
}

// Everything a batch of triangles is drawn with; a draw with other values
// starts a new batch.
struct DrawKey {
    int32_t left, top, right, bottom; // the viewport
    // Surfaces compare by pointer, so the same states drawn with another surface start a new
    // batch.
    ddraw::Surface* depth;
    ddraw::Surface* texture;
    uint32_t zEnable, zWrite, zFunc, cull, shade, perspective, mag, min, addressU, addressV,
        textureBlend, blend, srcBlend, dstBlend;
    bool operator==(const DrawKey&) const = default;
};

// Flags are stored as 0 or 1, so two nonzero values of one state do not split a batch; Z testing
// counts as off when there is no depth surface.
DrawKey KeyOf(const raster::Device& s, const raster::Rect& viewport, ddraw::Surface* depth,
              ddraw::Surface* texture) {
    DrawKey key = {};
    key.left = viewport.left;
    key.top = viewport.top;
    key.right = viewport.right;
    key.bottom = viewport.bottom;
    key.depth = depth;
    key.texture = texture;
    key.zEnable = depth != nullptr && s.GetRenderState(raster::kZEnable) != 0;
    key.zWrite = s.GetRenderState(raster::kZWriteEnable) != 0;
    key.zFunc = s.GetRenderState(raster::kZFunc);
    key.cull = s.GetRenderState(raster::kCullMode);
    key.shade = s.GetRenderState(raster::kShadeMode);
    key.perspective = s.GetRenderState(raster::kTexturePerspective) != 0;
    key.mag = s.GetRenderState(raster::kTextureMag);
    key.min = s.GetRenderState(raster::kTextureMin);
    key.addressU = s.GetRenderState(raster::kTextureAddressU);
    key.addressV = s.GetRenderState(raster::kTextureAddressV);
    const uint32_t mode = s.GetRenderState(raster::kTextureMapBlend);
    // ADD, which the devices do not offer, falls back to MODULATE.
    key.textureBlend = mode >= raster::kTexBlendDecal && mode <= raster::kTexBlendCopy
                           ? mode
                           : raster::kTexBlendModulate;
    key.srcBlend = s.GetRenderState(raster::kSrcBlend);
    key.dstBlend = s.GetRenderState(raster::kDestBlend);
    // A BOTH mode sets both factors and the DestBlend state is ignored: BothSrcAlpha draws as
    // SrcAlpha, InvSrcAlpha.
    if (key.srcBlend == raster::kBlendBothSrcAlpha)
        key.srcBlend = raster::kBlendSrcAlpha, key.dstBlend = raster::kBlendInvSrcAlpha;
    if (key.srcBlend == raster::kBlendBothInvSrcAlpha)
        key.srcBlend = raster::kBlendInvSrcAlpha, key.dstBlend = raster::kBlendSrcAlpha;
    // ONE, ZERO leaves the target as it would be with blending off, so it is drawn, and batched,
    // as blending off.
    key.blend = s.GetRenderState(raster::kAlphaBlendEnable) != 0 &&
                !(key.srcBlend == raster::kBlendOne && key.dstBlend == raster::kBlendZero);
    return key;
}

// Draws one device's triangles into its target, holding at most one pending batch with its key and
// references to that batch's depth and texture surfaces.
class GlAccelerator final : public d3d::Accelerator {
public:
    explicit GlAccelerator(ddraw::Surface& target) : target_(target) {}
    ~GlAccelerator() override {
        // The renderer's pending flush points at this object, so the batch is drawn before the
        // object goes.
        if (Renderer* renderer = Renderer::Current(); renderer && renderer->FlushOwner() == this)
            renderer->Flush();
    }

    D3DDEVICEDESC Capabilities() const override { return hardware::Capabilities(); }

    HRESULT Draw(const raster::Device& states, const raster::Rect& viewport, D3DPRIMITIVETYPE type,
                 const raster::TLVertex* v, DWORD count, ddraw::Surface* texture) override {
        Renderer* renderer = Renderer::Offered();
        ddraw::Surface* depth = target_.ZBuffer();
        // With no renderer, or with any surface the draw involves lost, the draw fails before
        // anything is batched.
        if (renderer == nullptr || target_.Lost() || (depth != nullptr && depth->Lost()) ||
            (texture != nullptr && texture->Lost()))
            return DDERR_SURFACELOST;
        // The surfaces take their stores now, so that reading any of them
        // draws the batch first.
        GlSurface* targetStore = GlSurface::Of(target_, *renderer);
        GlSurface* depthStore = depth != nullptr ? GlSurface::Of(*depth, *renderer) : nullptr;
        // A target or depth surface that GL has no format for cannot be drawn into.
        if (targetStore == nullptr || (depth != nullptr && depthStore == nullptr))
            return DDERR_INVALIDPIXELFORMAT;
        if (texture != nullptr)
            GlSurface::Of(*texture, *renderer);
        const DrawKey key = KeyOf(states, viewport, depth, texture);
        // Drawn from now on, though GL may draw later.
        targetStore->Drawn();
        // The depth surface becomes newer only when the batch writes depth.
        if (key.zEnable && key.zWrite)
            depthStore->Drawn();
        // A batch goes out before one with a different key starts, or before this accelerator
        // takes over the renderer's flush from another's batch.
        if (!vertices_.empty() && (!(key == key_) || renderer->FlushOwner() != this)) {
            renderer->Flush();
            // Drawing may have found the context lost.
            if (Renderer::Current() == nullptr)
                return DDERR_SURFACELOST;
        }
        if (vertices_.empty()) {
            // The key is taken only when the batch is empty; a nonempty batch already matches it.
            key_ = key;
            depthReference_ = runtime::Com<IDirectDrawSurface>::Share(depth);
            textureReference_ = runtime::Com<IDirectDrawSurface>::Share(texture);
        }
        // Fans and strips become lists, each triangle starting at the vertex
        // whose colour flat shading takes, with its winding kept.
        for (DWORD i = 0; i + 2 < count;) {
            // For vertices 0–4 a strip gives (0,1,2), (1,3,2), (2,3,4) and a fan (1,2,0), (2,3,0),
            // (3,4,0); a list of 7 gives (0,1,2), (3,4,5) and drops the seventh, as the loop drops
            // any tail of fewer than 3. Any type other than a list or a strip is taken as a fan.
            switch (type) {
            case D3DPT_TRIANGLELIST:
                Add(v[i], v[i + 1], v[i + 2]);
                i += 3;
                break;
            case D3DPT_TRIANGLESTRIP:
                if (i % 2 == 0)
                    Add(v[i], v[i + 1], v[i + 2]);
                else
                    Add(v[i], v[i + 2], v[i + 1]);
                ++i;
                break;
            default:
                Add(v[i + 1], v[i + 2], v[0]);
                ++i;
                break;
            }
        }
        // Registered after every draw, so the renderer's next Flush draws this batch.
        renderer->SetFlush(&FlushBatch, this);
        return D3D_OK;
    }

    HRESULT Clear(const raster::Rect& area, DWORD flags, D3DCOLOR colour) override {
        Renderer* renderer = Renderer::Offered();
        ddraw::Surface* depthSurface = target_.ZBuffer();
        if (renderer == nullptr || target_.Lost() ||
            (depthSurface != nullptr && depthSurface->Lost()))
            return DDERR_SURFACELOST;
        // Pending batches are drawn first, so the clear lands after them.
        renderer->Flush();
        // Flushing may have found the context lost, and the GL calls below need the context
        // current.
        if (Renderer::Current() == nullptr || !renderer->Use())
            return DDERR_SURFACELOST;
        GlSurface* target = GlSurface::Of(target_, *renderer);
        GlSurface* depth =
            depthSurface != nullptr ? GlSurface::Of(*depthSurface, *renderer) : nullptr;
        const GLuint framebuffer = target != nullptr ? target->Framebuffer(depth) : 0;
        // A target with no usable framebuffer is reported as lost.
        if (framebuffer == 0)
            return DDERR_SURFACELOST;
        const Gl& gl = renderer->gl();
        gl.glEnable(GL_SCISSOR_TEST);
        // The scissor keeps the clear inside the area. It is left enabled, and DrawBatch sets its
        // own.
        gl.glScissor(area.left, area.top, area.right - area.left, area.bottom - area.top);
        GLbitfield mask = 0;
        if ((flags & D3DCLEAR_TARGET) != 0) {
            // Alpha is left alone because targets keep none, and the colour's top byte is ignored:
            // 0x00FF8000 clears to 1.0, 128/255 ≈ 0.502 and 0.
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
            gl.glClearColor(((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f,
                            (colour & 255) / 255.0f, 1.0f);
            mask |= GL_COLOR_BUFFER_BIT;
            target->Drawn();
        }
        if ((flags & D3DCLEAR_ZBUFFER) != 0 && depth != nullptr) {
            // glClear honours the depth mask, so writing is switched on before depth is cleared to
            // its far value.
            gl.glDepthMask(GL_TRUE);
            gl.glClearDepth(1.0);
            mask |= GL_DEPTH_BUFFER_BIT;
            depth->Drawn();
        }
        // A ZBUFFER-only clear with no depth surface clears nothing.
        if (mask != 0)
            gl.glClear(mask);
        return D3D_OK;
    }

private:
    void Add(const raster::TLVertex& a, const raster::TLVertex& b, const raster::TLVertex& c) {
        vertices_.push_back(a);
        vertices_.push_back(b);
        vertices_.push_back(c);
    }

    // The renderer's flush callback, which receives this accelerator as its owner.
    static void FlushBatch(void* owner) { static_cast<GlAccelerator*>(owner)->Flush(); }

    void Flush() {
        Renderer* renderer = Renderer::Current();
        // The batch is drawn only while the context is current and usable. The batch and its
        // references are dropped either way, so with a lost context its triangles are discarded.
        if (!vertices_.empty() && renderer != nullptr && renderer->Use())
            DrawBatch(*renderer);
        vertices_.clear();
        depthReference_.Reset();
        textureReference_.Reset();
    }

    void DrawBatch(Renderer& renderer) {
        const Gl& gl = renderer.gl();
        // Framebuffer readies both target and depth, uploading whatever memory holds that GL
        // lacks.
        GlSurface* target = GlSurface::Of(target_, renderer);
        GlSurface* depth = key_.depth != nullptr ? GlSurface::Of(*key_.depth, renderer) : nullptr;
        const GLuint framebuffer = target != nullptr ? target->Framebuffer(depth) : 0;
        if (framebuffer == 0)
            return;
        GlSurface* texture =
            key_.texture != nullptr ? GlSurface::Of(*key_.texture, renderer) : nullptr;
        // A palettised texture without a palette has no colours: it is left
        // out and the vertices' own colours show.
        const GLuint textureName = texture != nullptr ? texture->SampledTexture() : 0;
        if (Renderer::Current() == nullptr)
            return; // the context was found lost meanwhile
        // Whatever the texture's upload bound, the target stays bound.
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

        // The viewport spans the whole target; the draw's own viewport limits pixels only through
        // the scissor.
        gl.glViewport(0, 0, target_.Width(), target_.Height());
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(key_.left, key_.top, key_.right - key_.left, key_.bottom - key_.top);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
        if (key_.zEnable) {
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthFunc(CompareFunction(key_.zFunc));
            gl.glDepthMask(key_.zWrite ? GL_TRUE : GL_FALSE);
            // GL is newer once this draw is done, whatever has happened to the flag since Draw
            // marked it.
            if (key_.zWrite)
                depth->Drawn();
        } else {
            gl.glDisable(GL_DEPTH_TEST);
        }
        // Rows run down the surface as GL's run up its window, so what the
        // screen shows clockwise GL takes as counter-clockwise.
        if (key_.cull == raster::kCullCW || key_.cull == raster::kCullCCW) {
            gl.glEnable(GL_CULL_FACE);
            gl.glFrontFace(GL_CCW);
            gl.glCullFace(key_.cull == raster::kCullCW ? GL_FRONT : GL_BACK);
        } else {
            gl.glDisable(GL_CULL_FACE);
        }
        if (key_.blend) {
            gl.glEnable(GL_BLEND);
            gl.glBlendFunc(BlendFactor(key_.srcBlend), BlendFactor(key_.dstBlend));
        } else {
            gl.glDisable(GL_BLEND);
        }

        const Renderer::Program& program = renderer.Drawing();
        gl.glUseProgram(program.program);
        gl.glBindVertexArray(program.vertexArray);
        gl.glUniform2f(program.targetSize, static_cast<float>(target_.Width()),
                       static_cast<float>(target_.Height()));
        gl.glUniform1i(program.perspective, key_.perspective ? 1 : 0);
        gl.glUniform1i(program.flatShading, key_.shade == raster::kShadeFlat ? 1 : 0);
        // The flag follows the name, so a texture that could not be had draws as untextured.
        gl.glUniform1i(program.textured, textureName != 0 ? 1 : 0);
        // The blend mode value goes through unchanged; KeyOf has already limited it to DECAL..COPY
        // or MODULATE.
        gl.glUniform1i(program.textureBlend, static_cast<GLint>(key_.textureBlend));
        gl.glUniform1i(program.textureAlpha, texture != nullptr && texture->HasAlpha() ? 1 : 0);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, textureName);
        if (textureName != 0) {
            // Filtering and wrapping belong to the texture object, so they are set again at each
            // draw from this batch's key.
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Filter(key_.mag));
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Filter(key_.min));
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Wrap(key_.addressU));
            gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Wrap(key_.addressV));
        }
        gl.glBindBuffer(GL_ARRAY_BUFFER, program.buffer);
        // The whole batch goes in one stream buffer and is drawn as a single triangle list.
        gl.glBufferData(GL_ARRAY_BUFFER,
                        static_cast<GLsizeiptr>(vertices_.size() * sizeof(raster::TLVertex)),
                        vertices_.data(), GL_STREAM_DRAW);
        gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
        target->Drawn();
    }

    ddraw::Surface& target_;
    std::vector<raster::TLVertex> vertices_;
    DrawKey key_ = {};
    // The batch's surfaces stay alive until it is drawn.
    runtime::Com<IDirectDrawSurface> depthReference_;
    runtime::Com<IDirectDrawSurface> textureReference_;
};

// Only 16- and 32-bit RGB screens qualify; 24-bit and palettised screens get no device.
bool ScreenTakesGl(const ddraw::PixelFormat& screen) {
    return screen.kind == ddraw::PixelFormat::Kind::Rgb &&
           (screen.bytesPerPixel == 2 || screen.bytesPerPixel == 4);
}

} // namespace

bool Offered(const ddraw::PixelFormat& screen) {
    return ScreenTakesGl(screen) && Renderer::Offered() != nullptr;
}

D3DDEVICEDESC Capabilities() {
    // Starts from the MMX software device's description and replaces the device caps and target
    // depths.
    D3DDEVICEDESC desc = d3d::FindSoftwareDevice(IID_IDirect3DMMXDevice)->Capabilities();
    desc.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                     D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                     D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                     D3DDEVCAPS_HWRASTERIZATION;
    // GL draws into 16- and 32-bit targets, not palettised ones.
    desc.dwDeviceRenderBitDepth = DDBD_16 | DDBD_32;
    if (const Renderer* renderer = Renderer::Current()) {
        // Each texture side is limited to the smaller of the software device's limit and GL's: a
        // GL limit of 1024 caps a larger software limit to 1024.
        const auto side = static_cast<DWORD>(renderer->MaxTextureSize());
        desc.dwMaxTextureWidth = std::min<DWORD>(desc.dwMaxTextureWidth, side);
        desc.dwMaxTextureHeight = std::min<DWORD>(desc.dwMaxTextureHeight, side);
    }
    return desc;
}

std::string Description() {
    const Renderer* renderer = Renderer::Current();
    // With no current renderer the name part is empty.
    return std::string("OpenGL: ") + (renderer != nullptr ? renderer->Name() : "");
}

void AddDriverCaps(DDCAPS& caps) {
    const Renderer* renderer = Renderer::Current();
    // Without a current renderer the caps are left as they are.
    if (renderer == nullptr)
        return;
    caps.dwCaps |= DDCAPS_3D;
    caps.dwCaps &= ~DWORD{0x2000000}; // DDCAPS_NOHARDWARE
    caps.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE | DDSCAPS_TEXTURE | DDSCAPS_ZBUFFER |
                           DDSCAPS_VIDEOMEMORY | DDSCAPS_OFFSCREENPLAIN;
    caps.dwZBufferBitDepths = DDBD_16 | DDBD_24 | DDBD_32;
    const auto clampToDword = [](size_t bytes) {
        // Totals beyond 32 bits are reported as 0xFFFFFFFF, so 8 GiB of video memory reads as
        // 4,294,967,295 bytes.
        return static_cast<DWORD>(std::min<size_t>(bytes, 0xFFFFFFFFu));
    };
    caps.dwVidMemTotal = clampToDword(renderer->VideoMemoryTotal());
    caps.dwVidMemFree = clampToDword(renderer->VideoMemoryFree());
}

HRESULT CreateDevice(const ddraw::PixelFormat& screen, IDirectDrawSurface* target,
                     LPDIRECT3DDEVICE2* created) {
    *created = nullptr;
    if (!Offered(screen))
        return D3DERR_INVALID_DEVICE;
    ddraw::Surface* surface = ddraw::Surface::From(target);
    if (surface == nullptr)
        return DDERR_INVALIDPARAMS;
    auto format = d3d::RasterFormat(surface->Format());
    // Palettised targets are refused here; other formats with no GL layout fail at the first Draw
    // instead.
    if (format && *format == raster::PixelFormat::Pal8)
        return DDERR_INVALIDPIXELFORMAT;
    // Because of nothrow new, running out of memory comes back as an error rather than an
    // exception; ownership then passes to the device.
    auto accelerator = std::unique_ptr<GlAccelerator>(new (std::nothrow) GlAccelerator(*surface));
    if (accelerator == nullptr)
        return DDERR_OUTOFMEMORY;
    return d3d::Device::Create(kKind, target, std::move(accelerator), created);
}

} // namespace zv::hardware
