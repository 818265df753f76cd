/*
 * Finds, creates and keeps the process's single hardware GL renderer. Offered decides from the
 * mode and the EGL devices whether to try at all. Create opens an EGL display (X11 or
 * surfaceless), makes a core 3.3 context with no window surface and reads the driver's limits, and
 * BuildProgram sets up the one shader program and its vertex layout. The instance lives in
 * g_renderer: a failure sets g_unavailable so no later call tries again, while LoseContext only
 * clears g_renderer, so the next Offered builds anew. Registered surfaces are told when the
 * context goes, and one pending flush callback with its owner is run before another owner takes
 * over or the context is torn down.
 */
#include "hardware/renderer.h"

#include "ddraw/surface.h"
#include "hardware/gl_surface.h"

#include <platform_internal/diagnostics.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zv::hardware {

namespace {

// What a surface may take when the driver does not say how much it has.
constexpr size_t kVideoMemoryBudget = size_t{512} << 20;

// Extensions and values the headers of older EGL and GL may lack.
constexpr EGLint kPlatformX11 = 0x31D5;         // EGL_PLATFORM_X11_KHR
constexpr EGLint kPlatformSurfaceless = 0x31DD; // EGL_PLATFORM_SURFACELESS_MESA
constexpr GLenum kGpuMemoryTotalNvx = 0x9048;   // in KiB
constexpr GLenum kTextureFreeMemoryAti = 0x87FC;

// Null before the first successful Offered and again after LoseContext; Current returns it as it
// stands.
Renderer* g_renderer = nullptr;
// Set when no renderer can be had in this process: no library, no usable
// context, or (in auto mode) one that is only a software rasteriser.
bool g_unavailable = false;

// Maps pre-transformed screen vertices to clip space. x and y get the half-pixel offset and are
// scaled by targetSize into -1..1, and z goes from 0..1 to -1..1. With perspective on, every
// component is multiplied by w = 1/rhw, so GL's divide gives back the same position while
// interpolation becomes perspective-correct. For a 640-wide target, x = 0 gives (0.5 / 640) * 2 -
// 1 = -0.9984375. Colours and coordinates are sent out three ways so the fragment shader can pick
// one.
const char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec4 position; // sx, sy, sz, rhw
layout(location = 1) in vec4 diffuse;
layout(location = 2) in vec2 texcoord;
uniform vec2 targetSize;
uniform int perspective;
out vec4 smoothColour;
noperspective out vec4 linearColour;
flat out vec4 flatColour;
out vec2 smoothUv;
noperspective out vec2 linearUv;
void main() {
    // Pixel centres lie on whole coordinates; GL's lie half a pixel further.
    // Rows keep their order in memory: row 0 of the surface is row 0 here.
    float w = perspective != 0 && position.w > 0.0 ? 1.0 / position.w : 1.0;
    vec2 ndc = (position.xy + 0.5) / targetSize * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (position.z * 2.0 - 1.0) * w, w);
    smoothColour = diffuse;
    linearColour = diffuse;
    flatColour = diffuse;
    smoothUv = texcoord;
    linearUv = texcoord;
}
)";

