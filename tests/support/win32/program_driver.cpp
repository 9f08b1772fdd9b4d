// See program_driver.h.
#include "program_driver.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// Each wait gets this bound anew: a start that passes through the idle wait, the window search and
// the message probe can take about a minute before it fails.
const DWORD kPatienceMs = 20000;

// Handed to EnumWindows through its parameter: process and title are what to look for, window is
// the result. The title is borrowed and has to outlive the search.
struct window_search {
    DWORD process;
    const wchar_t* title;
    HWND window;
};

// Returning FALSE ends the enumeration at the first match. The buffer holds 63 characters and the
// terminator, so the title looked for must be shorter than 64.
BOOL CALLBACK find_titled(HWND window, LPARAM param) {
    window_search* s = reinterpret_cast<window_search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t title[64] = {0};
    GetWindowTextW(window, title, 64);
    if (process == s->process && IsWindowVisible(window) && std::wstring(title) == s->title) {
        s->window = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The condition is tested before the clock, so it runs at least once and one that already holds
// costs no sleep. The unsigned difference survives the wrap of the tick count: from 0xFFFFFF00 to
// 0x100 is 0x200, or 512 ms.
bool eventually(const std::function<bool()>& holds) {
    DWORD start = GetTickCount();
    while (!holds()) {
        if (GetTickCount() - start > kPatienceMs) {
            return false;
        }
        Sleep(10);
    }
    return true;
}

// Changes the separators and nothing else: "/tmp/a.txt" becomes "\tmp\a.txt", which Windows
// resolves on the current drive.
std::string windows_path(const std::string& host) {
    std::string out = host;
    for (char& c : out) {
        if (c == '/') {
            c = '\\';
        }
    }
    return out;
}

program_run::~program_run() {
    stop();
}

void program_run::stop() {
    if (m_process.hProcess != nullptr) {
        // A zero timeout just asks whether the process still runs. Termination is asynchronous, so
        // the second wait lets the process be gone before its handles are closed.
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process.hProcess, 1);
            WaitForSingleObject(m_process.hProcess, kPatienceMs);
        }
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
        // With the handles cleared, a second stop (the destructor's, say) does nothing and
        // wait_for_exit answers -1.
        m_process = PROCESS_INFORMATION();
    }
    m_window = nullptr;
}

namespace {

// The first call measures, the second converts. The length is passed explicitly, so no terminator
// is counted; empty text measures 0 and gives an empty string.
std::wstring wide_of_ansi(const std::string& text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(n > 0 ? size_t(n) : 0, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), &wide[0], n);
    return wide;
}

}  // namespace

bool program_run::start(const std::string& program, const std::string& folder, const wchar_t* title,
                        std::string& why) {
    return launch(wide_of_ansi(program), wide_of_ansi(folder), title, program, why);
}

bool program_run::start(const std::wstring& program, const std::wstring& folder, const wchar_t* title,
                        std::string& why) {
    return launch(program, folder, title, "the program", why);
}

// Expects no program to be held: CreateProcessW overwrites m_process. After a failure in
// find_window the process stays held, and stop or the destructor ends it.
bool program_run::launch(const std::wstring& program, const std::wstring& folder, const wchar_t* title,
                         const std::string& name, std::string& why) {
    // The pointer away from where the window will be, so that nothing
    // pressed before lands on it.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    STARTUPINFOW start;
    ZeroMemory(&start, sizeof start);
    start.cb = sizeof start;
    // Quoted so that a path with spaces stays one argument. CreateProcessW may write into the
    // command line, hence a string of its own instead of a constant.
    std::wstring command = L"\"" + program + L"\"";
    if (!CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &start, &m_process)) {
        why = "cannot start " + name + ": error " + std::to_string(GetLastError());
        return false;
    }
    return find_window(title, name, why);
}

bool program_run::find_window(const wchar_t* title, const std::string& name, std::string& why) {
    // Merely a head start, so its result is ignored: the polling below decides whether the window
    // is there.
    WaitForInputIdle(m_process.hProcess, kPatienceMs);
    window_search s = {m_process.dwProcessId, title, nullptr};
    if (!eventually([&] {
            s.window = nullptr;
            EnumWindows(find_titled, reinterpret_cast<LPARAM>(&s));
            return s.window != nullptr;
        })) {
        why = "no window of " + name + " with its title";
        return false;
    }
    m_window = s.window;
    DWORD_PTR answer = 0;
    // WM_NULL has no effect on the window, so an answer shows that its thread is handling
    // messages. Zero means that it timed out or failed.
    if (SendMessageTimeoutW(m_window, WM_NULL, 0, 0, SMTO_NORMAL, kPatienceMs, &answer) == 0) {
        why = "the window of " + name + " does not answer";
        return false;
    }
    return true;
}

