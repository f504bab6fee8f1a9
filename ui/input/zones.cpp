// Hot zones: runs of text cells that light up under the pointer, and the one wait for input.
#include "ui/input/zones.h"

#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "ui/input/caret.h"
#include "ui/input/mouse.h"
#include "ui/text/text.h"

namespace {

ZoneSet* head = nullptr;
int16_t lit_index = -1;
const ZoneSet* lit_set = nullptr;
const HotZone* lit_array = nullptr;  // kept apart: the node may be gone when it is asked for

struct ZoneHit {
    const ZoneSet* set = nullptr;
    int16_t index = -1;
};

bool eligible(const ZoneSet* s, const Window* w) {
    if (s->window == w) return true;
    return s->window == screen_window() && fkey_zone_count() > 0;
}

// The zone under the pointer position left by the last poll; a covered spot gives up its node.
ZoneHit zone_under_pointer(const Window* w) {
    int16_t px = pointer_x(), py = pointer_y();
    for (const ZoneSet* s = head; s; s = s->next) {
        if (!eligible(s, w)) continue;
        const Window* sw = s->window;
        if (sw->cell_w == 0 || sw->cell_h == 0) continue;  // no cells, nothing to hit
        int c = (px - sw->x) / sw->cell_w - 1;
        int dy = py - sw->y - sw->title_h;
        int r = dy >= 0 ? dy / sw->cell_h : -1;
        for (int16_t i = 0; s->zones[i].width != 0; i++) {
            const HotZone& z = s->zones[i];
            if (z.row != r || c < z.column || c >= z.column + z.width) continue;
            Window* top = win_at_mouse();
            if (top == sw || top == nullptr) return ZoneHit{s, i};
            break;  // another window covers the spot: try the next node
        }
    }
    return ZoneHit{};
}

void invert_lit() {
    const HotZone& z = lit_set->zones[lit_index];
    zone_invert(lit_set->window, z.column, z.row, z.width, lit_set->mask);
}

// The lit cells to whoever reads the screen's words (their box as zone_invert finds it).
void tell_lit() {
    const WordsSeen& seen = words_seen();
    if (!seen.lit) return;
    if (lit_index == -1 || !lit_set) {
        seen.lit(0, 0, 0, 0);
        return;
    }
    const Window* w = lit_set->window;
    const HotZone& z = lit_set->zones[lit_index];
    seen.lit(int16_t((w->x / 8 + z.column + 1) * 8), int16_t(w->y + w->title_h + z.row * w->cell_h),
             int16_t(z.width * 8), w->cell_h);
}

}  // namespace

void zones_add(Window* w, const HotZone* zones, int16_t highlight) {
    if (!zones) return;
    auto* node = static_cast<ZoneSet*>(mem_alloc(sizeof(ZoneSet)));
    if (!node) return;  // silent: these zones simply never light up
    node->window = w;
    node->zones = zones;
    node->mask = highlight < 0 ? 0 : uint16_t((highlight ^ w->bg) & 0xFFFF);
    node->next = head;
    head = node;
}

void zones_remove(const HotZone* zones) {
    if (!zones) return;
    for (ZoneSet** link = &head; *link; link = &(*link)->next) {
        if ((*link)->zones == zones) {
            ZoneSet* node = *link;
            *link = node->next;
            if (lit_set == node) lit_set = nullptr;
            mem_free(node);
            return;
        }
    }
}

void zone_invert(Window* w, int16_t column, int16_t row, int16_t width, uint16_t mask) {
    if (mask == 0) return;
    int o = (w->y + w->title_h + row * w->cell_h) * 80 + w->x / 8 + column + 1;
    for (int k = 0; k < plane_count(); k++) {
        if (!(mask & (1u << k))) continue;
        uint8_t* p = plane(k);
        for (int line = 0; line < w->cell_h; line++) {
            int start = o + line * 80;
            for (int j = 0; j < width; j++) {
                int b = start + j;
                // Bytes outside the plane are left alone rather than written past its end.
                if (b >= 0 && b < PLANE_SIZE) p[b] ^= 0xFF;
            }
        }
    }
}

EventCode evt_wait(Window* w, int16_t caret) {
    if (caret) caret_show();
    mouse_show();
    lit_index = -1;
    lit_set = nullptr;
    lit_array = nullptr;
    bios_cg_mode(0);
    EventCode event;
    do {
        ZoneHit hit = zone_under_pointer(w);
        if (hit.set != lit_set || hit.index != lit_index) {
            if (lit_index != -1) {
                mouse_hide();
                invert_lit();
                mouse_show();
            }
            lit_index = hit.index;
            lit_set = hit.set;
            lit_array = hit.set ? hit.set->zones : nullptr;
            if (lit_index != -1) {
                mouse_hide();
                invert_lit();
                mouse_show();
            }
            tell_lit();
        }
        event = evt_poll();
    } while (event == 0);
    bios_cg_mode(1);
    mouse_hide();
    if (lit_index != -1) {
        invert_lit();
        EventCode code = lit_set->zones[lit_index].code;
        if (code != 0 && (event == EV_RBUTTON || event == EV_LBUTTON)) event = code;
    }
    if (caret) caret_hide();
    return event;
}

EventCode evt_wait_key(Window* w) {
    txt_locate(w, 0, 0);
    return evt_wait(w, 0);
}

int16_t hot_zone() {
    return lit_index;
}
const HotZone* hot_zone_array() {
    return lit_index == -1 ? nullptr : lit_array;
}
const ZoneSet* zone_list() {
    return head;
}

void zones_reset() {
    // The nodes came from the machine's heap, which a fresh machine has already released.
    head = nullptr;
    lit_index = -1;
    lit_set = nullptr;
    lit_array = nullptr;
}
