#include "machine/sjis.h"

#include <iconv.h>

#include <cerrno>

namespace {

// One conversion through iconv; `bad` is written for each input byte that cannot be converted.
bool convert(const char* to, const char* from, const std::string& in, std::string& out,
             const std::string& bad) {
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        out = in;
        return false;
    }
    bool clean = true;
    out.clear();
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char buf[256];
    while (il > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        size_t rc = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, size_t(op - buf));
        if (rc == size_t(-1) && errno != E2BIG) {
            // Skip one undecodable unit: a byte, or a whole UTF-8 sequence.
            size_t skip = 1;
            if (std::string(from) == "UTF-8") {
                unsigned char c = static_cast<unsigned char>(*ip);
                skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                if (skip > il) skip = il;
            }
            ip += skip;
            il -= skip;
            out += bad;
            clean = false;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return clean;
}

}  // namespace

std::string sjis_to_utf8(const std::string& sjis) {
    std::string out;
    convert("UTF-8", "CP932", sjis, out, "\xEF\xBF\xBD");
    return out;
}

bool utf8_to_sjis(const std::string& utf8, std::string& sjis) {
    return convert("CP932", "UTF-8", utf8, sjis, "?");
}
