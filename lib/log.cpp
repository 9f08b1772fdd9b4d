// daver32: the process log file, its path, header and rotation.
#include "log.h"

#include <shlobj.h>

#include <ctype.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <new>

#include "path.h"

namespace {

// Set when the process log is built and cleared, under the lock, when it
// goes; constant-initialised, so a report made before the log is built or
// after it is gone sees 0 and is dropped.
std::atomic<int> g_log_alive(0);
char g_chosen_path[QO_LOG_PATH_SIZE];

// The log's lock lives as long as the process and is never deleted: a thread
// that reports while the log is destroyed at exit waits for it, then finds
// the log gone instead of using a freed lock or a closed file.
CRITICAL_SECTION* log_lock() {
    static CRITICAL_SECTION section;
    static const bool ready = (InitializeCriticalSection(&section), true);
    (void)ready;
    return &section;
}

// Holds the log's lock for a whole report, however it is left.
class lock_guard {
public:
    lock_guard() : m_lock(log_lock()) { EnterCriticalSection(m_lock); }
    ~lock_guard() { LeaveCriticalSection(m_lock); }
    lock_guard(const lock_guard&) = delete;
    lock_guard& operator=(const lock_guard&) = delete;

private:
    CRITICAL_SECTION* m_lock;
};

// Runs `change` on the process log under its lock while the log is alive.
template <typename F>
void with_log(F change) {
    if (g_log_alive.load() == 0) {
        return;
    }
    lock_guard guard;
    if (g_log_alive.load() == 0) {
        return;
    }
    change(qo_log);
}

// Appends `text` to the NUL-terminated `buffer` of `size` bytes by whole
// characters; returns 0 when it did not fit whole.
int append_text(char* buffer, int size, const char* text) {
    int used = static_cast<int>(strlen(buffer));
    int room = size - 1 - used;
    int wanted = static_cast<int>(strlen(text));
    return qo_mbs_copy(buffer + used, text, room) == wanted;
}

// True when `path` lies inside `folder`. Letters compare without regard to
// case and either separator matches either, as the platform's names do; the
// two bytes of a double-byte character compare as they are.
int qo_is_inside(const char* path, const char* folder) {
    size_t n = strlen(folder);
    while (n > 0 && (folder[n - 1] == '\\' || folder[n - 1] == '/')) {
        --n;
    }
    if (n == 0) {
        return 0;
    }
    size_t i = 0;
    while (i < n) {
        unsigned char a = static_cast<unsigned char>(path[i]);
        unsigned char b = static_cast<unsigned char>(folder[i]);
        if (qo_is_lead_byte(b)) {
            if (a != b || i + 1 >= n || path[i + 1] != folder[i + 1]) {
                return 0;
            }
            i += 2;
            continue;
        }
        int sa = a == '\\' || a == '/';
        int sb = b == '\\' || b == '/';
        if (sa != sb || (!sa && (a < 0x80 ? tolower(a) : a) != (b < 0x80 ? tolower(b) : b))) {
            return 0;
        }
        ++i;
    }
    return path[n] == '\\' || path[n] == '/';
}

// A program installed by the system: its folder is the system's, whoever may
// write to it, and its log goes to the user's own place.
int qo_is_installed(const char* exe_path) {
    const int folders[] = {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86};
    for (int csidl : folders) {
        char folder[MAX_PATH + 1] = {0};
        if (SUCCEEDED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)) &&
            qo_is_inside(exe_path, folder)) {
            return 1;
        }
    }
    return 0;
}

// The user's own folder for the program's state, made if need be and ending
// in a separator; 0 when it cannot be made or is not the user's alone.
int qo_user_log_folder(char* out, int size) {
    char folder[MAX_PATH + 1] = {0};
    if (FAILED(SHGetFolderPathAndSubDirA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                         SHGFP_TYPE_CURRENT, QO_STATE_FOLDER, folder))) {
        return 0;
    }
    // A link or junction in its place could lead anywhere.
    DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return 0;
    }
    out[0] = '\0';
    // Its own separator: the host's folders are spelt with '/'.
    return append_text(out, size, folder) && append_text(out, size, strchr(folder, '\\') ? "\\" : "/");
}

