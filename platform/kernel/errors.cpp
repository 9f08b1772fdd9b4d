// Error codes, their texts, and the local blocks that hold allocated texts.
#include <windows.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "kernel_internal.h"

namespace {

// Keeps one last-error code per thread, translates host errno values into the platform's codes,
// and turns those codes into English text. Failing calls pass errno through set_error_from_errno,
// or a ready code to SetLastError; GetLastError reads it back, and FormatMessageA looks the code
// up in a fixed table. Text goes into the caller's buffer or into a new block, which is registered
// in a mutex-guarded set so that LocalFree can recognise it later. The code is thread-local and
// needs no lock, and a thread that has set nothing reads 0.
thread_local DWORD t_last_error = 0;

// The text is stored without a line ending, because FormatMessageA adds the ending that its flags
// call for.
struct message {
    DWORD code;
    const char* text;
};

// Every code this layer can leave behind has its text here.
const message k_messages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_BROKEN_PIPE, "The pipe has been ended."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_NOT_LOCKED, "The segment is already unlocked."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
    {ERROR_NO_DATA, "The pipe is being closed."},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_NO_UNICODE_TRANSLATION,
     "No mapping for the Unicode character exists in the target multi-byte code page."},
    {ERROR_MESSAGE_SYNC_ONLY, "The message can be used only with synchronous operations."},
    {ERROR_INVALID_THREAD_ID, "The thread identifier is invalid."},
    {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
};

// A linear scan that returns a pointer into static storage, so the result must not be freed. An
// unlisted code gives null, which FormatMessageA reports as ERROR_MR_MID_NOT_FOUND.
const char* message_text(DWORD code) {
    for (const message& m : k_messages) {
        if (m.code == code)
            return m.text;
    }
    return nullptr;
}

// Blocks handed out by FormatMessageA, so that LocalFree can tell ours from
// anything else and never frees a stranger.
std::mutex g_local_mutex;
// Hold g_local_mutex for as long as the returned reference is in use. The set is allocated once
// and never destroyed, so calls made while static objects are being torn down at exit still find
// it.
std::unordered_set<void*>& local_blocks() {
    static std::unordered_set<void*>* blocks = new std::unordered_set<void*>;
    return *blocks;
}

void* local_alloc(size_t size) {
    // malloc(0) may return null, which would look like a lack of memory, so an empty request asks
    // for one byte.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        return nullptr;
    // The insert can itself run out of memory and throw. An unregistered block could never be
    // released through LocalFree, so it is freed here and the caller sees an ordinary null.
    try {
        std::lock_guard<std::mutex> lock(g_local_mutex);
        local_blocks().insert(block);
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    return block;
}

bool is_local_block(void* block) {
    std::lock_guard<std::mutex> lock(g_local_mutex);
    return local_blocks().count(block) != 0;
}

}  // namespace

namespace orvik_kernel {

// Translates from the number alone. Callers that need a different meaning test for it first:
// ReadFile and WriteFile pick out EIO, which would otherwise fall to the default, and
// set_host_lock turns EAGAIN into a lock violation before coming here.
DWORD error_from_errno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case EBUSY:
            return ERROR_BUSY;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case EFBIG:
            return ERROR_FILE_TOO_LARGE;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case EAGAIN:
            return ERROR_NO_DATA;
        case ENXIO:
        case ENODEV:
            return ERROR_NOT_READY;
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        case EILSEQ:
            return ERROR_NO_UNICODE_TRANSLATION;
        case ENOTSUP:
            return ERROR_NOT_SUPPORTED;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// Refines ENOENT by looking at the disk; other values go to the plain overload. It expects a host
// path with forward slashes. For "/a/b" it tests "/a": if that is a folder the file is missing,
// otherwise the path is.
DWORD error_from_errno(int err, const std::string& path) {
    if (err != ENOENT)
        return error_from_errno(err);
    // A missing entry is "file not found" only when its folder is there.
    std::string folder = path;
    // Trailing slashes go first, or "/a/b/" would yield "/a/b" as its own parent. The size check
    // keeps "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    size_t slash = folder.find_last_of('/');
    // A bare name lies in the current directory, so there is no folder to test.
    if (slash == std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    // For "/x" the slash is at 0, and cutting there would leave an empty path, so one character is
    // kept and the root is tested.
    folder.resize(slash == 0 ? 1 : slash);
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

void set_error_from_errno(int err) {
    SetLastError(error_from_errno(err));
}

// errno must be read before any cleanup call such as close, which may overwrite it; copy_file
// saves it for that reason.
void set_error_from_errno(int err, const std::string& path) {
    SetLastError(error_from_errno(err, path));
}

}  // namespace orvik_kernel

extern "C" {

DWORD WINAPI GetLastError(void) {
    return t_last_error;
}

// Success does not always reset the code: ReadFile returns TRUE without touching it, while
// CreateFileA sets it even when it succeeds.
void WINAPI SetLastError(DWORD code) {
    t_last_error = code;
}

DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer,
                            DWORD size, va_list* arguments) {
    (void)source;
    (void)language_id;
    (void)arguments;
    // Only the system's own texts; they carry no inserts, so the insert flag changes nothing.
    const DWORD known = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK;
    const DWORD width = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
    // The width bits are part of the known mask, so they need their own test: only none or all of
    // them are accepted.
    if ((flags & ~known) != 0 || (flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr ||
        (width != 0 && width != FORMAT_MESSAGE_MAX_WIDTH_MASK)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* text = message_text(message_id);
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    // Each system text ends in a regular line break; under the width flag it
    // becomes a space, as on the platform.
    std::string full = text;
    full += width == 0 ? "\r\n" : " ";
    // Counts the terminator, which the return value leaves out. "Access is denied." has 17
    // characters, 19 with the line break, so 20 bytes are needed and 19 is returned.
    const size_t needed = full.size() + 1;

    char* out = nullptr;
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // Here `buffer` is really the address of the pointer that receives the block.
        char** receiver = reinterpret_cast<char**>(buffer);
        *receiver = nullptr;
        // With allocation, size is a minimum rather than a limit, so the larger of the two is
        // taken.
        out = static_cast<char*>(local_alloc(needed > size ? needed : size));
        if (!out) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *receiver = out;
    } else {
        // A short buffer is refused whole and left unwritten; the text is never cut.
        if (needed > size) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        out = buffer;
    }
    std::memcpy(out, full.c_str(), needed);
    return static_cast<DWORD>(full.size());
}

// Returns null on success and the pointer itself on failure. Null is accepted and does nothing.
HLOCAL WINAPI LocalFree(HLOCAL mem) {
    if (mem == nullptr)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_local_mutex);
        auto it = local_blocks().find(mem);
        if (it == local_blocks().end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return mem;
        }
        // The entry goes before the memory does. If free came first, another thread could be given
        // the same address and register it, and this erase would then drop the new block's entry.
        local_blocks().erase(it);
    }
    std::free(mem);
    return nullptr;
}

BOOL WINAPI LocalUnlock(HLOCAL mem) {
    // Our blocks are fixed, never locked: unlocking one fails harmlessly.
    SetLastError(mem != nullptr && is_local_block(mem) ? ERROR_NOT_LOCKED : ERROR_INVALID_HANDLE);
    return FALSE;
}

}  // extern "C"
