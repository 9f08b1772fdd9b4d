// BSTR and VARIANT, the runtime's comparisons and bounded formatting, critical sections, the bell.
#include <windows.h>
#include <orvik_platform.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "linux_only.h"

namespace {

// Reads the 32-bit length that sits in the four bytes just before a BSTR's first character. It
// counts bytes, not characters, and leaves out the terminator: "表示ab" is 4 characters of 2 bytes,
// so 8. The text must not be null.
uint32_t prefix_of(BSTR text) {
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(text) - 4, 4);
    return bytes;
}

// ---- BSTR --------------------------------------------------------------------

TEST(bstr, length_prefix_and_terminator) {
    BSTR text = SysAllocString(OLESTR("表示ab"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 4u);
    EXPECT_EQ(prefix_of(text), 8u);
    EXPECT_EQ(std::basic_string<WCHAR>(text, 4), OLESTR("表示ab"));
    EXPECT_EQ(text[4], 0);
    SysFreeString(text);

    BSTR empty = SysAllocString(OLESTR(""));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    EXPECT_EQ(empty[0], 0);
    SysFreeString(empty);
}

TEST(bstr, counted_and_null) {
    // A null BSTR stands for an empty string throughout: allocating from null gives null, its
    // length is 0, and freeing it does nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    // The zero in the middle shows that the length comes from the count and not from a search for
    // a terminator. The comparison below passes 3 for both strings, since a plain string
    // constructor would stop after 'a'.
    const WCHAR inner[] = {'a', 0, 'b'};
    BSTR counted = SysAllocStringLen(inner, 3);
    ASSERT_NE(counted, nullptr);
    EXPECT_EQ(SysStringLen(counted), 3u);
    EXPECT_EQ(std::basic_string<WCHAR>(counted, 3), std::basic_string<WCHAR>(inner, 3));
    EXPECT_EQ(counted[3], 0);
    SysFreeString(counted);

    // With no source text the call still reserves two characters and sets the length to 2. Index 2
    // is the terminator, one past the counted text.
    BSTR blank = SysAllocStringLen(nullptr, 2);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(SysStringLen(blank), 2u);
    EXPECT_EQ(blank[0], 0);
    EXPECT_EQ(blank[2], 0);
    SysFreeString(blank);

    // 0x80000000 characters of 2 bytes need 0x100000000 bytes, which wraps to 0 in 32 bits. The
    // call has to give null instead of a tiny block with a huge length.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
}

// ---- VARIANT -----------------------------------------------------------------

TEST(variant, change_to_text_copies_the_text) {
    VARIANT source, result;
    VariantInit(&source);
    VariantInit(&result);
    EXPECT_EQ(source.vt, VT_EMPTY);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(OLESTR("行"));

    ASSERT_EQ(VariantChangeType(&result, &source, 0, VT_BSTR), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    ASSERT_NE(result.bstrVal, nullptr);
    // The two variants must own separate strings. If they shared one, clearing both at the end of
    // the test would free it twice.
    EXPECT_NE(result.bstrVal, source.bstrVal);
    EXPECT_EQ(std::basic_string<WCHAR>(result.bstrVal, SysStringLen(result.bstrVal)), OLESTR("行"));

    // Changing it again over a variant that holds text frees that text first.
    ASSERT_EQ(VariantChangeType(&result, &source, 0, VT_BSTR), S_OK);
    // And onto itself.
    ASSERT_EQ(VariantChangeType(&result, &result, 0, VT_BSTR), S_OK);
    EXPECT_EQ(std::basic_string<WCHAR>(result.bstrVal, SysStringLen(result.bstrVal)), OLESTR("行"));

    EXPECT_EQ(VariantClear(&source), S_OK);
    EXPECT_EQ(source.vt, VT_EMPTY);
    EXPECT_EQ(VariantClear(&result), S_OK);
    // The first clear set the type to VT_EMPTY, so a second one finds nothing to free and still
    // succeeds.
    EXPECT_EQ(VariantClear(&result), S_OK);
}

TEST(variant, null_text_and_other_conversions) {
    ORVIK_LINUX_ONLY("our subset changes text to text only; the system converts numbers too");
    VARIANT source, result;
    VariantInit(&source);
    VariantInit(&result);
    source.vt = VT_BSTR;
    // A null string inside a VT_BSTR variant is legal and means empty text. The conversion
    // succeeds and keeps it null. Nothing is allocated here, so the source needs no clearing.
    source.bstrVal = nullptr;
    ASSERT_EQ(VariantChangeType(&result, &source, 0, VT_BSTR), S_OK);
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(result.bstrVal, nullptr);

    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 42;
    EXPECT_EQ(VariantChangeType(&result, &number, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&result, &source, 0, VT_I4), DISP_E_TYPEMISMATCH);
    // A failed conversion leaves the destination as it was.
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(VariantChangeType(nullptr, &source, 0, VT_BSTR), E_INVALIDARG);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    VariantClear(&result);
}

// ---- Comparisons -------------------------------------------------------------

int sign(int v) {
    // Reduces a comparison result to -1, 0 or 1, because the runtime promises only the sign and
    // not the size: -32 gives 0 - 1 = -1.
    return (v > 0) - (v < 0);
}

TEST(runtime_compare, ascii_letters_fold_other_bytes_unsigned) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"map", "MAP", 0},
        {"Inside_Size", "inside_size", 0},
        {"", "", 0},
        {"a", "B", -1},
        {"B", "a", 1},
        {"ab", "a", 1},
        {"a", "ab", -1},
        // Letters fold to lower case, so '_' (0x5F) sorts before every letter.
        {"_", "A", -1},
        {"[", "a", -1},
        {"表", "表", 0},
        {"表", "示", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(_stricmp(c.a, c.b)), c.expected) << c.a << " / " << c.b;
        // Swapping the operands must flip the sign, which catches a comparison that folds or
        // widens only one of its sides.
        EXPECT_EQ(sign(_stricmp(c.b, c.a)), -c.expected) << c.b << " / " << c.a;
    }
}