// Leaves the handles open, so it can be called again and stop still has to close them. An exit
// code of 0xFFFFFFFF also reads as -1.
long program_run::wait_for_exit() {
    if (m_process.hProcess == nullptr ||
        WaitForSingleObject(m_process.hProcess, kPatienceMs) != WAIT_OBJECT_0) {
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return long(code);
}

// Each event of the click carries the pixel itself, so that none lands where
// the pointer was before (a late motion from the display may put it back
// there). Absolute input coordinates are scaled to 0..65535 and the system
// rounds them down: the smallest one on the pixel is given.
void click_screen(POINT p) {
    SetCursorPos(p.x, p.y);
    const LONG width = GetSystemMetrics(SM_CXSCREEN);
    const LONG height = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3];
    ZeroMemory(in, sizeof in);
    const DWORD flags[3] = {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
    for (int i = 0; i < 3; ++i) {
        in[i].type = INPUT_MOUSE;
        // Rounded up: on a 1920 pixel wide screen, x = 100 gives (6553600 + 1919) / 1920 = 3414,
        // which the system turns back into 100; 3413 would land on 99.
        in[i].mi.dx = LONG((LONGLONG(p.x) * 65536 + width - 1) / width);
        in[i].mi.dy = LONG((LONGLONG(p.y) * 65536 + height - 1) / height);
        in[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags[i];
    }
    // One call for all three events, so that no other input gets in between them.
    SendInput(3, in, sizeof(INPUT));
}

void click_client(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    click_screen(p);
}

void click_control(HWND window, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(window, id), &r);
    click_screen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

void press_key(WORD vk) {
    INPUT in[2];
    ZeroMemory(in, sizeof in);
    for (INPUT& i : in) {
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        // Both events carry the extended flag whatever the key; it tells the arrow and editing
        // keys from those of the numeric pad.
        i.ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    }
    in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

RECT control_rect(HWND window, int id) {
    RECT r = {0, 0, 0, 0};
    GetWindowRect(GetDlgItem(window, id), &r);
    // A RECT is laid out as two points, so both corners are converted in one call; the null source
    // window stands for screen coordinates.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Copies from the screen and not from the window, so whatever lies over the client area is in the
// picture too.
picture capture_client(HWND window) {
    picture p;
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    p.width = client.right;
    p.height = client.bottom;
    if (p.width <= 0 || p.height <= 0) {
        return picture();
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = p.width;
    // A negative height makes the rows run top-down, as picture::at expects. Rows of 32-bit pixels
    // need no padding, so the bits can be copied in one piece.
    info.bmiHeader.biHeight = -p.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        BitBlt(dc, 0, 0, p.width, p.height, screen, origin.x, origin.y, SRCCOPY);
        // GDI may batch its drawing; the copy has to be finished before the bits are read
        // directly.
        GdiFlush();
        const uint32_t* words = static_cast<const uint32_t*>(bits);
        p.pixels.assign(words, words + size_t(p.width) * size_t(p.height));
        for (uint32_t& w : p.pixels) {
            // The fourth byte carries no colour; clearing it lets pixels be compared as plain
            // 0x00RRGGBB values.
            w &= 0xFFFFFF;
        }
        // A bitmap cannot be deleted properly while it is selected into a device context.
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    if (p.pixels.empty()) {
        return picture();
    }
    return p;
}

uint32_t screen_pixel(HWND window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(window, &p);
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    // COLORREF keeps red in the low byte, so the channels are swapped: pure red 0x0000FF becomes
    // 0xFF0000.
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// Expects width times height pixels. Each becomes three bytes in the order red, green, blue, and a
// row is width * 3 bytes without padding.
bool write_png(const picture& p, const std::string& path) {
    if (p.width <= 0 || p.height <= 0) {
        return false;
    }
    std::vector<unsigned char> rgb;
    rgb.reserve(p.pixels.size() * 3);
    for (uint32_t w : p.pixels) {
        rgb.push_back((unsigned char)(w >> 16));
        rgb.push_back((unsigned char)(w >> 8));
        rgb.push_back((unsigned char)w);
    }
    return stbi_write_png(path.c_str(), p.width, p.height, 3, rgb.data(), p.width * 3) != 0;
}

picture read_png(const std::string& path) {
    picture p;
    int channels = 0;
    // The final 3 asks for RGB whatever the file holds, so the loop below can step by three bytes;
    // channels receives the file's own count and is not used.
    unsigned char* rgb = stbi_load(path.c_str(), &p.width, &p.height, &channels, 3);
    if (rgb == nullptr) {
        return picture();
    }
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    for (size_t i = 0; i < p.pixels.size(); ++i) {
        p.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    }
    stbi_image_free(rgb);
    return p;
}
