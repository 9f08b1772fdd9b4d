// The data file, whole-file buffers, the grow step and error texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "data_file.h"
#include "log_capture.h"
#include "temp_dir.h"

namespace {

// Puts known bytes on disk in a temp_dir, drives one qo_data_file through open, read, write and
// close, and compares each result with last_error and is_eof, which the object keeps between
// calls. Tests about reporting create a log_capture before the call, as its text shows whether
// anything was logged. The grow tests pass a heap block and its size variable from call to call,
// and the caller frees whichever block it holds last. Error texts are checked against the system's
// own message for the same code.
TEST(DataFile, ReadsAWholeFileThenMeetsTheEnd) {
    temp_dir dir;
    write_file(dir.file("data"), "0123456789");
    qo_data_file f;
    EXPECT_EQ(f.is_eof(), 0);
    ASSERT_EQ(f.open_read(dir.file("data").c_str()), 1);
    EXPECT_EQ(f.last_error(), 0u);
    char buffer[32] = {0};
    EXPECT_EQ(f.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // The first read took 4 of the 10 bytes, so this request for 32 comes back short with 6, which
    // is not an error.
    EXPECT_EQ(f.read(buffer, 32), 6);
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(f.is_eof(), 0);  // set only by a read that gets nothing
    EXPECT_EQ(f.read(buffer, 32), 0);
    EXPECT_EQ(f.is_eof(), 1);
    EXPECT_EQ(f.read(buffer, 32), 0);
    EXPECT_EQ(f.is_eof(), 1);
    // Reopening on the same object has to clear the end mark and start at offset 0 again; the
    // 10-byte read below succeeds only with a fresh position.
    ASSERT_EQ(f.open_read(dir.file("data").c_str()), 1);
    EXPECT_EQ(f.is_eof(), 0);
    EXPECT_EQ(f.read(buffer, 10), 10);
}

TEST(DataFile, MissingFileRecordsTheCode) {
    temp_dir dir;
    log_capture log;
    qo_data_file f;
    EXPECT_EQ(f.open_read(dir.file("missing").c_str()), 0);
    EXPECT_EQ(f.last_error(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(log.text(), "");  // nothing reported
}

TEST(DataFile, ReadWithoutAFileFails) {
    qo_data_file f;
    char buffer[8];
    // A failed read and the end of the file both return 0, so a caller has to tell them apart by
    // last_error and is_eof.
    EXPECT_EQ(f.read(buffer, 8), 0);
    EXPECT_EQ(f.last_error(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(f.is_eof(), 0);
}

TEST(DataFile, CloseIsIdempotent) {
    temp_dir dir;
    write_file(dir.file("data"), "x");
    qo_data_file f;
    EXPECT_EQ(f.close(), 1);
    ASSERT_EQ(f.open_read(dir.file("data").c_str()), 1);
    EXPECT_EQ(f.close(), 1);
    EXPECT_EQ(f.close(), 1);
    char buffer[4];
    EXPECT_EQ(f.read(buffer, 1), 0);
}

TEST(DataFile, SecondOpenClosesTheFirst) {
    temp_dir dir;
    write_file(dir.file("one"), "first");
    write_file(dir.file("two"), "second");
    qo_data_file f;
    ASSERT_EQ(f.open_read(dir.file("one").c_str()), 1);
    ASSERT_EQ(f.open_read(dir.file("two").c_str()), 1);
    char buffer[16] = {0};
    EXPECT_EQ(f.read(buffer, 16), 6);
    EXPECT_STREQ(buffer, "second");
    // A failed open does not fall back to the file held before it: "two" is closed although
    // nothing replaces it.
    EXPECT_EQ(f.open_read(dir.file("missing").c_str()), 0);
    EXPECT_EQ(f.read(buffer, 16), 0);  // no file is left open
    EXPECT_EQ(f.last_error(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(f.close(), 1);
}

TEST(DataFile, WriteThroughAReadHandleIsReported) {
    temp_dir dir;
    write_file(dir.file("data"), "abc");
    log_capture log;
    qo_data_file f;
    ASSERT_EQ(f.open_read(dir.file("data").c_str()), 1);
    EXPECT_EQ(f.write("xyz", 3), 0);
    // The expected message is built from the recorded code, so the test holds whichever code the
    // system picks for this refusal.
    DWORD code = f.last_error();
    EXPECT_NE(code, 0u);
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    std::string prefix = "*qo_data_file::write() : " + std::to_string(code) + " ";
    EXPECT_EQ(messages[0].compare(0, prefix.size(), prefix), 0) << messages[0];
    EXPECT_EQ(messages[0].substr(prefix.size()), qo_win_api_error_text(code).c_str());
    EXPECT_EQ(read_file(dir.file("data")), "abc");
}

// Writes go through whatever handle the object holds; there is no open for writing.
class writable_data_file : public qo_data_file {
public:
    // Closes the held handle first, as overwriting m_handle would leak it. The object then owns
    // the new handle, and its own close() ends it.
    int adopt_for_writing(const char* path) {
        close();
        m_handle =
            CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return qo_is_invalid_handle(m_handle) ? 0 : 1;
    }
};

TEST(DataFile, WriteReturnsTheBytesWrittenAndReportsNothing) {
    temp_dir dir;
    log_capture log;
    writable_data_file f;
    ASSERT_EQ(f.adopt_for_writing(dir.file("out").c_str()), 1);
    EXPECT_EQ(f.write("hello", 5), 5);
    EXPECT_EQ(f.write(" world", 6), 6);
    // A zero-length write returns 0 just as a failed one does; last_error staying 0 tells the two
    // apart.
    EXPECT_EQ(f.write("", 0), 0);
    EXPECT_EQ(f.last_error(), 0u);
    // Has to come before read_file: the handle was opened with share mode 0, and under Win32 rules
    // a second open is refused while it is held.
    EXPECT_EQ(f.close(), 1);
    EXPECT_EQ(read_file(dir.file("out")), "hello world");
    EXPECT_EQ(log.text(), "");
}

TEST(DataFile, PreferredSizes) {
    qo_data_file f;
    qo_data_file* base = &f;
    EXPECT_EQ(base->read_block_size(), 2048);
    EXPECT_EQ(base->write_block_size(), 2048);
}

TEST(ErrorText, KnownCodesLoseOnlyTheirLineEnds) {
    qo_string text = qo_win_api_error_text(ERROR_FILE_NOT_FOUND);
    std::string s = text.c_str();
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s.find("WIN API ERROR"), std::string::npos);
    EXPECT_NE(s.back(), '\n');
    EXPECT_NE(s.back(), '\r');
    // Only line ends go.
    char* system = nullptr;
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
        ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&system), 0, nullptr);
    ASSERT_GT(n, 2u);
    // Putting CR LF back must give the raw message byte for byte, so a full stop or blank before
    // the line end has to survive the trimming.
    EXPECT_EQ(s + "\r\n", std::string(system, n));
    LocalFree(system);
}

TEST(ErrorText, UnknownCodesAreNamedByNumber) {
    EXPECT_STREQ(qo_win_api_error_text(99999).c_str(), "WIN API ERROR:99999");
    EXPECT_STREQ(qo_win_api_error_text(1234567).c_str(), "WIN API ERROR:1234567");
}

TEST(GrowBuffer, FromNothing) {
    unsigned size = 0;
    void* block = qo_grow_buffer(nullptr, &size, 2048);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 2048u);
    std::memset(block, 'a', 2048);  // all of it is ours
    free(block);
}

TEST(GrowBuffer, KeepsTheOldBytesAndMarksTheirEnd) {
    unsigned size = 0;
    auto* block = static_cast<unsigned char*>(qo_grow_buffer(nullptr, &size, 2048));
    ASSERT_NE(block, nullptr);
    for (unsigned i = 0; i < 2048; ++i) {
        // As 7 is odd, i * 7 + 1 runs through all 256 byte values before repeating, so a copy
        // shifted by a few bytes would not match.
        block[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    auto* grown = static_cast<unsigned char*>(qo_grow_buffer(block, &size, 2048));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(size, 4096u);
    for (unsigned i = 0; i < 2048; ++i) {
        ASSERT_EQ(grown[i], static_cast<unsigned char>(i * 7 + 1)) << i;
    }
    // Index 2048 is the first added byte; as it is zero, text that filled the old block is
    // terminated after growing.
    EXPECT_EQ(grown[2048], 0);
    free(grown);
}

TEST(GrowBuffer, RefusesASizeThatWouldWrap) {
    unsigned size = 0;
    void* block = qo_grow_buffer(nullptr, &size, 16);
    ASSERT_NE(block, nullptr);
    // 16 + 0xFFFFFFF8 is 0x100000008, which a 32-bit unsigned cuts to 8: growing would end in a
    // smaller block, so the call returns null and leaves block and size as they were.
    EXPECT_EQ(qo_grow_buffer(block, &size, 0xFFFFFFF8u), nullptr);
    EXPECT_EQ(size, 16u);  // the old block is still the caller's
    free(block);
}

TEST(FileBuffer, HoldsExactlyTheSizeAsked) {
    qo_file_buffer buffer(100);
    ASSERT_NE(buffer.m_data, nullptr);
    EXPECT_EQ(buffer.m_size, 100u);
    std::memset(buffer.m_data, 0xAB, buffer.m_size);

    temp_dir dir;
    std::string bytes(1000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // 1000 bytes cover the values 0 to 255 more than three times, NUL and line ends included,
        // so a read that stopped at NUL or translated line ends would fail the comparison.
        bytes[i] = static_cast<char>(i);
    }
    write_file(dir.file("whole"), bytes);
    qo_file_buffer whole(1000);
    qo_data_file f;
    ASSERT_EQ(f.open_read(dir.file("whole").c_str()), 1);
    ASSERT_EQ(f.read(whole.m_data, 1000), 1000);
    EXPECT_EQ(std::memcmp(whole.m_data, bytes.data(), 1000), 0);
}

}  // namespace
