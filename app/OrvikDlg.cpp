// The simulator window and its course loading command.
#include "OrvikDlg.h"

#include "AboutDlg.h"
#include "Orvik.h"
#include "config.h"
#include "course.h"
#include "daver32.h"
#include "path.h"
#include "string_buffer.h"

#include <commdlg.h>
#include <stdio.h>
#include <string.h>

namespace {

OrvikApp* orvik_app() {
    return static_cast<OrvikApp*>(AfxGetModuleState()->m_pCurrentWinApp);
}

typedef std::basic_string<WCHAR> wide_text;

// `size` bytes of CP932 text (the program's own texts, whatever the system's
// ANSI code page) as UTF-16, for the save dialog; -1 for up to the terminator,
// which is then left out.
wide_text cp932_to_wide(const char* text, int size) {
    int n = ::MultiByteToWideChar(932, 0, text, size, NULL, 0);
    wide_text out(n > 0 ? n : 0, WCHAR(0));
    if (n > 0) {
        ::MultiByteToWideChar(932, 0, text, size, &out[0], n);
    }
    if (size == -1 && !out.empty()) {
        out.resize(out.size() - 1);
    }
    return out;
}

// A name in the ANSI code page, as the file calls take it, in UTF-16.
wide_text ansi_to_wide(const std::string& name) {
    int n = ::MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, NULL, 0);
    wide_text out(n > 0 ? n : 0, WCHAR(0));
    if (n > 0) {
        ::MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, &out[0], n);
        out.resize(out.size() - 1);
    }
    return out;
}

// The folder part of `path` with its final separator; empty when it has none.
std::string folder_of(const std::string& path) {
    qo_path parts(path.c_str());
    return path.substr(0, (size_t)parts.directory_length());
}

// A UTF-16 name in `code_page`; false when some character has no exact form
// there (a stand-in would name another file).
bool wide_to(UINT code_page, const WCHAR* wide, std::string& out) {
    int n = ::WideCharToMultiByte(code_page, 0, wide, -1, NULL, 0, NULL, NULL);
    if (n <= 0) {
        return false;
    }
    std::string bytes(n, '\0');
    ::WideCharToMultiByte(code_page, 0, wide, -1, &bytes[0], n, NULL, NULL);
    int back = ::MultiByteToWideChar(code_page, 0, bytes.c_str(), -1, NULL, 0);
    wide_text again(back > 0 ? back : 0, WCHAR(0));
    if (back > 0) {
        ::MultiByteToWideChar(code_page, 0, bytes.c_str(), -1, &again[0], back);
    }
    out.assign(bytes.c_str());
    return back > 0 && wide_text(again.c_str()) == wide_text(wide);
}

}  // namespace

OrvikDlg::OrvikDlg(CWnd* pParent)
    : CDialog(OrvikDlg::IDD, pParent),
      m_radius(10),
      m_offset_x(5),
      m_offset_y(25),
      m_hIcon(NULL),
      m_show_trail(false),
      m_robot_shown(false),
      m_drive_placed(false),
      m_drive_x(0),
      m_drive_y(0),
      m_drive_inside_size(1),
      m_visited_width(0),
      m_visited_height(0) {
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
        CString strTrailMenu;
        strTrailMenu.LoadString(IDS_SHOW_TRAIL);
        if (!strTrailMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_STRING, IDM_SHOW_TRAIL, strTrailMenu);
        }
        CString strSaveMenu;
        strSaveMenu.LoadString(IDS_SAVE_DRIVE);
        if (!strSaveMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_STRING, IDM_SAVE_DRIVE, strSaveMenu);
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
    // At a higher DPI the buttons grow with their font: the course goes below
    // them, never under them, with a gap that grows alike (2 pixels below
    // buttons 23 high, as at 96 DPI).
    int bottom = ButtonsBottom();
    if (bottom + bottom / 11 > m_offset_y) {
        m_offset_y = bottom + bottom / 11;
    }

    return TRUE;
}

void OrvikDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // Only the low four bits are the platform's own.
    if ((nID & ~0xFu) == IDM_ABOUTBOX) {
        AboutDlg dlgAbout;
        dlgAbout.DoModal();
    } else if ((nID & ~0xFu) == IDM_SHOW_TRAIL) {
        ToggleTrail();
    } else if ((nID & ~0xFu) == IDM_SAVE_DRIVE) {
        SaveDrive();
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
    if (m_drive_placed) {
        m_drive_keys += letter;
    }

    int ox = m_robot.m_x;
    int oy = m_robot.m_y;
    if (m_robot.try_to_move(letter)) {
        // Only the two squares change: put the clean course back under the old
        // disc, draw the new one and repaint just those.
        int r = m_radius;
        int nx = m_robot.m_x;
        int ny = m_robot.m_y;
        ::BitBlt(m_view_dc.m_hdc, ox - r, oy - r, 2 * r, 2 * r, m_map_dc.m_hdc, ox - r, oy - r, SRCCOPY);
        Visit(nx, ny);
        if (m_show_trail) {
            DrawTrail(ox - r, oy - r, ox + r, oy + r);
        }
        DrawRobot(nx, ny);
        m_robot_shown = true;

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
        // A new drive, with a trail of its own.
        m_drive_placed = true;
        m_drive_x = x;
        m_drive_y = y;
        m_drive_inside_size = m_robot.m_inside_size;
        m_drive_course = m_course_path;
        m_drive_keys.clear();
        m_visited_width = m_robot.m_bmp.get_width();
        m_visited_height = m_robot.m_bmp.get_height();
        m_visited.assign((size_t)m_visited_width * (size_t)m_visited_height, 0);
        Visit(x, y);
        if (m_show_trail) {
            DrawTrail(x, y, x + 1, y + 1);
        }
        DrawRobot(x, y);
        m_robot_shown = true;
        InvalidateRect(NULL, TRUE);
    } else {
        AfxMessageBox("この位置は道路ではありません", MB_OK);
    }
    CDialog::OnLButtonDown(nFlags, point);
}

