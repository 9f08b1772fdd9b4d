// The resource-script reader (see rc_script.h). Texts are UTF-8 in the
// script and CP932 in what it gives back, converted with iconv.
#include "rc_script.h"

#include <iconv.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace {

// Reads a resource script in two passes and fills an rc_script with its dialogs, strings, icons
// and version data. The first pass strips comments, follows #include, stores #define bodies and
// turns the other lines into one token list. The second is a recursive-descent parser that walks
// this list through a shared cursor. A name becomes a number when the parser meets it, by running
// the expression parser over its stored body. Methods return false on failure, and the message
// kept in the reader goes back to the caller of read_rc_script.
const size_t kMaxScriptBytes = 1 << 20;
const size_t kMaxIconBytes = 1 << 20;
// The script's own includes are depth 1, so a chain of 16 headers is read and a seventeenth level
// fails. Cycles do not reach this limit, because a header already seen is skipped first.
const int kMaxIncludeDepth = 16;
// Bounds how many names may be under evaluation at once, so that a cycle such as A defined as B
// and B as A ends in an error and not in endless recursion.
const int kMaxDefineDepth = 32;

// ---- Files ----------------------------------------------------------------

bool read_file(const std::string& path, size_t limit, std::string& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    out.clear();
    char buf[4096];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        // The limit is tested after each chunk, so out can pass it by less than one buffer before
        // reading stops. A file of exactly limit bytes is accepted. On failure out may hold part
        // of the file.
        if (out.size() > limit) {
            ok = false;
            break;
        }
    }
    // fread returns 0 both at the end of the file and on an error, so the stream is asked which it
    // was before it is closed.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    return ok;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder that happens to
// bear the name does not.
bool is_regular_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A bare name gives ".", so that joined still makes a usable relative path, and a file in the root
// gives "/" where the plain cut would give an empty string.
std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An absolute name ignores the folder. In find_in this means that such a name gives the same path
// for each folder tried.
std::string joined(const std::string& folder, const std::string& name) {
    if (!name.empty() && name[0] == '/') {
        return name;
    }
    return folder + "/" + name;
}

// The first of the folders holding name, or "" when none does.
std::string find_in(const std::vector<std::string>& folders, const std::string& name) {
    for (const std::string& folder : folders) {
        std::string path = joined(folder, name);
        if (is_regular_file(path)) {
            return path;
        }
    }
    return "";
}

// ---- Text -------------------------------------------------------------------

// UTF-8 to CP932; false for bytes that are not UTF-8 and for characters that
// CP932 cannot hold.
bool to_cp932(const std::string& utf8, std::string& out) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == (iconv_t)-1) {
        return false;
    }
    // The extra byte also keeps the buffer from being empty, so an empty text still has a valid
    // output pointer.
    std::string buf(utf8.size() + 1, '\0');  // never longer than UTF-8
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* o = &buf[0];
    size_t out_left = buf.size();
    size_t r = iconv(cd, &in, &in_left, &o, &out_left);
    iconv_close(cd);
    // iconv returns the number of characters it converted irreversibly, or (size_t)-1 on failure.
    // Asking for exactly 0 therefore turns down approximations as well as errors.
    if (r != 0 || in_left != 0) {
        return false;
    }
    // out_left has been counted down by iconv, so the difference is the number of bytes written.
    // out is untouched on the failing paths.
    out.assign(buf.data(), buf.size() - out_left);
    return true;
}

// Comments become blanks and line breaks stay, so lines keep their numbers.
// Quotes are followed so that "//" inside a text is no comment; c_escapes:
// a backslash takes the next character with it (C headers; the script
// doubles a quote instead). Returns the line of a comment left open, or 0.
int strip_comments(std::string& text, bool c_escapes) {
    enum { CODE, TEXT, LINE_COMMENT, BLOCK_COMMENT } state = CODE;
    char quote = 0;
    int line = 1;
    int open_line = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\n') {
            ++line;
            // Only a block comment survives a line end. The newline itself is never overwritten,
            // which keeps the line count of the text as it was.
            if (state == LINE_COMMENT || state == TEXT) {
                state = CODE;  // an open text ends with its line
            }
            continue;
        }
        switch (state) {
            case CODE:
                if (c == '/' && next == '/') {
                    state = LINE_COMMENT;
                    // One slash is blanked here, and the second is blanked by the LINE_COMMENT
                    // case on the next turn.
                    text[i] = ' ';
                } else if (c == '/' && next == '*') {
                    state = BLOCK_COMMENT;
                    open_line = line;
                    text[i] = ' ';
                    text[++i] = ' ';
                } else if (c == '"' || (c_escapes && c == '\'')) {
                    // In the script, a doubled quote closes the text and opens it again at once:
                    // in "a""//b" the slashes are still met in the TEXT state and stay.
                    state = TEXT;
                    quote = c;
                }
                break;
            case TEXT:
                // A backslash at the end of a line is not allowed to swallow the newline, since
                // that would lose a line from the count and leave the text open on the next line.
                if (c_escapes && c == '\\' && next != '\n') {
                    ++i;
                } else if (c == quote) {
                    state = CODE;
                }
                break;
            case LINE_COMMENT:
                text[i] = ' ';
                break;
            case BLOCK_COMMENT:
                text[i] = ' ';
                if (c == '*' && next == '/') {
                    text[++i] = ' ';
                    state = CODE;
                }
                break;
        }
    }
    return state == BLOCK_COMMENT ? open_line : 0;
}

// Index n of the result is line n + 1 of the file, which the callers rely on for their messages.
// Empty lines are kept, and a text ending in a newline yields one more, empty, line: "a\n" gives
// "a" and "".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The comparison includes the size itself so that the piece after the last newline is taken
    // too. After it, start is size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // With CRLF files the carriage return would otherwise hide a trailing backslash from
        // read_header, and the tokenizer would refuse it as an unexpected byte.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Plain ASCII ranges, so neither the locale nor a char with its high bit set can change what
// counts as a name.
bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9');
}
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

size_t skip_blanks(const std::string& s, size_t i) {
    while (i < s.size() && is_blank(s[i])) {
        ++i;
    }
    return i;
}

