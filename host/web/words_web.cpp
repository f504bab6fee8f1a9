#include "host/web/words_web.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "machine/sjis.h"
#include "ui/text/text.h"

namespace {

struct Cell {
    uint16_t sjis;
    int16_t width;
};

struct Box {
    int16_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};

constexpr int16_t GLYPH_H = 16;

struct Words {
    std::map<std::pair<int16_t, int16_t>, Cell> cells;  // (y, x): what the planes show there
    std::vector<std::pair<int16_t, int16_t>> fresh;     // drawn since the last news
    Box lit, lit_told;
};

Words words;

bool overlaps(int16_t x0, int16_t y0, int16_t w0, int16_t h0, int16_t x1, int16_t y1, int16_t w1,
              int16_t h1) {
    return x0 < x1 + w1 && x1 < x0 + w0 && y0 < y1 + h1 && y1 < y0 + h0;
}

// A character drawn over whatever characters lay there.
void drawn(int16_t x, int16_t y, uint16_t sjis, int16_t width) {
    for (auto it = words.cells.lower_bound({int16_t(y - GLYPH_H + 1), INT16_MIN});
         it != words.cells.end() && it->first.first < y + GLYPH_H;) {
        if (overlaps(x, y, width, GLYPH_H, it->first.second, it->first.first, it->second.width,
                     GLYPH_H))
            it = words.cells.erase(it);
        else
            ++it;
    }
    words.cells[{y, x}] = Cell{sjis, width};
    words.fresh.push_back({y, x});
}

void lit(int16_t x, int16_t y, int16_t width, int16_t height) {
    words.lit = Box{x, y, width, height};
}

void put(std::string& sjis, uint16_t code) {
    if (code > 0xFF) sjis += char(code >> 8);
    sjis += char(code & 0xFF);
}

// The characters at `at` as lines of text: one a row, a space where a gap lies between two.
std::string lines(std::vector<std::pair<int16_t, int16_t>> at) {
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::string sjis;
    int16_t row = INT16_MIN, next_x = 0;
    for (const auto& [y, x] : at) {
        const auto it = words.cells.find({y, x});
        if (it == words.cells.end()) continue;  // drawn over since
        if (y != row) {
            if (!sjis.empty()) sjis += '\n';
            row = y;
        } else if (x > next_x) {
            sjis += ' ';
        }
        put(sjis, it->second.sjis);
        next_x = int16_t(x + it->second.width);
    }
    // Runs of spaces (the blanks that clear a field) said once, none at a line's ends.
    std::string out;
    for (const char c : sjis_to_utf8(sjis)) {
        if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
        if (c == '\n' && !out.empty() && out.back() == ' ') out.pop_back();
        out += c;
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string lit_text() {
    std::vector<std::pair<int16_t, int16_t>> at;
    const Box& b = words.lit;
    for (const auto& [key, cell] : words.cells)
        if (overlaps(key.second, key.first, cell.width, GLYPH_H, b.x, b.y, b.width, b.height))
            at.push_back(key);
    return lines(at);
}

}  // namespace

void words_web_start() {
    words = Words{};
    words_seen_set(WordsSeen{drawn, lit});
}

std::string words_web_news() {
    std::string news = lines(words.fresh);
    words.fresh.clear();
    if (!(words.lit == words.lit_told)) {
        words.lit_told = words.lit;
        const std::string item = words.lit.width > 0 ? lit_text() : "";
        if (!item.empty()) news += (news.empty() ? "" : "\n") + item;
    }
    // Nothing but blanks is nothing to tell.
    if (news.find_first_not_of(" \n") == std::string::npos) return "";
    return news;
}
