// One fake for every interface field of GraphicsState, each named after its
// field and writing into one call log.
#pragma once

#include <com_fakes.h>

#include <gfx/hxp.h>

struct FakeGraphicsObjects {
    explicit FakeGraphicsObjects(CallLog& log)
        : ddraw("ddraw", log), d3d("d3d", log), d3drm("d3drm", log), d3drmBase("d3drmBase", log),
          primarySurface("primarySurface", log), backSurface("backSurface", log),
          zBuffer("zBuffer", log), palette("palette", log), clipper("clipper", log),
          device("device", log), rmDevice("rmDevice", log), rmViewport("rmViewport", log) {}

    // Puts one reference of each into the record.
    void Install(GraphicsState& state) {
        state.ddraw = &ddraw;
        state.d3d = &d3d;
        state.d3drm = &d3drm;
        state.d3drmBase = &d3drmBase;
        state.primarySurface = &primarySurface;
        state.backSurface = &backSurface;
        state.zBuffer = &zBuffer;
        state.palette = &palette;
        state.clipper = &clipper;
        state.device = &device;
        state.rmDevice = &rmDevice;
        state.rmViewport = &rmViewport;
    }

    FakeDirectDraw ddraw;
    FakeDirect3D d3d;
    FakeRetainedMode2 d3drm;
    FakeRetainedMode d3drmBase;
    FakeSurface primarySurface;
    FakeSurface backSurface;
    FakeSurface zBuffer;
    FakePalette palette;
    FakeClipper clipper;
    FakeDevice device;
    FakeRetainedDevice rmDevice;
    FakeRetainedViewport rmViewport;
};