std::string trimmed(const std::string& s) {
    size_t a = skip_blanks(s, 0);
    size_t b = s.size();
    while (b > a && is_blank(s[b - 1])) {
        --b;
    }
    return s.substr(a, b - a);
}

// ---- Tokens -----------------------------------------------------------------

struct token {
    enum kind_t { NAME, NUMBER, STRING, PUNCT } kind;
    // For a number this is its spelling, suffix included, which messages quote back.
    std::string text;  // a name, the punctuation, or a string's UTF-8 text
    // Holds unsigned 32-bit values without a sign problem: 0xFFFFFFFF stays 4294967295. It is 0
    // for tokens that are not numbers.
    int64_t number;
    int line;
};

// Splits one line into tokens; false with the reason in why.
bool tokenize(const std::string& s, int line, std::vector<token>& out, std::string& why) {
    size_t i = 0;
    while ((i = skip_blanks(s, i)) < s.size()) {
        char c = s[i];
        if (is_name_start(c)) {
            size_t j = i;
            while (j < s.size() && is_name_char(s[j])) {
                ++j;
            }
            out.push_back({token::NAME, s.substr(i, j - i), 0, line});
            i = j;
        } else if (c >= '0' && c <= '9') {
            size_t j = i;
            // Letters are taken along with the digits, so "12ab" is refused as one bad number and
            // not split into 12 and a name.
            while (j < s.size() && is_name_char(s[j])) {
                ++j;
            }
            std::string text = s.substr(i, j - i);
            size_t digits_end = text.size();
            // Drops C suffixes: "0x1Fu" becomes "0x1F", is read from "1F" and gives 31. None of
            // the suffix letters is a hexadecimal digit, so no digit is lost.
            while (digits_end > 0 && std::strchr("uUlL", text[digits_end - 1]) != nullptr) {
                --digits_end;
            }
            std::string digits = text.substr(0, digits_end);
            // A bare "0x" is too short to count as hexadecimal. It then fails the decimal test on
            // its 'x'.
            bool hex = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
            const char* first = digits.c_str() + (hex ? 2 : 0);
            bool ok = *first != '\0';
            for (const char* p = first; *p != '\0'; ++p) {
                ok = ok &&
                     (hex ? std::strchr("0123456789abcdefABCDEF", *p) != nullptr : (*p >= '0' && *p <= '9'));
            }
            // The length limit keeps strtoull well inside its range. Eight hexadecimal digits
            // always fit in 32 bits, but ten decimal ones may not: 4294967295 passes and
            // 4294967296 is caught by the check below.
            if (!ok || std::strlen(first) > (hex ? 8u : 10u)) {
                why = "'" + text + "' is not a number the script can use";
                return false;
            }
            int64_t value = static_cast<int64_t>(std::strtoull(first, nullptr, hex ? 16 : 10));
            if (value > 0xFFFFFFFFll) {
                why = "'" + text + "' does not fit in 32 bits";
                return false;
            }
            out.push_back({token::NUMBER, text, value, line});
            i = j;
        } else if (c == '"') {
            std::string text;
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= s.size()) {
                    why = "a text is not closed on its line";
                    return false;
                }
                if (s[j] == '"') {
                    // A doubled quote stands for one quote, so "say ""hi""" gives: say "hi". A
                    // single quote ends the text.
                    if (j + 1 < s.size() && s[j + 1] == '"') {
                        text += '"';
                        ++j;
                        continue;
                    }
                    break;
                }
                // Unknown escapes are errors and are not passed through, so a path with single
                // backslashes usually fails here and does not silently turn into another text.
                if (s[j] == '\\') {
                    char e = j + 1 < s.size() ? s[j + 1] : '\0';
                    if (e == '\\') {
                        text += '\\';
                    } else if (e == 'n') {
                        text += '\n';
                    } else if (e == 't') {
                        text += '\t';
                    } else {
                        why =
                            "escape '\\" + std::string(1, e) + "' is not read (only \\\\, \\n, \\t and \"\")";
                        return false;
                    }
                    // Skips the escaped character, and the loop's own step then skips the
                    // backslash.
                    ++j;
                    continue;
                }
                text += s[j];
            }
            out.push_back({token::STRING, text, 0, line});
            i = j + 1;
        } else if (std::strchr(",|&+-~(){}", c) != nullptr) {
            out.push_back({token::PUNCT, std::string(1, c), 0, line});
            ++i;
        } else {
            char shown[32];
            // Control bytes and bytes beyond ASCII are shown as hexadecimal, because a lone byte
            // of a UTF-8 character would make the message itself invalid text.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                std::snprintf(shown, sizeof shown, "byte 0x%02X", static_cast<unsigned char>(c));
            } else {
                std::snprintf(shown, sizeof shown, "character '%c'", c);
            }
            why = std::string("unexpected ") + shown + " (texts belong in quotes)";
            return false;
        }
    }
    return true;
}

// Words that can't serve as constants in an expression. Without this list, a missing number before
// BEGIN would be reported as an undefined name BEGIN, and not as a missing number.
const char* const kKeywords[] = {
    "BEGIN",          "END",           "DIALOGEX",  "DIALOG", "STYLE",    "EXSTYLE",
    "CAPTION",        "FONT",          "MENU",      "CLASS",  "CONTROL",  "DEFPUSHBUTTON",
    "PUSHBUTTON",     "LTEXT",         "CTEXT",     "RTEXT",  "ICON",     "STRINGTABLE",
    "VERSIONINFO",    "LANGUAGE",      "NOT",       "BLOCK",  "VALUE",    "FILEVERSION",
    "PRODUCTVERSION", "FILEFLAGSMASK", "FILEFLAGS", "FILEOS", "FILETYPE", "FILESUBTYPE",
};

// The comparison ignores case, as at_keyword does, so a constant spelled "Icon" or "font" can't be
// used in an expression either.
bool is_keyword(const token& t) {
    if (t.kind != token::NAME) {
        return false;
    }
    for (const char* k : kKeywords) {
        if (strcasecmp(t.text.c_str(), k) == 0) {
            return true;
        }
    }
    return false;
}