// Picks flat, perspective or linear colour from the uniforms. textureBlend 1, 5 and 7 take the
// texel whole, 3 lays the texel over the diffuse colour by texel alpha and keeps the diffuse
// alpha, and any other value multiplies the colours. Alpha is then the product for 4, else the
// texel's when textureAlpha is set, else the diffuse one.
const char kFragmentShader[] = R"(#version 330 core
in vec4 smoothColour;
noperspective in vec4 linearColour;
flat in vec4 flatColour;
in vec2 smoothUv;
noperspective in vec2 linearUv;
uniform int perspective;
uniform int flatShading;
uniform int textured;
uniform int textureBlend;
uniform int textureAlpha;
uniform sampler2D picture;
out vec4 fragment;
void main() {
    vec4 diffuse = flatShading != 0 ? flatColour : (perspective != 0 ? smoothColour : linearColour);
    vec4 colour = diffuse;
    if (textured != 0) {
        vec4 texel = texture(picture, perspective != 0 ? smoothUv : linearUv);
        if (textureBlend == 1 || textureBlend == 5 || textureBlend == 7) {
            colour = texel; // decal, decal-mask, copy
        } else if (textureBlend == 3) {
            colour = vec4(mix(diffuse.rgb, texel.rgb, texel.a), diffuse.a); // decal-alpha
        } else {
            colour.rgb = texel.rgb * diffuse.rgb;
            colour.a = textureBlend == 4 ? texel.a * diffuse.a
                                         : (textureAlpha != 0 ? texel.a : diffuse.a);
        }
    }
    fragment = colour;
}
)";

// Returns 0 when compiling fails, after deleting the shader, so callers only test for 0; the info
// log is never read.
GLuint Compile(const Gl& gl, GLenum type, const char* source) {
    GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// False when EGL can list its devices and every one is a software
// rasteriser: then there is no GPU to look for, and no context is made.
bool MayHaveGpu() {
    const Egl* egl = LoadEgl();
    if (egl == nullptr)
        return false;
    // Without device enumeration nothing is known, so Create is allowed to try.
    if (egl->eglQueryDevices == nullptr || egl->eglQueryDeviceString == nullptr)
        return true;
    // At most 16 devices are listed; any beyond those are not looked at.
    EGLDeviceEXT devices[16];
    EGLint count = 0;
    if (egl->eglQueryDevices(16, devices, &count) != EGL_TRUE)
        return true;
    for (EGLint i = 0; i < count; ++i)
        if (!HasExtension(egl->eglQueryDeviceString(devices[i], EGL_EXTENSIONS),
                          "EGL_MESA_device_software"))
            return true;
    // Also reached when the list is empty, so a count of 0 means no GPU.
    return false;
}

} // namespace

// Null, empty and "auto" all give Auto. Any other unknown word leaves mode untouched and returns
// false.
bool ParseMode(const char* value, Mode& mode) {
    if (value == nullptr || std::strcmp(value, "auto") == 0 || *value == '\0')
        mode = Mode::Auto;
    else if (std::strcmp(value, "force") == 0)
        mode = Mode::Force;
    else if (std::strcmp(value, "off") == 0)
        mode = Mode::Off;
    else
        return false;
    return true;
}

Mode HardwareMode() {
    // The function-local static reads the environment once, so later changes to ZEVRA_HARDWARE are
    // not seen.
    static const Mode mode = [] {
        const char* value = std::getenv("ZEVRA_HARDWARE");
        Mode parsed = Mode::Auto;
        // value cannot be null here, because ParseMode takes null as Auto.
        if (!ParseMode(value, parsed))
            zv::diagnostics::Say(std::string("ZEVRA_HARDWARE=") + value +
                                 " is none of auto, force and off; taken as auto");
        return parsed;
    }();
    return mode;
}

bool IsSoftwareRenderer(const std::string& renderer) {
    // A case-sensitive substring search, so a name only needs to contain one of these words.
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (renderer.find(software) != std::string::npos)
            return true;
    return false;
}

// The checks run in order: an existing renderer, an earlier failure, then Off, which returns the
// still-null g_renderer. Force skips both the device check and the software-name check.
Renderer* Renderer::Offered() {
    if (g_renderer != nullptr || g_unavailable || HardwareMode() == Mode::Off)
        return g_renderer;
    if (HardwareMode() == Mode::Auto && !MayHaveGpu()) {
        g_unavailable = true;
        return nullptr;
    }
    auto* renderer = new Renderer;
    // In Auto a context on a software rasteriser is dropped only after it is made, because only
    // then is GL_RENDERER known.
    if (!renderer->Create() ||
        (HardwareMode() == Mode::Auto && IsSoftwareRenderer(renderer->name_))) {
        delete renderer;
        g_unavailable = true;
        return nullptr;
    }
    // Kept for the life of the process; only a lost context ends it sooner.
    g_renderer = renderer;
    return g_renderer;
}

