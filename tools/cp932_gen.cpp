// Writes machine/cp932_table.cpp, the Shift-JIS (CP932) code table every build converts with,
// from the host's glibc iconv: `make cp932-table` rebuilds this tool and runs it.
//
// Both directions are listed: a code that decodes, and every Unicode character that encodes
// (several characters share a code, such as U+00A5 and U+005C, so one is not the other's
// inverse). A character glibc passes over silently is left out, so it is refused. Any character
// above the Basic Multilingual Plane that encoded would stop the run, since the table holds 16-bit
// characters only.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Pair {
    uint32_t from, to;
};

enum class Result { done, incomplete, refused };

// One whole conversion of `in`; `out` holds the output bytes when done.
Result convert(iconv_t cd, const std::string& in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char buf[16];
    char* op = buf;
    size_t ol = sizeof buf;
    size_t rc = iconv(cd, &ip, &il, &op, &ol);
    if (rc == size_t(-1)) return errno == EINVAL ? Result::incomplete : Result::refused;
    out.assign(buf, size_t(op - buf));
    return Result::done;
}

std::string utf8(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | c >> 6);
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | c >> 12);
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | c >> 18);
        s += char(0x80 | (c >> 12 & 0x3F));
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// The one character a UTF-8 text of exactly one character holds, or -1.
int64_t one_char(const std::string& s) {
    if (s.empty()) return -1;
    const auto b = [&](size_t i) { return uint32_t(uint8_t(s[i])); };
    if (s.size() == 1 && b(0) < 0x80) return b(0);
    if (s.size() == 2 && b(0) >= 0xC0 && b(0) < 0xE0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (s.size() == 3 && b(0) >= 0xE0 && b(0) < 0xF0)
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return -1;
}

void print(const char* name, const std::vector<Pair>& pairs) {
    std::printf("const std::array<Cp932Pair, %zu> %s = {{\n", pairs.size(), name);
    for (size_t i = 0; i < pairs.size(); i++)
        std::printf("%s{0x%04X, 0x%04X},%s", i % 6 == 0 ? "    " : "", pairs[i].from, pairs[i].to,
                    i % 6 == 5 || i + 1 == pairs.size() ? "\n" : " ");
    std::printf("}};\n");
}

}  // namespace

int main() {
    iconv_t dec = iconv_open("UTF-8", "CP932");
    iconv_t enc = iconv_open("CP932", "UTF-8");
    if (dec == iconv_t(-1) || enc == iconv_t(-1)) {
        std::fprintf(stderr, "cp932_gen: this iconv has no CP932\n");
        return 1;
    }
    std::vector<Pair> decode, encode;
    std::string out;
    for (uint32_t b = 0; b < 256; b++) {
        Result r = convert(dec, std::string(1, char(b)), out);
        if (r == Result::done) {
            int64_t c = one_char(out);
            if (c < 0)
                return std::fprintf(stderr, "cp932_gen: byte %02X gave no one character\n", b), 1;
            decode.push_back({b, uint32_t(c)});
        } else if (r == Result::incomplete) {
            for (uint32_t t = 0; t < 256; t++) {
                std::string two{char(b), char(t)};
                if (convert(dec, two, out) != Result::done) continue;
                int64_t c = one_char(out);
                // A lead followed by a byte that stands alone decodes as two characters.
                if (c >= 0) decode.push_back({b << 8 | t, uint32_t(c)});
            }
        }
    }
    for (uint32_t c = 0; c <= 0x10FFFF; c++) {
        if (c >= 0xD800 && c < 0xE000) continue;
        // glibc drops the language tags (U+E0000 ..) without a trace: refused here instead.
        if (convert(enc, utf8(c), out) != Result::done || out.empty()) continue;
        uint32_t code = out.size() == 1   ? uint8_t(out[0])
                        : out.size() == 2 ? uint32_t(uint8_t(out[0])) << 8 | uint8_t(out[1])
                                          : 0x10000;
        if (c > 0xFFFF || code > 0xFFFF) {
            std::fprintf(stderr, "cp932_gen: U+%04X encodes outside the table's range\n", c);
            return 1;
        }
        encode.push_back({c, code});
    }
    iconv_close(dec);
    iconv_close(enc);
    // Single bytes above the leads (the half-width katakana) come after the double-byte codes.
    std::sort(decode.begin(), decode.end(), [](Pair a, Pair b) { return a.from < b.from; });
    // The encoding follows from the decoding (each character to the highest code that decodes
    // to it) but for a few characters, which are written out: the table stays half as large.
    std::map<uint32_t, uint32_t> highest;
    for (const Pair& p : decode) highest[p.to] = std::max(highest[p.to], p.from);
    std::vector<Pair> own;
    for (const Pair& p : encode)
        if (highest.count(p.from) == 0 || highest[p.from] != p.to) own.push_back(p);
    for (const auto& [c, code] : highest)
        if (!std::binary_search(encode.begin(), encode.end(), Pair{c, 0},
                                [](Pair a, Pair b) { return a.from < b.from; }))
            return std::fprintf(stderr, "cp932_gen: U+%04X decodes but does not encode\n", c), 1;

    std::printf(
        "// Generated by tools/cp932_gen.cpp from glibc's iconv (CP932): do not edit.\n"
        "// Regenerate with `make cp932-table`.\n"
        "#include \"machine/cp932_table.h\"\n\n"
        "// clang-format off\n"
        "// Shift-JIS code (a byte, or lead << 8 | trail) to Unicode, by code.\n");
    print("CP932_DECODE", decode);
    std::printf(
        "\n// Unicode to Shift-JIS code, by character, where it is not the highest code that\n"
        "// decodes to the character.\n");
    print("CP932_ENCODE_OWN", own);
    std::printf("// clang-format on\n");
    return 0;
}
