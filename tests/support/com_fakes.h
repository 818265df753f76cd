// The base of every test double of a runtime interface: a name, a reference
// count the test reads, QueryInterface over the interfaces it declares, and
// a call log shared by all the doubles of a test. The test owns the doubles;
// Release never deletes. Everything else answers as com_stubs.h says unless
// the double overrides it.
//
//   struct CountingSurface : FakeCom<IDirectDrawSurface> {
//       using FakeCom::FakeCom;
//       HRESULT STDMETHODCALLTYPE IsLost() override { Record("IsLost"); return DD_OK; }
//   };
#pragma once

#include "com_stubs.h"

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Every call the doubles record, in call order, as "name->Method(arguments)".
struct CallLog {
    std::vector<std::string> calls;
    // The names of the doubles Release was called on, in order.
    std::vector<std::string> released;
    // Doubles and any handle a test names, so that recorded arguments can
    // name the objects they are.
    std::map<const void*, std::string> names;

    void Add(std::string call) { calls.push_back(std::move(call)); }
    void Clear() {
        calls.clear();
        released.clear();
    }
    // "null" for null, "?" for an object nobody named.
    std::string NameOf(const void* object) const {
        if (object == nullptr)
            return "null";
        auto found = names.find(object);
        return found == names.end() ? "?" : found->second;
    }
};

// A recorded flag or handle value: "0x1F".
inline std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// The name of an interface the doubles know, "other" for any other id.
inline std::string InterfaceName(REFIID iid) {
    static const std::pair<const IID*, const char*> kKnown[] = {
        {&IID_IUnknown, "IUnknown"},
        {&IID_IDirectDraw, "IDirectDraw"},
        {&IID_IDirectDrawSurface, "IDirectDrawSurface"},
        {&IID_IDirectDrawClipper, "IDirectDrawClipper"},
        {&IID_IDirectDrawPalette, "IDirectDrawPalette"},
        {&IID_IDirect3D2, "IDirect3D2"},
        {&IID_IDirect3DDevice2, "IDirect3DDevice2"},
        {&IID_IDirect3DTexture2, "IDirect3DTexture2"},
        {&IID_IDirect3DMaterial2, "IDirect3DMaterial2"},
        {&IID_IDirect3DViewport, "IDirect3DViewport"},
        {&IID_IDirect3DViewport2, "IDirect3DViewport2"},
        {&IID_IDirect3DRM, "IDirect3DRM"},
        {&IID_IDirect3DRM2, "IDirect3DRM2"},
        {&IID_IDirect3DRMDevice, "IDirect3DRMDevice"},
        {&IID_IDirect3DRMDevice2, "IDirect3DRMDevice2"},
        {&IID_IDirect3DRMFrame, "IDirect3DRMFrame"},
        {&IID_IDirect3DRMFrame2, "IDirect3DRMFrame2"},
        {&IID_IDirect3DRMViewport, "IDirect3DRMViewport"},
    };
    for (const auto& [known, name] : kKnown)
        if (IsEqualIID(iid, *known))
            return name;
    return "other";
}

template <class... Interfaces> class FakeCom : public Stub<Interfaces>... {
public:
    FakeCom(std::string name, CallLog& log) : name_(std::move(name)), log_(log) {
        (log_.names.insert_or_assign(static_cast<Interfaces*>(this), name_), ...);
    }
    virtual ~FakeCom() { (log_.names.erase(static_cast<Interfaces*>(this)), ...); }
    FakeCom(const FakeCom&) = delete;
    FakeCom& operator=(const FakeCom&) = delete;

    // Answers for each declared interface and every interface it extends.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        Record("QueryInterface(" + InterfaceName(riid) + ")");
        *ppvObject = nullptr;
        if (IsEqualIID(riid, IID_IUnknown))
            *ppvObject = static_cast<IUnknown*>(static_cast<First*>(this));
        ((*ppvObject = *ppvObject ? *ppvObject : Find<Interfaces, Interfaces>(riid)), ...);
        if (*ppvObject == nullptr)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        log_.released.push_back(name_);
        Record("Release");
        return --references;
    }

    const std::string& Name() const { return name_; }
    CallLog& Log() const { return log_; }

    // The test's own reference to start with.
    ULONG references = 1;

protected:
    // Logs "name->call" and answers `result`, for overrides to return.
    HRESULT Record(const std::string& call, HRESULT result = S_OK) const {
        log_.Add(name_ + "->" + call);
        return result;
    }

private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;

    template <class Listed, class Current> void* Find(REFIID riid) {
        if constexpr (std::is_same_v<Current, IUnknown>) {
            return nullptr;
        } else {
            if (IsEqualIID(riid, ComInterface<Current>::iid))
                return static_cast<Current*>(static_cast<Listed*>(this));
            return Find<Listed, typename ComInterface<Current>::BaseInterface>(riid);
        }
    }

    std::string name_;
    CallLog& log_;
};

using FakeDirectDraw = FakeCom<IDirectDraw>;
using FakeSurface = FakeCom<IDirectDrawSurface>;
using FakeClipper = FakeCom<IDirectDrawClipper>;
using FakePalette = FakeCom<IDirectDrawPalette>;
using FakeDirect3D = FakeCom<IDirect3D2>;
using FakeDevice = FakeCom<IDirect3DDevice2>;
using FakeTexture = FakeCom<IDirect3DTexture2>;
using FakeMaterial = FakeCom<IDirect3DMaterial2>;
using FakeViewport = FakeCom<IDirect3DViewport2>;
using FakeRetainedMode = FakeCom<IDirect3DRM>;
using FakeRetainedMode2 = FakeCom<IDirect3DRM2>;
using FakeRetainedDevice = FakeCom<IDirect3DRMDevice2>;
using FakeFrame = FakeCom<IDirect3DRMFrame2>;
using FakeRetainedViewport = FakeCom<IDirect3DRMViewport>;
