// Files and their handles over host file descriptors.
#include <windows.h>

#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kernel_internal.h"

using orvik_kernel::error_from_errno;
using orvik_kernel::host_path;
using orvik_kernel::set_error_from_errno;

namespace {

struct host_file {
    int fd = -1;
    bool can_read = false;
    bool can_write = false;
    bool regular = false;
    // The ranges this handle has locked, as (offset, length): an unlock must
    // name one of them exactly.
    std::mutex locks_mutex;
    std::vector<std::pair<ULONGLONG, ULONGLONG>> locks;

    ~host_file() {
        if (fd >= 0)
            close(fd);
    }
};

using file_ref = std::shared_ptr<host_file>;

// Handles are numbers that are never reused, so a stale or forged handle is
// recognised instead of reaching somebody else's file.
std::mutex g_files_mutex;
uintptr_t g_next_handle = 0x1000;

std::unordered_map<uintptr_t, file_ref>& files() {
    static auto* table = new std::unordered_map<uintptr_t, file_ref>;
    return *table;
}

HANDLE add_file(const file_ref& file) {
    std::lock_guard<std::mutex> lock(g_files_mutex);
    uintptr_t value = g_next_handle;
    g_next_handle += 4;
    files()[value] = file;
    return reinterpret_cast<HANDLE>(value);
}

file_ref find_file(HANDLE handle) {
    std::lock_guard<std::mutex> lock(g_files_mutex);
    auto it = files().find(reinterpret_cast<uintptr_t>(handle));
    if (it == files().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

int open_retry(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A refusal of O_NOFOLLOW: a link at the name itself is "access denied";
// a loop further up the path is not.
void set_error_after_nofollow(int err, const std::string& path) {
    struct stat st;
    if (err == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return;
    }
    set_error_from_errno(err, path);
}

// Creates the file with `create_flags` or, when it is there, opens it with
// `open_flags`; `created` tells which. A name that comes and goes is retried.
int create_or_open(const std::string& path, int create_flags, int open_flags, mode_t mode, bool& created) {
    created = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open_retry(path.c_str(), create_flags | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        fd = open_retry(path.c_str(), open_flags, 0);
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    errno = ENOENT;
    return -1;
}

ULONGLONG filetime_from(const struct timespec& t) {
    const LONGLONG epoch_shift = 11644473600LL;
    if (t.tv_sec < -epoch_shift)
        return 0;
    return static_cast<ULONGLONG>(t.tv_sec + epoch_shift) * 10000000ULL +
           static_cast<ULONGLONG>(t.tv_nsec / 100);
}

void store(LPFILETIME out, ULONGLONG value) {
    out->dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    out->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

bool write_all(int fd, const char* data, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the bytes and the times of `from` into `to`, an empty file.
bool copy_contents(int from, int to, const struct stat& source) {
    static const size_t chunk = 1 << 16;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[chunk]);
    if (!buffer) {
        errno = ENOMEM;
        return false;
    }
    for (;;) {
        ssize_t n = read(from, buffer.get(), chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        if (!write_all(to, buffer.get(), static_cast<size_t>(n)))
            return false;
    }
    struct timespec times[2] = {source.st_atim, source.st_mtim};
    futimens(to, times);
    return true;
}

// The copy behind CopyFileA and behind a move to another device. With
// `exclusive` an existing target is refused ("file exists").
BOOL copy_file(const std::string& from, const std::string& to, bool exclusive) {
    int source = open_retry(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
    if (source < 0) {
        set_error_from_errno(errno, from);
        return FALSE;
    }
    struct stat st;
    if (fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Directories, devices and pipes are not copied.
        close(source);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    fcntl(source, F_SETFL, fcntl(source, F_GETFL) & ~O_NONBLOCK);

    struct stat target_st;
    if (lstat(to.c_str(), &target_st) == 0) {
        if (exclusive) {
            close(source);
            SetLastError(ERROR_FILE_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(target_st.st_mode)) {
            close(source);
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }

    bool created = false;
    int target;
    if (exclusive) {
        target = open_retry(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
        created = target >= 0;
    } else {
        // Never write through a link planted under the target's name.
        const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        target = create_or_open(to, flags, flags | O_NOFOLLOW, st.st_mode & 0777, created);
    }
    if (target < 0) {
        int err = errno;
        close(source);
        if (err == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            set_error_after_nofollow(err, to);
        return FALSE;
    }
    struct stat opened {};
    const bool known = fstat(target, &opened) == 0;
    // A copy onto itself would empty the source; the platform refuses it as in use.
    const bool same = known && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
    if (!known || !S_ISREG(opened.st_mode) || same) {
        close(target);
        close(source);
        SetLastError(same ? ERROR_SHARING_VIOLATION : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    fcntl(target, F_SETFL, fcntl(target, F_GETFL) & ~O_NONBLOCK);
    bool ok = ftruncate(target, 0) == 0 && copy_contents(source, target, st);
    int err = errno;
    if (close(target) != 0 && ok) {
        ok = false;
        err = errno;
    }
    close(source);
    if (!ok) {
        if (created)
            unlink(to.c_str());
        set_error_from_errno(err, to);
        return FALSE;
    }
    return TRUE;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// ENOENT from a call with two names: the source's folder decides only when
// the source itself is missing; otherwise it is the target's folder.
void set_error_two_paths(int err, const std::string& from, const std::string& to) {
    if (err == ENOENT && exists(from))
        set_error_from_errno(err, to);
    else
        set_error_from_errno(err, from);
}

// A move that refuses an existing target; across devices it copies and then
// removes the source when `copy_allowed`, as the platform's MoveFileA does.
BOOL move_keeping_target(const std::string& f, const std::string& t, bool copy_allowed) {
    if (renameat2(AT_FDCWD, f.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    int err = errno;
    if (err == EINVAL || err == ENOSYS) {
        // The file system cannot refuse a replacement by itself: a new link
        // fails on an existing name, and only then is the old name dropped.
        if (exists(t)) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (link(f.c_str(), t.c_str()) == 0) {
            unlink(f.c_str());
            return TRUE;
        }
        err = errno;
        if (err == EEXIST) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (err == EPERM || err == EMLINK || err == ENOTSUP) {
            if (rename(f.c_str(), t.c_str()) == 0)
                return TRUE;
            err = errno;
        }
    }
    if (err == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (err == EXDEV && !copy_allowed) {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }
    if (err == EXDEV) {
        struct stat st;
        if (lstat(f.c_str(), &st) != 0) {
            set_error_from_errno(errno, f);
            return FALSE;
        }
        if (!S_ISREG(st.st_mode)) {
            SetLastError(ERROR_NOT_SAME_DEVICE);
            return FALSE;
        }
        if (!copy_file(f, t, true)) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (unlink(f.c_str()) != 0) {
            int unlink_err = errno;
            unlink(t.c_str());
            set_error_from_errno(unlink_err, f);
            return FALSE;
        }
        return TRUE;
    }
    set_error_two_paths(err, f, t);
    return FALSE;
}

// A move that replaces an existing target in one step (rename(2)), so no
// moment exists without a file under the target's name. Neither name is
// followed: a link at either is moved or replaced itself.
BOOL move_replacing_target(const std::string& f, const std::string& t, bool copy_allowed) {
    struct stat source;
    if (lstat(f.c_str(), &source) != 0) {
        set_error_from_errno(errno, f);
        return FALSE;
    }
    struct stat target;
    if (lstat(t.c_str(), &target) == 0 &&
        !(target.st_dev == source.st_dev && target.st_ino == source.st_ino)) {
        // Only a file replaces a file; a folder is never replaced nor replaces.
        if (S_ISDIR(source.st_mode) || S_ISDIR(target.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // The platform refuses to replace a read-only file, although the host
        // would only ask for rights on the folder.
        if (S_ISREG(target.st_mode) && faccessat(AT_FDCWD, t.c_str(), W_OK, AT_EACCESS) != 0 &&
            (errno == EACCES || errno == EROFS || errno == EPERM)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // Two names of one file: rename(2) leaves it as it is and succeeds.
    if (rename(f.c_str(), t.c_str()) == 0)
        return TRUE;
    int err = errno;
    if (err != EXDEV) {
        set_error_two_paths(err, f, t);
        return FALSE;
    }
    if (!copy_allowed || !S_ISREG(source.st_mode)) {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }
    if (!copy_file(f, t, false))
        return FALSE;
    // As on the platform: a source that cannot be removed stays, and the move
    // still counts as made.
    unlink(f.c_str());
    return TRUE;
}

}  // namespace

extern "C" {

DWORD WINAPI GetFileAttributesA(LPCSTR path) {
    std::string host;
    if (!host_path(path, host))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        set_error_from_errno(errno, host);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISREG(st.st_mode))
        return FILE_ATTRIBUTE_SYSTEM;
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) != 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    std::string name = host;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (!name.empty() && name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL fail_if_exists) {
    std::string host_from, host_to;
    if (!host_path(from, host_from) || !host_path(to, host_to))
        return FALSE;
    return copy_file(host_from, host_to, fail_if_exists != FALSE);
}

BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to) {
    std::string f, t;
    if (!host_path(from, f) || !host_path(to, t))
        return FALSE;
    return move_keeping_target(f, t, true);
}

BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    if ((flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string f, t;
    if (!host_path(from, f) || !host_path(to, t))
        return FALSE;
    const bool copy_allowed = (flags & MOVEFILE_COPY_ALLOWED) != 0;
    if ((flags & MOVEFILE_REPLACE_EXISTING) != 0)
        return move_replacing_target(f, t, copy_allowed);
    return move_keeping_target(f, t, copy_allowed);
}

BOOL WINAPI DeleteFileA(LPCSTR path) {
    std::string host;
    if (!host_path(path, host))
        return FALSE;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) {
        set_error_from_errno(errno, host);
        return FALSE;
    }
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // The platform refuses to delete a read-only file, although the host
    // would only ask for rights on the folder. A link is removed itself,
    // whatever it points at.
    if (!S_ISLNK(st.st_mode) && faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EROFS || errno == EPERM)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(host.c_str()) != 0) {
        set_error_from_errno(errno, host);
        return FALSE;
    }
    return TRUE;
}

HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE template_file) {
    (void)share;  // the host has no share modes to enforce
    (void)security;
    (void)template_file;
    std::string host;
    if (!host_path(path, host))
        return INVALID_HANDLE_VALUE;

    const bool want_read = (access & (GENERIC_READ | FILE_READ_DATA)) != 0;
    const bool want_write = (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    // The right to append alone: every write lands at the end, wherever
    // other handles (of this process or another) have left the file.
    const bool append_only =
        (access & FILE_APPEND_DATA) != 0 && (access & (GENERIC_WRITE | FILE_WRITE_DATA)) == 0;
    int mode_flags = want_read && want_write ? O_RDWR : want_write ? O_WRONLY : O_RDONLY;
    if (append_only)
        mode_flags |= O_APPEND;
    // Without data access nothing is read or written: the descriptor only
    // reaches the file's attributes, and needs no rights on its contents.
    if (!want_read && !want_write)
        mode_flags = O_PATH;
    const int common = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const mode_t create_mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    // Creating or emptying a file needs a writable descriptor whatever was asked.
    const int create_access = (mode_flags == O_PATH ? O_WRONLY : mode_flags) | common;

    int fd = -1;
    bool created = false;
    bool existed = false;
    switch (disposition) {
        case CREATE_NEW:
            fd = open_retry(host.c_str(), create_access | O_CREAT | O_EXCL, create_mode);
            if (fd < 0) {
                if (errno == EEXIST)
                    SetLastError(ERROR_FILE_EXISTS);
                else
                    set_error_from_errno(errno, host);
                return INVALID_HANDLE_VALUE;
            }
            created = true;
            break;
        case CREATE_ALWAYS:
            // O_NOFOLLOW: a link planted under this name must not make us empty its target.
            fd = create_or_open(host, create_access, create_access | O_TRUNC | O_NOFOLLOW, create_mode,
                                created);
            if (fd < 0) {
                set_error_after_nofollow(errno, host);
                return INVALID_HANDLE_VALUE;
            }
            existed = !created;
            break;
        case OPEN_EXISTING:
            fd = open_retry(host.c_str(), mode_flags | common, 0);
            if (fd < 0) {
                set_error_from_errno(errno, host);
                return INVALID_HANDLE_VALUE;
            }
            break;
        case OPEN_ALWAYS:
            fd = create_or_open(host, create_access, mode_flags | common, create_mode, created);
            if (fd < 0) {
                set_error_from_errno(errno, host);
                return INVALID_HANDLE_VALUE;
            }
            existed = !created;
            break;
        case TRUNCATE_EXISTING:
            if (!want_write) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            fd = open_retry(host.c_str(), mode_flags | common | O_TRUNC | O_NOFOLLOW, 0);
            if (fd < 0) {
                set_error_after_nofollow(errno, host);
                return INVALID_HANDLE_VALUE;
            }
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
    }

    auto file = std::make_shared<host_file>();
    file->fd = fd;
    file->can_read = want_read;
    file->can_write = want_write;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        set_error_from_errno(errno, host);
        return INVALID_HANDLE_VALUE;
    }
    if (S_ISDIR(st.st_mode) && (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    file->regular = S_ISREG(st.st_mode);
    // Pipes and devices stay non-blocking, so that a read never hangs on a
    // writer that does not exist.
    if (file->regular && mode_flags != O_PATH)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    HANDLE handle;
    try {
        handle = add_file(file);
    } catch (...) {
        if (created)
            unlink(host.c_str());
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // extern "C"

namespace {

// The checks that ReadFile and WriteFile share: the count is zeroed, and the
// handle must be open for that direction with a buffer for a non-empty transfer.
file_ref file_for_transfer(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped,
                           bool writing) {
    if (done)
        *done = 0;
    file_ref file = find_file(handle);
    if (!file)
        return nullptr;
    if (overlapped != nullptr || (buffer == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!(writing ? file->can_write : file->can_read)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

}  // namespace

extern "C" {

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD read_count, LPOVERLAPPED overlapped) {
    file_ref file = file_for_transfer(handle, buffer, count, read_count, overlapped, false);
    if (!file)
        return FALSE;
    char* out = static_cast<char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        ssize_t n = read(file->fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN && done > 0)
                break;
            // A pipe whose writer has not written yet: wait for its data as a
            // synchronous read does. With no writer at all, read gives 0.
            if (errno == EAGAIN) {
                struct pollfd ready = {file->fd, POLLIN, 0};
                if (poll(&ready, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            SetLastError(errno == EIO      ? ERROR_READ_FAULT
                         : errno == EISDIR ? ERROR_INVALID_FUNCTION
                                           : error_from_errno(errno));
            if (read_count)
                *read_count = done;
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
        // A pipe or device gives what it has; only a file is read to the full count.
        if (!file->regular)
            break;
    }
    if (read_count)
        *read_count = done;
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
    file_ref file = file_for_transfer(handle, buffer, count, written, overlapped, true);
    if (!file)
        return FALSE;
    const char* in = static_cast<const char*>(buffer);
    DWORD done = 0;
    while (done < count) {
        ssize_t n = write(file->fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(errno == EIO ? ERROR_WRITE_FAULT : error_from_errno(errno));
            if (written)
                *written = done;
            return FALSE;
        }
        if (n == 0) {
            SetLastError(ERROR_DISK_FULL);
            if (written)
                *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written)
        *written = done;
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    file_ref file;
    {
        std::lock_guard<std::mutex> lock(g_files_mutex);
        auto it = files().find(reinterpret_cast<uintptr_t>(handle));
        if (it == files().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        file = std::move(it->second);
        files().erase(it);
    }
    // A read still running on another thread keeps the descriptor until it ends.
    if (file.use_count() == 1) {
        int fd = file->fd;
        file->fd = -1;
        if (close(fd) != 0 && errno != EINTR) {
            set_error_from_errno(errno);
            return FALSE;
        }
    }
    return TRUE;
}

namespace {

// The range of a lock call. The host has no empty lock, and none beyond its
// largest offset: such ranges are refused rather than stretched.
bool lock_range(DWORD reserved, DWORD length_low, DWORD length_high, LPOVERLAPPED overlapped,
                ULONGLONG& start, ULONGLONG& length) {
    if (reserved != 0 || overlapped == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    start = (static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) | overlapped->Offset;
    length = (static_cast<ULONGLONG>(length_high) << 32) | length_low;
    const ULONGLONG limit = static_cast<ULONGLONG>(INT64_MAX);
    if (length == 0 || start > limit || length > limit - start + 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Open-file-description locks belong to the handle, not to the process, as
// the platform's do: two handles of one process exclude each other too.
bool set_host_lock(int fd, short type, ULONGLONG start, ULONGLONG length, bool wait) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    // A range reaching the largest offset is "to the end", which the host spells 0.
    lock.l_len = start + length - 1 == static_cast<ULONGLONG>(INT64_MAX) ? 0 : static_cast<off_t>(length);
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            SetLastError(ERROR_LOCK_VIOLATION);
        else if (errno == EBADF)
            // An exclusive lock needs a handle that may write, a shared one a
            // handle that may read: the host's rule, stricter than the platform's.
            SetLastError(ERROR_ACCESS_DENIED);
        else
            set_error_from_errno(errno);
        return false;
    }
}

}  // namespace

BOOL WINAPI LockFileEx(HANDLE handle, DWORD flags, DWORD reserved, DWORD length_low, DWORD length_high,
                       LPOVERLAPPED overlapped) {
    file_ref file = find_file(handle);
    if (!file)
        return FALSE;
    ULONGLONG start, length;
    if ((flags & ~(LOCKFILE_FAIL_IMMEDIATELY | LOCKFILE_EXCLUSIVE_LOCK)) != 0 ||
        !lock_range(reserved, length_low, length_high, overlapped, start, length))
        return FALSE;
    if (!file->regular) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    const short type = (flags & LOCKFILE_EXCLUSIVE_LOCK) ? F_WRLCK : F_RDLCK;
    if (!set_host_lock(file->fd, type, start, length, (flags & LOCKFILE_FAIL_IMMEDIATELY) == 0))
        return FALSE;
    try {
        std::lock_guard<std::mutex> lock(file->locks_mutex);
        file->locks.emplace_back(start, length);
    } catch (...) {
        set_host_lock(file->fd, F_UNLCK, start, length, false);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI UnlockFileEx(HANDLE handle, DWORD reserved, DWORD length_low, DWORD length_high,
                         LPOVERLAPPED overlapped) {
    file_ref file = find_file(handle);
    if (!file)
        return FALSE;
    ULONGLONG start, length;
    if (!lock_range(reserved, length_low, length_high, overlapped, start, length))
        return FALSE;
    std::lock_guard<std::mutex> lock(file->locks_mutex);
    auto it = file->locks.begin();
    while (it != file->locks.end() && (it->first != start || it->second != length))
        ++it;
    if (it == file->locks.end()) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    file->locks.erase(it);
    if (!set_host_lock(file->fd, F_UNLCK, start, length, false))
        return FALSE;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE handle, PLARGE_INTEGER size) {
    file_ref file = find_file(handle);
    if (!file)
        return FALSE;
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        set_error_from_errno(errno);
        return FALSE;
    }
    // A folder has no data of its own.
    size->QuadPart = S_ISDIR(st.st_mode) ? 0 : static_cast<LONGLONG>(st.st_size);
    return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME access, LPFILETIME write_time) {
    file_ref file = find_file(handle);
    if (!file)
        return FALSE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        set_error_from_errno(errno);
        return FALSE;
    }
    // The host keeps a birth time only on some file systems; the status
    // change time stands in for it elsewhere.
    struct timespec born = st.st_ctim;
    struct statx sx;
    if (statx(file->fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        born.tv_sec = sx.stx_btime.tv_sec;
        born.tv_nsec = sx.stx_btime.tv_nsec;
    }
    if (creation)
        store(creation, filetime_from(born));
    if (access)
        store(access, filetime_from(st.st_atim));
    if (write_time)
        store(write_time, filetime_from(st.st_mtim));
    return TRUE;
}

BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* utc, LPFILETIME local) {
    if (utc == nullptr || local == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG value = (static_cast<ULONGLONG>(utc->dwHighDateTime) << 32) | utc->dwLowDateTime;
    // As on the platform, the bias in force now applies, whatever the date converted.
    time_t now = time(nullptr);
    struct tm parts;
    if (localtime_r(&now, &parts) == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONGLONG limit = INT64_MAX;
    const LONGLONG bias = static_cast<LONGLONG>(parts.tm_gmtoff) * 10000000LL;
    if (value > static_cast<ULONGLONG>(limit)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONGLONG signed_value = static_cast<LONGLONG>(value);
    if ((bias < 0 && signed_value < -bias) || (bias > 0 && signed_value > limit - bias)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    store(local, static_cast<ULONGLONG>(signed_value + bias));
    return TRUE;
}

DWORD WINAPI GetShortPathNameW(LPCWSTR path, LPWSTR buffer, DWORD size) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string wide(path);
    std::string host;
    if (wide.empty() || !orvik_kernel::encode(orvik_kernel::code_page::utf8, wide.data(), wide.size(), true,
                                              std::string(), host, nullptr)) {
        SetLastError(wide.empty() ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
        return 0;
    }
    for (char& c : host) {
        if (c == '\\')
            c = '/';
    }
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        set_error_from_errno(errno, host);
        return 0;
    }
    // No short names here: the path is given back as it stands.
    if (buffer == nullptr || wide.size() + 1 > size)
        return static_cast<DWORD>(wide.size() + 1);
    std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(wide.size());
}

}  // extern "C"