// Names a token for a message. Accepts null, which is what peek gives at the end, and leaves out a
// string's content.
std::string shown(const token* t) {
    if (t == nullptr) {
        return "the end of the script";
    }
    if (t->kind == token::STRING) {
        return "a text";
    }
    return "'" + t->text + "'";
}

// ---- The reader -------------------------------------------------------------

struct definition {
    std::string body;
    std::string file;
    int line;
};

// Parses one script, once: construct it, call run, and after a false result ask error(). It writes
// straight into the caller's rc_script, which must outlive it.
class reader {
public:
    reader(const std::string& path, const std::vector<std::string>& dirs, rc_script& script)
        : path_(path), dirs_(dirs), script_(script) {}

    bool run();
    const std::string& error() const { return error_; }

private:
    // Always returns false, so callers can write "return fail(...)". The first message is kept,
    // because the innermost method knows best what went wrong. value_of is the exception and
    // clears it on purpose.
    bool fail(int line, const std::string& what) {
        if (error_.empty()) {
            error_ = path_ + ":" + std::to_string(line) + ": error: " + what;
        }
        return false;
    }

    bool read_lines();
    // at: the script's line whose #include brought the header in.
    bool read_header(const std::string& path, int depth, int at);
    void define(const std::string& rest, const std::string& file, int line);
    std::string find_header(const std::string& name, bool quoted, const std::string& beside);

    // Token cursor.
    const token* peek() const { return pos_ < tokens_.size() ? &tokens_[pos_] : nullptr; }
    // Past the last token this gives the last token's line, so a complaint about a missing END
    // points at the end of what was written. With no tokens at all it gives 1.
    int line() const {
        if (pos_ < tokens_.size()) {
            return tokens_[pos_].line;
        }
        return tokens_.empty() ? 1 : tokens_.back().line;
    }
    bool at_keyword(const char* k) const {
        const token* t = peek();
        return t != nullptr && t->kind == token::NAME && strcasecmp(t->text.c_str(), k) == 0;
    }
    bool at_punct(char c) const {
        const token* t = peek();
        return t != nullptr && t->kind == token::PUNCT && t->text[0] == c;
    }
    // Both spellings of a block's start count alike, and so do those of its end in at_end. They
    // are not paired, so a block opened with BEGIN may close with '}'.
    bool at_begin() const { return at_keyword("BEGIN") || at_punct('{'); }
    bool at_end() const { return at_keyword("END") || at_punct('}'); }
    bool expect_punct(char c, const char* after);
    bool expect_begin(const std::string& what);
    bool text(std::string& cp932, const char* what);

    // Expressions over the current tokens.
    bool unary(int64_t& v);
    // The levels call each other from loosest to tightest: expression ('|'), conjunction ('&'),
    // sum ('+' and '-'), unary. So 1 | 6 & 3 + 1 is 1 | (6 & 4), which is 5.
    bool sum(int64_t& v);
    bool conjunction(int64_t& v);
    bool expression(int64_t& v);
    bool style(uint32_t start, uint32_t& v);
    bool value_of(const std::string& name, int line, int64_t& v);
    bool number_in(int64_t lo, int64_t hi, const char* what, int64_t& v);
    bool coordinates(int& x, int& y, int& cx, int& cy);

    bool statement();
    bool dialog(unsigned id, int at);
    bool control(rc_dialog& d);
    bool string_table();
    bool icon(unsigned id, int at);
    bool version(int at);
    bool version_block(int depth);

    std::string path_;
    std::vector<std::string> dirs_;
    // Refers to the caller's object, so what was read before a failure is visible there.
    rc_script& script_;
    std::string error_;
    // Filled completely by read_lines before the parser starts, so a #define may stand below the
    // statement that uses it.
    std::map<std::string, definition> defines_;
    // Names already evaluated. Definitions don't change once the parser runs, so an entry never
    // goes stale.
    std::map<std::string, int64_t> values_;
    // Resolved paths of the headers entered so far. They are added before reading, which is what
    // stops a header that includes itself.
    std::set<std::string> headers_seen_;
    // The tokens now being parsed: the script's, or for a while a definition's body while value_of
    // runs.
    std::vector<token> tokens_;
    size_t pos_ = 0;
    int define_depth_ = 0;
};

// Nothing is parsed until the whole script is tokenized, so a bad character on the last line is
// reported before a grammar error on the first.
bool reader::run() {
    if (!read_lines()) {
        return false;
    }
    // A successful statement has consumed at least one token, so the loop ends.
    while (peek() != nullptr) {
        if (!statement()) {
            return false;
        }
    }
    return true;
}

std::string reader::find_header(const std::string& name, bool quoted, const std::string& beside) {
    // The quoted form looks beside the including file first, the other form goes straight to the
    // folders given by the caller. beside is the folder of the file that holds the #include, which
    // may be a header.
    if (quoted && is_regular_file(joined(beside, name))) {
        return joined(beside, name);
    }
    return find_in(dirs_, name);
}

void reader::define(const std::string& rest, const std::string& file, int line) {
    size_t i = skip_blanks(rest, 0);
    size_t j = i;
    while (j < rest.size() && is_name_char(rest[j])) {
        ++j;
    }
    // The parenthesis counts when it touches the name: "F(x) x" is skipped, but "A (1)" has a
    // blank between and is kept with the body "(1)".
    if (j == i || (j < rest.size() && rest[j] == '(')) {
        return;  // a macro with parameters names no constant
    }
    // The first definition stays, as headers guard theirs with #ifndef.
    defines_.emplace(rest.substr(i, j - i), definition{trimmed(rest.substr(j)), file, line});
}

