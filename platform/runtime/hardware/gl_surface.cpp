/*
 * Keeps a DirectDraw surface's pixels both in the surface's memory and in a GL texture, with a
 * framebuffer object over the texture for render targets. Two flags say which copy is newer: Drawn
 * sets glNewer_, while MemoryWritten, Lost and a fresh texture set memoryNewer_. Ready makes the
 * texture on first use and uploads when memory is newer, so SampledTexture and Framebuffer give GL
 * current pixels. Fetch flushes the renderer's pending batch and reads the pixels back through the
 * framebuffer when GL is newer.
 */
#include "hardware/gl_surface.h"

#include "d3d/formats.h"
#include "ddraw/pixel_format.h"

#include <cstring>
#include <vector>

namespace zv::hardware {

namespace {

// The internal format for glTexImage2D, the format and type used both to upload and to read back,
// and the bytes per pixel that turn a pitch into GL's row length.
struct GlFormat {
    GLint internal;
    GLenum format, type;
    int bytes; // per pixel as GL takes them
};

// How each format goes to GL and comes back: the surface's own bytes where
// GL has a layout for them, 32-bit words for palettised and 24-bit depth.
GlFormat FormatOf(raster::PixelFormat format) {
    switch (format) {
    case raster::PixelFormat::XRGB8888:
        return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case raster::PixelFormat::ARGB8888:
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case raster::PixelFormat::RGB888:
        return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3};
    case raster::PixelFormat::RGB565:
        return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    case raster::PixelFormat::XRGB1555:
        return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
    case raster::PixelFormat::ARGB1555:
        return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2};
    // Palettised pixels reach GL only after Upload converts them through the palette into 32-bit
    // words, so the texture takes 4 bytes a pixel.
    case raster::PixelFormat::Pal8:
        return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
    case raster::PixelFormat::Z16:
        return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2};
    // Z32 memory holds a 24-bit depth in each word; Upload widens it with WideDepth and Download
    // narrows it back.
    case raster::PixelFormat::Z32:
        return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 4};
    }
    return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, 4};
}

bool IsDepth(raster::PixelFormat format) {
    return format == raster::PixelFormat::Z16 || format == raster::PixelFormat::Z32;
}

// A 24-bit depth in the low bits of a word, as GL's 32-bit unsigned depth
// (1.0 is all ones) and back.
uint32_t WideDepth(uint32_t depth) {
    depth &= 0xFFFFFF;
    // The top byte is repeated in the low byte so the range fills all 32 bits: 0xFFFFFF becomes
    // 0xFFFFFFFF, 0 stays 0, and 0xABCDEF becomes 0xABCDEFAB, which Download's shift by 8 returns
    // to 0xABCDEF.
    return depth << 8 | depth >> 16;
}

} // namespace

// An attached store is reused. When it moves to another renderer it registers there and marks
// memory newer, so the next Ready fills that renderer's texture from memory.
GlSurface* GlSurface::Of(ddraw::Surface& surface, Renderer& renderer) {
    if (auto* held = dynamic_cast<GlSurface*>(surface.Store())) {
        if (held->renderer_ != &renderer) {
            held->renderer_ = &renderer;
            held->memoryNewer_ = true;
            renderer.Register(held);
        }
        return held;
    }
    auto format = d3d::RasterFormat(surface.Format());
    // A format the rasteriser has no value for gets no store, and nothing is attached.
    if (!format)
        return nullptr;
    auto* store = new GlSurface(surface, renderer, *format);
    surface.AttachStore(std::unique_ptr<ddraw::PixelStore>(store));
    return store;
}

GlSurface::GlSurface(ddraw::Surface& surface, Renderer& renderer, raster::PixelFormat format)
    : surface_(surface), renderer_(&renderer), format_(format) {
    renderer.Register(this);
}

GlSurface::~GlSurface() {
    // After ContextGone, renderer_ is null and the names are already dead, so nothing is deleted
    // or unregistered.
    if (renderer_ != nullptr) {
        Release();
        renderer_->Unregister(this);
    }
}

bool GlSurface::HasAlpha() const {
    return format_ == raster::PixelFormat::ARGB8888 || format_ == raster::PixelFormat::ARGB1555;
}

