// The exchange of save-under bytes that lets a covered window be closed, raised or moved
// without anything being drawn again.
#include "ui/window/exchange.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/screen.h"

namespace {

// A position in one window's storage: the stored row of a screen line, walked downward.
struct StoreCursor {
    Window* w;
    int16_t slot;  // frame slot for EMS storage; -1: the snapshot's chunks are taken directly
    int chunk;
    int row;  // row within the chunk
    uint8_t* base;
    int planes;  // plane_count(), read once for the walk

    void fetch() { base = slot < 0 ? w->chunks[chunk] : win_chunk_ptr(w, int16_t(chunk), slot); }
    void start(int line) {
        const int r = line - w->y;
        chunk = r / w->chunk_rows;
        row = r % w->chunk_rows;
        fetch();
    }
    void next_row() {
        if (++row == w->chunk_rows) {
            row = 0;
            ++chunk;
            fetch();
        }
    }
    // The byte of plane p at screen byte column bc in the current row.
    uint8_t& at(int p, int bc) const {
        return base[(row * planes + p) * w->cols + (bc - w->x / 8)];
    }
};

// The three pieces of a window's rectangle, half-open: body, right strip, bottom strip.
struct Piece {
    int left, top, right, bottom;
};

void pieces(const Window* w, Piece out[3]) {
    const int x = w->x, y = w->y, wd = w->width, h = w->height, s = w->shadow;
    out[0] = {x, y, x + wd - s, y + h - s};
    out[1] = {x + wd - s, y + s, x + wd, y + h};
    out[2] = {x + s, y + h - s, x + wd, y + h};
}

}  // namespace

Window* win_snapshot_above(Window* t) {
    uint8_t* map = static_cast<uint8_t*>(mem_alloc(size_t(t->height) * size_t(t->cols)));
    if (!map) return nullptr;
    Window* snapshot =
        win_alloc(t->x, t->y, t->cols, t->rows, t->cell_w, t->cell_h, t->title_h, t->shadow, 0);
    if (!snapshot) {
        mem_free(map);
        return nullptr;
    }
    win_save_under(snapshot);
    const int16_t r = exchange_above(t, snapshot, map);
    mem_free(map);
    if (r == 1) return snapshot;
    win_free(snapshot);
    return nullptr;
}

int16_t exchange_above(Window* t, Window* snapshot, uint8_t* map) {
    Window* p = win_pop();
    if (!p) return 0;
    if (p == t) return 1;
    if (exchange_above(t, snapshot, map) == 0) {
        win_push(p);
        return 0;
    }
    // Every pairing of a piece of t with a piece of p, t's pieces outermost.
    Piece tp[3], pp[3];
    pieces(t, tp);
    pieces(p, pp);
    for (const Piece& a : tp) {
        for (const Piece& b : pp) {
            exchange_rect(t, snapshot, p, map, int16_t(std::max(a.left, b.left)),
                          int16_t(std::max(a.top, b.top)), int16_t(std::min(a.right, b.right)),
                          int16_t(std::min(a.bottom, b.bottom)));
        }
    }
    win_push(p);
    return 1;
}

void exchange_rect(Window* t, Window* snapshot, Window* p, uint8_t* map, int16_t left, int16_t top,
                   int16_t right, int16_t bottom) {
    const int c0 = left / 8, c1 = right / 8;  // byte columns c0 .. c1 - 1
    if (c1 <= c0 || bottom <= top) return;
    const int pc = plane_count();
    StoreCursor ct{t, 0, 0, 0, nullptr, pc};
    StoreCursor cs{snapshot, -1, 0, 0, nullptr, pc};
    StoreCursor cp{p, 1, 0, 0, nullptr, pc};
    ct.start(top);
    cs.start(top);
    cp.start(top);
    const int tcol = t->x / 8;
    for (int line = top; line < bottom; ++line) {
        uint8_t* map_row = map + size_t(line - t->y) * size_t(t->cols);
        // Plane by plane along the line; the map is marked after the last plane, so every
        // plane sees the same cells not yet exchanged.
        for (int pl = 0; pl < pc; ++pl) {
            uint8_t* rp = &cp.at(pl, c0);
            uint8_t* rt = &ct.at(pl, c0);
            uint8_t* rs = &cs.at(pl, c0);
            for (int i = 0; i < c1 - c0; ++i) {
                if (map_row[c0 - tcol + i]) continue;
                const uint8_t was_p = rp[i];
                rp[i] = rt[i];
                rt[i] = rs[i];
                rs[i] = was_p;
            }
        }
        for (int bc = c0; bc < c1; ++bc) map_row[bc - tcol] = 1;
        if (line + 1 < bottom) {
            ct.next_row();
            cs.next_row();
            cp.next_row();
        }
    }
}

void win_raise(Window* t) {
    if (t == win_top()) return;
    Window* snapshot = win_snapshot_above(t);
    if (!snapshot) return;
    win_restore(snapshot);
    win_free(snapshot);
    win_push(t);
}