// Every process that logs beside the same program shares the file: each
// write goes to its end (append right alone), and what several processes see
// must not change halfway through, so every report, rotation included, holds
// an exclusive lock on one byte of the file far beyond any length it reaches
// (below 2 GB, which the size setting cannot pass).
const DWORD k_lock_offset = 0x7FFFFFFFu;
const DWORD k_share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The log path is in the ANSI code page, as the system's ANSI calls take it.
// Read access too, since the platform locks only what a handle may read or write.
HANDLE open_log(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_READ | FILE_APPEND_DATA, k_share_all, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return qo_is_invalid_handle(h) ? nullptr : h;
}

OVERLAPPED lock_place() {
    OVERLAPPED o;
    memset(&o, 0, sizeof o);
    o.Offset = k_lock_offset;
    return o;
}

// Waits for the other processes' reports to end. Where the file system has
// no locks, the log goes on as it would with one process.
int lock_log(HANDLE file) {
    OVERLAPPED o = lock_place();
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &o) ? 1 : 0;
}

void unlock_log(HANDLE file) {
    OVERLAPPED o = lock_place();
    UnlockFileEx(file, 0, 1, 0, &o);
}

// Writes `text` whole, with the platform's line ends; 1 on success.
int write_text(HANDLE file, const char* text, size_t length) {
#if QO_CRLF_LINES
    size_t breaks = 0;
    for (size_t i = 0; i < length; ++i) {
        breaks += text[i] == '\n';
    }
    char* converted = nullptr;
    if (breaks > 0) {
        converted = new (std::nothrow) char[length + breaks];
        if (converted == nullptr) {
            return 0;
        }
        size_t out = 0;
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == '\n') {
                converted[out++] = '\r';
            }
            converted[out++] = text[i];
        }
        text = converted;
        length = out;
    }
#endif
    int ok = 1;
    while (ok && length > 0) {
        DWORD chunk = length > 0x10000000u ? 0x10000000u : static_cast<DWORD>(length);
        DWORD written = 0;
        ok = WriteFile(file, text, chunk, &written, nullptr) && written == chunk;
        text += chunk;
        length -= chunk;
    }
#if QO_CRLF_LINES
    delete[] converted;
#endif
    return ok;
}

// The log's length now, whoever wrote it; -1 when it cannot be known.
long long log_length(HANDLE file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(file, &size) ? static_cast<long long>(size.QuadPart) : -1;
}

// Empties the log in place: every process keeps its handle on the one file
// and goes on writing at its new end.
int empty_log(const char* path) {
    HANDLE h = CreateFileA(path, GENERIC_WRITE, k_share_all, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (qo_is_invalid_handle(h)) {
        return 0;
    }
    CloseHandle(h);
    return 1;
}

// Copies the log to `to` through a handle that shares the file with the
// other processes' handles on it; 1 on success.
int copy_log(const char* from, const char* to) {
    HANDLE in =
        CreateFileA(from, GENERIC_READ, k_share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (qo_is_invalid_handle(in)) {
        return 0;
    }
    HANDLE out = CreateFileA(to, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (qo_is_invalid_handle(out)) {
        CloseHandle(in);
        return 0;
    }
    int ok = 1;
    char buffer[16384];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr)) {
            ok = 0;
            break;
        }
        if (got == 0) {
            break;
        }
        DWORD written = 0;
        if (!WriteFile(out, buffer, got, &written, nullptr) || written != got) {
            ok = 0;
            break;
        }
    }
    CloseHandle(in);
    CloseHandle(out);
    return ok;
}

