#include "host/web/words_web.h"

#include <cstdint>
#include <vector>

#include "ui/text/text.h"

namespace {

constexpr int16_t GLYPH_H = 16;

// A character the planes show: where, what, and whether it is news (drawn since the last).
struct Cell {
    int16_t y, x;
    uint16_t sjis;
    int16_t width;
    bool fresh;
};

struct Box {
    int16_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

struct Words {
    std::vector<Cell> cells;  // in reading order: by row, then from the left
    Box lit, lit_told;
};

Words words;

bool overlaps(const Cell& c, const Box& b) {
    return c.x < b.x + b.width && b.x < c.x + c.width && c.y < b.y + b.height &&
           b.y < c.y + GLYPH_H;
}

bool before(const Cell& a, const Cell& b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

// A character drawn over whatever characters lay there. (A screen holds a few thousand at
// most: plain scans do.)
void drawn(int16_t x, int16_t y, uint16_t sjis, int16_t width) {
    const Box box{x, y, width, GLYPH_H};
    std::vector<Cell>& cells = words.cells;
    size_t kept = 0;
    for (const Cell& c : cells)
        if (!overlaps(c, box)) cells[kept++] = c;
    cells.resize(kept);
    const Cell cell{y, x, sjis, width, true};
    size_t at = cells.size();
    while (at > 0 && before(cell, cells[at - 1])) at--;
    cells.insert(cells.begin() + long(at), cell);
}

void lit(int16_t x, int16_t y, int16_t width, int16_t height) {
    words.lit = Box{x, y, width, height};
}

// The cells that `take` picks, as lines of text: one a row, a space where a gap lies between
// two, runs of spaces (the blanks that clear a field) said once, none at a line's ends.
template <typename Take>
std::string lines(Take take) {
    std::string sjis;
    int16_t row = INT16_MIN, next_x = 0;
    for (const Cell& c : words.cells) {
        // (code 0 and the other control codes draw no letter: the bar's " 終了" draws its
        // terminator)
        if (!take(c) || c.sjis < 0x20) continue;
        if (c.y != row) {
            if (!sjis.empty()) sjis += '\n';
            row = c.y;
        } else if (c.x > next_x) {
            sjis += ' ';
        }
        if (c.sjis > 0xFF) sjis += char(c.sjis >> 8);
        sjis += char(c.sjis & 0xFF);
        next_x = int16_t(c.x + c.width);
    }
    // (no trail byte is a space or a line end)
    std::string out;
    for (const char ch : sjis) {
        if (ch == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
        if (ch == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
        out += ch;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

void words_web_start() {
    words = Words{};
    words_seen_set(WordsSeen{drawn, lit});
}

std::string words_web_news() {
    std::string news = lines([](const Cell& c) { return c.fresh; });
    for (Cell& c : words.cells) c.fresh = false;
    if (!(words.lit == words.lit_told)) {
        words.lit_told = words.lit;
        const Box box = words.lit;
        const std::string item =
            box.width > 0 ? lines([&box](const Cell& c) { return overlaps(c, box); }) : "";
        if (!item.empty()) news += (news.empty() ? "" : "\n") + item;
    }
    // Nothing but blanks is nothing to tell.
    if (news.find_first_not_of(" \n") == std::string::npos) return "";
    return news;
}
