/*
 * Compares the machine's screen with kept copies to find what must be shown or captured again. The
 * row check keeps planes and palette in the caller's watch; the screenshot keeps a flat byte
 * record and captures only when that record differs.
 */
#include "host/live/frame.h"

#include <cstring>

#include "machine/machine.h"

namespace {

// Everything the kept picture depends on, to skip converting an unchanged screen again (the
// editor asks for input far more often than it draws).
void raw_state(const Machine& m, std::vector<uint8_t>& out) {
    out.clear();
    for (const auto& plane : m.planes) out.insert(out.end(), plane.begin(), plane.end());
    for (uint16_t v : m.lio.palette) {
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t(v >> 8));
    }
    const MouseDriver& d = m.mouse;
    // The saved position and bytes enter the record only while the pointer is shown, so leftovers
    // of a hidden one cause no new capture.
    out.push_back(d.shown);
    if (d.shown) {
        for (int16_t v : {d.saved_x, d.saved_y}) {
            out.push_back(uint8_t(v & 0xFF));
            out.push_back(uint8_t(uint16_t(v) >> 8));
        }
        out.insert(out.end(), d.saved.begin(), d.saved.end());
    }
}

}  // namespace

FrameRows frame_check(FrameWatch& w) {
    const Machine& m = mach();
    FrameRows r;
    if (!w.have_shown || m.lio.palette != w.palette) {
        r.all = true;
        r.y1 = SCREEN_H;
    } else {
        for (int y = 0; y < SCREEN_H; y++) {
            const size_t at = size_t(y) * (SCREEN_W / 8);
            for (size_t p = 0; p < 4; p++) {
                if (std::memcmp(&m.planes[p][at], &w.planes[p][at], SCREEN_W / 8) != 0) {
                    // y1 is 0 only until the first differing row; changes in rows 5 and 9 alone
                    // give [5, 10), unchanged rows between included.
                    if (r.y1 == 0) r.y0 = y;
                    r.y1 = y + 1;
                    break;
                }
            }
        }
    }
    if (r.changed()) {
        w.planes = m.planes;
        w.palette = m.lio.palette;
        w.have_shown = true;
    }
    return r;
}

void shot_keep(ShotFrame& s) {
    // Static so that the swap below hands back the old record's storage for reuse.
    static std::vector<uint8_t> now;
    raw_state(mach(), now);
    if (s.captured && now == s.raw) return;
    s.raw.swap(now);
    screen_capture(s.frame);
    s.captured = true;
}
