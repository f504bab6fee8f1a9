// CRT BIOS of the stand-in (interrupt 0x18): text cursor, character-generator access mode,
// font read and the user-definable characters.
#include "machine/display/crtbios.h"

#include <cstring>

#include "machine/machine.h"

namespace {

// Function codes in AH.
enum CrtFunction : uint8_t {
    CRT_KEY_READ = 0x00,
    CRT_KEY_SENSE = 0x01,
    CRT_SHIFT_STATE = 0x02,
    CRT_SET_MODE = 0x0A,
    CRT_GET_MODE = 0x0B,
    CRT_TEXT_START = 0x0C,
    CRT_TEXT_STOP = 0x0D,
    CRT_SINGLE_AREA = 0x0E,
    CRT_CURSOR_ON = 0x11,
    CRT_CURSOR_OFF = 0x12,
    CRT_SET_CURSOR = 0x13,
    CRT_FONT_READ = 0x14,
    CRT_CLEAR_TEXT = 0x16,
    CRT_BUZZER_ON = 0x17,
    CRT_BUZZER_OFF = 0x18,
    CRT_DEFINE_CHAR = 0x1A,
    CRT_CG_MODE = 0x1B,
    CRT_GRAPH_START = 0x40,
    CRT_GRAPH_STOP = 0x41,
    CRT_GRAPH_MODE = 0x42,
};

constexpr uint32_t KANJI_RECORD = 2 + 32;
constexpr uint32_t ANK_RECORD = 2 + 16;

// The caller's buffer: the host pointer beside the registers, else BX:CX.
uint8_t* buffer_of(const Regs& r, uint32_t len) {
    if (r.ptr) return static_cast<uint8_t*>(r.ptr);
    return mem_ptr(r.bx, r.cx, len);
}

bool user_definable(uint16_t code) {
    int row = code >> 8, cell = code & 0xFF;
    return (row == 0x76 || row == 0x77) && cell >= 0x21 && cell <= 0x7E;
}

// 0x14: the pattern of DX with its two size bytes; an ANK record is 18 bytes, others 34.
void font_read(Regs& r) {
    CrtBios& crt = mach().crt;
    crt.font_reads++;
    CgPattern p = chargen_read(r.dx);
    uint32_t len = p[1] == 1 ? ANK_RECORD : KANJI_RECORD;
    if (uint8_t* out = buffer_of(r, len)) std::memcpy(out, p.data(), len);
}

// 0x1A: a 16x16 pattern for a code of the user-definable area; other codes are left alone.
void define_char(Regs& r) {
    const uint8_t* in = buffer_of(r, KANJI_RECORD);
    if (!in || !user_definable(r.dx)) return;
    CgPattern p{};
    std::memcpy(p.data(), in, KANJI_RECORD);
    p[0] = 2;  // the area holds 16x16 characters whatever the header says
    p[1] = 2;
    mach().crt.user_chars[r.dx] = p;
}

}  // namespace

void crtbios_int18(Regs& r) {
    CrtBios& crt = mach().crt;
    switch (reg_hi(r.ax)) {
        case CRT_CURSOR_ON: crt.cursor_shown = true; break;    // 0x11
        case CRT_CURSOR_OFF: crt.cursor_shown = false; break;  // 0x12
        case CRT_FONT_READ: font_read(r); break;               // 0x14
        case CRT_DEFINE_CHAR: define_char(r); break;           // 0x1A
        case CRT_CG_MODE:
            crt.cg_mode = reg_lo(r.ax);
            break;  // 0x1B
        // The keyboard goes through the DOS console, the text screen is not shown and the
        // graphics screen is set up through the graphics BIOS: these answer and do nothing.
        case CRT_KEY_READ:
        case CRT_KEY_SENSE:
        case CRT_SHIFT_STATE:
        case CRT_SET_MODE:
        case CRT_GET_MODE:
        case CRT_TEXT_START:
        case CRT_TEXT_STOP:
        case CRT_SINGLE_AREA:
        case CRT_SET_CURSOR:
        case CRT_CLEAR_TEXT:
        case CRT_BUZZER_ON:
        case CRT_BUZZER_OFF:
        case CRT_GRAPH_START:
        case CRT_GRAPH_STOP:
        case CRT_GRAPH_MODE:
        default: break;
    }
}
