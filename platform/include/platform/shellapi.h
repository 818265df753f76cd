// Files dropped on a window from a file manager: WM_DROPFILES and the drop
// handle it carries.
#pragma once

#include <platform/types.h>

ZV_DECLARE_HANDLE(HDROP);

// wParam is the HDROP; the receiver releases it with DragFinish.
inline constexpr UINT WM_DROPFILES = 0x0233;

ZV_EXPORTS_BEGIN

// A top-level window that accepts files gets WM_DROPFILES, posted, for every
// drop of one or more local files on its client area; other drops are
// refused before they reach it.
void WINAPI DragAcceptFiles(HWND hWnd, BOOL fAccept);
// iFile 0xFFFFFFFF: the number of files. Otherwise the length of that file's
// path without its terminator, copied into lpszFile (cch bytes with the
// terminator, cut short if need be) unless that is null; 0 past the last.
UINT WINAPI DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
void WINAPI DragFinish(HDROP hDrop);

ZV_EXPORTS_END