int OrvikDlg::ButtonsWidth(const CRect& window) {
    // A narrow course must not cut off the load button: the user could not
    // load another one.
    CRect client;
    GetClientRect(&client);
    int width = 0;
    for (int id : {IDOK, IDC_LOAD_COURSE}) {
        CWnd* button = GetDlgItem(id);
        if (button != NULL) {
            CRect r;
            button->GetWindowRect(&r);
            CPoint right(r.right, r.top);
            ScreenToClient(&right);
            int needed = right.x + window.Width() - client.Width();
            if (needed > width) {
                width = needed;
            }
        }
    }
    return width;
}

// The lowest client row the buttons cover, plus one.
int OrvikDlg::ButtonsBottom() {
    int bottom = 0;
    for (int id : {IDOK, IDC_LOAD_COURSE}) {
        CWnd* button = GetDlgItem(id);
        if (button != NULL) {
            CRect r;
            button->GetWindowRect(&r);
            CPoint corner(r.left, r.bottom);
            ScreenToClient(&corner);
            if (corner.y > bottom) {
                bottom = corner.y;
            }
        }
    }
    return bottom;
}

void OrvikDlg::OnLoadCourse() {
    qo_config config;
    qo_string_buffer message(256, 0x100000);

    // Read anew on every press, so that edits take effect at the next load.
    // Without a configuration there is no map either: its message, not silence.
    config.read_default_config_file(1);
    // A relative map from the current folder, else beside the configuration.
    const char* map = config.get_value("map");
    qo_path exe;
    qo_string found = qo_find_beside(map, exe.path());
    const char* path = map != NULL ? found.c_str() : NULL;
    int inside_size = CourseInsideSize(config.get_value("inside_size"));

    qo_bitmap course;
    if (LoadCourse(path, course, message) != COURSE_LOADED) {
        AfxMessageBox(message.c_str(), MB_OK);
        return;
    }
    int w = course.get_width();
    int h = course.get_height();

    m_robot.set_map(course);
    m_robot.set_road_color(ROAD_COLOR);
    m_robot.set_inside_size(inside_size);

    m_map_dc.create(w, h);
    course.draw(m_map_dc.m_hdc, 0, 0, w, h);
    m_view_dc.create(w, h);
    course.draw(m_view_dc.m_hdc, 0, 0, w, h);

    // The drive on the old course ends here; the robot is drawn again at the next click or move.
    m_course_path = path;
    m_drive_placed = false;
    m_robot_shown = false;

    CRect rect;
    GetWindowRect(&rect);
    int width = w + 50;
    int buttons = ButtonsWidth(rect);
    if (buttons > width) {
        width = buttons;
    }
    // The course lower by as much as the buttons pushed it; and the whole
    // course inside, with a margin, where a higher DPI makes the frame larger.
    int height = h + 70 + (m_offset_y - 25);
    CRect client;
    GetClientRect(&client);
    int frame_width = rect.Width() - client.Width();
    int frame_height = rect.Height() - client.Height();
    if (frame_width + 2 * m_offset_x + w > width) {
        width = frame_width + 2 * m_offset_x + w;
    }
    if (frame_height + m_offset_y + m_offset_x + h > height) {
        height = frame_height + m_offset_y + m_offset_x + h;
    }
    MoveWindow(rect.left, rect.top, width, height, TRUE);
    InvalidateRect(NULL, TRUE);
}

void OrvikDlg::Visit(int x, int y) {
    if (m_drive_placed && x >= 0 && y >= 0 && x < m_visited_width && y < m_visited_height) {
        m_visited[(size_t)y * (size_t)m_visited_width + (size_t)x] = 1;
    }
}

// The visited pixels inside [left, right) x [top, bottom), on the view only:
// the robot reads its own copy of the course, never the view.
void OrvikDlg::DrawTrail(int left, int top, int right, int bottom) {
    if (!m_drive_placed) {
        return;
    }
    left = left < 0 ? 0 : left;
    top = top < 0 ? 0 : top;
    right = right > m_visited_width ? m_visited_width : right;
    bottom = bottom > m_visited_height ? m_visited_height : bottom;
    for (int y = top; y < bottom; y++) {
        const unsigned char* row = &m_visited[(size_t)y * (size_t)m_visited_width];
        for (int x = left; x < right; x++) {
            if (row[x]) {
                ::SetPixel(m_view_dc.m_hdc, x, y, TRAIL_COLOR);
            }
        }
    }
}

