// The hardware (HAL) device of the "ddraw.dll" module: Direct3D's device
// whose triangles OpenGL draws, with the render target, Z buffer and
// textures kept in GL (see gl_surface.h).
#pragma once

#include <platform/d3d.h>
#include <platform/ddraw.h>

#include "ddraw/pixel_format.h"

#include <string>

namespace zv::hardware {

inline constexpr char kDeviceName[] = "Direct3D HAL";

// Whether the device is offered for a screen in this format: a renderer the
// mode admits, and a screen of 16 or 32 bits (GL draws no palettised
// targets).
bool Offered(const ddraw::PixelFormat& screen);

// What EnumDevices reports for it; only while Offered().
D3DDEVICEDESC Capabilities();
std::string Description();

// The driver's part of IDirectDraw::GetCaps while Offered(): 3D, textures,
// Z buffers and video memory.
void AddDriverCaps(DDCAPS& caps);

// IDirect3D2::CreateDevice for IID_IDirect3DHALDevice.
HRESULT CreateDevice(const ddraw::PixelFormat& screen, IDirectDrawSurface* target,
                     LPDIRECT3DDEVICE2* created);

} // namespace zv::hardware
