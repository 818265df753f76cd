// The process's one OpenGL renderer behind the hardware device: an EGL
// context on the X display (or, without one, on no display at all), which
// draws into framebuffer objects and never into a window surface of its own.
//
// Whether it is offered follows ZEVRA_HARDWARE: "auto" (the default) offers
// only a renderer that is not a software rasteriser, "force" any renderer,
// "off" none. Everything runs on the one user-interface thread.
#pragma once

#include "hardware/gl_library.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zv::hardware {

enum class Mode { Auto, Force, Off };

// ZEVRA_HARDWARE as read at the first call; any other value is reported once
// on standard error and counts as Auto.
Mode HardwareMode();
// Whether ZEVRA_HARDWARE's value is one of the three, and which.
bool ParseMode(const char* value, Mode& mode);
// Whether a GL_RENDERER string names a software rasteriser.
bool IsSoftwareRenderer(const std::string& renderer);

class GlSurface;

class Renderer {
public:
    // The renderer when the mode offers one, made at the first call and made
    // again after its context was lost; null when there is none to offer.
    static Renderer* Offered();
    // The renderer if it exists now, without making one.
    static Renderer* Current();

    const Gl& gl() const { return gl_; }
    const std::string& Name() const { return name_; }
    int MaxTextureSize() const { return maxTextureSize_; }
    // Bytes of video memory: what the driver reports, else the module's own
    // budget; and what the surfaces held now leave of it.
    size_t VideoMemoryTotal() const;
    size_t VideoMemoryFree() const;

    // Makes the context current; false (and the context is given up as by
    // LoseContext) when it has been lost.
    bool Use();
    // As when the driver resets: the context goes, and with it the surfaces
    // whose newest pixels were only in GL; the next Offered() makes a new
    // context.
    static void LoseContext();

    // Surfaces whose pixels live in the context, for losing them with it.
    void Register(GlSurface* surface);
    void Unregister(GlSurface* surface);
    // Draws whatever is batched: before pixels are read back or changed.
    void Flush();
    void SetFlush(void (*flush)(void* owner), void* owner);
    void* FlushOwner() const { return flushOwner_; }

    // The drawing program and its vertex arrays.
    struct Program {
        GLuint program = 0, vertexArray = 0, buffer = 0;
        GLint targetSize = -1, perspective = -1, flatShading = -1, textured = -1, textureBlend = -1,
              textureAlpha = -1, picture = -1;
    };
    const Program& Drawing() const { return program_; }

private:
    Renderer() = default;
    ~Renderer();
    bool Create();
    bool BuildProgram();
    void Destroy(bool contextLost);

    const Egl* egl_ = nullptr;
    Gl gl_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    bool robust_ = false;
    std::string name_;
    int maxTextureSize_ = 0;
    size_t driverMemory_ = 0;
    Program program_;
    std::vector<GlSurface*> surfaces_;
    void (*flush_)(void*) = nullptr;
    void* flushOwner_ = nullptr;
};

} // namespace zv::hardware