// The report's text as printf makes it; null when no memory is left. The
// caller deletes it. A runtime that answers -1 for a text too long for the
// buffer, rather than the length it needs, is given larger ones.
char* format_text(const char* format, va_list args) {
    size_t size = 512;
    for (;;) {
        char* text = new (std::nothrow) char[size];
        if (text == nullptr) {
            return nullptr;
        }
        va_list copy;
        va_copy(copy, args);
        int n = vsnprintf(text, size, format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < size) {
            return text;
        }
        delete[] text;
        size_t wanted = n >= 0 ? static_cast<size_t>(n) + 1 : size * 2;
        if (wanted > (1u << 26)) {
            return nullptr;
        }
        size = wanted;
    }
}

void format_stamp(char* out, size_t size, const SYSTEMTIME& t) {
    snprintf(out, size, "%04d.%02d.%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
}

char* format_new(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* text = format_text(format, args);
    va_end(args);
    return text;
}

}  // namespace

// The library's name and version for the header, then the log object: in this
// one unit their order is fixed, so the log is gone before the strings are.
static qo_string qo_library_name;
static qo_string qo_library_version;
qo_log_file qo_log;

static void qo_log_write_header(qo_log_file& log) {
    if (log.m_file == nullptr || log.m_header_enabled == 0) {
        return;
    }
    qo_string exe = qo_module_file_name();
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[64];
    format_stamp(stamp, sizeof stamp, t);
    if (qo_library_name.is_empty()) {
        qo_library_name = "daver32";
    }
    if (qo_library_version.is_empty()) {
        qo_library_version = "0.9.17";
    }
    char mark = log.m_header_pending ? ' ' : '-';
    // One write for the whole line, so that no other process's line lands inside it.
    char* line = !log.m_header_text.is_empty()
                     ? format_new("%s%c%s\n", stamp, mark, log.m_header_text.c_str())
                     : format_new("%s%c----- %s Ver %s -----%s(lognum:%d,size:%d)\n", stamp, mark,
                                  qo_library_name.c_str(), qo_library_version.c_str(), exe.c_str(),
                                  log.m_lognum, log.m_size);
    if (line != nullptr) {
        write_text(log.m_file, line, strlen(line));
        delete[] line;
    }
}

static void qo_log_close(qo_log_file& log) {
    if (log.m_file != nullptr) {
        CloseHandle(log.m_file);
        log.m_file = nullptr;
    }
}

// Copies the log into its backups; run under the file's lock, so one process
// at a time rotates and no line is written meanwhile.
static void qo_log_rotate(qo_log_file& log) {
    char from[QO_LOG_PATH_SIZE + 32];
    char to[QO_LOG_PATH_SIZE + 32];
    if (log.m_time_stamped) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        snprintf(to, sizeof to, "%s-%04d%02d%02d-%02d%02d%02d", log.m_path, t.wYear, t.wMonth, t.wDay,
                 t.wHour, t.wMinute, t.wSecond);
        copy_log(log.m_path, to);
        return;
    }
    for (int n = log.m_lognum - 1; n >= 1; --n) {
        snprintf(from, sizeof from, "%s.%d", log.m_path, n);
        snprintf(to, sizeof to, "%s.%d", log.m_path, n + 1);
        qo_move_file(from, to);
    }
    snprintf(to, sizeof to, "%s.%d", log.m_path, 1);
    copy_log(log.m_path, to);
}

