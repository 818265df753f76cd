// A DirectDraw surface's pixels in GL: a texture (colour or depth) and, for
// a render target, the framebuffer object over it and its Z buffer. The
// surface's own memory is where Lock, GetDC and blits see the pixels; each
// side is brought up to date from the other only when it is next used.
#pragma once

#include "ddraw/surface.h"
#include "hardware/renderer.h"

#include <zv/raster.h>

#include <cstdint>
#include <memory>

namespace zv::hardware {

class GlSurface final : public ddraw::PixelStore {
public:
    // The surface's store in this renderer, attached at the first call.
    // Null for formats GL is not given (palettised targets, 3-3-2).
    static GlSurface* Of(ddraw::Surface& surface, Renderer& renderer);

    ~GlSurface() override;

    void Fetch() override;
    void MemoryWritten() override;
    void Lost() override;

    // The context went with the names; the surface is lost if GL held
    // pixels its memory lacks.
    void ContextGone();

    // The texture with the memory's pixels in it, for sampling; 0 when it
    // cannot be had. A palettised texture is converted through its palette.
    GLuint SampledTexture();
    // The framebuffer over this target and the depth surface (or none),
    // with the pixels of both up to date in GL; 0 when it cannot be had.
    GLuint Framebuffer(GlSurface* depth);
    // GL has drawn into the surface: its memory is now older.
    void Drawn() { glNewer_ = true; }
    bool HasAlpha() const;
    size_t Bytes() const;
    raster::PixelFormat Format() const { return format_; }

private:
    GlSurface(ddraw::Surface& surface, Renderer& renderer, raster::PixelFormat format);

    bool Ready();
    void Upload();
    void Download();
    void Release();

    ddraw::Surface& surface_;
    Renderer* renderer_;
    raster::PixelFormat format_;
    GLuint texture_ = 0;
    GLuint framebuffer_ = 0;
    GLuint attachedDepth_ = 0;
    // Which side holds pixels the other lacks.
    bool memoryNewer_ = true;
    bool glNewer_ = false;
    // The palette a palettised texture was converted with.
    uint64_t paletteStamp_ = 0;
};

} // namespace zv::hardware
