// Drops from other programs: the toolkit speaks the drag-and-drop protocol
// and hands over the local paths of a file manager's URI list.
#include "native_window.h"

#include <platform/shellapi.h>
#include <platform/user.h>

#include <wx/dnd.h>

namespace zv::backend {
namespace {

class FileDropTarget : public wxFileDropTarget {
public:
    explicit FileDropTarget(HWND hwnd) : m_hwnd(hwnd) {}

    // Posted, not sent: the drag source is answered at once, and the window
    // reads the files from its own loop as it would any other message.
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
        auto* dropped = new DroppedFiles;
        for (const wxString& name : names)
            dropped->paths.emplace_back(name.utf8_string());
        if (dropped->paths.empty() ||
            !PostMessageA(m_hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(dropped), 0)) {
            delete dropped;
            return false;
        }
        return true;
    }

private:
    HWND m_hwnd;
};

} // namespace

void AcceptDroppedFiles(NativeWindow& window, bool accept) {
    if (window.top == nullptr || window.client == nullptr)
        return;
    // The client area fills the window: drops land on it.
    window.client->SetDropTarget(accept ? new FileDropTarget(window.hwnd) : nullptr);
}

} // namespace zv::backend