size_t GlSurface::Bytes() const {
    // Zero until Ready has made a texture, otherwise width × height × GL's bytes per pixel: a
    // 640×480 Pal8 surface counts 1,228,800.
    return texture_ == 0 ? 0
                         : static_cast<size_t>(surface_.Width()) * surface_.Height() *
                               FormatOf(format_).bytes;
}

void GlSurface::Release() {
    if (texture_ == 0 && framebuffer_ == 0)
        return;
    // Names can be deleted only with the renderer's context current; if Use fails they are
    // forgotten anyway.
    if (renderer_->Use()) {
        const Gl& gl = renderer_->gl();
        if (framebuffer_ != 0)
            gl.glDeleteFramebuffers(1, &framebuffer_);
        if (texture_ != 0)
            gl.glDeleteTextures(1, &texture_);
    }
    texture_ = framebuffer_ = attachedDepth_ = 0;
}

void GlSurface::Fetch() {
    if (renderer_ == nullptr)
        return;
    // The flush comes first, so a pending batch that draws into this surface reaches GL before its
    // pixels are read.
    renderer_->Flush();
    if (glNewer_ && texture_ != 0 && renderer_->Use())
        Download();
    // The flag is cleared even when nothing could be read, so memory counts as current from here
    // on.
    glNewer_ = false;
}

void GlSurface::MemoryWritten() {
    memoryNewer_ = true;
    glNewer_ = false;
}

void GlSurface::Lost() {
    if (renderer_ != nullptr) {
        renderer_->Flush();
        Release();
    }
    memoryNewer_ = true;
    glNewer_ = false;
}

void GlSurface::ContextGone() {
    // The names died with the context: nothing to delete. Pixels that were
    // only in GL died too; a surface whose memory holds them all lost
    // nothing and goes to the next context from there.
    texture_ = framebuffer_ = attachedDepth_ = 0;
    // With no renderer, Fetch, Ready and the destructor do nothing until Of attaches the store to
    // a renderer again.
    renderer_ = nullptr;
    memoryNewer_ = true;
    if (glNewer_) {
        glNewer_ = false;
        surface_.Lose();
    }
}

bool GlSurface::Ready() {
    // Every path below uses GL and needs the renderer's context current; a lost surface gets no
    // texture.
    if (renderer_ == nullptr || surface_.Lost() || !renderer_->Use())
        return false;
    const Gl& gl = renderer_->gl();
    if (texture_ == 0) {
        const GlFormat f = FormatOf(format_);
        gl.glGenTextures(1, &texture_);
        gl.glBindTexture(GL_TEXTURE_2D, texture_);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Storage is made with no data. A size or format that GL refuses shows up as an error, and
        // the name is given back.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, f.internal, surface_.Width(), surface_.Height(), 0,
                        f.format, f.type, nullptr);
        if (gl.glGetError() != GL_NO_ERROR) {
            gl.glDeleteTextures(1, &texture_);
            texture_ = 0;
            return false;
        }
        memoryNewer_ = true;
    }
    if (format_ == raster::PixelFormat::Pal8) {
        const ddraw::Palette* palette = surface_.AttachedPalette();
        // Without a palette there are no colours, so a palettised texture cannot be had.
        if (palette == nullptr)
            return false;
        if (palette->Stamp() != paletteStamp_)
            memoryNewer_ = true;
    }
    if (memoryNewer_)
        Upload();
    return true;
}

