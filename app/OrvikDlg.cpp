// The simulator window and its course loading command.
#include "OrvikDlg.h"

#include "AboutDlg.h"
#include "Orvik.h"
#include "config.h"
#include "daver32.h"
#include "string_buffer.h"

namespace {

OrvikApp* orvik_app() {
    return static_cast<OrvikApp*>(AfxGetModuleState()->m_pCurrentWinApp);
}

}  // namespace

OrvikDlg::OrvikDlg(CWnd* pParent)
    : CDialog(OrvikDlg::IDD, pParent), m_radius(10), m_offset_x(5), m_offset_y(25), m_hIcon(NULL) {
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

void OrvikDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
}

BEGIN_MESSAGE_MAP(OrvikDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_DESTROY()
ON_WM_KEYUP()
ON_BN_CLICKED(IDC_LOAD_COURSE, OnLoadCourse)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

BOOL OrvikDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != NULL) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUTBOX);
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    orvik_app()->m_dialog_hwnd = m_hWnd;

    m_radius = 10;
    m_pen.Attach(::CreatePen(PS_SOLID, 1, 0xFF0000));  // blue
    m_brush.Attach(::CreateSolidBrush(0x00FF00));      // green
    m_offset_x = 5;
    m_offset_y = 25;

    return TRUE;
}

void OrvikDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // Only the low four bits are the platform's own.
    if ((nID & ~0xFu) == IDM_ABOUTBOX) {
        AboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void OrvikDlg::OnPaint() {
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0);

        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        int x = (rect.Width() - cxIcon + 1) / 2;
        int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        // One copy of the whole update rectangle, so the screen is never seen half drawn.
        CPaintDC dc(this);
        const RECT& r = dc.m_ps.rcPaint;
        ::BitBlt(dc.m_hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, m_view_dc.m_hdc,
                 r.left - m_offset_x, r.top - m_offset_y, SRCCOPY);
    }
}

HCURSOR OrvikDlg::OnQueryDragIcon() {
    return (HCURSOR)m_hIcon;
}

void OrvikDlg::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    CDialog::OnChar(nChar, nRepCnt, nFlags);
}

void OrvikDlg::DrawRobot(int x, int y) {
    HDC dc = m_view_dc.m_hdc;
    HGDIOBJ old_pen = ::SelectObject(dc, m_pen.m_hObject);
    HGDIOBJ old_brush = ::SelectObject(dc, m_brush.m_hObject);
    ::Ellipse(dc, x - m_radius, y - m_radius, x + m_radius, y + m_radius);
    ::SelectObject(dc, old_brush);
    ::SelectObject(dc, old_pen);
}

void OrvikDlg::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    qo_log_trace("OrvikDlg::OnKeyDown()\n");

    char letter;
    switch (nChar) {
        case VK_LEFT:
            letter = 'L';
            break;
        case VK_UP:
            letter = 'U';
            break;
        case VK_RIGHT:
            letter = 'R';
            break;
        case VK_DOWN:
            letter = 'D';
            break;
        default:
            CDialog::OnKeyDown(nChar, nRepCnt, nFlags);
            return;
    }
    qo_log_trace("TryToMove(%c)\n", letter);

    int ox = m_robot.m_x;
    int oy = m_robot.m_y;
    if (m_robot.try_to_move(letter)) {
        // Only the two squares change: put the clean course back under the old
        // disc, draw the new one and repaint just those.
        int r = m_radius;
        int nx = m_robot.m_x;
        int ny = m_robot.m_y;
        ::BitBlt(m_view_dc.m_hdc, ox - r, oy - r, 2 * r, 2 * r, m_map_dc.m_hdc, ox - r, oy - r, SRCCOPY);
        DrawRobot(nx, ny);

        CRect old_area(m_offset_x + ox - r, m_offset_y + oy - r, m_offset_x + ox + r, m_offset_y + oy + r);
        CRect new_area(m_offset_x + nx - r, m_offset_y + ny - r, m_offset_x + nx + r, m_offset_y + ny + r);
        CRect area;
        area.UnionRect(&old_area, &new_area);
        InvalidateRect(&area, TRUE);
    }
    CDialog::OnKeyDown(nChar, nRepCnt, nFlags);
}

void OrvikDlg::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {}

void OrvikDlg::OnDestroy() {
    CDialog::OnDestroy();
    orvik_app()->m_dialog_hwnd = NULL;
}

void OrvikDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    int x = point.x - m_offset_x;
    int y = point.y - m_offset_y;
    if (m_robot.set_position(x, y)) {
        // Start from the clean course so that exactly one disc is shown.
        ::BitBlt(m_view_dc.m_hdc, 0, 0, m_map_dc.m_width, m_map_dc.m_height, m_map_dc.m_hdc, 0, 0, SRCCOPY);
        DrawRobot(x, y);
        InvalidateRect(NULL, TRUE);
    } else {
        AfxMessageBox("この位置は道路ではありません", MB_OK);
    }
    CDialog::OnLButtonDown(nFlags, point);
}

void OrvikDlg::OnLoadCourse() {
    qo_config config;
    qo_string_buffer message(256, 0x100000);

    // Read anew on every press, so that edits take effect at the next load.
    if (!config.read_default_config_file(1)) {
        return;
    }
    const char* path = config.get_value("map");
    int inside_size = qo_atoi(config.get_value("inside_size"));
    if (inside_size < 2) {
        inside_size = 1;
    }

    // A picture too large for a course is told by its headers alone, and the
    // reader allocates for nothing larger.
    int w = 0;
    int h = 0;
    if (qo_bitmap::read_size(path, &w, &h) && (w > MAX_COURSE_SIZE || h > MAX_COURSE_SIZE)) {
        message.format("Bitmapが大きすぎます(%d,%d), Max(1024,1024)", w, h);
        AfxMessageBox(message.c_str(), MB_OK);
        return;
    }
    qo_bitmap course;
    if (!course.read(path, MAX_COURSE_SIZE, MAX_COURSE_SIZE)) {
        message.format("Bitmapファイルを(%s)を読めません)",
                       path != NULL ? path : "(map が設定されていません)");
        AfxMessageBox(message.c_str(), MB_OK);
        return;
    }
    w = course.get_width();
    h = course.get_height();

    m_robot.set_map(course);
    m_robot.set_road_color(ROAD_COLOR);
    m_robot.set_inside_size(inside_size);

    m_map_dc.create(w, h);
    course.draw(m_map_dc.m_hdc, 0, 0, w, h);
    m_view_dc.create(w, h);
    course.draw(m_view_dc.m_hdc, 0, 0, w, h);

    CRect rect;
    GetWindowRect(&rect);
    MoveWindow(rect.left, rect.top, w + 50, h + 70, TRUE);
    InvalidateRect(NULL, TRUE);
}
