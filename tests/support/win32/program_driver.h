// Driving a real program from outside, as a user does: started in a folder,
// its window found by title, clicks and keys as the system's input, and
// what the screen shows read back (and kept as a PNG picture).
//
// The program runs in a process of its own, so every wait polls what can be
// seen from outside until it holds, for a bounded time.
#ifndef ORVIK_TESTS_SUPPORT_WIN32_PROGRAM_DRIVER_H
#define ORVIK_TESTS_SUPPORT_WIN32_PROGRAM_DRIVER_H

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Polls `holds` until it is true (true) or the patience is spent (false).
bool eventually(const std::function<bool()>& holds);

// The host path in the program's own form (the drive Wine maps the host to).
std::string windows_path(const std::string& host);

class program_run {
public:
    program_run() = default;
    program_run(const program_run&) = delete;
    program_run& operator=(const program_run&) = delete;
    // Ends the program if it still runs.
    ~program_run();
    void stop();

    // Starts `program` in `folder` and waits for its visible top-level window
    // titled `title`, answering messages. False with the reason in `why`.
    bool start(const std::string& program, const std::string& folder, const wchar_t* title, std::string& why);
    // The same with names the ANSI code page may not spell.
    bool start(const std::wstring& program, const std::wstring& folder, const wchar_t* title,
               std::string& why);
    HWND window() const { return m_window; }
    // Waits for the program to end; its exit code, or -1 when it did not.
    long wait_for_exit();

private:
    // Both starts: `name` stands for the program in the reasons.
    bool launch(const std::wstring& program, const std::wstring& folder, const wchar_t* title,
                const std::string& name, std::string& why);
    // Once the process is made: waits for its window (see start).
    bool find_window(const wchar_t* title, const std::string& name, std::string& why);

    PROCESS_INFORMATION m_process = {};
    HWND m_window = nullptr;
};

// The system's input: the pointer put on the pixel itself, then the button.
void click_screen(POINT p);
void click_client(HWND window, int x, int y);
void click_control(HWND window, int id);
void press_key(WORD vk);

// A control's rectangle in its parent's client coordinates.
RECT control_rect(HWND window, int id);

// Pixels as 0x00RRGGBB, rows top-down.
struct picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// What the screen shows of the window's client area.
picture capture_client(HWND window);
// The screen's pixel at a client point.
uint32_t screen_pixel(HWND window, int x, int y);
// A picture to and from a PNG file; false, or an empty picture, on failure.
bool write_png(const picture& p, const std::string& path);
picture read_png(const std::string& path);

#endif