// Headers give their constants only: every #define (both branches of a
// conditional alike, since the constants a script uses have one value) and
// their own includes; everything else in them is C and skipped.
bool reader::read_header(const std::string& path, int depth, int at) {
    char resolved[PATH_MAX];
    // Resolving links and ".." gives one key to a header reached by different paths. When it can't
    // be resolved, the path as written serves as the key.
    std::string key = realpath(path.c_str(), resolved) != nullptr ? resolved : path;
    // Being seen already is a success. This comes before the depth check, so headers that include
    // each other simply end here.
    if (!headers_seen_.insert(key).second) {
        return true;
    }
    if (depth > kMaxIncludeDepth) {
        return fail(at, "headers include each other too deeply at " + path);
    }
    std::string text;
    if (!read_file(path, kMaxScriptBytes, text)) {
        return fail(at, "cannot read the header " + path);
    }
    script_.files_read.push_back(path);
    // Comments go before lines are joined and directives looked for, so a #define inside a comment
    // is not collected and a comment after a value does not become part of its body. A comment
    // left open is no error in a header.
    strip_comments(text, true);
    std::vector<std::string> lines = split_lines(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        std::string l = lines[n];
        int header_line = int(n) + 1;
        // Joins continued lines by moving n forward, while header_line stays at the first of them,
        // where the #define was written.
        while (!l.empty() && l.back() == '\\' && n + 1 < lines.size()) {
            l.pop_back();
            l += lines[++n];
        }
        size_t i = skip_blanks(l, 0);
        if (i >= l.size() || l[i] != '#') {
            continue;
        }
        std::string directive = trimmed(l.substr(i + 1));
        // The blank after the word is required, so a longer word that merely begins with "define"
        // is not taken for the directive. "#  define" passes, because the blanks after '#' were
        // trimmed.
        if (directive.compare(0, 6, "define") == 0 && directive.size() > 6 && is_blank(directive[6])) {
            define(directive.substr(6), path, header_line);
        } else if (directive.compare(0, 7, "include") == 0) {
            std::string operand = trimmed(directive.substr(7));
            if (operand.size() < 2) {
                continue;
            }
            bool quoted = operand[0] == '"';
            size_t close = operand.find(quoted ? '"' : '>', 1);
            // An operand that isn't a plain quoted or bracketed name, such as a macro, is passed
            // over here. In the script itself the same thing is an error.
            if ((!quoted && operand[0] != '<') || close == std::string::npos) {
                continue;
            }
            std::string found = find_header(operand.substr(1, close - 1), quoted, folder_of(path));
            // The system's own headers (not among the folders) hold no constant
            // of a script's.
            if (!found.empty() && !read_header(found, depth + 1, at)) {
                return false;
            }
        }
    }
    return true;
}

bool reader::read_lines() {
    std::string text;
    if (!read_file(path_, kMaxScriptBytes, text)) {
        // There is no line to point at when the script can't be opened, so the message is set
        // directly and not through fail.
        error_ = path_ + ": error: cannot read the script";
        return false;
    }
    script_.files_read.push_back(path_);
    if (int open = strip_comments(text, false)) {
        return fail(open, "a comment is not closed");
    }
    bool utf8 = false;
    std::vector<std::string> lines = split_lines(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& l = lines[n];
        int at = int(n) + 1;
        size_t i = skip_blanks(l, 0);
        if (i >= l.size()) {
            continue;
        }
        if (l[i] == '#') {
            std::vector<token> words;
            std::string why;
            std::string directive = trimmed(l.substr(i + 1));
            if (directive.compare(0, 7, "include") == 0) {
                std::string operand = trimmed(directive.substr(7));
                bool quoted = !operand.empty() && operand[0] == '"';
                size_t close = operand.size() > 1 ? operand.find(quoted ? '"' : '>', 1) : std::string::npos;
                if ((!quoted && (operand.empty() || operand[0] != '<')) || close == std::string::npos ||
                    !trimmed(operand.substr(close + 1)).empty()) {
                    return fail(at, "#include needs \"file\" or <file>");
                }
                std::string name = operand.substr(1, close - 1);
                std::string found = find_header(name, quoted, folder_of(path_));
                if (found.empty()) {
                    // Stricter than read_header, which ignores a header it can't find: one that
                    // the script names itself has to be there.
                    return fail(at, "cannot find the header " + name);
                }
                if (!read_header(found, 1, at)) {
                    return false;
                }
            } else if (directive.compare(0, 6, "define") == 0 && directive.size() > 6 &&
                       is_blank(directive[6])) {
                // Goes into the same table as the headers' definitions, where the first one wins.
                // A name defined by a header included above keeps the header's value.
                define(directive.substr(6), path_, at);
            } else if (directive.compare(0, 6, "pragma") == 0) {
                // The accepted form makes exactly four tokens: code_page, the opening parenthesis,
                // the number and the closing one. The size is tested before the words are indexed.
                if (!tokenize(directive.substr(6), at, words, why) || words.size() != 4 ||
                    words[0].text != "code_page" || words[1].text != "(" || words[2].kind != token::NUMBER ||
                    words[3].text != ")") {
                    return fail(at, "the only #pragma read is code_page(65001)");
                }
                if (words[2].number != 65001) {
                    return fail(at, "the script must be UTF-8: code_page(65001), not " + words[2].text);
                }
                utf8 = true;
            } else {
                return fail(at,
                            "#" + directive.substr(0, directive.find_first_of(" \t")) +
                                " is not read in the script (only #include, #define and #pragma code_page)");
            }
            continue;
        }
        if (!utf8) {
            return fail(at,
                        "#pragma code_page(65001) must come before the first statement, so that every "
                        "resource compiler reads the texts as UTF-8");
        }
        std::string why;
        // Appends to tokens_, so the lines of the script run together into one list, with the line
        // number kept in each token.
        if (!tokenize(l, at, tokens_, why)) {
            return fail(at, why);
        }
    }
    return true;
}

// ---- Expressions --------------------------------------------------------------

