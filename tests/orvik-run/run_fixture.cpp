/*
 * Runs the program under test through the system shell inside a test's temporary folder and hands
 * back its exit code and both output streams. The run method quotes each word, builds one command
 * line that changes folder before starting the program, sends the streams to dot files in that
 * folder, then reads and deletes them. The methods exists and listing look at what the folder
 * holds afterwards, while road_bmp and road_row make course pictures in memory. Platform branches
 * deal with quoting, drives, code pages and line ends.
 */
#include "run_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sys/wait.h>
#endif

#include "bmp_file.h"

namespace {

std::string shell_word(const std::string& arg) {
#ifdef _WIN32
    return "\"" + arg + "\"";
#else
    std::string out = "'";
    for (char c : arg) {
        if (c == '\'') {
            // A single quote cannot stand inside single quotes, so the word is closed, an escaped
            // quote added and the word reopened: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
#endif
}

#ifdef _WIN32
std::string convert(const std::string& text, UINT from, UINT to) {
    // The length -1 makes the count include the terminating null, so the buffers have room for it.
    // A count of 0 still leaves one zero element, which reads as empty text.
    int wide_length = MultiByteToWideChar(from, 0, text.c_str(), -1, NULL, 0);
    std::vector<WCHAR> wide(size_t(wide_length > 0 ? wide_length : 1), 0);
    MultiByteToWideChar(from, 0, text.c_str(), -1, wide.data(), wide_length);
    int length = WideCharToMultiByte(to, 0, wide.data(), -1, NULL, 0, NULL, NULL);
    std::string out(size_t(length > 0 ? length : 1), '\0');
    WideCharToMultiByte(to, 0, wide.data(), -1, &out[0], length, NULL, NULL);
    // Drops the counted null; out has at least one character here, so the subtraction cannot wrap.
    out.resize(out.size() - 1);
    return out;
}

// A path of the build (a host path such as "/src/..."), made whole while the
// current drive is still the build's, so that it holds after the change of folder.
std::string whole_path(const std::string& path) {
    char whole[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, whole, NULL);
    // When the buffer is too small, n is the size needed instead of the length written, so such a
    // path is returned as given.
    return n > 0 && n < MAX_PATH ? std::string(whole, n) : path;
}
#endif

}  // namespace

std::string console_text(const std::string& text) {
#ifdef _WIN32
    std::string lf;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF goes: "a\r\nb\rc" becomes "a\nb\rc".
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lf += text[i];
        }
    }
    return lf;
#else
    return text;
#endif
}

std::string build_path(const std::string& path) {
#ifdef _WIN32
    return whole_path(path);
#else
    return path;
#endif
}

std::string road_bmp(int width, int height, const std::vector<pixel_at>& road) {
    std::vector<uint32_t> px(size_t(width) * size_t(height), 0xFFFFFF);
    for (const pixel_at& p : road) {
        // Road pixels outside the picture are skipped. The rest are stored row by row: with width
        // 10, pixel 3,2 is at index 23.
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height) {
            px[size_t(p.y) * size_t(width) + size_t(p.x)] = 0xFF0000;
        }
    }
    return bmp24(width, height, [&](int x, int y) { return px[size_t(y) * size_t(width) + size_t(x)]; });
}

std::vector<pixel_at> road_row(int y, int x0, int x1) {
    std::vector<pixel_at> road;
    // Both ends belong to the road: 2 to 4 gives three pixels, and x1 below x0 gives none.
    for (int x = x0; x <= x1; ++x) {
        road.push_back({x, y});
    }
    return road;
}

program_result orvik_run_test::run(const std::vector<std::string>& args, const std::string& stdout_to) {
    std::string out_path = m_dir.path() + "/.stdout";
    std::string err_path = m_dir.path() + "/.stderr";
#ifdef _WIN32
    // The command interpreter changes the drive too only when told to; the
    // user's text is in the ANSI code page there.
    std::string command =
        "cd /d " + shell_word(m_dir.path()) + " && " + shell_word(build_path(ORVIK_RUN_EXE));
    for (const std::string& a : args) {
        command += " " + shell_word(convert(a, CP_UTF8, CP_ACP));
    }
#else
    std::string command = "cd " + shell_word(m_dir.path()) + " && " + shell_word(ORVIK_RUN_EXE);
    for (const std::string& a : args) {
        command += " " + shell_word(a);
    }
#endif
    // The redirections belong to the command after &&, so a relative stdout_to lands in the test's
    // folder.
    command += " >" + shell_word(stdout_to.empty() ? out_path : stdout_to) + " 2>" + shell_word(err_path);
#ifndef _WIN32
    // A program that reads its input meets the end at once instead of waiting on the terminal.
    command += " </dev/null";
#endif
    program_result r;
    int status = system(command.c_str());
#ifdef _WIN32
    r.code = status;
#else
    // A POSIX shell's wait status; the program's own code is in it.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    // With stdout_to given, r.out stays empty and the file is left for the test to read.
    if (stdout_to.empty()) {
        r.out = read_file(out_path);
        remove_tree(out_path);
    }
    r.err = read_file(err_path);
#ifdef _WIN32
    r.err = console_text(convert(r.err, CP_ACP, CP_UTF8));
#endif
    // The capture file goes away so that listing does not report it.
    remove_tree(err_path);
    return r;
}

bool orvik_run_test::exists(const std::string& name) const {
    // Existence is judged by opening for reading, so a file that cannot be opened counts as
    // missing.
    std::ifstream in(m_dir.file(name), std::ios::binary);
    return in.good();
}

std::vector<std::string> orvik_run_test::listing() const {
    std::vector<std::string> names;
#ifdef _WIN32
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((m_dir.path() + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string n = found.cFileName;
            if (n != "." && n != "..") {
                names.push_back(n);
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
#else
    if (DIR* d = opendir(m_dir.path().c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") {
                names.push_back(n);
            }
        }
        closedir(d);
    }
#endif
    // The system gives entries in no promised order; sorting lets tests compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}