Renderer* Renderer::Current() {
    return g_renderer;
}

bool Renderer::Create() {
    egl_ = LoadEgl();
    if (egl_ == nullptr || egl_->eglGetPlatformDisplay == nullptr)
        return false;
    const char* clientExtensions = egl_->eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // The X11 platform is used only when DISPLAY is set, non-empty and supported; otherwise
    // surfaceless, if Mesa offers it. With neither, display_ stays EGL_NO_DISPLAY.
    const char* x = std::getenv("DISPLAY");
    // EGL opens its own connection to the display the windows are on.
    if (x != nullptr && *x != '\0' &&
        (HasExtension(clientExtensions, "EGL_KHR_platform_x11") ||
         HasExtension(clientExtensions, "EGL_EXT_platform_x11")))
        display_ = egl_->eglGetPlatformDisplay(kPlatformX11, EGL_DEFAULT_DISPLAY, nullptr);
    else if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        display_ = egl_->eglGetPlatformDisplay(kPlatformSurfaceless, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY)
        return false;
    EGLint major = 0, minor = 0;
    // No Destroy here; display_ is reset so later calls see no display.
    if (egl_->eglInitialize(display_, &major, &minor) != EGL_TRUE) {
        display_ = EGL_NO_DISPLAY;
        return false;
    }
    const char* extensions = egl_->eglQueryString(display_, EGL_EXTENSIONS);
    // A surfaceless context is needed because eglMakeCurrent below is called with EGL_NO_SURFACE.
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context") ||
        egl_->eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        Destroy(false);
        return false;
    }
    // The context draws into framebuffer objects only: any config will do,
    // and none at all where EGL allows that.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    if (!HasExtension(extensions, "EGL_KHR_no_config_context")) {
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                           EGL_DONT_CARE, EGL_NONE};
        EGLint configs = 0;
        if (egl_->eglChooseConfig(display_, configAttributes, &config, 1, &configs) != EGL_TRUE ||
            configs < 1) {
            Destroy(false);
            return false;
        }
    }
    // A context that says when it was lost, where the driver can.
    robust_ = HasExtension(extensions, "EGL_EXT_create_context_robustness");
    // Tries with reset notification first when offered, then without it. robust_ ends up recording
    // the attempt that was made last. When robustness is not offered, both passes are identical.
    for (bool robust : {robust_, false}) {
        std::vector<EGLint> attributes = {
            EGL_CONTEXT_MAJOR_VERSION,       3,
            EGL_CONTEXT_MINOR_VERSION,       3,
            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT};
        if (robust)
            attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT,
                                                 EGL_LOSE_CONTEXT_ON_RESET_EXT});
        attributes.push_back(EGL_NONE);
        context_ = egl_->eglCreateContext(display_, config, EGL_NO_CONTEXT, attributes.data());
        robust_ = robust;
        if (context_ != EGL_NO_CONTEXT)
            break;
    }
    if (context_ == EGL_NO_CONTEXT ||
        egl_->eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE ||
        !LoadGl(*egl_, gl_)) {
        Destroy(false);
        return false;
    }
    GLint glMajor = 0, glMinor = 0;
    gl_.glGetIntegerv(GL_MAJOR_VERSION, &glMajor);
    gl_.glGetIntegerv(GL_MINOR_VERSION, &glMinor);
    // The optional functions are there as stubs whatever the context does.
    const bool version45 = glMajor > 4 || (glMajor == 4 && glMinor >= 5);
    if (!version45)
        gl_.glClipControl = nullptr;
    if (!version45 || !robust_)
        gl_.glGetGraphicsResetStatus = nullptr;
    const auto* renderer = reinterpret_cast<const char*>(gl_.glGetString(GL_RENDERER));
    name_ = renderer != nullptr ? renderer : "";
    gl_.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    GLint kib = 0;
    // An enum the driver lacks raises GL_INVALID_ENUM, which the glGetError below clears and
    // reads. A reply of 8388608 KiB, for example, shifted by 10 gives 8 GiB in bytes.
    gl_.glGetIntegerv(kGpuMemoryTotalNvx, &kib);
    if (gl_.glGetError() == GL_NO_ERROR && kib > 0)
        driverMemory_ = static_cast<size_t>(kib) << 10;
    GLint ati[4] = {};
    // Four values are written, so the buffer holds four. The first one is used only when the NVX
    // query gave nothing.
    gl_.glGetIntegerv(kTextureFreeMemoryAti, ati);
    if (gl_.glGetError() == GL_NO_ERROR && ati[0] > 0 && driverMemory_ == 0)
        driverMemory_ = static_cast<size_t>(ati[0]) << 10;
    // The version and name are checked only after all the queries, so one Destroy covers every
    // late failure.
    if (glMajor < 3 || (glMajor == 3 && glMinor < 3) || name_.empty() || !BuildProgram()) {
        Destroy(false);
        return false;
    }
    return true;
}

