// The entry point of the test build of the "ddraw.dll" module; the real
// module has no such thing. Tests load the test build from the folder
// ZV_TEST_HOOK_MODULES_DIR (zv_runtime_testing) and find it by name with
// GetProcAddress.
#pragma once

#include <platform/ddraw.h>

// Makes a surface of this module lose its memory, as a display change would:
// IsLost then reports DDERR_SURFACELOST until Restore. DDERR_INVALIDOBJECT for
// anything that is not one of the module's surfaces.
inline constexpr char kLoseSurfaceEntryPoint[] = "ZvTestLoseSurface";
using LoseSurfaceFn = HRESULT(WINAPI*)(IDirectDrawSurface* surface);

// Ends the hardware device's GL context as a driver reset would: every
// surface kept in it is lost, and the next use makes a new context. S_FALSE
// when there was no context.
inline constexpr char kLoseHardwareContextEntryPoint[] = "ZvTestLoseHardwareContext";
using LoseHardwareContextFn = HRESULT(WINAPI*)();
