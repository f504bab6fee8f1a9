// Window records, their save-under storage and the window stack.
#include "ui/window/window.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/dos.h"
#include "platform/ems.h"
#include "platform/screen.h"
#include "ui/input/mouse.h"
#include "ui/text/text.h"
#include "ui/window/exchange.h"

namespace {

constexpr int SCREEN_W = 640;
constexpr int SCREEN_H = 400;
constexpr int LINE_BYTES = 80;

Window* stack_top = nullptr;

// The 16 KB of the physical page that frame slot `slot` stands for.
uint8_t* frame_memory(int16_t slot) {
    return ems_frame_memory(slot);
}

// One pass over the stored rows of w: for row r, `copy` gets the plane offset of the row, the
// row's bytes of plane 0 in the chunk, and r. Rows that would fall outside the plane memory
// are passed over (no placed window has any).
template <typename Copy>
void walk_rows(Window* w, Copy copy) {
    const int pc = plane_count();
    uint8_t* pos = nullptr;
    int chunk = 0;
    for (int r = 0; r < w->height; ++r) {
        if (r % w->chunk_rows == 0) pos = win_chunk_ptr(w, int16_t(chunk++), 0);
        const long offset = long(w->vram_offset) + long(LINE_BYTES) * r;
        if (pos && offset + w->cols <= long(PLANE_SIZE)) copy(offset, pos, r);
        if (pos) pos += pc * w->cols;
    }
}

}  // namespace

Window* win_top() {
    return stack_top;
}

void window_reset() {
    stack_top = nullptr;
}

Window* win_open(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w, int16_t cell_h,
                 int16_t title_h, int16_t shadow_flag) {
    const int shadow = shadow_flag ? 8 : 0;
    int c = cols;
    if (shadow) ++c;
    int px = x, py = y;
    if (px < 0) px = (SCREEN_W - c * cell_w) / 2;
    // The vertical centring leaves the title, the shadow and the frame out of the account.
    if (py < 0) py = (384 - rows * cell_h) / 2;
    if (px + c * cell_w > SCREEN_W) px = SCREEN_W - c * cell_w;
    if (py + rows * cell_h + title_h + shadow + 8 > SCREEN_H)
        py = 392 - rows * cell_h - title_h - shadow;
    px &= ~7;

    Window* w = win_alloc(int16_t(px), int16_t(py), int16_t(c), rows, cell_w, cell_h, title_h,
                          int16_t(shadow), 1);
    if (!w)
        w = win_alloc(int16_t(px), int16_t(py), int16_t(c), rows, cell_w, cell_h, title_h,
                      int16_t(shadow), 0);
    if (!w) return nullptr;
    win_push(w);
    win_save_under(w);
    return w;
}

Window* win_alloc(int16_t x, int16_t y, int16_t cols, int16_t rows, int16_t cell_w, int16_t cell_h,
                  int16_t title_h, int16_t shadow, int16_t use_ems) {
    if (use_ems == 1 && !ems_available()) return nullptr;
    void* block = mem_alloc(sizeof(Window));
    if (!block) return nullptr;
    Window* w = new (block) Window{};
    w->x = x;
    w->y = y;
    w->cols = cols;
    w->rows = rows;
    w->cell_w = cell_w;
    w->cell_h = cell_h;
    w->title_h = title_h;
    w->shadow = shadow;
    w->width = int16_t(cols * cell_w);
    w->height = int16_t(rows * cell_h + title_h + shadow + 8);
    w->vram_offset = uint16_t(y * LINE_BYTES + x / 8);
    w->in_ems = use_ems;
    const int row_bytes = cols * plane_count();
    // A geometry whose rows do not fit a chunk, or that needs more chunks than the record
    // holds, is refused instead of dividing by zero or writing past `chunks`.
    if (row_bytes <= 0 || row_bytes > WIN_CHUNK_BYTES || w->height <= 0) {
        win_free(w);
        return nullptr;
    }
    w->chunk_rows = int16_t(WIN_CHUNK_BYTES / row_bytes);
    w->chunk_count = int16_t((w->height + w->chunk_rows - 1) / w->chunk_rows);
    if (w->chunk_count > WIN_MAX_CHUNKS) {
        w->chunk_count = 0;
        win_free(w);
        return nullptr;
    }

    if (w->in_ems) {
        uint16_t handle = 0;
        if (uint16_t(w->chunk_count) > ems_free_page_count() ||
            ems_allocate(uint16_t(w->chunk_count), &handle) != 0) {
            win_free(w);
            return nullptr;
        }
        w->ems_handle = handle;
        return w;
    }

    int rows_left = w->height;
    for (int k = 0; k < w->chunk_count; ++k) {
        const size_t n =
            k < w->chunk_count - 1 ? size_t(WIN_CHUNK_BYTES) : size_t(rows_left) * row_bytes;
        w->chunks[k] = static_cast<uint8_t*>(mem_alloc(n));
        if (!w->chunks[k]) {
            win_free(w);
            return nullptr;
        }
        rows_left -= w->chunk_rows;
    }
    return w;
}