// Read as unsigned, 0x81 is 129 and sorts after 'a' (97); read as signed it would be -127 and sort
// before it. The reversed call checks the same order from the other side.
TEST(runtime_compare, bytes_above_0x7f_compare_unsigned) {
    ORVIK_LINUX_ONLY("Wine's runtime compares these bytes as signed");
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"\x81", "a", 1},
        {"\xE0", "\x7F", 1},
        // Only ASCII letters fold: a full-width letter is just bytes.
        {"Ａ", "ａ", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(_stricmp(c.a, c.b)), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(sign(_stricmp(c.b, c.a)), -c.expected) << c.b << " / " << c.a;
    }
}

TEST(runtime_compare, counted) {
    EXPECT_EQ(_strnicmp("MAPx", "mapy", 3), 0);
    EXPECT_LT(_strnicmp("MAPx", "mapy", 4), 0);
    // The count is an upper limit: the comparison also ends at the terminator, so 10 is fine for
    // one-letter strings. With a count of 0 nothing is compared and the result is 0.
    EXPECT_EQ(_strnicmp("a", "a", 10), 0);
    EXPECT_GT(_strnicmp("ab", "a", 10), 0);
    EXPECT_EQ(_strnicmp("x", "y", 0), 0);
}

// ---- Bounded formatting -------------------------------------------------------

int format(char* buffer, size_t size, const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // Goes through the va_list form, so the tests can pass plain arguments to it. The call leaves
    // args unusable, so nothing but va_end may follow.
    int r = _vsnprintf(buffer, size, pattern, args);
    va_end(args);
    return r;
}

