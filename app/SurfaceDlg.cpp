#include "SurfaceDlg.h"

#include "AboutDlg.h"
#include "SurfaceApp.h"

#include <gfx/hxp.h>
#include <platform/picture.h>
#include <sim/WarpedGridMesh.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// The About command shares WM_SYSCOMMAND with the system's own commands,
// whose low four bits the system keeps for itself.
static_assert((IDM_ABOUTBOX & 0xFFF0) == IDM_ABOUTBOX && IDM_ABOUTBOX < 0xF000);

namespace {

// The pause after every drawn frame.
constexpr DWORD kFramePauseMs = 10;
// The grid's quads cover this square from the client area's corner.
constexpr int kGridPixels = kMeshQuadsPerSide * kMeshQuadPixels;
constexpr SHORT kKeyIsDown = static_cast<SHORT>(0x8000);
// A picture other than Can1.bmp becomes a square of Can1.bmp's size.
constexpr int kPictureSide = 256;

} // namespace

CSurfaceDlg::CSurfaceDlg(CWnd* pParent)
    : CDialog(CSurfaceDlg::IDD, pParent), m_bNeedSetup(0), m_cx(0), m_cy(0), m_pScene(nullptr),
      m_pCamera(nullptr), m_bgMaterial{}, m_hBgMaterial(0), m_pBgMaterial(nullptr),
      m_hPicture(nullptr) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CSurfaceDlg::~CSurfaceDlg() = default;

void CSurfaceDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

BEGIN_MESSAGE_MAP(CSurfaceDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_MOVE()
ON_WM_DROPFILES()
END_MESSAGE_MAP()

BOOL CSurfaceDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    theApp.m_pFrameWnd = this;
    m_picturePath = theApp.m_picture;
    DragAcceptFiles(m_hWnd, TRUE);
    m_bNeedSetup = 1;
    m_pBgMaterial = nullptr;
    SeedFields(m_field);
    // No controls: the window itself takes the focus when it is active.
    return TRUE;
}

void CSurfaceDlg::OnFrameTick() {
    // Frames and pokes belong to the window the user is working in. An
    // unfocused window has nothing to do until something happens (the focus
    // coming back among it): it sleeps until then instead of spinning the
    // idle loop.
    if (CWnd::GetFocus() != this) {
        WaitMessage();
        return;
    }
    // Down now, or pressed and released since the last tick: both count.
    if (GetAsyncKeyState(VK_SPACE) != 0)
        PokeCentre(m_field);
    PullUnderPointer();
    RenderFrame();
    Sleep(kFramePauseMs);
}

void CSurfaceDlg::PullUnderPointer() {
    // Held, not merely clicked since the last tick: the pull follows the
    // pointer for as long as the button stays down.
    if ((GetAsyncKeyState(VK_LBUTTON) & kKeyIsDown) == 0)
        return;
    POINT pointer;
    if (!GetCursorPos(&pointer))
        return;
    ScreenToClient(&pointer);
    // Over the grid and inside the client area: a window narrower or shorter
    // than the grid has its border there, which the button drags, not pulls.
    RECT client;
    GetClientRect(&client);
    if (pointer.x < 0 || pointer.y < 0 || pointer.x >= std::min<LONG>(kGridPixels, client.right) ||
        pointer.y >= std::min<LONG>(kGridPixels, client.bottom))
        return;
    // Node (row, column) sits at (column, row) times the quad size; the
    // border refuses the pull itself.
    const int column = (pointer.x + kMeshQuadPixels / 2) / kMeshQuadPixels;
    const int row = (pointer.y + kMeshQuadPixels / 2) / kMeshQuadPixels;
    PokeNode(m_field, row, column);
}

void CSurfaceDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CSurfaceDlg::OnPaint() {
    if (!IsIconic()) {
        // The next frame draws the picture; the platform repaints the last one.
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);

    int cxIcon = GetSystemMetrics(SM_CXICON);
    int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(&rect);
    int x = (rect.right - rect.left - cxIcon + 1) / 2;
    int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CSurfaceDlg::OnQueryDragIcon() {
    return m_hIcon;
}

void CSurfaceDlg::OnClose() {
    // A dialog's default only posts Cancel, which arrives after the window
    // is gone; the main window must go now.
    CDialog::OnClose();
    DestroyWindow();
}

void CSurfaceDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // Minimised: nothing to draw into, so keep what was built for the last size.
    if (cx == 0 || cy == 0)
        return;
    m_cx = cx;
    m_cy = cy;
    // The texture lives on the surfaces the resize replaces.
    ReleaseBitmapTexture(&m_texture);
    HXPResizeWindow(m_hWnd, m_cx, m_cy);
    m_bNeedSetup = 1;
}

void CSurfaceDlg::OnDestroy() {
    CDialog::OnDestroy();
    // The platform's idle work may dispatch messages before the quit message
    // is seen; no tick may reach this object once it is going.
    if (theApp.m_pFrameWnd == this)
        theApp.m_pFrameWnd = nullptr;
    // Everything made from the graphics layer goes before the layer itself.
    ReleaseBitmapTexture(&m_texture);
    ReleaseSceneObjects();
    HXPCleanup();
    if (m_hPicture != nullptr)
        DeleteObject(m_hPicture);
    m_hPicture = nullptr;
}

void CSurfaceDlg::OnMove(int x, int y) {
    CDialog::OnMove(x, y);
    HXPMoveWindow(m_hWnd);
}

void CSurfaceDlg::OnDropFiles(HDROP hDropInfo) {
    // The first file that reads as a picture; each that does not is named
    // with its reason, and the picture on screen stays.
    const UINT count = DragQueryFileA(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::string path(DragQueryFileA(hDropInfo, i, nullptr, 0), '\0');
        DragQueryFileA(hDropInfo, i, path.data(), static_cast<UINT>(path.size() + 1));
        HBITMAP picture = LoadPictureSquare(path.c_str(), kPictureSide);
        if (picture == nullptr) {
            std::fprintf(stderr, "zevra: %s: not shown (%s)\n", path.c_str(), GetPictureFailure());
            continue;
        }
        if (m_hPicture != nullptr)
            DeleteObject(m_hPicture);
        m_hPicture = picture;
        m_picturePath = path;
        // As after a resize: the next frame builds everything again, with
        // the new texture.
        ReleaseBitmapTexture(&m_texture);
        m_bNeedSetup = 1;
        break;
    }
    DragFinish(hDropInfo);
}

void CSurfaceDlg::LoadPictureTexture() {
    if (m_picturePath.empty()) {
        LoadBitmapTexture(&m_texture, g_hxp.device, "Can1.bmp");
        return;
    }
    if (m_hPicture == nullptr)
        m_hPicture = LoadPictureSquare(m_picturePath.c_str(), kPictureSide);
    if (m_hPicture == nullptr) {
        const std::string text = m_picturePath + "ﾌｧｲﾙが読み込めません";
        AfxMessageBox(text.c_str(), MB_OK, 0);
        std::exit(1);
    }
    LoadBitmapTextureFrom(&m_texture, g_hxp.device, m_hPicture);
}

void CSurfaceDlg::OnOK() {
    // Enter would only hide a modeless dialog and leave the process running
    // without a window: end the program as Escape does.
    OnCancel();
}

void CSurfaceDlg::OnCancel() {
    CDialog::OnCancel();
    DestroyWindow();
}

void CSurfaceDlg::PostNcDestroy() {
    CDialog::PostNcDestroy();
    delete this;
}

void CSurfaceDlg::ReleaseSceneObjects() {
    HXPRelease(m_pBgMaterial);
    m_hBgMaterial = 0;
    HXPRelease(m_pCamera);
    HXPRelease(m_pScene);
}
