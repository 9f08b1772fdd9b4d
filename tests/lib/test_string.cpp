// Reference-counted strings: sharing, counting, and the check on release.
#include <gtest/gtest.h>

#include <orvik_platform.h>

#include "daver32.h"
#include "log_capture.h"

namespace {

// Sees the body that a handle holds.
class probe : public qo_string {
public:
    using qo_string::qo_string;
    using qo_string::operator=;
    probe(const probe& other) : qo_string(other) {}
    // Constructors brought in by using leave out the base's copy constructor, so making a probe
    // from a plain handle needs this one.
    probe(const qo_string& other) : qo_string(other) {}
    // A handle without a body has no count to read and gives 0.
    int count() const { return m_body != nullptr ? m_body->m_refcnt : 0; }
    const qo_text_body* body() const { return m_body; }
    const char* raw_text() const { return text(); }
    // Hands out the body without counting down, so its count still includes this handle. The
    // caller must either give it back with put_body or free the text and the body itself.
    qo_text_body* take_body() {
        qo_text_body* b = m_body;
        m_body = nullptr;
        return b;
    }
    // Neither counts up nor releases what the handle held before, so it belongs on a handle that
    // take_body has just emptied.
    void put_body(qo_text_body* b) { m_body = b; }
};

TEST(String, DefaultHasNoBody) {
    probe s;
    EXPECT_EQ(s.body(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_TRUE(s.is_empty());
    probe copy(s);
    EXPECT_EQ(copy.body(), nullptr);
}

TEST(String, NullTextHasABodyWithoutText) {
    // A bare nullptr would fit both the char* and the const char* constructor; the cast decides
    // for the copying one.
    probe s(static_cast<const char*>(nullptr));
    ASSERT_NE(s.body(), nullptr);
    EXPECT_EQ(s.raw_text(), nullptr);
    EXPECT_EQ(s.count(), 1);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_TRUE(s.is_empty());
    probe copy(s);
    EXPECT_EQ(copy.body(), s.body());
    EXPECT_EQ(s.count(), 2);
}

TEST(String, EmptyTextIsEmpty) {
    probe s("");
    ASSERT_NE(s.body(), nullptr);
    EXPECT_TRUE(s.is_empty());
    probe t("x");
    EXPECT_FALSE(t.is_empty());
}

TEST(String, CopiesTheTextAndSharesTheBody) {
    char source[] = "course.bmp";
    probe a(static_cast<const char*>(source));
    source[0] = 'X';  // the string owns its own copy
    EXPECT_STREQ(a.c_str(), "course.bmp");
    {
        probe b(a);
        probe c(b);
        EXPECT_EQ(b.body(), a.body());
        // On char pointers EXPECT_EQ compares addresses, which is what proves the sharing;
        // EXPECT_STREQ would also pass for a copy.
        EXPECT_EQ(c.c_str(), a.c_str());  // same characters, not a copy
        EXPECT_EQ(a.count(), 3);
    }
    EXPECT_EQ(a.count(), 1);
}

// A counted copy: its bytes alone, terminated, in a body of their own that
// the handles share and the last of them frees (the sanitizers see a wrong
// free or a read past the copy).
TEST(String, CountedCopyTakesItsBytesAlone) {
    struct copy_case {
        const char* text;
        size_t length;
        const char* expected;
    };
    // There is no terminating zero here, so a copy that looked for one would read past the third
    // byte.
    const char unterminated[3] = {'m', 'a', 'p'};
    const copy_case cases[] = {
        {"course.bmp", 10, "course.bmp"},
        {"course.bmp", 6, "course"},
        {unterminated, 3, "map"},
        {"x", 0, ""},
        {nullptr, 0, ""},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.expected);
        probe a(c.text, c.length);
        ASSERT_NE(a.body(), nullptr);
        // For the row with a null text this says that the copy has a text of its own, unlike the
        // constructor without a count, which leaves raw_text() null.
        EXPECT_NE(a.raw_text(), c.text);
        EXPECT_STREQ(a.c_str(), c.expected);
        EXPECT_EQ(a.is_empty(), c.length == 0);
        {
            probe b(a);
            EXPECT_EQ(b.body(), a.body());
            EXPECT_EQ(a.count(), 2);
        }
        EXPECT_EQ(a.count(), 1);
        a = "other";
        EXPECT_STREQ(a.c_str(), "other");
    }
}

TEST(String, AdoptsAnAllocatedText) {
    // A non-const char* is taken over, not copied: the address stays the same and the last handle
    // frees it, so the test must not.
    char* text = qo_strdup("value");
    probe s(text);
    EXPECT_EQ(s.c_str(), text);
    EXPECT_EQ(s.count(), 1);
    probe t(qo_strdup("temporary"));
    EXPECT_STREQ(t.c_str(), "temporary");
}

TEST(String, CharArraysAreCopiedNotAdopted) {
    char buffer[16] = "on the stack";
    // Adopting this array would make the last handle free memory on the stack.
    probe s(buffer);
    EXPECT_NE(s.c_str(), buffer);
    buffer[0] = 'X';
    EXPECT_STREQ(s.c_str(), "on the stack");
    qo_string assigned;
    assigned = buffer;
    EXPECT_STREQ(assigned.c_str(), "Xn the stack");
    EXPECT_NE(assigned.c_str(), buffer);
}

TEST(String, AssigningATextGivesANewBodyAndLeavesTheOthers) {
    probe a("old");
    probe b(a);
    ASSERT_EQ(a.count(), 2);
    // Handle a keeps this body alive, so no new body can get the same address and the comparisons
    // below stay meaningful.
    const qo_text_body* old_body = a.body();
    b = "new";
    EXPECT_STREQ(b.c_str(), "new");
    EXPECT_EQ(b.count(), 1);
    EXPECT_NE(b.body(), old_body);
    EXPECT_STREQ(a.c_str(), "old");
    EXPECT_EQ(a.body(), old_body);
    EXPECT_EQ(a.count(), 1);
}

TEST(String, AssigningItsOwnTextIsSafe) {
    probe a("same");
    a = a.c_str();  // copied before the old body goes
    EXPECT_STREQ(a.c_str(), "same");
    EXPECT_EQ(a.count(), 1);
}

TEST(String, AssigningAHandleShares) {
    probe a("first");
    probe b("second");
    // The cast selects the base's assignment from a handle, not the one the compiler generates for
    // probe.
    b = static_cast<const qo_string&>(a);
    EXPECT_EQ(b.body(), a.body());
    EXPECT_EQ(a.count(), 2);
    probe none;
    // Taking over "no body" still has to give up b's share, which brings a back from 2 to 1.
    b = static_cast<const qo_string&>(none);
    EXPECT_EQ(b.body(), nullptr);
    EXPECT_EQ(a.count(), 1);
}

TEST(String, SelfAssignmentChangesNothing) {
    probe a("self");
    probe b(a);
    qo_string& ra = a;
    ra = ra;
    EXPECT_STREQ(a.c_str(), "self");
    EXPECT_EQ(a.count(), 2);
    // Two handles on one body: whatever is counted up must be counted down again, so the total
    // stays 2.
    ra = static_cast<const qo_string&>(b);  // same body
    EXPECT_EQ(a.count(), 2);
}

TEST(String, LastHandleFreesTheBody) {
    // Under the sanitizers a second free or a later use fails the run.
    auto* a = new probe("shared");
    auto* b = new probe(*a);
    // Handles on the heap let the test choose the order: the first goes first, then the newest,
    // and the middle one is left to free the body.
    auto* c = new probe(*b);
    EXPECT_EQ(c->count(), 3);
    delete a;
    EXPECT_EQ(c->count(), 2);
    delete c;
    EXPECT_EQ(b->count(), 1);
    EXPECT_STREQ(b->c_str(), "shared");
    delete b;
}

int g_beeps;
UINT g_beep_type;
void count_beep(UINT type) {
    ++g_beeps;
    g_beep_type = type;
}

TEST(String, ReleaseWithABrokenCountReportsAndFreesNothing) {
    log_capture log;
    g_beeps = 0;
    orvik_beep_handler previous = orvik_set_beep_handler(count_beep);
    // Declared outside the block because the body has to outlive the handle that held it.
    qo_text_body* body;
    {
        probe s("gone");
        body = s.take_body();
        body->m_refcnt = 0;  // as if the body had been freed already
        // Back in the handle, so that the destructor at the end of the block meets the count of 0.
        s.put_body(body);
    }
    orvik_set_beep_handler(previous);
    // Left alone by the release: still readable, freed here.
    EXPECT_EQ(body->m_refcnt, 0);
    ASSERT_NE(body->m_text, nullptr);
    EXPECT_STREQ(body->m_text, "gone");
    delete[] body->m_text;
    delete body;

    EXPECT_EQ(g_beeps, 1);
    EXPECT_EQ(g_beep_type, static_cast<UINT>(MB_ICONERROR));
    auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    // The line number that follows moves with every edit of the header, so only the text before it
    // is fixed.
    const std::string prefix = "*assert(m_refcnt>0)@daver32.h(";
    ASSERT_EQ(messages[0].compare(0, prefix.size(), prefix), 0) << messages[0];
    std::string rest = messages[0].substr(prefix.size());
    ASSERT_GE(rest.size(), 2u);
    EXPECT_EQ(rest.back(), ')');
    // std::stoi stops at the closing bracket: a rest of "57)" reads as 57.
    EXPECT_GT(std::stoi(rest), 0);
}

}  // namespace
