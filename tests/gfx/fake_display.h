// A DirectDraw stand-in that records what the presentation surfaces ask of
// it. Every DirectDrawCreate makes a new DirectDraw object, and every object
// it creates is new too, numbered in creation order ("ddraw1", "primary1",
// "back1", "clipper1", then "ddraw2", ...). A test makes one step fail by
// naming it in `failures`.
#pragma once

#include <com_fakes.h>

#include <deque>
#include <memory>

// Records every DirectDraw call the presentation code makes into one shared CallLog, and answers
// each from fields a test sets beforehand. The static DirectDrawCreate reaches the most recently
// constructed display through current_, so a display must exist before the code under test calls
// that entry point. Create, CreateSurface and CreateClipper each name their step through Step,
// which remembers it in lastStep and returns the code a test mapped to it or DD_OK. Only on
// success does Make build a new object named by kind plus a per-kind counter, keep it in made_ and
// index it in byName_ for Made. The made objects keep a reference back to the display to reach
// failures and the window name.
class FakeDisplay {
public:
    // Steps a test can make fail: "DirectDrawCreate", "SetCooperativeLevel",
    // "CreateSurface primary", "CreateSurface back", "CreateClipper",
    // "SetHWnd", "SetClipper", "Blt".
    std::map<std::string, HRESULT> failures;
    // What GetCaps reports for the driver.
    DWORD driverCaps = 0;
    // Copied into the driver caps' ddsCaps.dwCaps by GetCaps; the emulation caps are never
    // written.
    DWORD driverSurfaceCaps = 0;
    // Every surface description CreateSurface was given, in order.
    std::vector<DDSURFACEDESC> descriptions;
    // The step of the last call made.
    std::string lastStep;
    // Shared with every object Make creates, each recording into it; Create writes its
    // DirectDrawCreate line straight into its calls.
    CallLog& log;

    // Publishing this in current_ is what lets the static entry point find the display.
    explicit FakeDisplay(CallLog& releaseLog) : log(releaseLog) { current_ = this; }
    // After destruction the static entry point no longer reaches this display.
    ~FakeDisplay() { current_ = nullptr; }
    // Made objects hold references to this display and current_ points at it, so a copy would
    // leave them tied to the original.
    FakeDisplay(const FakeDisplay&) = delete;
    FakeDisplay& operator=(const FakeDisplay&) = delete;

    // Goes into GraphicsState in place of the loaded entry point.
    static HRESULT WINAPI DirectDrawCreate(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer) {
        return current_->Create(guid, directDraw, outer);
    }

    struct Surface;
    struct Clipper;

    // Each successful DirectDrawCreate makes one of these; its creating methods go through the
    // display, so failures and numbering are shared by all DirectDraw objects.
    struct DirectDraw : FakeDirectDraw {
        DirectDraw(std::string name, FakeDisplay& display)
            : FakeDirectDraw(std::move(name), display.log), display_(display) {}

        // Not a step, so it cannot be made to fail. Both dwSize values are recorded, which lets a
        // test check the sizes it was handed, e.g. "GetCaps(364, 364)"; both pointers are
        // dereferenced.
        HRESULT STDMETHODCALLTYPE GetCaps(LPDDCAPS driver, LPDDCAPS emulation) override {
            Record("GetCaps(" + std::to_string(driver->dwSize) + ", " +
                   std::to_string(emulation->dwSize) + ")");
            driver->dwCaps = display_.driverCaps;
            driver->ddsCaps.dwCaps = display_.driverSurfaceCaps;
            return DD_OK;
        }
        HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override {
            Record("SetCooperativeLevel(" + display_.WindowName(window) + ", " + Hex(flags) + ")");
            return display_.Step("SetCooperativeLevel");
        }
        HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface,
                                                IUnknown* outer) override {
            // Only the DDSCAPS_PRIMARYSURFACE bit decides; any other surface counts as "back" for
            // both its failure step and its name.
            const bool primary = (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0;
            Record("CreateSurface(" + Hex(desc->dwFlags) + ", " + Hex(desc->ddsCaps.dwCaps) + ", " +
                   std::to_string(desc->dwWidth) + "x" + std::to_string(desc->dwHeight) +
                   (outer == nullptr ? "" : ", outer") + ")");
            // Stored before the step runs, so a failed creation still leaves its description here.
            display_.descriptions.push_back(*desc);
            // On failure the out pointer is nulled and Make is not called, so that kind's counter
            // does not advance.
            HRESULT hr = display_.Step(primary ? "CreateSurface primary" : "CreateSurface back");
            *surface = hr == DD_OK ? display_.NewSurface(primary ? "primary" : "back") : nullptr;
            return hr;
        }
        HRESULT STDMETHODCALLTYPE CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper,
                                                IUnknown* outer) override {
            Record("CreateClipper(" + Hex(flags) + (outer == nullptr ? "" : ", outer") + ")");
            // Same pattern as CreateSurface: the counter for "clipper" only advances on success.
            HRESULT hr = display_.Step("CreateClipper");
            *clipper = hr == DD_OK ? display_.NewClipper() : nullptr;
            return hr;
        }

