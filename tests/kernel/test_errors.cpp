// Error codes per thread and the texts the system gives for them.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "linux_only.h"

namespace {

// With the allocate flag, FormatMessageA takes its buffer argument as the address of a pointer and
// stores a block there that the caller must give back with LocalFree. Ignoring inserts leaves
// sequences such as %1 in the text as they are, so the null argument list is never read.
const DWORD k_system_text =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

// Copies the system's block into a std::string and frees it at once, so callers own nothing. An
// empty result stands for failure, and `length` receives the raw count so that a caller can check
// it was really zero.
std::string system_text(DWORD code, DWORD* length = nullptr) {
    char* text = nullptr;
    DWORD n = FormatMessageA(k_system_text, nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&text),
                             0, nullptr);
    if (length)
        *length = n;
    if (n == 0) {
        // On failure the pointer must be untouched, as there is no block to free. This path makes
        // no further system call, so the caller can still read the error code.
        EXPECT_EQ(text, nullptr);
        return std::string();
    }
    std::string result(text);
    // The count leaves out the terminating zero, so it must equal the length found by scanning for
    // that zero.
    EXPECT_EQ(result.size(), n);
    // The block was never locked, so LocalUnlock has nothing to undo and returns FALSE. It has to
    // come before LocalFree, which ends the block's life.
    EXPECT_FALSE(LocalUnlock(text));
    EXPECT_EQ(LocalFree(text), nullptr);
    return result;
}

TEST(last_error, belongs_to_each_thread) {
    // Both threads hold their codes at once; starting and joining a thread may
    // set the code of the thread that does it, so it is read in between.
    std::atomic<int> stage{0};
    // 99 is neither of the codes used here, so a new thread that failed to start with code 0
    // cannot go unnoticed.
    DWORD seen_there = 99, kept_there = 0;
    std::thread other([&] {
        // Has to be the thread's first call, before anything could replace the code it starts
        // with.
        seen_there = GetLastError();
        SetLastError(ERROR_DISK_FULL);
        stage = 1;
        while (stage != 2)
            std::this_thread::yield();
        kept_there = GetLastError();
    });
    SetLastError(ERROR_ACCESS_DENIED);
    // Waits until the other thread has stored ERROR_DISK_FULL. If the code were shared by the
    // process, the read that follows would find that value instead of ERROR_ACCESS_DENIED.
    while (stage != 1)
        std::this_thread::yield();
    DWORD here = GetLastError();
    stage = 2;
    // The two DWORDs are plain variables written by the other thread, so they may be read only
    // after the join.
    other.join();
    EXPECT_EQ(seen_there, 0u);
    EXPECT_EQ(here, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(kept_there, static_cast<DWORD>(ERROR_DISK_FULL));
}

TEST(format_message, texts_of_the_codes_the_layer_gives) {
    ORVIK_LINUX_ONLY("the system's texts are in its own language");
    const struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
        {ERROR_SHARING_VIOLATION,
         "The process cannot access the file because it is being used by another process.\r\n"},
        {ERROR_FILE_EXISTS, "The file exists.\r\n"},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
        {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
        {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
    };
    // The comparison is exact, closing line break included. The code is added to the message
    // because all the cases fail on the same line.
    for (const auto& c : cases)
        EXPECT_EQ(system_text(c.code), c.text) << c.code;
}

// Checks only that a text exists and how it ends, not its wording, so it also holds on a system
// that answers in another language.
TEST(format_message, every_declared_code_has_a_text) {
    const DWORD codes[] = {ERROR_INVALID_FUNCTION,
                           ERROR_TOO_MANY_OPEN_FILES,
                           ERROR_OUTOFMEMORY,
                           ERROR_NOT_SAME_DEVICE,
                           ERROR_NOT_READY,
                           ERROR_WRITE_FAULT,
                           ERROR_READ_FAULT,
                           ERROR_GEN_FAILURE,
                           ERROR_LOCK_VIOLATION,
                           ERROR_HANDLE_EOF,
                           ERROR_NOT_SUPPORTED,
                           ERROR_BROKEN_PIPE,
                           ERROR_INVALID_NAME,
                           ERROR_DIR_NOT_EMPTY,
                           ERROR_NOT_LOCKED,
                           ERROR_BUSY,
                           ERROR_FILENAME_EXCED_RANGE,
                           ERROR_NO_DATA,
                           ERROR_MR_MID_NOT_FOUND,
                           ERROR_INVALID_FLAGS,
                           ERROR_NO_UNICODE_TRANSLATION,
                           ERROR_CANT_RESOLVE_FILENAME};
    std::vector<DWORD> all(std::begin(codes), std::end(codes));
#ifndef _WIN32  // Wine has no text for this one
    all.push_back(ERROR_FILE_TOO_LARGE);
#endif
    for (DWORD code : all) {
        std::string text = system_text(code);
        // Must stop the test on failure, because the next checks subtract 2 and 3 from an unsigned
        // size that would wrap round for a shorter text.
        ASSERT_GT(text.size(), 3u) << code;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << code;
        // Allows one closing break only: a text ending in "\r\n\r\n" has '\n' as its third
        // character from the end.
        EXPECT_NE(text[text.size() - 3], '\n') << code;
    }
}

TEST(format_message, unknown_code_fails) {
    DWORD length = 99;
    EXPECT_EQ(system_text(0x12345, &length), "");
    EXPECT_EQ(length, 0u);
    // Still the code of the first lookup, because the helper returns without calling the system
    // again when no text is found.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    EXPECT_EQ(system_text(0xFFFFFFFFu), "");
}

TEST(format_message, caller_buffer_exact_fit_and_too_small) {
    const std::string text = system_text(ERROR_ACCESS_DENIED);
    ASSERT_GT(text.size(), 2u);
    // The eight extra '#' characters show any write beyond the size that is passed on.
    std::string buffer(text.size() + 8, '#');
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       ERROR_ACCESS_DENIED, 0, &buffer[0], static_cast<DWORD>(text.size() + 1), nullptr);
    // "Access is denied.\r\n" has 19 characters, so a size of 20 just holds it with its zero at
    // index 19, and buffer[20] must still be '#'.
    ASSERT_EQ(n, text.size());
    EXPECT_EQ(std::string(buffer.c_str()), text);
    EXPECT_EQ(buffer[text.size() + 1], '#');

    SetLastError(0);
    // One less than before: 19 characters fit but their terminating zero does not, which makes the
    // whole call fail rather than shorten the text.
    n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       ERROR_ACCESS_DENIED, 0, &buffer[0], static_cast<DWORD>(text.size()), nullptr);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // Without line breaks on request: the closing one becomes a space.
    n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr,
                       ERROR_ACCESS_DENIED, 0, &buffer[0], static_cast<DWORD>(buffer.size()), nullptr);
    // The two characters of the line break become one space, so 19 characters shrink to 18.
    EXPECT_EQ(n, text.size() - 1);
    EXPECT_EQ(std::string(buffer.c_str()), text.substr(0, text.size() - 2) + " ");
}

