/*
 * Turns script text into a flat list of actions, one step to a line. Compound steps such as click,
 * drag, a repeated key or typed text are expanded here, so whoever runs the list deals with single
 * inputs only. script_parse passes each line to a Parser, which appends straight to the caller's
 * list; the first bad line ends the parse and empties that list. script_read limits the size of
 * the text, script_parse the number of actions.
 */
#include "host/script/script.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "machine/dos/hostfile.h"
#include "machine/sjis.h"

namespace {

// Coordinates are clamped to the driver's range when handed; this bound only keeps a drag's
// expansion small.
constexpr int64_t COORD_MIN = -32768, COORD_MAX = 32767;
// Bounds what one `key` line can add, since the limit on all actions is checked only after a step
// has been expanded.
constexpr int64_t KEY_REPEAT_MAX = 65535;
// The longest hop of a drag in pixels, measured along the straight line and not for each axis.
constexpr int DRAG_STEP = 8;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Runs of blanks give no empty words, and a line of blanks gives an empty list.
std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_blank(s[i])) i++;
        size_t start = i;
        while (i < s.size() && !is_blank(s[i])) i++;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// A word of the script as the message shows it: control bytes written as \xHH, so that
// nothing in a hostile script can reach the terminal as a control sequence or cut the line.
std::string quoted(const std::string& w) {
    std::string out = "'";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and pass for control bytes.
    // An escape byte, 0x1B, comes out as the four characters \x1B.
    for (unsigned char c : w) {
        if (c < 0x20 || c == 0x7F) {
            char h[5];
            std::snprintf(h, sizeof h, "\\x%02X", c);
            out += h;
        } else {
            out += char(c);
        }
    }
    return out + "'";
}