    private:
        FakeDisplay& display_;
    };

    struct Surface : FakeSurface {
        Surface(std::string name, FakeDisplay& display)
            : FakeSurface(std::move(name), display.log), display_(display) {}

        HRESULT STDMETHODCALLTYPE Blt(LPRECT to, LPDIRECTDRAWSURFACE source, LPRECT from,
                                      DWORD flags, LPDDBLTFX effects) override {
            // Either rectangle may be null and reads "null"; the source shows under the name the
            // log knows it by.
            Record("Blt(" + Rect(to) + ", " + Log().NameOf(source) + ", " + Rect(from) + ", " +
                   Hex(flags) + ", " + (effects == nullptr ? "null" : "effects") + ")");
            return display_.Step("Blt");
        }
        HRESULT STDMETHODCALLTYPE IsLost() override {
            Record("IsLost");
            // Reports lost until Restore clears the flag, so IsLost after Restore answers DD_OK.
            return lost ? DDERR_SURFACELOST : DD_OK;
        }
        HRESULT STDMETHODCALLTYPE Restore() override {
            Record("Restore");
            lost = false;
            return DD_OK;
        }
        HRESULT STDMETHODCALLTYPE SetClipper(LPDIRECTDRAWCLIPPER clipper) override {
            Record("SetClipper(" + Log().NameOf(clipper) + ")");
            return display_.Step("SetClipper");
        }

        // Set directly by a test to make IsLost report DDERR_SURFACELOST.
        bool lost = false;

    private:
        FakeDisplay& display_;
    };

    struct Clipper : FakeClipper {
        Clipper(std::string name, FakeDisplay& display)
            : FakeClipper(std::move(name), display.log), display_(display) {}

        HRESULT STDMETHODCALLTYPE SetHWnd(DWORD flags, HWND window) override {
            Record("SetHWnd(" + Hex(flags) + ", " + display_.WindowName(window) + ")");
            return display_.Step("SetHWnd");
        }

    private:
        FakeDisplay& display_;
    };

    struct Viewport : FakeRetainedViewport {
        using FakeRetainedViewport::FakeRetainedViewport;
        // Records the four corners it was given and always succeeds.
        HRESULT STDMETHODCALLTYPE ForceUpdate(DWORD x1, DWORD y1, DWORD x2, DWORD y2) override {
            Record("ForceUpdate(" + std::to_string(x1) + ", " + std::to_string(y1) + ", " +
                   std::to_string(x2) + ", " + std::to_string(y2) + ")");
            return DD_OK;
        }
    };

    // The window the layer is handed; it names no real window.
    HWND window = reinterpret_cast<HWND>(0x5EED);

    // Any other handle, null included, reads "other".
    std::string WindowName(HWND hwnd) const { return hwnd == window ? "window" : "other"; }

    static std::string Rect(const RECT* r) {
        if (r == nullptr)
            return "null";
        return "{" + std::to_string(r->left) + ", " + std::to_string(r->top) + ", " +
               std::to_string(r->right) + ", " + std::to_string(r->bottom) + "}";
    }

    // The objects made so far, in creation order, by name.
    template <class Object> Object& Made(const std::string& name) {
        // map::at throws std::out_of_range for a name never made, and the reference dynamic_cast
        // throws std::bad_cast if the name belongs to another kind.
        return dynamic_cast<Object&>(*byName_.at(name));
    }

private:
    // Common base with a virtual destructor, so made_ can own objects of any kind and destroy each
    // through Owned.
    struct Owned {
        virtual ~Owned() = default;
    };
    // Mixes Owned into Object while inheriting Object's constructors, so Make can build any kind
    // with a name and the display.
    template <class Object> struct Holder : Owned, Object { using Object::Object; };

    HRESULT Create(GUID* guid, LPDIRECTDRAW* directDraw, IUnknown* outer) {
        // No object exists yet, so the line carries no object prefix; guid and outer are recorded
        // only as null or not.
        log.calls.push_back(std::string("DirectDrawCreate(") + (guid == nullptr ? "null" : "guid") +
                            ", " + (outer == nullptr ? "null" : "outer") + ")");
        HRESULT hr = Step("DirectDrawCreate");
        *directDraw = hr == DD_OK ? Make<DirectDraw>("ddraw") : nullptr;
        return hr;
    }

    // lastStep is set before the lookup, so it names the step even when that step fails; a step
    // absent from failures succeeds.
    HRESULT Step(const std::string& step) {
        lastStep = step;
        auto failure = failures.find(step);
        return failure == failures.end() ? DD_OK : failure->second;
    }

    Surface* NewSurface(const std::string& kind) { return Make<Surface>(kind); }
    Clipper* NewClipper() { return Make<Clipper>("clipper"); }

    template <class Object> Object* Make(const std::string& kind) {
        // Pre-increment makes the first of each kind number 1, and kinds count separately: after
        // "primary1" and "back1", the next back surface is "back2".
        const std::string name = kind + std::to_string(++counts_[kind]);
        auto holder = std::make_unique<Holder<Object>>(name, *this);
        Object* object = holder.get();
        byName_[name] = object;
        // made_ owns every object, so they are destroyed with the display.
        made_.push_back(std::move(holder));
        return object;
    }

    // The display the static DirectDrawCreate forwards to.
    static inline FakeDisplay* current_ = nullptr;
    std::map<std::string, int> counts_;
    std::deque<std::unique_ptr<Owned>> made_;
    std::map<std::string, IUnknown*> byName_;
};