bool Renderer::BuildProgram() {
    const Gl& gl = gl_;
    GLuint vertex = Compile(gl, GL_VERTEX_SHADER, kVertexShader);
    GLuint fragment = Compile(gl, GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0)
            gl.glDeleteShader(vertex);
        if (fragment != 0)
            gl.glDeleteShader(fragment);
        return false;
    }
    GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vertex);
    gl.glAttachShader(program, fragment);
    gl.glLinkProgram(program);
    // Deleting attached shaders only flags them; they are freed along with the program.
    gl.glDeleteShader(vertex);
    gl.glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        gl.glDeleteProgram(program);
        return false;
    }
    program_.program = program;
    program_.targetSize = gl.glGetUniformLocation(program, "targetSize");
    program_.perspective = gl.glGetUniformLocation(program, "perspective");
    program_.flatShading = gl.glGetUniformLocation(program, "flatShading");
    program_.textured = gl.glGetUniformLocation(program, "textured");
    program_.textureBlend = gl.glGetUniformLocation(program, "textureBlend");
    program_.textureAlpha = gl.glGetUniformLocation(program, "textureAlpha");
    program_.picture = gl.glGetUniformLocation(program, "picture");
    gl.glUseProgram(program);
    // The texture sampler always reads unit 0.
    gl.glUniform1i(program_.picture, 0);

    // The vertices go to GL as the application gave them: D3DTLVERTEX, 32
    // bytes, colours as bytes B, G, R, A.
    gl.glGenVertexArrays(1, &program_.vertexArray);
    gl.glBindVertexArray(program_.vertexArray);
    gl.glGenBuffers(1, &program_.buffer);
    gl.glBindBuffer(GL_ARRAY_BUFFER, program_.buffer);
    constexpr GLsizei kStride = 32;
    gl.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(0));
    // Size GL_BGRA makes GL swap the B, G, R, A bytes into rgba and normalise them to 0..1; GL
    // allows it only with GL_UNSIGNED_BYTE and normalisation on. The four bytes at offset 20
    // (specular) are skipped, and texcoords follow at 24.
    gl.glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                             reinterpret_cast<void*>(16));
    gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(24));
    for (GLuint i = 0; i < 3; ++i)
        gl.glEnableVertexAttribArray(i);

    // Flat shading takes the first vertex of each triangle, as Direct3D does.
    gl.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Depth outside 0..1 is clamped instead of clipping the triangle away.
    gl.glEnable(GL_DEPTH_CLAMP);
    gl.glDisable(GL_DITHER);
    // Alignment 1 lets rows of any width be read and written tightly packed.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Any error flag raised during setup fails the build.
    return gl.glGetError() == GL_NO_ERROR;
}