bool reader::value_of(const std::string& name, int at, int64_t& v) {
    auto known = values_.find(name);
    if (known != values_.end()) {
        v = known->second;
        return true;
    }
    auto d = defines_.find(name);
    if (d == defines_.end()) {
        return fail(at, name + " is not defined (is its header included?)");
    }
    const definition& def = d->second;
    std::string where = def.file + ":" + std::to_string(def.line);
    if (++define_depth_ > kMaxDefineDepth) {
        return fail(at, name + " is defined in terms of itself (" + where + ")");
    }
    std::vector<token> body;
    std::string why;
    // The body's tokens all carry the script's line, not the header's. The header's place is added
    // through where.
    bool ok = tokenize(def.body, at, body, why) && !body.empty();
    if (ok) {
        std::vector<token> saved_tokens;
        // The swap moves the token buffer without copying it, so pointers that callers got from
        // peek, such as t in unary, stay valid while the body is parsed and after the lists are
        // swapped back.
        saved_tokens.swap(tokens_);
        size_t saved_pos = pos_;
        tokens_ = body;
        pos_ = 0;
        // The whole body must be one expression. "1 2" parses its 1 but leaves a token over, and
        // so is not a number.
        ok = expression(v) && peek() == nullptr;
        // Restored whether or not the body parsed, because the caller goes on from its own cursor.
        tokens_.swap(saved_tokens);
        pos_ = saved_pos;
    }
    --define_depth_;
    if (!ok) {
        // Said of the outermost name, the one the script wrote.
        error_.clear();
        return fail(at, name + " is not a number: '" + def.body + "' (" + where + ")");
    }
    values_[name] = v;
    return true;
}

// The tightest level: a sign or '~' before another unary, a parenthesized expression, a number, or
// a name. v is meaningful only when this returns true.
bool reader::unary(int64_t& v) {
    const token* t = peek();
    int at = line();
    if (t == nullptr) {
        return fail(at, "a number or a name is missing at the end");
    }
    if (t->kind == token::PUNCT && (t->text[0] == '-' || t->text[0] == '~')) {
        ++pos_;
        if (!unary(v)) {
            return false;
        }
        // Works on 64 bits, so ~0x10 is negative here. Where it matters, as in style, the cast to
        // uint32_t keeps the low half, 0xFFFFFFEF.
        v = t->text[0] == '-' ? -v : ~v;
        return true;
    }
    if (t->kind == token::PUNCT && t->text[0] == '(') {
        ++pos_;
        return expression(v) && expect_punct(')', "an expression");
    }
    if (t->kind == token::NUMBER) {
        ++pos_;
        v = t->number;
        return true;
    }
    // A keyword falls through to the error below, so NOT is not accepted inside an ordinary
    // expression, only between the terms of a style.
    if (t->kind == token::NAME && !is_keyword(*t)) {
        ++pos_;
        return value_of(t->text, at, v);
    }
    return fail(at, "expected a number or a name, found " + shown(t));
}

bool reader::sum(int64_t& v) {
    if (!unary(v)) {
        return false;
    }
    while (at_punct('+') || at_punct('-')) {
        bool plus = peek()->text[0] == '+';
        ++pos_;
        int64_t w;
        if (!unary(w)) {
            return false;
        }
        // Works from left to right: 10 - 3 - 2 is 5.
        v = plus ? v + w : v - w;
    }
    return true;
}

bool reader::conjunction(int64_t& v) {
    if (!sum(v)) {
        return false;
    }
    while (at_punct('&')) {
        ++pos_;
        int64_t w;
        if (!sum(w)) {
            return false;
        }
        v &= w;
    }
    return true;
}

bool reader::expression(int64_t& v) {
    if (!conjunction(v)) {
        return false;
    }
    while (at_punct('|')) {
        ++pos_;
        int64_t w;
        if (!conjunction(w)) {
            return false;
        }
        v |= w;
    }
    return true;
}

// A style: terms joined by '|', each added to start, or taken away from what
// is there so far when written "NOT term", as the resource compiler does.
bool reader::style(uint32_t start, uint32_t& v) {
    // Starting from start makes the order of terms count: "NOT A | A" ends with A set, "A | NOT A"
    // with it clear. With a start of 0x50010000, the term NOT 0x10000000 leaves 0x40010000.
    v = start;
    for (;;) {
        int64_t term;
        bool clear = at_keyword("NOT");
        if (clear) {
            ++pos_;
        }
        // A plain term stops below '|', which leaves that sign to this loop, where a NOT may
        // follow it. NOT takes one unary, so "NOT A | B" clears A and sets B.
        if (!(clear ? unary(term) : conjunction(term))) {
            return false;
        }
        if (clear) {
            v &= ~static_cast<uint32_t>(term);
        } else {
            v |= static_cast<uint32_t>(term);
        }
        if (!at_punct('|')) {
            return true;
        }
        ++pos_;
    }
}

// Both ends of the range are allowed. The line is taken before parsing, so the message points at
// where the number starts.
bool reader::number_in(int64_t lo, int64_t hi, const char* what, int64_t& v) {
    int at = line();
    if (!expression(v)) {
        return false;
    }
    if (v < lo || v > hi) {
        return fail(at, std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
                            " to " + std::to_string(hi));
    }
    return true;
}

bool reader::expect_punct(char c, const char* after) {
    if (at_punct(c)) {
        ++pos_;
        return true;
    }
    return fail(line(), std::string("expected '") + c + "' after " + after + ", found " + shown(peek()));
}

bool reader::expect_begin(const std::string& what) {
    if (at_begin()) {
        ++pos_;
        return true;
    }
    return fail(line(), "expected BEGIN for " + what + ", found " + shown(peek()));
}

// Takes one string token and converts it. what names the text in either message.
bool reader::text(std::string& cp932, const char* what) {
    const token* t = peek();
    if (t == nullptr || t->kind != token::STRING) {
        return fail(line(), std::string("expected ") + what + " in quotes, found " + shown(t));
    }
    ++pos_;
    if (!to_cp932(t->text, cp932)) {
        return fail(t->line, std::string(what) + " is not UTF-8 or has a character that CP932 lacks");
    }
    return true;
}

// Four numbers with a comma after each but the last, since what follows the height differs from
// caller to caller. The range is that of a signed 16-bit value, which a dialog template stores.
bool reader::coordinates(int& x, int& y, int& cx, int& cy) {
    int* fields[] = {&x, &y, &cx, &cy};
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        int64_t v;
        if (!number_in(-32768, 32767, names[i], v)) {
            return false;
        }
        *fields[i] = int(v);
        if (i < 3 && !expect_punct(',', names[i])) {
            return false;
        }
    }
    return true;
}

// ---- Statements -----------------------------------------------------------------

