// GetAsyncKeyState's and GetCursorPos's answers from the toolkit's events:
// what each poll says after each sequence of events.
#include <backend/input_state.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zv::backend::InputState;

// The space bar on key code 65, or on 66 once the mapping has changed.
constexpr int kSpaceCode = 65;
// Remap switches the fixture's space bar to this code, so only a press of 66 latches the space bar
// after a remap, and a press of 65 latches nothing.
constexpr int kSpaceCodeRemapped = 66;
// The lookup never maps this code to VK_SPACE, so its press changes none of the space bar's bits.
constexpr int kOtherCode = 38;

// Each key code sets one bit: bit code % 8 of byte code / 8. For example, 65 sets bit 1 of byte 8
// (0x02), and 255 sets bit 7 of byte 31 (0x80).
InputState::Keymap Held(std::initializer_list<int> codes) {
    InputState::Keymap keymap{};
    for (int code : codes)
        keymap[code / 8] |= static_cast<uint8_t>(1 << (code % 8));
    return keymap;
}

// spaceCode is declared before state, so it is built first. The lambda reads it at each call, so a
// later Remap changes what the lookup answers.
struct Fixture {
    int spaceCode = kSpaceCode;
    // VK_SPACE maps to the one current space code; every other virtual key maps to no key code.
    InputState state{[this](int vk) {
        return vk == VK_SPACE ? std::vector<int>{spaceCode} : std::vector<int>{};
    }};
};

using Step = std::function<void(Fixture&)>;

// The keymap is built when the step is made and handed to FocusGained when the step runs.
Step FocusIn(std::initializer_list<int> held = {}) {
    InputState::Keymap keymap = Held(held);
    return [keymap](Fixture& f) { f.state.FocusGained(keymap); };
}
Step FocusOut() {
    return [](Fixture& f) { f.state.FocusLost(); };
}
// A key press reaches one of our windows as the toolkit's event and as the
// window's key-down, which latches it.
Step Press(int code = kSpaceCode) {
    // Only the current space code gets the latch, so Press(kOtherCode), or Press(65) after a
    // Remap, reports the key without latching VK_SPACE.
    return [code](Fixture& f) {
        f.state.KeyPressed(code);
        if (code == f.spaceCode)
            f.state.Latch(VK_SPACE);
    };
}
// A release only reports the key up; it makes no latch call.
Step Release(int code = kSpaceCode) {
    return [code](Fixture& f) { f.state.KeyReleased(code); };
}
// spaceCode changes before MappingChanged, so any lookup made during that call already sees 66.
Step Remap(std::initializer_list<int> held) {
    InputState::Keymap keymap = Held(held);
    return [keymap](Fixture& f) {
        f.spaceCode = kSpaceCodeRemapped;
        f.state.MappingChanged(keymap);
    };
}

struct KeyCase {
    const char* name;
    std::vector<Step> steps;
    // GetAsyncKeyState(VK_SPACE), polled twice after the steps.
    SHORT first, second;
};

// Bit 0x8000 means held now, and bit 1 means latched since the last poll. The first poll clears
// the latch: "held" gives 0x8001 and then 0x8000. A press with no focus still gives 1 and then 0.
TEST(InputState, TheSpaceBarAfterEachSequenceOfEvents) {
    const KeyCase cases[] = {
        {"nothing", {FocusIn()}, 0, 0},
        {"held", {FocusIn(), Press()}, SHORT(0x8001), SHORT(0x8000)},
        {"pressed and released between two polls", {FocusIn(), Press(), Release()}, 1, 0},
        {"released", {FocusIn(), Press(), Release(), Release()}, 1, 0},
        {"another key", {FocusIn(), Press(kOtherCode)}, 0, 0},
        {"held as the focus comes in", {FocusIn({kSpaceCode})}, SHORT(0x8000), SHORT(0x8000)},
        {"held, then the focus goes", {FocusIn(), Press(), FocusOut()}, 1, 0},
        {"held while the focus went and came back",
         {FocusIn(), Press(), FocusOut(), FocusIn()},
         1,
         0},
        {"pressed elsewhere, held as the focus comes back",
         {FocusIn(), FocusOut(), FocusIn({kSpaceCode})},
         SHORT(0x8000),
         SHORT(0x8000)},
        {"a press without the focus", {Press()}, 1, 0},
        {"held across a new mapping",
         {FocusIn(), Press(), Remap({kSpaceCodeRemapped})},
         SHORT(0x8001),
         SHORT(0x8000)},
        {"released under the new mapping",
         {FocusIn(), Press(), Remap({kSpaceCodeRemapped}), Release(kSpaceCodeRemapped)},
         1,
         0},
        {"a new mapping without the focus", {Remap({kSpaceCodeRemapped})}, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new fixture, so no latch or held key carries over from the case
        // before it.
        Fixture fixture;
        for (const Step& step : c.steps)
            step(fixture);
        EXPECT_EQ(fixture.state.Poll(VK_SPACE), c.first);
        EXPECT_EQ(fixture.state.Poll(VK_SPACE), c.second);
    }
}

TEST(InputState, TheLeftButtonAfterEachSequenceOfEvents) {
    const struct {
        const char* name;
        std::function<void(InputState&)> events;
        bool down;
    } cases[] = {
        {"pressed", [](InputState& s) { s.ButtonPressed(); }, true},
        {"pressed and released",
         [](InputState& s) {
             s.ButtonPressed();
             s.ButtonReleased();
         },
         false},
        {"held as the pointer comes in", [](InputState& s) { s.ButtonHeld(true); }, true},
        {"pressed, and let go outside",
         [](InputState& s) {
             s.ButtonPressed();
             s.ButtonHeld(false);
         },
         false},
        {"pressed, then the focus goes",
         [](InputState& s) {
             s.ButtonPressed();
             s.FocusLost();
             s.FocusGained({});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup maps no virtual key to any key code, so only the button can be down.
        InputState state([](int) { return std::vector<int>{}; });
        // Focus comes in first with nothing held. In the last case, losing the focus clears a
        // pressed button, and regaining it with no keys held does not bring it back.
        state.FocusGained({});
        c.events(state);
        // Only the held bit is checked for the button.
        EXPECT_EQ((state.Poll(VK_LBUTTON) & 0x8000) != 0, c.down);
        // The keyboard's bits say nothing of the button.
        EXPECT_EQ(state.Poll(VK_SPACE), 0);
    }
}

TEST(InputState, ThePointerIsWhereItsLatestEventSaw) {
    InputState state([](int) { return std::vector<int>{}; });
    EXPECT_EQ(state.Pointer().x, 0);
    state.PointerAt({120, 370});
    // Coordinates are kept as given, negative or large, with no clamping.
    state.PointerAt({-5, 2000});
    EXPECT_EQ(state.Pointer().x, -5);
    EXPECT_EQ(state.Pointer().y, 2000);
    // The focus leaving does not move it.
    state.FocusLost();
    EXPECT_EQ(state.Pointer().x, -5);
}

TEST(InputState, KeysOutsideTheRangeAreNeverDown) {
    // Every virtual key maps to codes outside 0 to 255. Codes 0 and 255 are held, but no virtual
    // key reaches them, so every poll gives 0.
    InputState state([](int) { return std::vector<int>{-1, 256, 300}; });
    state.FocusGained(Held({0, 255}));
    state.KeyPressed(-1);
    state.KeyPressed(256);
    for (int vk : {-1, 0, 256, int{'A'}})
        EXPECT_EQ(state.Poll(vk), 0) << vk;
}

} // namespace
