// DragAcceptFiles and the drop handle: the backend collects a drop's paths,
// the window reads them through these.
#include <backend/window.h>
#include <platform/shellapi.h>
#include <user/window_table.h>

#include <algorithm>
#include <cstring>

void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept) {
    if (zv::backend::NativeWindow* native = zv::user::NativeOf(hWnd))
        zv::backend::AcceptDroppedFiles(*native, fAccept != FALSE);
}

UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
    const auto* dropped = reinterpret_cast<const zv::backend::DroppedFiles*>(hDrop);
    if (dropped == nullptr)
        return 0;
    // The all-ones index asks for the number of paths instead of one path.
    if (iFile == 0xFFFFFFFF)
        return static_cast<UINT>(dropped->paths.size());
    if (iFile >= dropped->paths.size())
        return 0;
    const std::string& path = dropped->paths[iFile];
    // The copy is cut to cch - 1 bytes and terminated, but the full length is returned: a 10-byte
    // path with cch 5 copies 4 bytes and returns 10.
    if (lpszFile != nullptr && cch > 0) {
        const size_t copied = std::min<size_t>(path.size(), cch - 1);
        std::memcpy(lpszFile, path.data(), copied);
        lpszFile[copied] = '\0';
    }
    return static_cast<UINT>(path.size());
}

void WINAPI DragFinish(HDROP hDrop) {
    // Frees the backend's path list, so the handle must not be used afterwards.
    delete reinterpret_cast<zv::backend::DroppedFiles*>(hDrop);
}