// The whole word must be a decimal number within lo..hi: "12x" fails because the parse stops
// before the end, "+5" because from_chars takes no plus sign. `out` is left alone on failure.
bool parse_number(const std::string& w, int64_t lo, int64_t hi, int64_t& out) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), v, 10);
    if (ec != std::errc() || p != w.data() + w.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool parse_button(const std::string& w, int& button) {
    if (w == "left")
        button = 0;
    else if (w == "right")
        button = 1;
    else
        return false;
    return true;
}

// The two lead ranges of Shift-JIS; the half-width katakana between them, 0xA1 to 0xDF, are single
// bytes.
bool is_sjis_lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// `out` is the caller's own list, so a step that fails part-way may leave actions in it;
// script_parse clears them.
struct Parser {
    std::vector<ScriptAction>& out;
    int line = 0;
    std::string error;

    // The result is always false, so that a check can report and leave in one return statement.
    bool fail(const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    }
    ScriptAction make(ActionKind kind) const {
        ScriptAction a;
        a.kind = kind;
        a.line = line;
        return a;
    }
    void move(int x, int y) {
        ScriptAction a = make(ActionKind::move);
        a.x = x;
        a.y = y;
        out.push_back(a);
    }
    void button(int b, bool down) {
        ScriptAction a = make(ActionKind::button);
        a.button = b;
        a.down = down;
        out.push_back(a);
    }
    // Does not check that the words exist: the caller must have made sure of first + n words,
    // which the steps do through `arity`.
    bool coords(const std::vector<std::string>& w, size_t first, size_t n, int64_t* v) {
        for (size_t i = 0; i < n; i++)
            if (!parse_number(w[first + i], COORD_MIN, COORD_MAX, v[i]))
                return fail("bad coordinate " + quoted(w[first + i]));
        return true;
    }

    // Returns false on a bad line; sets `stop` at an `end` step.
    bool step(const std::string& text, bool& stop);
    bool type(const std::string& text);
    void drag(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
};

bool Parser::type(const std::string& text) {
    std::string sjis;
    if (!utf8_to_sjis(text, sjis)) return fail("text has characters that cannot be typed");
    // Moving on by whole characters matters because a trail byte can have the value of a lead
    // byte. Text of "a" and a character encoded as 82 A0 gives two actions, of one and two bytes.
    for (size_t i = 0; i < sjis.size();) {
        // A double-byte character goes in as one action, so the editor gets lead and trail
        // together as a key definition would send them.
        size_t n = is_sjis_lead(uint8_t(sjis[i])) && i + 1 < sjis.size() ? 2 : 1;
        ScriptAction a = make(ActionKind::bytes);
        a.bytes = sjis.substr(i, n);
        out.push_back(a);
        i += n;
    }
    return true;
}

// Moves to the start, presses the left button, moves in hops to the end and releases it there.
void Parser::drag(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    move(int(x1), int(y1));
    button(0, true);
    // The fewest steps whose every hop, after rounding to pixels, is at most DRAG_STEP long.
    int64_t dx = x2 - x1, dy = y2 - y1;
    // Each point is reckoned from the start, so rounding errors do not add up and the last point
    // is exactly the end. A distance of 20 in 3 steps gives 7, 13 and 20.
    auto point = [&](int64_t i, int64_t steps, int64_t from, int64_t d) {
        return from + int64_t(std::lround(double(d) * double(i) / double(steps)));
    };
    // Rounding can stretch a hop past the limit: a drag by (15, 5) is 15.8 long, so two steps seem
    // enough, but the first hop rounds to (8, 3), which is 8.5 long. Three steps fit.
    auto fits = [&](int64_t steps) {
        for (int64_t i = 1; i <= steps; i++) {
            int64_t hx = point(i, steps, x1, dx) - point(i - 1, steps, x1, dx);
            int64_t hy = point(i, steps, y1, dy) - point(i - 1, steps, y1, dy);
            if (std::hypot(double(hx), double(hy)) > DRAG_STEP) return false;
        }
        return true;
    };
    // Starts from the fewest steps the length allows. The minimum of 1 keeps a drag of no length
    // from dividing by zero and still gives it one move.
    int64_t n =
        std::max<int64_t>(1, int64_t(std::ceil(std::hypot(double(dx), double(dy)) / DRAG_STEP)));
    while (!fits(n)) n++;
    for (int64_t i = 1; i <= n; i++) move(int(point(i, n, x1, dx)), int(point(i, n, y1, dy)));
    button(0, false);
}

// The line must hold at least one word, since w[0] is read unchecked; script_parse skips blank
// lines before it gets here.
bool Parser::step(const std::string& text, bool& stop) {
    std::vector<std::string> w = split_words(text);
    const std::string& name = w[0];
    // The limits count the words after the step's name.
    auto arity = [&](size_t lo, size_t hi) {
        if (w.size() - 1 < lo) return fail(quoted(name) + " needs more words");
        if (w.size() - 1 > hi) return fail("too many words for " + quoted(name));
        return true;
    };

    if (name == "key") {
        if (!arity(1, 2)) return false;
        ScriptAction a = make(ActionKind::key);
        if (!console_key_from_name(w[1], a.key)) return fail("unknown key " + quoted(w[1]));
        // The count is 1 when none is given; a count of 0 is accepted and adds nothing. Each
        // repeat is an action of its own, so the pump can wait for the editor between presses.
        int64_t n = 1;
        if (w.size() == 3 && !parse_number(w[2], 0, KEY_REPEAT_MAX, n))
            return fail("bad repeat count " + quoted(w[2]));
        for (int64_t i = 0; i < n; i++) out.push_back(a);
        return true;
    }
    if (name == "type") {
        // The name is the first word, so the first match is the name itself. Blanks before the
        // text are dropped, but blanks at its end are typed.
        size_t i = text.find("type") + 4;
        while (i < text.size() && is_blank(text[i])) i++;
        if (i == text.size()) return fail("'type' needs text");
        return type(text.substr(i));
    }
    if (name == "byte") {
        // There is no upper limit on the words, and all the bytes go into a single action, unlike
        // `type`, which makes one for each character.
        if (!arity(1, SIZE_MAX)) return false;
        ScriptAction a = make(ActionKind::bytes);
        for (size_t i = 1; i < w.size(); i++) {
            unsigned v = 0;
            const std::string& h = w[i];
            auto [p, ec] = std::from_chars(h.data(), h.data() + h.size(), v, 16);
            // One digit is enough, so "d" is 0x0D. "0x" fails because the parse stops at the x,
            // and "041" because it is too long.
            if (h.size() > 2 || ec != std::errc() || p != h.data() + h.size())
                return fail("bad byte " + quoted(h) + " (two hexadecimal digits)");
            a.bytes.push_back(char(v));
        }
        out.push_back(a);
        return true;
    }
    if (name == "move") {
        int64_t v[2];
        // The word count is tested first, so that coords does not read past the end of `w`.
        if (!arity(2, 2) || !coords(w, 1, 2, v)) return false;
        move(int(v[0]), int(v[1]));
        return true;
    }
    if (name == "press" || name == "release") {
        int b = 0;
        if (!arity(1, 1)) return false;
        if (!parse_button(w[1], b))
            return fail("unknown button " + quoted(w[1]) + " (left or right)");
        button(b, name == "press");
        return true;
    }
    if (name == "click") {
        int b = 0;
        int64_t v[2];
        if (!arity(1, 3)) return false;
        if (!parse_button(w[1], b))
            return fail("unknown button " + quoted(w[1]) + " (left or right)");
        // The limits above let one coordinate through, as in "click left 10", so that case is
        // refused here.
        if (w.size() == 3) return fail("'click' needs both X and Y");
        if (w.size() == 4) {
            if (!coords(w, 2, 2, v)) return false;
            move(int(v[0]), int(v[1]));
        }
        // Without coordinates the click falls wherever the pointer already is.
        button(b, true);
        button(b, false);
        return true;
    }
    if (name == "drag") {
        int64_t v[4];
        if (!arity(4, 4) || !coords(w, 1, 4, v)) return false;
        drag(v[0], v[1], v[2], v[3]);
        return true;
    }
    if (name == "tick") {
        int64_t n = 0;
        if (!arity(1, 1)) return false;
        // The upper limit is that of uint32_t, so the cast below loses nothing.
        if (!parse_number(w[1], 0, UINT32_MAX, n)) return fail("bad tick count " + quoted(w[1]));
        ScriptAction a = make(ActionKind::tick);
        a.ticks = uint32_t(n);
        out.push_back(a);
        return true;
    }
    if (name == "shot") {
        // The file name is a single word, so unlike a `drop` path it cannot hold blanks.
        if (!arity(1, 1)) return false;
        ScriptAction a = make(ActionKind::shot);
        a.file = w[1];
        out.push_back(a);
        return true;
    }
    if (name == "drop") {
        // The rest of the line, so that a path may hold blanks.
        size_t i = text.find("drop") + 4;
        while (i < text.size() && is_blank(text[i])) i++;
        if (i == text.size()) return fail("'drop' needs a folder or an image");
        size_t end = text.size();
        while (end > i && is_blank(text[end - 1])) end--;
        ScriptAction a = make(ActionKind::drop);
        a.file = text.substr(i, end - i);
        out.push_back(a);
        return true;
    }
    if (name == "end") {
        if (!arity(0, 0)) return false;
        out.push_back(make(ActionKind::end));
        stop = true;
        return true;
    }
    return fail("unknown step " + quoted(name));
}

}  // namespace

// On failure `actions` is empty and `error` starts with the line number; a text without steps
// succeeds with an empty list.
bool script_parse(const std::string& text, std::vector<ScriptAction>& actions, std::string& error) {
    actions.clear();
    Parser p{actions, 0, {}};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and comments are counted too, so the numbers in messages match the script's
        // own lines.
        p.line++;
        // getline leaves the carriage return of a CRLF line, which would otherwise become part of
        // the last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = 0;
        while (first < line.size() && is_blank(line[first])) first++;
        if (first == line.size() || line[first] == '#') continue;
        bool stop = false;
        bool ok = p.step(line, stop);
        // Checked after each step, so the list can pass the limit by one step's expansion before
        // the script is refused.
        if (ok && actions.size() > SCRIPT_ACTIONS_MAX)
            ok = p.fail("the script comes to more than " + std::to_string(SCRIPT_ACTIONS_MAX) +
                        " actions");
        if (!ok) {
            error = p.error;
            actions.clear();
            return false;
        }
        if (stop) break;  // nothing after `end` is read
    }
    return true;
}

bool script_read(const std::string& path, std::string& text, std::string& error) {
    bool from_stdin = path == "-";
    std::FILE* f = from_stdin ? stdin : host_fopen(path, "rb");
    std::string name = from_stdin ? "standard input" : "'" + path + "'";
    if (!f) {
        error = "cannot read the script " + name + ": " + std::strerror(errno);
        return false;
    }
    text.clear();
    char buf[4096];
    size_t n = 0;
    // Stops once the limit is passed, so an endless input cannot fill the memory; the text runs
    // over by at most one buffer.
    while (text.size() <= SCRIPT_BYTES_MAX && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    const bool too_long = text.size() > SCRIPT_BYTES_MAX;
    bool ok = !std::ferror(f);
    // Saved before the fclose, which may change errno. Standard input is left open.
    int err = errno;
    if (!from_stdin) std::fclose(f);
    if (!ok) {
        error = "cannot read the script " + name + ": " + std::strerror(err);
        return false;
    }
    if (too_long) {
        // The shift turns bytes into whole MiB: 4194304 >> 20 is 4.
        error = "the script " + name + " is longer than " + std::to_string(SCRIPT_BYTES_MAX >> 20) +
                " MiB";
        text.clear();
        return false;
    }
    return true;
}