// Runs under the lock before each line; 1 when the line may be written, and
// then the file's lock is held until the line is written (qo_log_write).
static int qo_log_prepare(qo_log_file& log) {
    if (log.m_enabled == 0 || log.m_size == 0) {
        return 0;
    }
    if (log.m_file == nullptr) {
        if (strlen(log.m_path) >= MAX_PATH || log.m_path[0] == '\0') {
            return 0;
        }
        log.m_file = open_log(log.m_path);
        int truncate = log.m_truncate_at_first_open;
        log.m_truncate_at_first_open = 0;
        if (log.m_file == nullptr) {
            return 0;
        }
        if (truncate) {
            int locked = lock_log(log.m_file);
            int emptied = empty_log(log.m_path);
            if (locked) {
                unlock_log(log.m_file);
            }
            if (!emptied) {
                qo_log_close(log);
                return 0;
            }
        }
    }
    int locked = lock_log(log.m_file);
    if (log.m_header_pending) {
        qo_log_write_header(log);
        log.m_header_pending = 0;
    }
    // The length another process has left counts as much as our own.
    if (log_length(log.m_file) <= log.m_size) {
        return 1;
    }
    qo_log_rotate(log);
    if (!empty_log(log.m_path)) {
        // Tried again, appending, by a later report.
        if (locked) {
            unlock_log(log.m_file);
        }
        qo_log_close(log);
        return 0;
    }
    qo_log_write_header(log);
    return 1;
}

int qo_log_choose_path_for(const char* exe_path, char* out) {
    out[0] = '\0';
    if (exe_path == nullptr || exe_path[0] == '\0') {
        // Without the program's own path every name would be relative to
        // wherever the process happens to run: keep the log closed instead.
        return 0;
    }
    qo_path exe(exe_path);
    // Room for the executable's folder or the temporary one (below MAX_PATH),
    // the base name (at most MAX_PATH) and the suffixes, whatever the caller gave.
    int size = static_cast<int>(strlen(exe_path)) + 2 * MAX_PATH + 16;
    char* work = new (std::nothrow) char[size];
    if (work == nullptr) {
        return 0;
    }
    qo_mbs_copy(work, exe.path(), exe.directory_length());
    append_text(work, size, exe.base_name());
    size_t remembered = strlen(work);
    append_text(work, size, "._W_");

    int beside = 0;
    if (!qo_is_installed(exe_path)) {
        UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
        HANDLE probe = CreateFileA(work, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_HIDDEN, nullptr);
        SetErrorMode(mode);
        if (!qo_is_invalid_handle(probe)) {
            CloseHandle(probe);
            DeleteFileA(work);
            beside = 1;
        }
    }
    if (beside) {
        work[remembered] = '\0';
    } else {
        char folder[MAX_PATH + 2];
        if (!qo_user_log_folder(folder, sizeof folder)) {
            DWORD n = GetTempPathA(MAX_PATH + 1, folder);
            if (n == 0 || n > MAX_PATH) {
                // Nowhere safe to write: the log stays closed.
                delete[] work;
                return 0;
            }
        }
        work[0] = '\0';
        append_text(work, size, folder);
        append_text(work, size, exe.base_name());
    }
    append_text(work, size, ".log");
    // A path this long is never opened; cutting it keeps it that long.
    qo_mbs_copy(out, work, QO_LOG_PATH_SIZE - 1);
    delete[] work;
    return beside;
}

qo_log_file::qo_log_file()
    : m_file(nullptr),
      m_enabled(1),
      m_lognum(2),
      m_size(100000),
      m_time_stamped(0),
      m_header_pending(1),
      m_truncate_at_first_open(0),
      m_header_enabled(1) {
    log_lock();
    // The C library here has no locale of that name; nothing depends on it:
    // key comparisons fold ASCII letters only and text stays CP932 bytes
    // that our own lead-byte rules walk.
    setlocale(LC_ALL, "Japanese");
    m_path[0] = '\0';
    qo_log_choose_path_for(qo_module_file_name().c_str(), m_path);
    if (this == &qo_log) {
        memcpy(g_chosen_path, m_path, sizeof g_chosen_path);
        g_log_alive.store(1);
    }
}

qo_log_file::~qo_log_file() {
    // Under the lock: a report still being written finishes first, and any
    // later one sees the log gone before it touches the file.
    lock_guard guard;
    if (this == &qo_log) {
        g_log_alive.store(0);
    }
    qo_log_close(*this);
    m_header_text = qo_string();
}

