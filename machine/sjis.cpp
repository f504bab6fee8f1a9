/*
 * Converts text between CP932 codes and UTF-8 by binary search in sorted pair tables. Decoding
 * reads CP932_DECODE directly; encoding asks CP932_ENCODE_OWN first, then an inverted copy of the
 * decoding table built on first use. The string functions walk their input unit by unit and carry
 * on past bad input: sjis_to_utf8 writes a replacement character, while utf8_to_sjis_typable skips
 * and counts, and utf8_to_sjis turns that count into all or nothing.
 */
#include "machine/sjis.h"

#include <algorithm>
#include <vector>

#include "machine/cp932_table.h"

namespace {

// A pair table by `from`: its `to`, or -1.
template <typename Table>
int32_t look_up(const Table& table, uint32_t from) {
    if (from > 0xFFFF) return -1;
    // The table must be sorted ascending by `from`. A miss lands on the next greater entry or the
    // end, hence both tests below.
    auto it = std::lower_bound(table.begin(), table.end(), from,
                               [](const Cp932Pair& p, uint32_t f) { return p.from < f; });
    return it != table.end() && it->from == from ? it->to : -1;
}

// Writes at most three bytes, so c must stay below 0x10000. U+3042 becomes E3 81 82.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The next character of a UTF-8 text at `i`, moving `i` past it; -1 for a malformed unit
// (overlong, a surrogate, beyond U+10FFFF, cut short), with `i` moved past its lead byte and
// any continuation bytes that follow it.
int32_t next_utf8(const std::string& s, size_t& i) {
    const uint8_t lead = uint8_t(s[i++]);
    if (lead < 0x80) return lead;
    // n is the number of continuation bytes the lead calls for; 0 here marks a stray continuation
    // byte or an overlong lead (0x80 to 0xC1).
    size_t n = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
    if (lead >= 0xF5) n = 0;
    uint32_t c = lead & (0x3F >> n);
    size_t got = 0;
    while (got < n && i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80) {
        c = c << 6 | (uint8_t(s[i++]) & 0x3F);
        got++;
    }
    // Swallowing the leftover continuation bytes makes F5 80 80 one refusal instead of three.
    if (n == 0 || got < n) {
        while (i < s.size() && (uint8_t(s[i]) & 0xC0) == 0x80) i++;
        return -1;
    }
    static constexpr uint32_t LEAST[4] = {0, 0x80, 0x800, 0x10000};
    // E0 80 80 yields 0, below the least value for two continuation bytes, so it is rejected as
    // overlong.
    if (c < LEAST[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return -1;
    return int32_t(c);
}

}  // namespace

int32_t cp932_decode(uint16_t code) {
    return look_up(CP932_DECODE, code);
}

int32_t cp932_encode(char32_t c) {
    const int32_t own = look_up(CP932_ENCODE_OWN, uint32_t(c));
    if (own >= 0) return own;
    // The decoding turned round once: by character, the highest code first.
    static const std::vector<Cp932Pair> by_char = [] {
        std::vector<Cp932Pair> v;
        v.reserve(CP932_DECODE.size());
        for (const Cp932Pair& p : CP932_DECODE) v.push_back({p.to, p.from});
        std::sort(v.begin(), v.end(), [](const Cp932Pair& a, const Cp932Pair& b) {
            return a.from != b.from ? a.from < b.from : a.to > b.to;
        });
        // unique keeps the first of each run, so the sort order above decides which code survives.
        v.erase(
            std::unique(v.begin(), v.end(),
                        [](const Cp932Pair& a, const Cp932Pair& b) { return a.from == b.from; }),
            v.end());
        return v;
    }();
    return look_up(by_char, uint32_t(c));
}

std::string sjis_to_utf8(const std::string& sjis) {
    std::string out;
    for (size_t i = 0; i < sjis.size();) {
        const uint8_t b = uint8_t(sjis[i]);
        int32_t c = cp932_decode(b);
        size_t len = 1;
        if (c < 0 && i + 1 < sjis.size()) {
            c = cp932_decode(uint16_t(b << 8 | uint8_t(sjis[i + 1])));
            len = 2;
        }
        // Only the first byte is given up when a pair fails, so the second is tried again by
        // itself: a line feed after a stray lead byte is kept.
        if (c < 0) {
            c = 0xFFFD;
            len = 1;
        }
        append_utf8(out, uint32_t(c));
        i += len;
    }
    return out;
}

size_t utf8_to_sjis_typable(const std::string& utf8, std::string& sjis) {
    size_t refused = 0;
    for (size_t i = 0; i < utf8.size();) {
        const int32_t c = next_utf8(utf8, i);
        const int32_t code = c < 0 ? -1 : cp932_encode(char32_t(c));
        if (code < 0) {
            refused++;
        } else {
            // Code 0x82A0 goes out as 82, then A0.
            if (code > 0xFF) sjis += char(code >> 8);
            sjis += char(code & 0xFF);
        }
    }
    return refused;
}

bool utf8_to_sjis(const std::string& utf8, std::string& sjis) {
    sjis.clear();
    if (utf8_to_sjis_typable(utf8, sjis) == 0) return true;
    // The characters that did convert were already appended, so they are dropped here.
    sjis.clear();
    return false;
}
