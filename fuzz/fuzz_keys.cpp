// The key-string parser against a plain reading of the same grammar: the
// same runs, or the same error at the same character.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "drive.h"

using orvik_run::key_run;

namespace {

// Checks orvik_run::parse_keys by comparing it with a second, simpler parser. The reference first
// collects one run per letter and merges neighbours in a second pass, so it shares no merging
// logic with the loop that scans the text. Each input is then parsed through the vector, the
// callback and, if it holds no zero byte, the terminated-string form, and a disagreement aborts.
// kStop is the count both sides give a starred letter, so it must reach every call unchanged.
const long long kStop = 7;

// When ok is 0 only error counts: the reference returns before merging, so runs is still empty.
struct parsed {
    int ok;
    std::vector<key_run> runs;
    std::string error;
};

bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One run per letter first, merged after: a letter, then '*', or digits
// whose value, leading zeros dropped, must be 1 to 1000000000.
parsed reference(const std::string& t) {
    parsed r{1, {}, ""};
    std::vector<key_run> plain;
    size_t i = 0;
    while (i < t.size()) {
        unsigned char c = (unsigned char)t[i];
        if (is_blank(c)) {
            ++i;
            continue;
        }
        // The newline itself is left for the blank test. A comment on the last line runs to the
        // end of the text.
        if (c == '#') {
            size_t line_end = t.find('\n', i);
            i = line_end == std::string::npos ? t.size() : line_end;
            continue;
        }
        char up = (c >= 'a' && c <= 'z') ? (char)(c - 32) : (char)c;
        if (up != 'U' && up != 'R' && up != 'D' && up != 'L') {
            char what[64];
            if (c > 32 && c < 127) {
                snprintf(what, sizeof what, "bad key letter '%c'", c);
            } else {
                snprintf(what, sizeof what, "bad key letter (byte 0x%02X)", c);
            }
            r.ok = 0;
            r.error = std::string(what) + " at character " + std::to_string(i + 1);
            return r;
        }
        ++i;
        if (i < t.size() && t[i] == '*') {
            plain.push_back({up, kStop, true});
            ++i;
            continue;
        }
        // Digits must touch their letter: in "U 3" the U counts once and the 3 is then a bad key
        // letter at character 3.
        size_t j = i;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') {
            ++j;
        }
        if (j == i) {
            plain.push_back({up, 1, false});
            continue;
        }
        // "007" becomes "7", while "000" becomes empty and is refused as zero.
        std::string digits = t.substr(i, j - i);
        digits.erase(0, digits.find_first_not_of('0') == std::string::npos ? digits.size()
                                                                           : digits.find_first_not_of('0'));
        // Checking the length first keeps atoll in range, and two strings of ten digits compare as
        // their numbers do.
        if (digits.empty() || digits.size() > 10 || (digits.size() == 10 && digits > "1000000000")) {
            r.ok = 0;
            // The position is that of the first digit, counted from 1: "U0" fails at character 2.
            r.error = "bad key count (1 to 1000000000) at character " + std::to_string(i + 1);
            return r;
        }
        plain.push_back({up, atoll(digits.c_str()), false});
        i = j;
    }
    // "U2 U3" gives one run of 5, but "U2U*U3" stays three runs. The limit holds for each written
    // count, so a merged sum may exceed it.
    for (const key_run& run : plain) {
        if (!r.runs.empty() && !run.until_stop && !r.runs.back().until_stop &&
            r.runs.back().letter == run.letter) {
            r.runs.back().count += run.count;
        } else {
            r.runs.push_back(run);
        }
    }
    return r;
}

bool same(const std::vector<key_run>& a, const std::vector<key_run>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].letter != b[i].letter || a[i].count != b[i].count || a[i].until_stop != b[i].until_stop) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    parsed expected = reference(text);

    parsed got{0, {}, ""};
    got.ok = orvik_run::parse_keys(text.data(), text.size(), kStop, got.runs, got.error);
    if (got.ok != expected.ok || (got.ok ? !same(got.runs, expected.runs) : got.error != expected.error)) {
        abort();
    }
    // Handed over one by one, the runs are the same.
    std::vector<key_run> taken;
    std::string error;
    int ok = orvik_run::parse_keys(
        text.data(), text.size(), kStop, [&](const key_run& r) { taken.push_back(r); }, error);
    // Runs are compared only on success, as the callback may have received some before an error.
    if (ok != expected.ok || (ok && !same(taken, expected.runs)) || (!ok && error != expected.error)) {
        abort();
    }
    // A text without zero bytes reads the same up to its terminator.
    if (memchr(data, 0, size) == nullptr) {
        std::vector<key_run> runs;
        if (orvik_run::parse_keys(text.c_str(), kStop, runs, error) != expected.ok ||
            (expected.ok && !same(runs, expected.runs))) {
            abort();
        }
    }
    return 0;
}
