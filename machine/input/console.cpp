// The DOS console of the stand-in: the keyboard queue behind the programmable key definitions,
// standard output to the host, and the console extension on interrupt 0xDC.
#include "machine/input/console.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "machine/machine.h"
#include "machine/sjis.h"

namespace {

// Layout of the key-definition block.
constexpr int KEYDEF_FKEY_SIZE = 16;   // f1..f10 at 0, SHIFT+f1..f10 at 160
constexpr int KEYDEF_EDIT_BASE = 320;  // ROLL UP .. SHIFT+HOME/CLR, in PcKey order
constexpr int KEYDEF_EDIT_SIZE = 6;

constexpr uint8_t ESC = 0x1B;
constexpr uint8_t BEL = 0x07;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// An escape sequence longer than this is not one the console knows; it goes out as it came.
constexpr size_t ESC_MAX = 16;

Console& con() {
    return mach().con;
}

// The editing keys' entries follow each other in the order of the PcKey values.
static_assert(PCKEY_SHIFT_HOME - PCKEY_ROLLUP == 10 && PCKEY_ROLLUP == PCKEY_SHIFT_F10 + 1);

// Where a programmable key's entry starts and how many bytes it may send.
bool keydef_entry(PcKey key, int& offset, int& max_len) {
    if (key >= PCKEY_F1 && key <= PCKEY_SHIFT_F10) {
        offset = KEYDEF_FKEY_SIZE * (key - PCKEY_F1);
        max_len = KEYDEF_FKEY_SIZE - 1;
        return true;
    }
    if (key >= PCKEY_ROLLUP && key <= PCKEY_SHIFT_HOME) {
        offset = KEYDEF_EDIT_BASE + KEYDEF_EDIT_SIZE * (key - PCKEY_ROLLUP);
        max_len = KEYDEF_EDIT_SIZE - 1;
        return true;
    }
    return false;
}

void put_entry(std::array<uint8_t, KEYDEF_SIZE>& defs, int offset, std::string_view s) {
    std::memcpy(&defs[size_t(offset)], s.data(), s.size());
}

struct KeyName {
    const char* name;
    PcKey key;
};

constexpr KeyName KEY_NAMES[] = {
    {"F1", PCKEY_F1},
    {"F2", PCKEY_F2},
    {"F3", PCKEY_F3},
    {"F4", PCKEY_F4},
    {"F5", PCKEY_F5},
    {"F6", PCKEY_F6},
    {"F7", PCKEY_F7},
    {"F8", PCKEY_F8},
    {"F9", PCKEY_F9},
    {"F10", PCKEY_F10},
    {"SHIFT+F1", PCKEY_SHIFT_F1},
    {"SHIFT+F2", PCKEY_SHIFT_F2},
    {"SHIFT+F3", PCKEY_SHIFT_F3},
    {"SHIFT+F4", PCKEY_SHIFT_F4},
    {"SHIFT+F5", PCKEY_SHIFT_F5},
    {"SHIFT+F6", PCKEY_SHIFT_F6},
    {"SHIFT+F7", PCKEY_SHIFT_F7},
    {"SHIFT+F8", PCKEY_SHIFT_F8},
    {"SHIFT+F9", PCKEY_SHIFT_F9},
    {"SHIFT+F10", PCKEY_SHIFT_F10},
    {"ROLLUP", PCKEY_ROLLUP},
    {"ROLLDOWN", PCKEY_ROLLDOWN},
    {"INS", PCKEY_INS},
    {"DEL", PCKEY_DEL},
    {"UP", PCKEY_UP},
    {"LEFT", PCKEY_LEFT},
    {"RIGHT", PCKEY_RIGHT},
    {"DOWN", PCKEY_DOWN},
    {"HOME", PCKEY_HOME},
    {"HELP", PCKEY_HELP},
    {"SHIFT+HOME", PCKEY_SHIFT_HOME},
    {"RETURN", PCKEY_RETURN},
    {"ESC", PCKEY_ESC},
    {"BS", PCKEY_BS},
    {"TAB", PCKEY_TAB},
    {"SPACE", PCKEY_SPACE},
};

bool sjis_lead(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool sjis_trail(uint8_t b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Everything the host sees passes here.
void emit(const std::string& utf8) {
    Console& c = con();
    c.output += utf8;
    if (c.echo_to_host && !utf8.empty()) {
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        std::fflush(stdout);
    }
}

void emit_sjis(const std::string& sjis) {
    bool ascii = true;
    for (char ch : sjis) ascii = ascii && uint8_t(ch) < 0x80;
    emit(ascii ? sjis : sjis_to_utf8(sjis));
}

// A complete escape sequence: the two control strings of the function-key line are the
// console's own business; every other sequence goes to the host unchanged.
void finish_escape() {
    Console& c = con();
    if (c.esc_pending == "\x1b[>1h") {
        c.fkey_line_shown = false;
        machine_trace("con fkey-line off");
    } else if (c.esc_pending == "\x1b[>1l") {
        c.fkey_line_shown = true;
        machine_trace("con fkey-line on");
    } else {
        emit(c.esc_pending);
    }
    c.esc_pending.clear();
}

// Feeds one byte to an escape sequence in progress; false when the byte cannot belong to it
// (the sequence so far has then been passed on and the byte is still to be written).
bool escape_byte(uint8_t b) {
    Console& c = con();
    bool csi = c.esc_pending.size() >= 2 && c.esc_pending[1] == '[';
    if (b < 0x20 || b > 0x7E) {
        emit(c.esc_pending);
        c.esc_pending.clear();
        return false;
    }
    c.esc_pending += char(b);
    if (c.esc_pending.size() == 2) {
        if (b == '[') return true;       // control sequence: parameters follow
        if (b >= 0x30) finish_escape();  // ESC and one final byte
        return true;                     // else an intermediate byte
    }
    bool final_byte = csi ? (b >= 0x40) : (b >= 0x30);
    if (final_byte) {
        finish_escape();
    } else if (c.esc_pending.size() >= ESC_MAX) {
        emit(c.esc_pending);
        c.esc_pending.clear();
    }
    return true;
}

}  // namespace

std::array<uint8_t, KEYDEF_SIZE> console_default_keydefs() {
    // The console's own definitions: function keys send ESC and a letter (lower case with
    // SHIFT), the cursor and erase keys control codes, the rest ESC and a letter of their own.
    std::array<uint8_t, KEYDEF_SIZE> d{};
    constexpr char FKEY_LETTERS[] = "STUVWEJPQZ";
    constexpr char SHIFT_FKEY_LETTERS[] = "stuvwejpqz";
    for (int i = 0; i < 10; i++) {
        const char plain[] = {'\x1b', FKEY_LETTERS[i]};
        const char shifted[] = {'\x1b', SHIFT_FKEY_LETTERS[i]};
        put_entry(d, KEYDEF_FKEY_SIZE * i, std::string_view(plain, 2));
        put_entry(d, KEYDEF_FKEY_SIZE * (10 + i), std::string_view(shifted, 2));
    }
    constexpr std::string_view EDIT_KEYS[] = {
        "\x1bR",  // ROLL UP
        "\x1bY",  // ROLL DOWN
        "\x1bI",  // INS
        "\x7f",   // DEL
        "\x0b",   // cursor up
        "\x08",   // cursor left
        "\x0c",   // cursor right
        "\x0a",   // cursor down
        "\x1a",   // HOME/CLR
        "\x1bH",  // HELP
        "\x1e",   // SHIFT + HOME/CLR
    };
    for (int i = 0; i < 11; i++)
        put_entry(d, KEYDEF_EDIT_BASE + KEYDEF_EDIT_SIZE * i, EDIT_KEYS[i]);
    return d;
}

void console_press(PcKey key) {
    Console& c = con();
    int offset = 0, max_len = 0;
    if (keydef_entry(key, offset, max_len)) {
        // The entry is zero-terminated; its last byte is the terminator's place, so an entry
        // without one sends at most its size less one.
        for (int i = 0; i < max_len && c.keydefs[size_t(offset + i)] != 0; i++)
            c.queue.push_back(c.keydefs[size_t(offset + i)]);
        return;
    }
    switch (key) {
        case PCKEY_RETURN: c.queue.push_back(0x0D); break;
        case PCKEY_ESC: c.queue.push_back(0x1B); break;
        case PCKEY_BS: c.queue.push_back(0x08); break;
        case PCKEY_TAB: c.queue.push_back(0x09); break;
        case PCKEY_SPACE: c.queue.push_back(0x20); break;
        default:
            if (key >= PCKEY_CTRL_A && key < PCKEY_CTRL_A + 26)
                c.queue.push_back(uint8_t(0x01 + (key - PCKEY_CTRL_A)));
            break;
    }
}

void console_feed(const uint8_t* bytes, size_t n) {
    Console& c = con();
    c.queue.insert(c.queue.end(), bytes, bytes + n);
}

bool console_key_from_name(const std::string& name, PcKey& key) {
    for (const KeyName& k : KEY_NAMES) {
        if (name == k.name) {
            key = k.key;
            return true;
        }
    }
    if (name.size() == 6 && name.compare(0, 5, "CTRL+") == 0 && name[5] >= 'A' && name[5] <= 'Z') {
        key = PcKey(PCKEY_CTRL_A + (name[5] - 'A'));
        return true;
    }
    return false;
}

bool console_key_waiting() {
    return !con().queue.empty();
}

uint8_t console_read_byte() {
    // The pump either queues something or throws when nothing can ever come.
    while (con().queue.empty()) machine_request_input(true);
    Console& c = con();
    uint8_t b = c.queue.front();
    c.queue.pop_front();
    return b;
}

void console_write_byte(uint8_t b) {
    Console& c = con();
    if (!c.sjis_pending.empty()) {
        std::string pair = c.sjis_pending;
        c.sjis_pending.clear();
        if (sjis_trail(b)) {
            emit_sjis(pair + char(b));
            return;
        }
        emit_sjis(pair);  // a lead byte without its trail: undecodable
    }
    if (c.cr_pending) {
        c.cr_pending = false;
        if (b == LF) {
            emit("\n");
            return;
        }
        emit("\r");
    }
    if (!c.esc_pending.empty() && escape_byte(b)) return;
    switch (b) {
        case ESC: c.esc_pending = char(ESC); break;
        case BEL: c.bells++; break;  // the buzzer sounds; nothing is printed
        case CR: c.cr_pending = true; break;
        default:
            if (sjis_lead(b))
                c.sjis_pending = char(b);
            else
                emit_sjis(std::string(1, char(b)));
            break;
    }
}

// int 0xDC: console extension, function in CL.
void console_intdc(Regs& r) {
    Console& c = con();
    switch (reg_lo(r.cx)) {
        case 0x0C:  // read the key definitions: AX = 0 gives the whole block at DS:DX
            if (r.ax == 0 && r.ptr) std::memcpy(r.ptr, c.keydefs.data(), KEYDEF_SIZE);
            break;
        case 0x0D:  // write the key definitions: AX = 0 replaces the whole block from DS:DX
            if (r.ax == 0 && r.ptr) std::memcpy(c.keydefs.data(), r.ptr, KEYDEF_SIZE);
            break;
        case 0x10:  // console output control, function in AH
            switch (reg_hi(r.ax)) {
                case 0x03:  // cursor to DL = column, DH = row
                    c.cursor_col = reg_lo(r.dx);
                    c.cursor_row = reg_hi(r.dx);
                    break;
                case 0x0A:  // erase screen: DL = 2 the whole text screen
                    if (reg_lo(r.dx) == 2) c.text_clears++;
                    break;
                default: break;  // other output controls change nothing the machine shows
            }
            break;
        default: break;  // other console functions: nothing the stand-in keeps
    }
}