bool reader::statement() {
    int at = line();
    // These two statements have no id in front, so they must be recognized before a number is
    // asked for.
    if (at_keyword("LANGUAGE")) {
        ++pos_;
        int64_t language, sublanguage;
        // The language is checked for form and then dropped.
        return expression(language) && expect_punct(',', "the language") && expression(sublanguage);
    }
    if (at_keyword("STRINGTABLE")) {
        ++pos_;
        return string_table();
    }
    int64_t id;
    if (!number_in(1, 0xFFFF, "resource id", id)) {
        return false;
    }
    if (at_keyword("DIALOGEX")) {
        ++pos_;
        return dialog(unsigned(id), at);
    }
    if (at_keyword("ICON")) {
        ++pos_;
        return icon(unsigned(id), at);
    }
    if (at_keyword("VERSIONINFO")) {
        ++pos_;
        return version(at);
    }
    return fail(line(),
                "expected DIALOGEX, ICON or VERSIONINFO after the resource id, found " + shown(peek()));
}

bool reader::dialog(unsigned id, int at) {
    // Duplicates are refused by number, so two different names that stand for the same id collide
    // as well.
    for (const rc_dialog& d : script_.dialogs) {
        if (d.id == id) {
            return fail(at, "dialog " + std::to_string(id) + " is described twice");
        }
    }
    rc_dialog d;
    d.id = id;
    if (!coordinates(d.x, d.y, d.cx, d.cy)) {
        return false;
    }
    if (at_punct(',')) {  // the help id, which the tables have no place for
        ++pos_;
        int64_t help;
        if (!expression(help)) {
            return false;
        }
    }
    bool has_style = false;
    bool has_font = false;
    std::string what = "dialog " + std::to_string(id);
    // The lines before BEGIN may come in any order, and a repeated one replaces the earlier. At
    // the end of the script none of the tests match, so the error branch ends the loop.
    while (!at_begin()) {
        if (at_keyword("STYLE") || at_keyword("EXSTYLE")) {
            bool ex = at_keyword("EXSTYLE");
            ++pos_;
            // Starts from 0, so a second STYLE line does not add to the first.
            if (!style(0, ex ? d.ex_style : d.style)) {
                return false;
            }
            // EXSTYLE alone does not count as the STYLE line that is required below.
            has_style = has_style || !ex;
        } else if (at_keyword("CAPTION")) {
            ++pos_;
            if (!text(d.caption, "the caption")) {
                return false;
            }
            d.has_caption = true;
        } else if (at_keyword("FONT")) {
            ++pos_;
            int64_t size;
            if (!number_in(1, 0xFFFF, "font size", size) || !expect_punct(',', "the font size") ||
                !text(d.font_face, "the font name")) {
                return false;
            }
            // Up to three further numbers are parsed so that the cursor passes them, but their
            // values are not kept.
            for (int extra = 0; extra < 3 && at_punct(','); ++extra) {  // weight, italic, character set
                ++pos_;
                int64_t ignored;
                if (!expression(ignored)) {
                    return false;
                }
            }
            d.font_size = int(size);
            has_font = true;
        } else {
            return fail(line(), "expected STYLE, EXSTYLE, CAPTION, FONT or BEGIN in " + what + ", found " +
                                    shown(peek()));
        }
    }
    if (!has_style) {
        return fail(at, what + " has no STYLE line");
    }
    if (!has_font) {
        return fail(at, what + " has no FONT line (its controls are placed by the font's size)");
    }
    // As the resource compiler does: a font sets DS_SETFONT, a caption WS_CAPTION.
    int64_t setfont, caption = 0;
    // These constants come from the included headers and not from numbers built in here, so a
    // script whose headers don't define them fails even if it never names them. WS_CAPTION is
    // asked for only when there is a caption.
    if (!value_of("DS_SETFONT", at, setfont) || (d.has_caption && !value_of("WS_CAPTION", at, caption))) {
        return false;
    }
    d.style |= uint32_t(setfont | caption);
    ++pos_;  // BEGIN
    while (!at_end()) {
        if (peek() == nullptr) {
            return fail(line(), what + " is not closed with END");
        }
        if (!control(d)) {
            return false;
        }
    }
    ++pos_;  // END
    // Added after END has been seen, so a dialog that fails halfway is not in the result.
    script_.dialogs.push_back(d);
    return true;
}