Renderer::~Renderer() {
    Destroy(false);
}

// With contextLost the pending batch is dropped, not drawn, because the GL it would use is gone.
void Renderer::Destroy(bool contextLost) {
    if (flush_ != nullptr && !contextLost)
        Flush();
    flush_ = nullptr;
    flushOwner_ = nullptr;
    // Surfaces lose their pixels with the context; losing one unregisters
    // nothing, so the list is walked as it is.
    std::vector<GlSurface*> surfaces;
    surfaces.swap(surfaces_);
    for (GlSurface* surface : surfaces)
        surface->ContextGone();
    if (display_ == EGL_NO_DISPLAY)
        return;
    if (context_ != EGL_NO_CONTEXT) {
        // GL objects are deleted only through a live, current context. Those of a lost context go
        // with eglDestroyContext.
        if (!contextLost && egl_->eglGetCurrentContext() == context_ && program_.program != 0) {
            gl_.glDeleteBuffers(1, &program_.buffer);
            gl_.glDeleteVertexArrays(1, &program_.vertexArray);
            gl_.glDeleteProgram(program_.program);
        }
        egl_->eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        egl_->eglDestroyContext(display_, context_);
        context_ = EGL_NO_CONTEXT;
    }
    program_ = {};
    // The display stays initialised for the life of the process, as the
    // library stays loaded: terminating it unloads the driver, which does not
    // give back everything it took. A new context finds it ready.
    display_ = EGL_NO_DISPLAY;
}

// Falls back to the fixed 512 MiB budget when neither driver query gave a size.
size_t Renderer::VideoMemoryTotal() const {
    return driverMemory_ != 0 ? driverMemory_ : kVideoMemoryBudget;
}

size_t Renderer::VideoMemoryFree() const {
    size_t used = 0;
    for (const GlSurface* surface : surfaces_)
        used += surface->Bytes();
    // The clamp keeps usage above the total from wrapping around: 600 MiB used of 512 gives 0.
    return VideoMemoryTotal() - std::min(used, VideoMemoryTotal());
}

bool Renderer::Use() {
    // eglMakeCurrent is called only when another context is current.
    if (egl_->eglGetCurrentContext() != context_ &&
        egl_->eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) != EGL_TRUE) {
        LoseContext();
        return false;
    }
    // LoseContext deletes the object in g_renderer, so a caller that got this renderer from
    // Offered or Current must not touch it after false.
    if (gl_.glGetGraphicsResetStatus != nullptr && gl_.glGetGraphicsResetStatus() != GL_NO_ERROR) {
        LoseContext();
        return false;
    }
    return true;
}

void Renderer::LoseContext() {
    Renderer* renderer = g_renderer;
    if (renderer == nullptr)
        return;
    // Cleared before Destroy, so Current already returns null while surfaces are told.
    // g_unavailable stays false, so Offered makes a new context.
    g_renderer = nullptr;
    renderer->Destroy(true);
    delete renderer;
}

void Renderer::Register(GlSurface* surface) {
    // Duplicates are not checked; Unregister removes every copy.
    surfaces_.push_back(surface);
}

void Renderer::Unregister(GlSurface* surface) {
    std::erase(surfaces_, surface);
}

void Renderer::SetFlush(void (*flush)(void*), void* owner) {
    // A different owner's pending batch is drawn first. The same owner only replaces its callback,
    // without drawing.
    if (flush_ != nullptr && flushOwner_ != owner)
        Flush();
    flush_ = flush;
    flushOwner_ = owner;
}

void Renderer::Flush() {
    auto* flush = flush_;
    void* owner = flushOwner_;
    // Cleared before the call, so a callback that calls Flush or SetFlush never runs the same
    // batch twice.
    flush_ = nullptr;
    flushOwner_ = nullptr;
    if (flush != nullptr)
        flush(owner);
}

} // namespace zv::hardware
