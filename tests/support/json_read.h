// A small JSON reader for tests that check a program's JSON answer value by value: the whole
// grammar (objects, arrays, strings with escapes, numbers, true, false, null), nothing more.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One parsed JSON value. `kind` tells which of the members below holds the content; the others
// keep their defaults, so a default-made Json is null.
struct Json {
    enum Kind { null, boolean, number, string, array, object } kind = null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Json> items;
    std::map<std::string, Json> fields;
    // A missing key gives a shared null value and inserts nothing, so a chain such as
    // j["a"][0]["b"] can be followed even where a step is absent. `has` tells a missing key from
    // one whose value is null.
    const Json& operator[](const std::string& key) const {
        static const Json none;
        auto it = fields.find(key);
        return it == fields.end() ? none : it->second;
    }
    const Json& operator[](size_t i) const {
        static const Json none;
        return i < items.size() ? items[i] : none;
    }
    bool has(const std::string& key) const { return fields.count(key) != 0; }
};

namespace json_detail {

// A recursive-descent reader: `at` is the next unread byte of `t`, and `ok`, once false, stays
// false. `t` is a reference, so the text must outlive the reader.
struct Reader {
    const std::string& t;
    size_t at = 0;
    bool ok = true;
    void blanks() {
        while (at < t.size() && (t[at] == ' ' || t[at] == '\n' || t[at] == '\r' || t[at] == '\t'))
            at++;
    }
    // Skips blanks first, and leaves `at` on the unmatched byte when it returns false, so callers
    // can use it to test for an optional token.
    bool eat(char c) {
        blanks();
        if (at < t.size() && t[at] == c) return ++at, true;
        return false;
    }
    bool word(const char* w) {
        const std::string s(w);
        if (t.compare(at, s.size(), s) != 0) return ok = false;
        at += s.size();
        return true;
    }
    // Appends `c` as UTF-8, six bits to each trailing byte: 0xE9 becomes C3 A9, and 0x3042 becomes
    // E3 81 82.
    static void utf8(std::string& out, uint32_t c) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    std::string str() {
        std::string out;
        if (!eat('"')) return ok = false, out;
        while (at < t.size() && t[at] != '"') {
            const char c = t[at++];
            // The cast matters where char is signed: bytes from 0x80 up would be negative and be
            // refused as control characters.
            if (uint8_t(c) < 0x20) return ok = false, out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at >= t.size()) return ok = false, out;
            const char e = t[at++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (at + 4 > t.size()) return ok = false, out;
                    utf8(out, uint32_t(std::stoul(t.substr(at, 4), nullptr, 16)));
                    at += 4;
                    break;
                }
                default: return ok = false, out;
            }
        }
        if (!eat('"')) ok = false;
        return out;
    }
    Json value() {
        Json v;
        blanks();
        if (at >= t.size()) return ok = false, v;
        const char c = t[at];
        if (c == '{') {
            at++;
            v.kind = Json::object;
            // The empty object is taken here because the loop below demands a key each time round;
            // that also makes {"a":1,} fail.
            if (eat('}')) return v;
            do {
                blanks();
                const std::string key = str();
                if (!ok || !eat(':')) return ok = false, v;
                // A repeated key keeps its last value.
                v.fields[key] = value();
            } while (ok && eat(','));
            if (!eat('}')) ok = false;
        } else if (c == '[') {
            at++;
            v.kind = Json::array;
            if (eat(']')) return v;
            do v.items.push_back(value());
            while (ok && eat(','));
            if (!eat(']')) ok = false;
        } else if (c == '"') {
            v.kind = Json::string;
            v.s = str();
        } else if (c == 't' || c == 'f') {
            v.kind = Json::boolean;
            v.b = c == 't';
            word(v.b ? "true" : "false");
        } else if (c == 'n') {
            // `kind` is already null by default, so only the word has to be checked.
            word("null");
        } else {
            size_t used = 0;
            try {
                // `used` counts from `at`, not from the start of the text: at "12,3" it is 2,
                // which leaves `at` on the comma.
                v.n = std::stod(t.substr(at), &used);
            } catch (...) {
                ok = false;
            }
            v.kind = Json::number;
            at += used;
        }
        return v;
    }
};

}  // namespace json_detail

// The JSON value of the whole text; false when the text is not one JSON value.
inline bool json_parse(const std::string& text, Json& out) {
    json_detail::Reader r{text};
    out = r.value();
    r.blanks();
    // Anything but blanks after the value fails: "1 2" stops at 2 of 3 bytes. On false, `out` may
    // hold a partly read value.
    return r.ok && r.at == text.size();
}
