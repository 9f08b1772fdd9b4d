// daver32: the process log file, its path, header and rotation.
#include "log.h"

#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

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

// The log path is in the ANSI code page, as the runtime's fopen takes it.
FILE* open_stream(const char* path, const char* mode) {
    return fopen(path, mode);
}

void format_stamp(char* out, size_t size, const SYSTEMTIME& t) {
    snprintf(out, size, "%04d.%02d.%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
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
    fprintf(log.m_file, "%s%c", stamp, log.m_header_pending ? ' ' : '-');
    if (qo_library_name.is_empty()) {
        qo_library_name = "daver32";
    }
    if (qo_library_version.is_empty()) {
        qo_library_version = "0.9.17";
    }
    if (!log.m_header_text.is_empty()) {
        fprintf(log.m_file, "%s\n", log.m_header_text.c_str());
    } else {
        fprintf(log.m_file, "----- %s Ver %s -----%s(lognum:%d,size:%d)\n", qo_library_name.c_str(),
                qo_library_version.c_str(), exe.c_str(), log.m_lognum, log.m_size);
    }
}

static void qo_log_rotate(qo_log_file& log) {
    fflush(log.m_file);
    fclose(log.m_file);
    log.m_file = nullptr;
    char from[QO_LOG_PATH_SIZE + 32];
    char to[QO_LOG_PATH_SIZE + 32];
    if (log.m_time_stamped) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        snprintf(to, sizeof to, "%s-%04d%02d%02d-%02d%02d%02d", log.m_path, t.wYear, t.wMonth, t.wDay,
                 t.wHour, t.wMinute, t.wSecond);
        qo_copy_file(log.m_path, to);
        return;
    }
    for (int n = log.m_lognum - 1; n >= 1; --n) {
        snprintf(from, sizeof from, "%s.%d", log.m_path, n);
        snprintf(to, sizeof to, "%s.%d", log.m_path, n + 1);
        qo_move_file(from, to);
    }
    snprintf(to, sizeof to, "%s.%d", log.m_path, 1);
    qo_copy_file(log.m_path, to);
}

// Runs under the lock before each line; 1 when the line may be written.
static int qo_log_prepare(qo_log_file& log) {
    if (log.m_enabled == 0 || log.m_size == 0) {
        return 0;
    }
    if (log.m_file == nullptr) {
        if (strlen(log.m_path) >= MAX_PATH || log.m_path[0] == '\0') {
            return 0;
        }
        log.m_file = open_stream(log.m_path, log.m_truncate_at_first_open ? "w" : "a+");
        log.m_truncate_at_first_open = 0;
        if (log.m_file == nullptr) {
            return 0;
        }
        // So that the size check sees the file's length from the first report on.
        fseek(log.m_file, 0, SEEK_END);
    }
    if (log.m_header_pending) {
        qo_log_write_header(log);
        log.m_header_pending = 0;
    }
    long position = ftell(log.m_file);
    if (position <= log.m_size) {
        return 1;
    }
    qo_log_rotate(log);
    log.m_file = open_stream(log.m_path, "w");
    if (log.m_file == nullptr) {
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

    UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS);
    HANDLE probe = CreateFileA(work, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN, nullptr);
    SetErrorMode(mode);

    int beside = 0;
    if (qo_is_invalid_handle(probe)) {
        char temp[MAX_PATH + 2];
        DWORD n = GetTempPathA(MAX_PATH + 1, temp);
        if (n == 0 || n > MAX_PATH) {
            // Nowhere safe to write: the log stays closed.
            delete[] work;
            return 0;
        }
        work[0] = '\0';
        append_text(work, size, temp);
        append_text(work, size, exe.base_name());
    } else {
        CloseHandle(probe);
        DeleteFileA(work);
        work[remembered] = '\0';
        beside = 1;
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
    if (m_file != nullptr) {
        fclose(m_file);
        m_file = nullptr;
    }
    m_header_text = qo_string();
}

void qo_log_write(int level, const char* format, va_list args) {
    if (g_log_alive.load() == 0) {
        return;
    }
    lock_guard guard;
    if (g_log_alive.load() == 0 || !qo_log_prepare(qo_log)) {
        return;
    }
    if (format == nullptr) {
        format = "";
    }
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[64];
    format_stamp(stamp, sizeof stamp, t);
    const char* pattern = level == 0 ? "%s " : level == 1 ? "%s+" : level == 3 ? "%s>" : "%s*";
    fprintf(qo_log.m_file, pattern, stamp);
    vfprintf(qo_log.m_file, format, args);
    size_t n = strlen(format);
    if (n > 0 && format[n - 1] != '\n') {
        fputs("\n", qo_log.m_file);
    }
    fflush(qo_log.m_file);
}

// ---- Test seams ---------------------------------------------------------

void qo_log_set_path(const char* path) {
    with_log([path](qo_log_file& log) {
        if (log.m_file != nullptr) {
            fclose(log.m_file);
            log.m_file = nullptr;
        }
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