// Parses one control line into d. The named kinds bring their class and default styles from the
// table, while CONTROL spells out both its class and its style. The two forms also differ in
// order: CONTROL has its style before the coordinates, the others after them.
bool reader::control(rc_dialog& d) {
    struct kind {
        const char* keyword;
        // Null marks CONTROL, and the code below tests this field to tell the two forms apart.
        const char* class_name;
        const char* defaults[2];  // besides WS_CHILD | WS_VISIBLE
    };
    static const kind kinds[] = {
        {"DEFPUSHBUTTON", "BUTTON", {"BS_DEFPUSHBUTTON", "WS_TABSTOP"}},
        {"PUSHBUTTON", "BUTTON", {"BS_PUSHBUTTON", "WS_TABSTOP"}},
        {"LTEXT", "STATIC", {"SS_LEFT", "WS_GROUP"}},
        {"CTEXT", "STATIC", {"SS_CENTER", "WS_GROUP"}},
        {"RTEXT", "STATIC", {"SS_RIGHT", "WS_GROUP"}},
        {"CONTROL", nullptr, {nullptr, nullptr}},
    };
    int at = line();
    const kind* k = nullptr;
    for (const kind& candidate : kinds) {
        if (at_keyword(candidate.keyword)) {
            k = &candidate;
        }
    }
    if (k == nullptr) {
        return fail(at,
                    "expected a control (DEFPUSHBUTTON, PUSHBUTTON, LTEXT, CTEXT, RTEXT, CONTROL) or END, "
                    "found " +
                        shown(peek()));
    }
    ++pos_;
    int64_t child, visible;
    if (!value_of("WS_CHILD", at, child) || !value_of("WS_VISIBLE", at, visible)) {
        return false;
    }
    // With the usual Windows values a PUSHBUTTON gets 0x40000000 | 0x10000000, then 0 for
    // BS_PUSHBUTTON and 0x10000 for WS_TABSTOP, which makes 0x50010000.
    uint32_t defaults = uint32_t(child | visible);
    for (const char* name : k->defaults) {
        int64_t bit;
        if (name != nullptr) {
            if (!value_of(name, at, bit)) {
                return false;
            }
            defaults |= uint32_t(bit);
        }
    }
    rc_control c;
    const token* t = peek();
    if (t != nullptr && t->kind == token::STRING) {
        if (!text(c.text, "the control's text")) {
            return false;
        }
        c.has_text = true;
    } else if (k->class_name == nullptr) {
        int64_t shown_id;  // CONTROL 128, ...: the resource the control shows
        if (!number_in(1, 0xFFFF, "resource id", shown_id)) {
            return false;
        }
        c.resource_id = unsigned(shown_id);
    } else {
        return fail(at, std::string(k->keyword) + " needs its text in quotes");
    }
    int64_t id;
    // The id may be negative, as with the customary -1 for a label nobody refers to. Written as
    // 0xFFFFFFFF it is 4294967295 here and out of range.
    if (!expect_punct(',', "the control's text") || !number_in(INT32_MIN, 0xFFFF, "control id", id) ||
        !expect_punct(',', "the control id")) {
        return false;
    }
    c.id = int(id);
    if (k->class_name == nullptr) {
        std::string class_name;
        if (!text(class_name, "the class name")) {
            return false;
        }
        for (char& ch : class_name) {
            // The cast matters: toupper is undefined for a negative value other than EOF, and
            // CP932 bytes above 0x7F can be negative as char.
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        }
        if (class_name != "BUTTON" && class_name != "STATIC") {
            return fail(at, "class \"" + class_name + "\" is none the window layer makes (Button, Static)");
        }
        c.class_name = class_name;
        if (!expect_punct(',', "the class name") || !style(defaults, c.style) ||
            !expect_punct(',', "the style") || !coordinates(c.x, c.y, c.cx, c.cy)) {
            return false;
        }
    } else {
        c.class_name = k->class_name;
        c.style = defaults;
        if (!coordinates(c.x, c.y, c.cx, c.cy)) {
            return false;
        }
        if (at_punct(',')) {
            ++pos_;
            // Starts again from defaults, so a style given here adds to them and needs NOT to take
            // one away, as in "NOT WS_TABSTOP".
            if (!style(defaults, c.style)) {
                return false;
            }
        }
    }
    if (at_punct(',')) {
        ++pos_;
        if (!style(0, c.ex_style)) {
            return false;
        }
    }
    d.controls.push_back(c);
    return true;
}

bool reader::string_table() {
    if (!expect_begin("STRINGTABLE")) {
        return false;
    }
    while (!at_end()) {
        if (peek() == nullptr) {
            return fail(line(), "STRINGTABLE is not closed with END");
        }
        int at = line();
        int64_t id;
        if (!number_in(0, 0xFFFF, "string id", id)) {
            return false;
        }
        // Looks through the strings of all tables read so far, so an id may not come back in a
        // later STRINGTABLE either.
        for (const rc_string& s : script_.strings) {
            if (s.id == unsigned(id)) {
                return fail(at, "string " + std::to_string(id) + " is given twice");
            }
        }
        // The comma between id and text may be left out. The expression ends by itself at a string
        // token.
        if (at_punct(',')) {
            ++pos_;
        }
        rc_string s;
        s.id = unsigned(id);
        if (!text(s.text, "the string")) {
            return false;
        }
        script_.strings.push_back(s);
    }
    ++pos_;
    return true;
}

// The caller must make sure that four bytes exist at the position. The inner cast to uint8_t keeps
// a byte above 0x7F from spreading its sign into the higher bits.
uint32_t le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

unsigned le16(const std::string& b, size_t at) {
    return unsigned(uint8_t(b[at])) | unsigned(uint8_t(b[at + 1])) << 8;
}

// A PNG picture in an icon file (the form the large sizes take): decoded to
// 0xAARRGGBB words, rows top-down, and only at the size the directory gives.
bool decode_png_image(const std::string& b, size_t offset, size_t size, int w, int h,
                      rc_icon_image& picture) {
    if (size > size_t(INT_MAX)) {
        return false;
    }
    int pw = 0;
    int ph = 0;
    int channels = 0;
    const stbi_uc* bytes = reinterpret_cast<const stbi_uc*>(b.data() + offset);
    if (!stbi_info_from_memory(bytes, int(size), &pw, &ph, &channels) || pw != w || ph != h) {
        return false;
    }
    stbi_uc* rgba = stbi_load_from_memory(bytes, int(size), &pw, &ph, &channels, 4);
    if (rgba == nullptr) {
        return false;
    }
    picture.width = w;
    picture.height = h;
    picture.pixels.resize(size_t(w) * h);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const stbi_uc* p = rgba + 4 * i;
        picture.pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    stbi_image_free(rgba);
    return true;
}

// An icon file of uncompressed 32-bit images (colour rows bottom-up in B, G,
// R, A order, then the mask, which the alpha makes unneeded here) and PNG
// pictures. Every size is checked against the bytes there are.
bool decode_icon(const std::string& b, rc_icon_group& group, std::string& why) {
    if (b.size() < 6 || le16(b, 0) != 0 || le16(b, 2) != 1) {
        why = "is not an icon file";
        return false;
    }
    unsigned count = le16(b, 4);
    if (count == 0 || b.size() < 6 + 16 * size_t(count)) {
        why = "has no image, or its directory is cut short";
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        size_t entry = 6 + 16 * size_t(i);
        int w = uint8_t(b[entry]) == 0 ? 256 : uint8_t(b[entry]);
        int h = uint8_t(b[entry + 1]) == 0 ? 256 : uint8_t(b[entry + 1]);
        uint32_t size = le32(b, entry + 8);
        uint32_t offset = le32(b, entry + 12);
        std::string image = "image " + std::to_string(i + 1);
        if (offset > b.size() || size > b.size() - offset || size < 40) {
            why = image + " lies outside the file";
            return false;
        }
        if (b.compare(offset, 4, "\x89PNG") == 0) {
            rc_icon_image picture;
            if (!decode_png_image(b, offset, size, w, h, picture)) {
                why = image + " is not a PNG picture of " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels";
                return false;
            }
            group.images.push_back(picture);
            continue;
        }
        uint32_t header = le32(b, offset);
        int32_t bw = int32_t(le32(b, offset + 4));
        int32_t bh = int32_t(le32(b, offset + 8));
        unsigned planes = le16(b, offset + 12);
        unsigned bits = le16(b, offset + 14);
        uint32_t compression = le32(b, offset + 16);
        if (header < 40 || header > size || bw != w || bh != 2 * h || planes != 1 || bits != 32 ||
            compression != 0) {
            why = image + " is not an uncompressed 32-bit " + std::to_string(w) + " x " + std::to_string(h) +
                  " image";
            return false;
        }
        size_t row_bytes = size_t(w) * 4;
        if ((size - header) / row_bytes < size_t(h)) {
            why = image + " is cut short";
            return false;
        }
        rc_icon_image picture;
        picture.width = w;
        picture.height = h;
        picture.pixels.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            size_t row = offset + header + size_t(h - 1 - y) * row_bytes;
            for (int x = 0; x < w; ++x) {
                // B, G, R, A in the file is 0xAARRGGBB read little-endian.
                picture.pixels[size_t(y) * w + x] = le32(b, row + size_t(x) * 4);
            }
        }
        group.images.push_back(picture);
    }
    return true;
}

