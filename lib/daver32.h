// daver32: the support library's shared header.
#ifndef DAVER32_H
#define DAVER32_H

#include <windows.h>

#include <new>
#include <type_traits>

// ---- Reports and assertion checks ---------------------------------------

void qo_log_trace(const char* format, ...);
void qo_log_warning(const char* format, ...);
void qo_log_error(const char* format, ...);
void qo_log_write(int level, const char* format, va_list args);

// The part of a path after its last '\\' or '/'.
const char* qo_source_base_name(const char* path);
void qo_assert_report(const char* condition, const char* file, int line);

// Reports a failed condition (with a beep) and goes on.
#define qo_assert(condition) ((condition) ? (void)0 : qo_assert_report(#condition, __FILE__, __LINE__))

// ---- Text helpers and Shift-JIS characters ------------------------------

int qo_is_lead_byte(int c);
int qo_equal_nocase(const char* a, const char* b);
// The last one-byte character of `text` that is in `set`, walking whole
// characters; null when there is none.
const char* qo_find_last_of(const char* text, const char* set);
char* qo_skip_blanks(char* text);
// How many of the first `n` bytes of `text` come before the first byte above
// 0x7F (`n` when there is none): ASCII bytes are characters of their own.
size_t qo_ascii_prefix(const char* text, size_t n);
char* qo_strdup(const char* text);
void qo_free_and_null(char** text);
char* qo_strcpy(char* destination, const char* source);
char* qo_chomp(char* text);
int qo_mbs_copy(char* destination, const char* source, int maximum);
int qo_atoi(const char* text);

// One Shift-JIS character: a byte value, or lead byte * 256 + second byte.
class qo_mbchar {
public:
    qo_mbchar() : m_code(0) {}
    explicit qo_mbchar(const char** cursor) : m_code(0) { read(cursor); }

    void clear() { m_code = 0; }
    void read(const char** cursor);
    int size() const { return m_code > 255 ? 2 : (m_code != 0 ? 1 : 0); }
    void write(char** out) const;
    unsigned short code() const { return m_code; }

    bool operator==(const qo_mbchar& other) const { return m_code == other.m_code; }
    bool operator!=(const qo_mbchar& other) const { return m_code != other.m_code; }

private:
    unsigned short m_code;
};

// ---- Reference-counted string -------------------------------------------

struct qo_text_body;
// Makes a body {text, 1} that owns `text`; null (and `text` freed) when that fails.
qo_text_body* qo_make_text_body(char* text);
// Makes a body holding a copy of `length` bytes of `text` in the same block,
// one allocation for both; null when that fails.
qo_text_body* qo_make_text_body_copy(const char* text, size_t length);
// Frees the text and the body together.
void qo_free_text_body(qo_text_body* body);

// The body that handles share; its text never changes once it is made.
struct qo_text_body {
    char* m_text;
    int m_refcnt;
    // The text lies in the body's own block (qo_make_text_body_copy).
    bool m_in_block = false;

    // Drops one share; frees text and body with the last one. Returns 1 when
    // the body is gone. A count that is not positive means the body was used
    // after it was freed: it is reported and left alone, never freed twice.
    int drop() {
        // clang-format off
        qo_assert(m_refcnt>0);
        // clang-format on
        if (m_refcnt <= 0) {
            return 0;
        }
        --m_refcnt;
        if (m_refcnt <= 0) {
            qo_free_text_body(this);
            return 1;
        }
        return 0;
    }
};

class qo_shared_text {
public:
    virtual ~qo_shared_text() { release(); }

protected:
    qo_shared_text() : m_body(nullptr) {}
    // Adopts `text` (allocated with new[]) without copying it.
    explicit qo_shared_text(char* text) : m_body(qo_make_text_body(text)) {}
    // Copies `length` bytes of `text`, which need no terminator.
    qo_shared_text(const char* text, size_t length) : m_body(qo_make_text_body_copy(text, length)) {}
    qo_shared_text(const qo_shared_text& other) : m_body(nullptr) { share(other); }
    qo_shared_text& operator=(const qo_shared_text&) = delete;

    void share(const qo_shared_text& other) {
        m_body = other.m_body;
        if (m_body != nullptr) {
            ++m_body->m_refcnt;
        }
    }
    void release() {
        if (m_body != nullptr) {
            m_body->drop();
            m_body = nullptr;
        }
    }
    // The body's text, or null when there is none.
    const char* text() const { return m_body != nullptr ? m_body->m_text : nullptr; }
    // Takes the other handle's body in place of this one's.
    void assign(const qo_shared_text& other) {
        if (other.m_body == m_body) {
            return;
        }
        release();
        share(other);
    }

    qo_text_body* m_body;
};

class qo_string : public qo_shared_text {
public:
    qo_string() {}
    // Adopts a `char*` from new[] (qo_strdup) without copying it. Only a true
    // `char*` is adopted: a char array (a buffer on the stack) is copied by the
    // `const char*` constructor instead of being taken for a heap text.
    template <typename T,
              typename std::enable_if<
                  std::is_same<typename std::remove_cv<typename std::remove_reference<T>::type>::type,
                               char*>::value,
                  int>::type = 0>
    explicit qo_string(T&& text) : qo_shared_text(static_cast<char*>(text)) {}
    qo_string(const char* text) : qo_shared_text(qo_strdup(text)) {}
    // The first `length` bytes of `text`, copied.
    qo_string(const char* text, size_t length) : qo_shared_text(text, length) {}
    qo_string(const qo_string& other) : qo_shared_text(other) {}
    ~qo_string() override {}

    qo_string& operator=(const char* text) {
        qo_string fresh(text);
        release();
        share(fresh);
        return *this;
    }
    qo_string& operator=(const qo_string& other) {
        assign(other);
        return *this;
    }

    const char* c_str() const {
        const char* t = text();
        return t != nullptr ? t : "";
    }
    bool is_empty() const {
        const char* t = text();
        return t == nullptr || t[0] == '\0';
    }
};

// ---- File system helpers ------------------------------------------------

int qo_is_directory(const char* path);
int qo_is_file(const char* path);
int qo_copy_file(const char* from, const char* to);
int qo_move_file(const char* from, const char* to);
int qo_delete_file(const char* path);
int qo_is_invalid_handle(HANDLE h);
int qo_close_handle(HANDLE* h);

#endif