void GlSurface::Upload() {
    const Gl& gl = renderer_->gl();
    const GlFormat f = FormatOf(format_);
    const std::byte* pixels = surface_.Memory();
    const int width = surface_.Width(), height = surface_.Height();
    int pitch = surface_.Pitch();
    std::vector<uint32_t> words;
    // Pal8 and Z32 are converted into a packed buffer of words, one per pixel; other formats go
    // straight from the surface's memory.
    if (format_ == raster::PixelFormat::Pal8) {
        const ddraw::Palette* palette = surface_.AttachedPalette();
        words.resize(static_cast<size_t>(width) * height);
        const auto entries = palette->Entries();
        for (int y = 0; y < height; ++y) {
            const auto* row =
                reinterpret_cast<const uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch;
            for (int x = 0; x < width; ++x) {
                // An index past the palette's end takes entry 0, and alpha is forced to opaque in
                // the XRGB8888 word.
                const PALETTEENTRY& e = entries[row[x] < entries.size() ? row[x] : 0];
                words[static_cast<size_t>(y) * width + x] =
                    0xFF000000u | uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue;
            }
        }
        paletteStamp_ = palette->Stamp();
    } else if (format_ == raster::PixelFormat::Z32) {
        words.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            const std::byte* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
            for (int x = 0; x < width; ++x) {
                uint32_t depth;
                std::memcpy(&depth, row + 4 * x, 4);
                words[static_cast<size_t>(y) * width + x] = WideDepth(depth);
            }
        }
    }
    if (!words.empty()) {
        pixels = reinterpret_cast<const std::byte*>(words.data());
        pitch = width * 4;
    }
    gl.glBindTexture(GL_TEXTURE_2D, texture_);
    // A pitch of whole pixels becomes GL's row length, so 100 RGB565 pixels at pitch 208 go up in
    // one call with row length 104. A pitch that is not whole pixels, such as RGB888 at 302, sends
    // each row alone.
    if (pitch % f.bytes == 0) {
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / f.bytes);
        gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, f.format, f.type, pixels);
        // Row length is shared unpack state, so it is set back to 0 for later uploads.
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else {
        for (int y = 0; y < height; ++y)
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, f.format, f.type,
                               pixels + static_cast<ptrdiff_t>(y) * pitch);
    }
    memoryNewer_ = false;
}

void GlSurface::Download() {
    const Gl& gl = renderer_->gl();
    const GlFormat f = FormatOf(format_);
    std::byte* pixels = surface_.Memory();
    // A Z buffer drawn through its target has no framebuffer of its own yet.
    const GLuint framebuffer = framebuffer_ != 0 ? framebuffer_ : Framebuffer(nullptr);
    if (pixels == nullptr || framebuffer == 0)
        return;
    const int width = surface_.Width(), height = surface_.Height();
    const int pitch = surface_.Pitch();
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    if (format_ == raster::PixelFormat::Z32) {
        std::vector<uint32_t> words(static_cast<size_t>(width) * height);
        gl.glReadPixels(0, 0, width, height, f.format, f.type, words.data());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The depth is narrowed to its top 24 bits, the inverse of WideDepth: 0xABCDEFAB
                // is stored as 0xABCDEF.
                const uint32_t depth = words[static_cast<size_t>(y) * width + x] >> 8;
                std::memcpy(pixels + static_cast<ptrdiff_t>(y) * pitch + 4 * x, &depth, 4);
            }
    } else if (pitch % f.bytes == 0) {
        gl.glPixelStorei(GL_PACK_ROW_LENGTH, pitch / f.bytes);
        gl.glReadPixels(0, 0, width, height, f.format, f.type, pixels);
        gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
        for (int y = 0; y < height; ++y)
            gl.glReadPixels(0, y, width, 1, f.format, f.type,
                            pixels + static_cast<ptrdiff_t>(y) * pitch);
    }
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

GLuint GlSurface::SampledTexture() {
    // Depth textures are never sampled, and Ready fills the texture with memory's pixels first.
    if (IsDepth(format_) || !Ready())
        return 0;
    return texture_;
}

GLuint GlSurface::Framebuffer(GlSurface* depth) {
    if (format_ == raster::PixelFormat::Pal8 || !Ready())
        return 0;
    const Gl& gl = renderer_->gl();
    const bool depthOnly = IsDepth(format_);
    // The depth surface is readied too, so its texture exists and holds memory's depth before it
    // is attached.
    if (depth != nullptr && !depth->Ready())
        return 0;
    const GLuint depthTexture = depth != nullptr ? depth->texture_ : 0;
    if (framebuffer_ == 0) {
        gl.glGenFramebuffers(1, &framebuffer_);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        // A depth-only framebuffer has no colour buffer to draw or read, and without these calls
        // it would not be complete.
        if (depthOnly) {
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_,
                                      0);
            gl.glDrawBuffer(GL_NONE);
            gl.glReadBuffer(GL_NONE);
        } else {
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_,
                                      0);
        }
        attachedDepth_ = 0;
    } else {
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    }
    // The depth attachment changes only when a different depth texture is asked for, and asking
    // for none attaches 0. A depth surface's own texture already is its depth.
    if (!depthOnly && depthTexture != attachedDepth_) {
        gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthTexture,
                                  0);
        attachedDepth_ = depthTexture;
    }
    if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return 0;
    return framebuffer_;
}

} // namespace zv::hardware