TEST(runtime_format, exact_fit_has_no_terminator_and_longer_text_gives_minus_one) {
    char buffer[16];
    // The '#' filling shows where writing stopped: a '#' right after the text proves that neither
    // a terminator nor another character was stored there.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(format(buffer, 6, "%s-%d", "ab", 12), 5);
    EXPECT_STREQ(buffer, "ab-12");

    // Text without room for the terminator: all of it, unterminated, and its length.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(format(buffer, 5, "%s-%d", "ab", 12), 5);
    EXPECT_EQ(std::string(buffer, 6), "ab-12#");

    // Longer than the buffer: -1, and the first `size` characters.

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(format(buffer, 3, "%s-%d", "ab", 12), -1);
    EXPECT_EQ(std::string(buffer, 4), "ab-#");

    // A size of 0 leaves no room even for one character, so the result is -1 and the buffer keeps
    // the 'a' from the call before.
    EXPECT_EQ(format(buffer, 0, "%d", 7), -1);
    EXPECT_EQ(buffer[0], 'a');

    std::memset(buffer, '#', sizeof buffer);
    // The text is 15 characters long. Size 16 fits it with its terminator, 15 fits it without one,
    // and 14 is too short and gives -1.
    EXPECT_EQ(_snprintf(buffer, sizeof buffer, "WIN API ERROR:%d", 5), 15);
    EXPECT_STREQ(buffer, "WIN API ERROR:5");
    EXPECT_EQ(_snprintf(buffer, 15, "WIN API ERROR:%d", 5), 15);
    EXPECT_EQ(std::string(buffer, 15), "WIN API ERROR:5");
    EXPECT_EQ(_snprintf(buffer, 14, "WIN API ERROR:%d", 5), -1);

    EXPECT_EQ(format(buffer, sizeof buffer, ""), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(runtime_format, long_text_keeps_its_head) {
    std::string big(5000, 'z');
    big[0] = 'A';
    // One byte more than the size passed below. Index 2047 is the last that may be written, and
    // the '#' at 2048 must survive.
    std::vector<char> buffer(2048 + 1, '#');
    EXPECT_EQ(format(buffer.data(), 2048, "%s", big.c_str()), -1);
    EXPECT_EQ(buffer[0], 'A');
    EXPECT_EQ(buffer[2047], 'z');
    EXPECT_EQ(buffer[2048], '#');
    std::vector<char> large(6000);
    EXPECT_EQ(format(large.data(), large.size(), "%s", big.c_str()), 5000);
}

// ---- Critical sections ---------------------------------------------------------

TEST(critical_section, reentrant_for_its_owner_and_exclusive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_EQ(section.RecursionCount, 2);
    LeaveCriticalSection(&section);
    EXPECT_EQ(section.RecursionCount, 1);

    // The other thread can only get in once the owner has left for good, so
    // its mark always follows the owner's.
    std::string order;
    // The thread may start before or after the owner adds its mark. Either way it waits, because
    // the section was entered twice and left only once so far.
    std::thread other([&] {
        EnterCriticalSection(&section);
        order += "other";
        LeaveCriticalSection(&section);
    });
    order += "owner,";
    LeaveCriticalSection(&section);
    other.join();
    EXPECT_EQ(order, "owner,other");
    EXPECT_EQ(section.RecursionCount, 0);
    DeleteCriticalSection(&section);
}

TEST(critical_section, counts_under_contention) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // A plain long with no atomic access, so the sum 4 x 10000 = 40000 comes out reliably only if
    // the section keeps the threads apart. The nested entry makes each thread release in two steps
    // under contention.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&section);
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
                LeaveCriticalSection(&section);
            }
        });
    }
    // All threads must have ended before the counter is read and the section deleted, since both
    // are locals that the threads use by reference.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&section);
}

// ---- The bell ---------------------------------------------------------------

std::vector<UINT> g_rings;

// The handler is a plain function pointer and cannot carry state, so the rings go into a global
// that the test clears first.
void record_ring(UINT type) {
    g_rings.push_back(type);
}

TEST(message_beep, rings_through_the_installed_handler) {
    g_rings.clear();
    orvik_beep_handler previous = orvik_set_beep_handler(record_ring);
    EXPECT_TRUE(MessageBeep(MB_ICONERROR));
    EXPECT_TRUE(MessageBeep(MB_OK));
    // Installing a handler returns the one it replaces, so putting the old one back also proves
    // that record_ring was still in place.
    EXPECT_EQ(orvik_set_beep_handler(previous), &record_ring);
    EXPECT_EQ(g_rings, (std::vector<UINT>{MB_ICONERROR, MB_OK}));

    // With no handler installed MessageBeep still reports success, and the record stays at the two
    // earlier rings.
    orvik_set_beep_handler(nullptr);
    EXPECT_TRUE(MessageBeep(MB_ICONERROR));
    EXPECT_EQ(g_rings.size(), 2u);
    orvik_set_beep_handler(previous);
}

}  // namespace
