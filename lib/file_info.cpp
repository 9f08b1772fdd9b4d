// daver32: file predicates, copy, move and delete, handles, and file information.
#include "file_info.h"

namespace {

// Answers questions about paths from their attribute bits, and lets copy, move and delete go ahead
// only after such checks. The file information constructor opens its path once, takes the size and
// local times in one pass and keeps them, so later changes on disk do not show.
const DWORD regular_file_mask =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;

bool is_empty_path(const char* path) {
    return path == nullptr || path[0] == '\0';
}

}  // namespace

int qo_is_directory(const char* path) {
    if (is_empty_path(path)) {
        return 0;
    }
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return 0;
    }
    // Nonzero means yes, but the value is the attribute bit itself, 16, so test it for truth and
    // do not compare it with 1.
    return static_cast<int>(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int qo_is_file(const char* path) {
    if (is_empty_path(path)) {
        return 0;
    }
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return 0;
    }
    // Yields the matching bits, not 1: a hidden file with the archive bit gives 2 + 32 = 34.
    return static_cast<int>(attributes & regular_file_mask);
}

int qo_copy_file(const char* from, const char* to) {
    if (qo_is_directory(from) || qo_is_directory(to) || !qo_is_file(from)) {
        return 0;
    }
    return CopyFileA(from, to, FALSE) ? 1 : 0;
}

int qo_move_file(const char* from, const char* to) {
    if (qo_is_directory(from) || !qo_is_file(from) || qo_is_directory(to)) {
        return 0;
    }
    // Refused as a delete of the target would be: a read-only file, or an
    // entry that is there but is no regular file.
    DWORD target = is_empty_path(to) ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(to);
    if (target != INVALID_FILE_ATTRIBUTES &&
        ((target & regular_file_mask) == 0 || (target & FILE_ATTRIBUTE_READONLY) != 0)) {
        return 0;
    }
    // Replaced in one step, never deleted first: when both names are one
    // file, deleting the target would have deleted the source.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) ? 1 : 0;
}

int qo_delete_file(const char* path) {
    if (is_empty_path(path)) {
        // An empty path counts as done, while a named file that is missing gives 0 below.
        return 1;
    }
    if (!qo_is_file(path)) {
        return 0;
    }
    return DeleteFileA(path) ? 1 : 0;
}

int qo_is_invalid_handle(HANDLE h) {
    return h == nullptr || h == INVALID_HANDLE_VALUE ? 1 : 0;
}

int qo_close_handle(HANDLE* h) {
    if (qo_is_invalid_handle(*h)) {
        *h = nullptr;
        return 1;
    }
    // The caller's variable is cleared whatever CloseHandle returns, so a second call finds null
    // and reports 1 instead of closing twice.
    BOOL closed = CloseHandle(*h);
    *h = nullptr;
    return closed;
}

qo_file_info::qo_file_info(const char* path) : m_exists(1), m_path(path) {
    m_creation_time = FILETIME{0, 0};
    m_access_time = FILETIME{0, 0};
    m_write_time = FILETIME{0, 0};
    m_size.QuadPart = 0;

    if (path == nullptr || path[0] == '\0') {
        m_exists = 0;
        return;
    }
    // Access 0 asks for metadata only, and the backup flag is what lets a directory be opened.
    HANDLE h = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (qo_is_invalid_handle(h)) {
        m_exists = 0;
        return;
    }
    if (!GetFileSizeEx(h, &m_size)) {
        m_exists = 0;
    }
    // size() speaks 32 bits: a file it cannot describe is not examinable.
    if (m_size.QuadPart < 0 || m_size.QuadPart > 0x7FFFFFFF) {
        // 2147483647 bytes is the largest size kept; one byte more gives size 0, though the times
        // below are still read.
        m_exists = 0;
        m_size.QuadPart = 0;
    }
    FILETIME creation, access, write;
    if (!GetFileTime(h, &creation, &access, &write)) {
        m_exists = 0;
    } else {
        FILETIME local;
        // Each time is converted on its own: a failure leaves that one zero and clears m_exists,
        // but keeps the others.
        if (FileTimeToLocalFileTime(&creation, &local)) {
            m_creation_time = local;
        } else {
            m_exists = 0;
        }
        if (FileTimeToLocalFileTime(&access, &local)) {
            m_access_time = local;
        } else {
            m_exists = 0;
        }
        if (FileTimeToLocalFileTime(&write, &local)) {
            m_write_time = local;
        } else {
            m_exists = 0;
        }
    }
    qo_close_handle(&h);
}

qo_file_info::~qo_file_info() {}