// Writes one line once qo_log_prepare has said yes, and lets the file go;
// run under the log's lock.
static void qo_log_write_prepared(int level, const char* format, va_list args) {
    if (format == nullptr) {
        format = "";
    }
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[64];
    format_stamp(stamp, sizeof stamp, t);
    char mark = level == 0 ? ' ' : level == 1 ? '+' : level == 3 ? '>' : '*';
    char* text = format_text(format, args);
    if (text != nullptr) {
        size_t n = strlen(format);
        char* line = format_new("%s%c%s%s", stamp, mark, text, n > 0 && format[n - 1] != '\n' ? "\n" : "");
        if (line != nullptr) {
            // The whole line in one write: nothing of another process's comes between.
            write_text(qo_log.m_file, line, strlen(line));
            delete[] line;
        }
        delete[] text;
    }
    unlock_log(qo_log.m_file);
}

static void qo_log_write_prepared_f(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    qo_log_write_prepared(level, format, args);
    va_end(args);
}

void qo_log_write(int level, const char* format, va_list args) {
    if (g_log_alive.load() == 0) {
        return;
    }
    lock_guard guard;
    if (g_log_alive.load() == 0 || !qo_log_prepare(qo_log)) {
        return;
    }
    qo_log_write_prepared(level, format, args);
}

void qo_log_write_assert(const char* condition, const char* file, int line) {
    if (g_log_alive.load() == 0) {
        return;
    }
    lock_guard guard;
    if (g_log_alive.load() == 0 || !qo_log_prepare(qo_log)) {
        return;
    }
    // The base name only for a line that is written: a check that fails on
    // every step of a drive would otherwise walk its path each time.
    qo_log_write_prepared_f(2, "assert(%s)@%s(%d)\n", condition != nullptr ? condition : "",
                            qo_source_base_name(file), line);
}

// ---- Test seams ---------------------------------------------------------

void qo_log_set_path(const char* path) {
    with_log([path](qo_log_file& log) {
        qo_log_close(log);
        qo_mbs_copy(log.m_path, path != nullptr ? path : "", QO_LOG_PATH_SIZE - 1);
        log.m_header_pending = 1;
    });
}

const char* qo_log_chosen_path() {
    return g_chosen_path;
}

void qo_log_get_path(char* out) {
    out[0] = '\0';
    with_log([out](qo_log_file& log) { memcpy(out, log.m_path, QO_LOG_PATH_SIZE); });
}

void qo_log_set_size(int size) {
    with_log([size](qo_log_file& log) { log.m_size = size; });
}
void qo_log_set_lognum(int lognum) {
    with_log([lognum](qo_log_file& log) { log.m_lognum = lognum; });
}
void qo_log_set_enabled(int enabled) {
    with_log([enabled](qo_log_file& log) { log.m_enabled = enabled; });
}
void qo_log_set_time_stamped(int time_stamped) {
    with_log([time_stamped](qo_log_file& log) { log.m_time_stamped = time_stamped; });
}
void qo_log_set_truncate_at_first_open(int truncate) {
    with_log([truncate](qo_log_file& log) { log.m_truncate_at_first_open = truncate; });
}
void qo_log_set_header_enabled(int enabled) {
    with_log([enabled](qo_log_file& log) { log.m_header_enabled = enabled; });
}
void qo_log_set_header_text(const char* text) {
    with_log([text](qo_log_file& log) { log.m_header_text = text; });
}
void qo_log_reset_settings() {
    with_log([](qo_log_file& log) {
        log.m_enabled = 1;
        log.m_lognum = 2;
        log.m_size = 100000;
        log.m_time_stamped = 0;
        log.m_truncate_at_first_open = 0;
        log.m_header_enabled = 1;
        log.m_header_text = qo_string();
    });
}