void OrvikDlg::ToggleTrail() {
    m_show_trail = !m_show_trail;
    if (CMenu* pSysMenu = GetSystemMenu(FALSE)) {
        ::CheckMenuItem(pSysMenu->m_hMenu, IDM_SHOW_TRAIL,
                        MF_BYCOMMAND | (m_show_trail ? MF_CHECKED : MF_UNCHECKED));
    }
    ::BitBlt(m_view_dc.m_hdc, 0, 0, m_map_dc.m_width, m_map_dc.m_height, m_map_dc.m_hdc, 0, 0, SRCCOPY);
    if (m_show_trail) {
        DrawTrail(0, 0, m_visited_width, m_visited_height);
    }
    if (m_robot_shown) {
        DrawRobot(m_robot.m_x, m_robot.m_y);
    }
    InvalidateRect(NULL, TRUE);
}

std::string OrvikDlg::DriveText() const {
    // The keys as runs, "R40 U12 L D3", as orvik-run reads them.
    std::string keys;
    for (size_t i = 0; i < m_drive_keys.size();) {
        size_t j = i;
        while (j < m_drive_keys.size() && m_drive_keys[j] == m_drive_keys[i]) {
            j++;
        }
        if (!keys.empty()) {
            keys += ' ';
        }
        keys += m_drive_keys[i];
        if (j - i > 1) {
            char count[24];
            sprintf(count, "%u", (unsigned)(j - i));
            keys += count;
        }
        i = j;
    }
    // Line ends as the platform writes them (the shipped Orvik.conf has CR LF
    // on Windows); every reader takes either.
#ifdef _WIN32
    const std::string end = "\r\n";
#else
    const std::string end = "\n";
#endif
    char number[48];
    std::string text = "# Orvik drive: orvik-run --replay FILE repeats it" + end;
    text += "map, " + m_drive_course + end;
    sprintf(number, "inside_size, %d", m_drive_inside_size);
    text += number + end;
    sprintf(number, "start, %d,%d", m_drive_x, m_drive_y);
    text += number + end;
    text += "keys, " + keys + end;
    return text;
}

std::string OrvikDlg::SaveFolder() const {
    return !m_last_drive_folder.empty() ? m_last_drive_folder : folder_of(m_drive_course);
}

void OrvikDlg::SaveDrive() {
    if (!m_drive_placed) {
        AfxMessageBox("保存する走行がありません", MB_OK);
        return;
    }
    // The W dialog, so that its Japanese shows whatever the system's ANSI code
    // page; the name it gives goes to the file calls in that code page.
    static const char filter[] = "走行 (*.txt)\0*.txt\0すべてのファイル (*.*)\0*.*\0";
    wide_text filter_text = cp932_to_wide(filter, (int)sizeof filter);
    wide_text title = cp932_to_wide("走行を保存", -1);
    wide_text extension = cp932_to_wide("txt", -1);
    wide_text initial = cp932_to_wide("drive.txt", -1);
    wide_text folder = ansi_to_wide(SaveFolder());
    WCHAR chosen[MAX_PATH] = {0};
    initial.copy(chosen, MAX_PATH - 1);
    OPENFILENAMEW ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter_text.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = chosen;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = extension.c_str();
    ofn.lpstrInitialDir = folder.empty() ? NULL : folder.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!::GetSaveFileNameW(&ofn)) {
        return;
    }
    // A folder the ANSI code page cannot spell is reached by its short name;
    // a name with no exact form at all is refused rather than written under
    // stand-ins.
    qo_string spelled;
    bool named = qo_ansi_path(chosen, spelled) != 0;
    std::string path = spelled.c_str();
    std::string shown;
    wide_to(932, chosen, shown);

    // Written beside the target and moved into place, so that a failed write
    // leaves an older file as it was.
    std::string text = DriveText();
    std::string temp = path + ".part";
    HANDLE file =
        named ? ::CreateFileA(temp.c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL)
              : INVALID_HANDLE_VALUE;
    int saved = 0;
    if (!qo_is_invalid_handle(file)) {
        DWORD written = 0;
        BOOL ok = ::WriteFile(file, text.data(), (DWORD)text.size(), &written, NULL);
        BOOL closed = ::CloseHandle(file);
        saved = ok && closed && written == text.size() && qo_move_file(temp.c_str(), path.c_str());
        if (!saved) {
            ::DeleteFileA(temp.c_str());
        }
    }
    if (!saved) {
        qo_string_buffer message(256, 0x100000);
        message.format("走行を保存できません(%s)", shown.c_str());
        AfxMessageBox(message.c_str(), MB_OK);
        return;
    }
    m_last_drive_folder = folder_of(path);
}