TEST(format_message, only_system_texts) {
    ORVIK_LINUX_ONLY("our subset formats the system's texts only");
    char buffer[64];
    SetLastError(0);
    // The buffer is large enough for the text, so the refusal can only be due to the source flag.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "text", 0, 0, buffer, sizeof buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Without the allocate flag a null destination has nowhere to put the text, so the call
    // reports 0 characters.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 2, 0, nullptr, 64, nullptr), 0u);
}

TEST(local_memory, frees_only_its_own_blocks) {
    EXPECT_EQ(LocalFree(nullptr), nullptr);
    int stranger = 0;
    SetLastError(0);
    // LocalFree gives the pointer back when it fails and null when it succeeds. The address of a
    // stack variable was never handed out by the allocator and has to be recognised as such.
    EXPECT_EQ(LocalFree(&stranger), &stranger);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(LocalUnlock(&stranger));

    char* text = nullptr;
    ASSERT_NE(FormatMessageA(k_system_text, nullptr, 2, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr), 0u);
    EXPECT_EQ(LocalFree(text), nullptr);
    // A second free is recognised, not performed.
    EXPECT_EQ(LocalFree(text), text);
}

TEST(local_memory, allocated_block_honours_the_minimum_size) {
    char* text = nullptr;
    // Together with the allocate flag the size argument is a minimum for the block, not a limit on
    // the text.
    DWORD n = FormatMessageA(k_system_text, nullptr, ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPSTR>(&text),
                             200, nullptr);
    // Without a block the pointer would be null and the memset below would write through it.
    ASSERT_GT(n, 0u);
    // The block is at least as large as asked; the sanitizer checks the write.
    std::memset(text + n + 1, 'x', 200 - n - 1);
    EXPECT_EQ(LocalFree(text), nullptr);
}

}  // namespace
