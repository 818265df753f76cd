/* A stand-in for libEGL.so.1 that fails at the step ZV_FAKE_EGL_FAILS names
 * ("display", "initialize", "context", "current", "gl"), so that the tests
 * see the hardware device not offered however far EGL gets. Built once more
 * without eglCreateContext, as a library that lacks a function. */
#include <stdlib.h>
#include <string.h>

/* Each EGL entry point succeeds with fixed answers except where Fails matches its step name, so
   one run fails at one step or none. Display and context handles are addresses of static ints,
   distinct and non-null but never read through. eglMakeCurrent records the context so that
   eglGetCurrentContext returns it. eglChooseConfig reports zero configs and eglGetProcAddress
   returns null for every name. */
typedef int EGLBoolean;
typedef int EGLint;
typedef unsigned int EGLenum;
typedef void* EGLDisplay;
typedef void* EGLConfig;
typedef void* EGLContext;
typedef void* EGLSurface;
typedef void (*Function)(void);

#define EGL_EXTENSIONS 0x3055
#define EGL_SUCCESS 0x3000

static int display_object;
static void* current = 0;

/* Exact string match: unset, empty or any other value, even a prefix such as "cur", fails no step. */
static int Fails(const char* step) {
    const char* failing = getenv("ZV_FAKE_EGL_FAILS");
    return failing != 0 && strcmp(failing, step) == 0;
}

Function eglGetProcAddress(const char* name) {
    (void)name;
    return 0; /* no GL, no extension functions */
}

const char* eglQueryString(EGLDisplay display, EGLint name) {
    /* Only the extension query gets a list; a null display answers with client extensions, any
       other with display extensions. */
    if (name != EGL_EXTENSIONS)
        return "";
    if (display == 0)
        return "EGL_EXT_platform_base EGL_KHR_platform_x11 EGL_MESA_platform_surfaceless";
    return "EGL_KHR_surfaceless_context EGL_KHR_no_config_context";
}

EGLint eglGetError(void) {
    return EGL_SUCCESS;
}

EGLDisplay eglGetPlatformDisplay(EGLenum platform, void* native, const long* attributes) {
    (void)platform, (void)native, (void)attributes;
    return Fails("display") ? 0 : &display_object;
}

EGLBoolean eglInitialize(EGLDisplay display, EGLint* major, EGLint* minor) {
    (void)display;
    *major = 1, *minor = 5;
    return !Fails("initialize");
}

EGLBoolean eglTerminate(EGLDisplay display) {
    (void)display;
    return 1;
}

EGLBoolean eglBindAPI(EGLenum api) {
    (void)api;
    return 1;
}

EGLBoolean eglChooseConfig(EGLDisplay display, const EGLint* attributes, EGLConfig* configs,
                           EGLint size, EGLint* count) {
    (void)display, (void)attributes, (void)configs, (void)size;
    *count = 0;
    return 1;
}

#ifndef ZV_FAKE_EGL_INCOMPLETE
static int context_object;

EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share,
                            const EGLint* attributes) {
    (void)display, (void)config, (void)share, (void)attributes;
    return Fails("context") ? 0 : &context_object;
}
#endif

EGLBoolean eglDestroyContext(EGLDisplay display, EGLContext context) {
    (void)display, (void)context;
    return 1;
}

EGLBoolean eglMakeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read,
                          EGLContext context) {
    (void)display, (void)draw, (void)read;
    /* Only binding a non-null context can fail; releasing with a null context always succeeds and
       clears current. */
    if (context != 0 && Fails("current"))
        return 0;
    current = context;
    return 1;
}

EGLContext eglGetCurrentContext(void) {
    return current;
}
