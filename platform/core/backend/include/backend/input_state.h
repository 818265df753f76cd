// What GetAsyncKeyState and GetCursorPos answer from: the keyboard, the
// buttons and the pointer as the toolkit's events report them, so that a
// poll never waits for the X server. The keyboard is the server's own
// picture of it, a bit per key code, taken once when the focus comes in or
// the keyboard's mapping changes and kept up to date by key events after.
// No toolkit type here, so the rules can be tested on their own.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace zv::backend {

class InputState {
public:
    // The server's keymap: bit (code % 8) of byte (code / 8) is set while
    // the key with that code is down.
    using Keymap = std::array<uint8_t, 32>;
    // The key codes that give a virtual key under the current mapping.
    using KeyCodesOf = std::function<std::vector<int>(int virtualKey)>;

    explicit InputState(KeyCodesOf keyCodesOf) : m_keyCodesOf(std::move(keyCodesOf)) {}

    // One of our windows has the keyboard focus now, with these keys held.
    void FocusGained(const Keymap& held) {
        m_keymap = held;
        m_focused = true;
    }
    // Keys and the button released elsewhere are never seen: forget them.
    void FocusLost() {
        m_keymap = {};
        m_button = false;
        m_focused = false;
    }
    // The mapping from key codes to keys changed; these are held now.
    void MappingChanged(const Keymap& held) {
        if (m_focused)
            m_keymap = held;
    }

    void KeyPressed(int code) { SetKey(code, true); }
    void KeyReleased(int code) { SetKey(code, false); }
    // A key press that reached one of our windows, for the "pressed since
    // the last poll" bit.
    void Latch(int virtualKey) {
        if (virtualKey > 0 && virtualKey < 256)
            m_latched[virtualKey] = true;
    }

    // The left button, the one button the platform polls like a key.
    void ButtonPressed() { m_button = true; }
    void ButtonReleased() { m_button = false; }
    // Whether it is held as the pointer crosses into one of our windows.
    void ButtonHeld(bool held) { m_button = held; }
    // Where the pointer is on the screen, from its latest event.
    void PointerAt(POINT screen) { m_pointer = screen; }

    // GetAsyncKeyState: 0x8000 while down and one of our windows has the
    // focus, 0x0001 when pressed on one of our windows since the last poll
    // (which clears it).
    SHORT Poll(int virtualKey) {
        if (virtualKey <= 0 || virtualKey >= 256)
            return 0;
        int result = std::exchange(m_latched[virtualKey], false) ? 0x0001 : 0;
        if (m_focused && IsDown(virtualKey))
            result |= 0x8000;
        return static_cast<SHORT>(result);
    }
    POINT Pointer() const { return m_pointer; }
    bool Focused() const { return m_focused; }

private:
    bool IsDown(int virtualKey) const {
        if (virtualKey == VK_LBUTTON)
            return m_button;
        for (int code : m_keyCodesOf(virtualKey))
            if (code >= 0 && code < 256 && (m_keymap[code / 8] & (1 << (code % 8))) != 0)
                return true;
        return false;
    }

    void SetKey(int code, bool down) {
        if (code < 0 || code >= 256 || !m_focused)
            return;
        auto bit = static_cast<uint8_t>(1 << (code % 8));
        m_keymap[code / 8] = down ? m_keymap[code / 8] | bit : m_keymap[code / 8] & ~bit;
    }

    KeyCodesOf m_keyCodesOf;
    Keymap m_keymap{};
    std::array<bool, 256> m_latched{};
    bool m_button = false;
    POINT m_pointer{0, 0};
    bool m_focused = false;
};

} // namespace zv::backend
