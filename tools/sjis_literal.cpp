// Prints each UTF-8 argument as a C++ string literal of its Shift-JIS bytes, for the editor's
// texts, converted through the project's own CP932 table:
//
//     build/sjis_literal ' 現在の保有武器 (MAX.9) '
#include <cctype>
#include <cstdio>
#include <string>

#include "machine/sjis.h"

namespace {

// Printable ASCII stays as it is, apart from the quote, the backslash and '?' (trigraphs);
// every other byte is a hex escape, and a hex digit right after one starts a new literal piece
// so that the compiler does not take it into the escape.
std::string literal(const std::string& sjis) {
    std::string out = "\"";
    bool after_escape = false;
    for (char ch : sjis) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
            if (after_escape && std::isxdigit(b)) out += "\" \"";
            out += ch;
            after_escape = false;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
            after_escape = true;
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; i++) {
        std::string sjis;
        if (!utf8_to_sjis(argv[i], sjis)) {
            std::fprintf(stderr, "sjis_literal: %s: a character has no Shift-JIS form\n", argv[i]);
            status = 1;
            continue;
        }
        std::printf("%s  // %s\n", literal(sjis).c_str(), argv[i]);
    }
    return status;
}
