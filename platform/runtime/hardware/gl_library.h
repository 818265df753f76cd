// EGL and OpenGL, reached at run time: the libraries are opened with dlopen
// when a renderer is first wanted, so the module loads (and the software
// devices serve) on a machine without them.
#pragma once

// Set before egl.h so that the header declares only the PFN pointer types and no EGL function
// prototypes; nothing then links against libEGL, and every call goes through the pointers resolved
// at run time, which is what lets the module load where the library is absent.
#define EGL_EGL_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

namespace zv::hardware {

// The entry points the renderer calls, one member per function.
#define ZV_EGL_FUNCTIONS(X)                                                                        \
    X(PFNEGLGETPROCADDRESSPROC, eglGetProcAddress)                                                 \
    X(PFNEGLQUERYSTRINGPROC, eglQueryString)                                                       \
    X(PFNEGLGETERRORPROC, eglGetError)                                                             \
    X(PFNEGLINITIALIZEPROC, eglInitialize)                                                         \
    X(PFNEGLBINDAPIPROC, eglBindAPI)                                                               \
    X(PFNEGLCHOOSECONFIGPROC, eglChooseConfig)                                                     \
    X(PFNEGLCREATECONTEXTPROC, eglCreateContext)                                                   \
    X(PFNEGLDESTROYCONTEXTPROC, eglDestroyContext)                                                 \
    X(PFNEGLMAKECURRENTPROC, eglMakeCurrent)                                                       \
    X(PFNEGLGETCURRENTCONTEXTPROC, eglGetCurrentContext)

// Each X(type, name) pairs a pointer type from glcorearb.h with a function name. The one list
// makes both the Gl members and LoadGl's lookups, so an entry added here is declared and resolved
// together; every entry is required, and LoadGl returns false if eglGetProcAddress yields null for
// any of them, while still resolving the rest.
#define ZV_GL_FUNCTIONS(X)                                                                         \
    X(PFNGLGETSTRINGPROC, glGetString)                                                             \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                         \
    X(PFNGLGETERRORPROC, glGetError)                                                               \
    X(PFNGLFINISHPROC, glFinish)                                                                   \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                         \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                   \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                         \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                     \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                           \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                                     \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                     \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                         \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                 \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                           \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                 \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                       \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                   \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                           \
    X(PFNGLVIEWPORTPROC, glViewport)                                                               \
    X(PFNGLSCISSORPROC, glScissor)                                                                 \
    X(PFNGLENABLEPROC, glEnable)                                                                   \
    X(PFNGLDISABLEPROC, glDisable)                                                                 \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                           \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                           \
    X(PFNGLCLEARPROC, glClear)                                                                     \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                             \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                             \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                             \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                             \
    X(PFNGLCULLFACEPROC, glCullFace)                                                               \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                             \
    X(PFNGLPROVOKINGVERTEXPROC, glProvokingVertex)                                                 \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                       \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                       \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                     \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                         \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                               \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                       \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                     \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                       \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                         \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                       \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                     \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                           \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                             \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                             \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                 \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                           \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                 \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                           \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                     \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                           \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                 \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                           \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                           \
    X(PFNGLDRAWBUFFERPROC, glDrawBuffer)

// Present only in newer contexts; null when the context lacks them.
#define ZV_GL_OPTIONAL_FUNCTIONS(X)                                                                \
    X(PFNGLCLIPCONTROLPROC, glClipControl)                                                         \
    X(PFNGLGETGRAPHICSRESETSTATUSPROC, glGetGraphicsResetStatus)

// Holds one pointer per ZV_EGL_FUNCTIONS entry, all resolved by dlsym from libEGL.so.1, plus three
// pointers that Open in gl_library.cpp fills only when EGL exports them or names the matching
// client extensions. LoadEgl hands out a single static instance, and only when every required
// member was found, so callers may call those unchecked but must check the three extra ones for
// null.
struct Egl {
// Expands each list entry into a null-initialized member named exactly as the exported function;
// for example X(PFNEGLINITIALIZEPROC, eglInitialize) becomes PFNEGLINITIALIZEPROC eglInitialize =
// nullptr. The resolver stringizes the same name with #name, so the member name is also the symbol
// looked up.
#define ZV_MEMBER(type, name) type name = nullptr;
    ZV_EGL_FUNCTIONS(ZV_MEMBER)
#undef ZV_MEMBER
    // eglGetPlatformDisplay, from EGL 1.5 or its extension; null without.
    PFNEGLGETPLATFORMDISPLAYEXTPROC eglGetPlatformDisplay = nullptr;
    // The devices EGL knows, from EGL_EXT_device_enumeration and
    // EGL_EXT_device_query; null without.
    PFNEGLQUERYDEVICESEXTPROC eglQueryDevices = nullptr;
    // Resolved together with eglQueryDevices, through eglGetProcAddress, and only when both device
    // extensions are listed; each lookup can still fail on its own, so either pointer may be null
    // while the other is set, and a caller needs both checked before enumerating devices.
    PFNEGLQUERYDEVICESTRINGEXTPROC eglQueryDeviceString = nullptr;
};

// Unlike Egl, owned by the caller and filled by LoadGl. Required members come from ZV_GL_FUNCTIONS
// and optional ones from ZV_GL_OPTIONAL_FUNCTIONS; after a false return some required members may
// be null, and optional members may be null even after a true one, so glClipControl and
// glGetGraphicsResetStatus need a null check at each use.
struct Gl {
// The same expansion as in Egl, required members first and optional ones after; every member
// starts null, and LoadGl overwrites each one, storing null where a lookup fails, so an unresolved
// function always reads as null.
#define ZV_MEMBER(type, name) type name = nullptr;
    ZV_GL_FUNCTIONS(ZV_MEMBER)
    ZV_GL_OPTIONAL_FUNCTIONS(ZV_MEMBER)
#undef ZV_MEMBER
};

// Whether a space-separated extension list names the extension.
bool HasExtension(const char* list, const char* extension);

// EGL from libEGL.so.1, opened once and kept; null when it is missing or
// lacks a function.
const Egl* LoadEgl();

// The GL functions through eglGetProcAddress; false when one is missing.
// Needs a current context for the optional ones to mean anything.
bool LoadGl(const Egl& egl, Gl& gl);

} // namespace zv::hardware