uint8_t* win_chunk_ptr(Window* w, int16_t chunk, int16_t slot) {
    if (chunk < 0 || chunk >= w->chunk_count) return nullptr;
    if (!w->in_ems) return w->chunks[chunk];
    ems_map(uint8_t(ems_frame(slot).physical), uint16_t(chunk), w->ems_handle);
    return frame_memory(slot);
}

// Both take the planes' addresses once (there are at most four planes).
void win_save_under(Window* w) {
    const int pc = std::min<int>(plane_count(), 4);
    uint8_t* planes[4] = {};
    for (int p = 0; p < pc; ++p) planes[p] = plane(p);
    walk_rows(w, [&](long offset, uint8_t* pos, int) {
        for (int p = 0; p < pc; ++p) std::memcpy(pos + p * w->cols, planes[p] + offset, w->cols);
    });
}

void win_restore(Window* w) {
    const int pc = std::min<int>(plane_count(), 4);
    const int s = w->shadow;
    const int b = s / 8;
    uint8_t* planes[4] = {};
    for (int p = 0; p < pc; ++p) planes[p] = plane(p);
    walk_rows(w, [&](long offset, uint8_t* pos, int r) {
        // The corner squares keep what the screen shows now.
        int first = 0, last = w->cols;
        if (r < s) last = w->cols - b;
        if (r >= w->height - s) first = b;
        if (last <= first) return;
        for (int p = 0; p < pc; ++p)
            std::memcpy(planes[p] + offset + first, pos + p * w->cols + first, last - first);
    });
}

void win_close(Window* w) {
    if (!w) return;
    if (text_window() == w) text_window_set(w->next);
    if (w == stack_top) {
        win_pop();
        win_restore(w);
        win_free(w);
        return;
    }
    Window* snapshot = win_snapshot_above(w);
    if (!snapshot) return;
    win_restore(w);
    win_free(snapshot);
    win_free(w);
}

void win_free(Window* w) {
    if (!w) return;
    if (w->in_ems) {
        if (w->ems_handle != 0) ems_deallocate(w->ems_handle);
    } else {
        for (int k = 0; k < w->chunk_count && k < WIN_MAX_CHUNKS; ++k) mem_free(w->chunks[k]);
    }
    w->~Window();
    mem_free(w);
}

void win_push(Window* w) {
    w->next = stack_top;
    stack_top = w;
}

Window* win_pop() {
    Window* w = stack_top;
    if (w) stack_top = w->next;
    return w;
}

Window* win_at_point(int16_t px, int16_t py) {
    for (Window* w = stack_top; w; w = w->next) {
        if (w->x <= px && px < w->x + w->width && w->y <= py && py < w->y + w->height) return w;
    }
    return nullptr;
}

Window* win_at_mouse() {
    return win_at_point(pointer_x(), pointer_y());
}