bool reader::icon(unsigned id, int at) {
    for (const rc_icon_group& g : script_.icons) {
        if (g.id == id) {
            return fail(at, "icon " + std::to_string(id) + " is described twice");
        }
    }
    const token* t = peek();
    if (t == nullptr || t->kind != token::STRING) {
        return fail(line(), "expected the icon's file name in quotes, found " + shown(t));
    }
    ++pos_;
    std::string path = joined(folder_of(path_), t->text);
    // The script's own folder comes first, then the include folders. find_in gives an empty path
    // when none has the file, which is tested before reading.
    if (!is_regular_file(path)) {
        path = find_in(dirs_, t->text);
    }
    std::string bytes;
    if (path.empty() || !read_file(path, kMaxIconBytes, bytes)) {
        return fail(t->line, "cannot read the icon file " + t->text);
    }
    // Lists the icon beside the script and headers, under the path it was actually found at.
    script_.files_read.push_back(path);
    rc_icon_group group;
    group.id = id;
    std::string why;
    if (!decode_icon(bytes, group, why)) {
        return fail(t->line, t->text + " " + why);
    }
    script_.icons.push_back(group);
    return true;
}

bool reader::version(int at) {
    if (script_.version.present) {
        return fail(at, "a second VERSIONINFO");
    }
    rc_version& v = script_.version;
    v.present = true;
    while (!at_begin()) {
        if (at_keyword("FILEVERSION") || at_keyword("PRODUCTVERSION")) {
            // Both lines have the same form, so the loop writes through a pointer to whichever
            // array is meant. The keyword has to be tested before the cursor moves on.
            unsigned* parts = at_keyword("FILEVERSION") ? v.file_version : v.product_version;
            ++pos_;
            for (int i = 0; i < 4; ++i) {
                int64_t number;
                if (!number_in(0, 0xFFFF, "version number", number)) {
                    return false;
                }
                parts[i] = unsigned(number);
                // Fewer than four numbers are accepted, and the parts left out keep the values
                // they had.
                if (!at_punct(',')) {
                    break;
                }
                ++pos_;
            }
        } else if (at_keyword("FILEFLAGSMASK") || at_keyword("FILEFLAGS") || at_keyword("FILEOS") ||
                   at_keyword("FILETYPE") || at_keyword("FILESUBTYPE")) {
            ++pos_;
            int64_t ignored;
            // Parsed for its form and to move the cursor on, but the value is not kept.
            if (!expression(ignored)) {
                return false;
            }
        } else {
            return fail(line(),
                        "expected FILEVERSION, PRODUCTVERSION, FILEFLAGSMASK, FILEFLAGS, FILEOS, "
                        "FILETYPE, FILESUBTYPE or BEGIN in VERSIONINFO, found " +
                            shown(peek()));
        }
    }
    return version_block(0);
}

// Parses one BEGIN ... END and calls itself for each BLOCK within. The outer block is depth 0, so
// a BLOCK inside a BLOCK is depth 2, and the limit leaves two levels more.
bool reader::version_block(int depth) {
    if (depth > 4) {
        return fail(line(), "VERSIONINFO blocks nest too deeply");
    }
    if (!expect_begin("a block of VERSIONINFO")) {
        return false;
    }
    while (!at_end()) {
        if (at_keyword("BLOCK")) {
            ++pos_;
            std::string name;
            if (!text(name, "the block's name") || !version_block(depth + 1)) {
                return false;
            }
        } else if (at_keyword("VALUE")) {
            ++pos_;
            std::string name;
            if (!text(name, "the value's name")) {
                return false;
            }
            bool first = true;
            // Items must be separated by commas. Two strings side by side are not joined, and the
            // second ends in the error below.
            while (at_punct(',')) {
                ++pos_;
                const token* t = peek();
                if (t != nullptr && t->kind == token::STRING) {
                    std::string value;
                    if (!text(value, "the value")) {
                        return false;
                    }
                    // Keeps a value only if its first item is a text. Later texts are still
                    // checked for CP932, and numbers, such as a list of languages, are read and
                    // dropped. Values from all blocks go into one list without their block's name.
                    if (first) {
                        script_.version.strings.emplace_back(name, value);
                    }
                } else {
                    int64_t ignored;
                    if (!expression(ignored)) {
                        return false;
                    }
                }
                first = false;
            }
        } else {
            return fail(line(), "expected BLOCK, VALUE or END in VERSIONINFO, found " + shown(peek()));
        }
    }
    ++pos_;
    return true;
}

}  // namespace

bool read_rc_script(const std::string& path, const std::vector<std::string>& include_dirs, rc_script& script,
                    std::string& error) {
    // Clears whatever the caller's object held, so a repeated call doesn't run into its own
    // earlier ids as duplicates. error is written only on failure.
    script = rc_script();
    reader r(path, include_dirs, script);
    if (!r.run()) {
        error = r.error();
        return false;
    }
    return true;
}
