// The generated CP932 table against the host's glibc iconv, for every code both ways.
#include <gtest/gtest.h>

#include <string>

#include "machine/sjis.h"

#ifdef __GLIBC__
#include <iconv.h>

#include <cerrno>

namespace {

// iconv over a whole text; refused characters stop the conversion and give false. For the
// decoding direction each byte that starts nothing becomes U+FFFD, as the console shows it.
bool iconv_all(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, iconv_t(-1));
    bool clean = true;
    out.clear();
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    while (il > 0) {
        char buf[64];
        char* op = buf;
        size_t ol = sizeof buf;
        size_t rc = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, size_t(op - buf));
        if (rc == size_t(-1) && errno != E2BIG) {
            clean = false;
            ip++;
            il--;
            out += "\xEF\xBF\xBD";
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return clean;
}

// The UTF-8 form of one character, from iconv as well.
std::string utf8(char32_t c) {
    const char le[4] = {char(c & 0xFF), char(c >> 8 & 0xFF), char(c >> 16 & 0xFF), 0};
    std::string out;
    EXPECT_TRUE(iconv_all("UTF-8", "UTF-32LE", std::string(le, 4), out)) << uint32_t(c);
    return out;
}

}  // namespace
#endif

// Every one- and two-byte text, so lead bytes before every possible trail and bytes that start
// nothing are all covered, not only the codes the table lists.
TEST(Cp932Table, DecodesEveryShortTextAsIconvDoes) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the reference is glibc's iconv, which this host has not";
#else
    std::string ours, theirs;
    for (int a = 0; a < 256; a++) {
        const std::string one(1, char(a));
        iconv_all("UTF-8", "CP932", one, theirs);
        ASSERT_EQ(sjis_to_utf8(one), theirs) << std::hex << a;
        for (int b = 0; b < 256; b++) {
            const std::string two{char(a), char(b)};
            iconv_all("UTF-8", "CP932", two, theirs);
            ASSERT_EQ(sjis_to_utf8(two), theirs) << std::hex << a << ' ' << b;
        }
    }
#endif
}

// Every Unicode character: the same bytes where iconv encodes it, refused (nothing written,
// no stand-in) where it does not. glibc drops the language tags U+E0000 .. without a trace;
// they are refused here.
TEST(Cp932Table, EncodesEveryCharacterAsIconvDoesAndRefusesTheRest) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the reference is glibc's iconv, which this host has not";
#else
    size_t encoded = 0;
    for (char32_t c = 0; c <= 0x10FFFF; c++) {
        if (c >= 0xD800 && c < 0xE000) continue;
        const std::string in = utf8(c);
        std::string theirs, ours = "x";
        const bool mapped = iconv_all("CP932", "UTF-8", in, theirs) && !theirs.empty();
        ASSERT_EQ(utf8_to_sjis(in, ours), mapped) << std::hex << uint32_t(c);
        ASSERT_EQ(ours, mapped ? theirs : "") << std::hex << uint32_t(c);
        encoded += mapped;
    }
    EXPECT_GT(encoded, 7000u);  // the table is not empty by accident
#endif
}

TEST(Cp932Table, UnmappableCharactersAreRefusedNeverReplaced) {
    struct Case {
        const char* utf8;
        const char* sjis;  // what the typable characters give
        size_t refused;
    } cases[] = {
        {"\xE2\x82\xAC", "", 1},      // the euro sign
        {"\xF0\x9F\x98\x80", "", 1},  // beyond the BMP
        {"\xC2\xA5", "\x5C", 0},      // the yen sign shares 0x5C
        {"a\xC0\xAF"
         "b",
         "ab", 1},                                            // an overlong '/'
        {"\xED\xA0\x80", "", 1},                              // an encoded surrogate
        {"\xE3\x81", "", 1},                                  // cut short
        {"\xE8\xB3\x87\xE6\x96\x99", "\x8E\x91\x97\xBF", 0},  // two kanji
    };
    for (const Case& c : cases) {
        std::string some = "", whole = "x";
        EXPECT_EQ(utf8_to_sjis_typable(c.utf8, some), c.refused) << c.utf8;
        EXPECT_EQ(some, c.sjis) << c.utf8;
        EXPECT_EQ(utf8_to_sjis(c.utf8, whole), c.refused == 0) << c.utf8;
        EXPECT_EQ(whole, c.refused == 0 ? c.sjis : "") << c.utf8;
    }
    // A lead byte whose trail is no trail, and a lone lead at the end, each show as U+FFFD.
    EXPECT_EQ(sjis_to_utf8("\x82"
                           "A\x82"),
              "\xEF\xBF\xBD"
              "A\xEF\xBF\xBD");
}
