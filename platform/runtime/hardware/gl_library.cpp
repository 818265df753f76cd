/*
 * Opens libEGL once per process and fills a single static Egl with its entry points, then resolves
 * GL functions through eglGetProcAddress into a Gl the caller owns, so LoadEgl must succeed before
 * LoadGl. EGL entries that come only from extensions are looked up only when the client extension
 * string names them.
 */
#include "hardware/gl_library.h"

#include <dlfcn.h>

#include <cstring>

namespace zv::hardware {

namespace {

template <class Function> bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

template <class Function> bool Resolve(const Egl& egl, const char* name, Function& function) {
    function = reinterpret_cast<Function>(egl.eglGetProcAddress(name));
    return function != nullptr;
}

} // namespace

bool HasExtension(const char* list, const char* word) {
    if (list == nullptr)
        return false;
    const size_t length = std::strlen(word);
    // Matches whole words only: for "EGL_EXT_device_query" in "EGL_EXT_device_query2
    // EGL_EXT_device_query", the first hit is followed by '2' and skipped, while the second
    // follows a space and ends the string, so it matches.
    for (const char* at = list; (at = std::strstr(at, word)) != nullptr; at += length)
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0'))
            return true;
    return false;
}

namespace {

Egl* Open() {
    // Kept open for the life of the process: the drivers it loads cannot be
    // unloaded safely.
    void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    static Egl egl;
    bool complete = true;
// Resolve runs before the &&, so every function is still looked up after one fails.
#define ZV_RESOLVE(type, name) complete = Resolve(library, #name, egl.name) && complete;
    ZV_EGL_FUNCTIONS(ZV_RESOLVE)
#undef ZV_RESOLVE
    if (!complete)
        return nullptr;
    const char* clientExtensions = egl.eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    // Tries the EGL 1.5 export first; the extension name is tried only when dlsym found nothing
    // and EGL_EXT_platform_base is listed.
    if (!Resolve(library, "eglGetPlatformDisplay", egl.eglGetPlatformDisplay) &&
        HasExtension(clientExtensions, "EGL_EXT_platform_base"))
        Resolve(egl, "eglGetPlatformDisplayEXT", egl.eglGetPlatformDisplay);
    if (HasExtension(clientExtensions, "EGL_EXT_device_enumeration") &&
        HasExtension(clientExtensions, "EGL_EXT_device_query")) {
        Resolve(egl, "eglQueryDevicesEXT", egl.eglQueryDevices);
        Resolve(egl, "eglQueryDeviceStringEXT", egl.eglQueryDeviceString);
    }
    return &egl;
}

} // namespace

const Egl* LoadEgl() {
    // A null result is kept too, so a failed load is not retried.
    static const Egl* egl = Open();
    return egl;
}

bool LoadGl(const Egl& egl, Gl& gl) {
    bool complete = true;
#define ZV_RESOLVE(type, name) complete = Resolve(egl, #name, gl.name) && complete;
    ZV_GL_FUNCTIONS(ZV_RESOLVE)
#undef ZV_RESOLVE
#define ZV_RESOLVE(type, name) Resolve(egl, #name, gl.name);
    ZV_GL_OPTIONAL_FUNCTIONS(ZV_RESOLVE)
#undef ZV_RESOLVE
    return complete;
}

} // namespace zv::hardware
