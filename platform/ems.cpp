// EMS detection and the expanded-memory manager calls (interrupt 0x67).
#include "platform/ems.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "machine/machine.h"
#include "platform/dos.h"

namespace {

constexpr uint8_t EMS_INT = 0x67;
constexpr uint16_t EMS_FRAME_MIN_SEGMENT = 0xC000;
constexpr char EMS_DEVICE_NAME[8] = {'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'};

// ems_detect does not set this; its result has to be stored through ems_available_set.
int16_t available = 0;
std::array<EmsFrameSlot, 4> frames{};

Regs ems_call(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    int86(EMS_INT, r);
    return r;
}

}  // namespace

// Returns 1 only when the manager answers and four page frames at or above EMS_FRAME_MIN_SEGMENT
// are found; they are then kept in `frames` for ems_frame.
int16_t ems_detect() {
    // The manager's device name sits at offset 10 of its interrupt's segment.
    FarAddr v = dos_get_vector(EMS_INT);
    const uint8_t* name = mem_ptr(v.seg, 10, sizeof EMS_DEVICE_NAME);
    if (!name || std::memcmp(name, EMS_DEVICE_NAME, sizeof EMS_DEVICE_NAME) != 0) return 0;

    // Asked only after the name matched, since without a manager the vector may lead to no EMS
    // service.
    if (reg_hi(ems_call(0x4000).ax) != 0) return 0;  // status

    // Each entry takes 4 bytes, a segment word and a physical page word, so 4 pages need 16 bytes.
    uint16_t count = ems_call(0x5801).cx;  // number of mappable physical pages
    auto* buffer = static_cast<uint8_t*>(mem_alloc(size_t(count) * 4));
    if (!buffer) return 0;

    Regs r;
    r.ax = 0x5800;  // mappable physical address array into ES:DI
    r.ptr = buffer;
    int86(EMS_INT, r);
    if (reg_hi(r.ax) != 0 || r.cx < 3) {
        mem_free(buffer);
        return 0;
    }

    // Never walk past the entries the buffer was sized for.
    size_t entries = std::min<size_t>(r.cx, count);
    int filled = 0;
    for (size_t i = 0; i < entries && filled < 4; i++) {
        const uint8_t* e = buffer + 4 * i;
        uint16_t seg = uint16_t(e[0] | (e[1] << 8));
        uint16_t phys = uint16_t(e[2] | (e[3] << 8));
        // Frames keep the manager's order, and lower segments are passed over without using up a
        // slot. The entry {0xC400, 1} arrives as bytes 00 C4 01 00.
        if (seg >= EMS_FRAME_MIN_SEGMENT) frames[size_t(filled++)] = EmsFrameSlot{seg, phys};
    }
    mem_free(buffer);
    return filled == 4 ? 1 : 0;
}

int16_t ems_available() {
    return available;
}
void ems_available_set(int16_t v) {
    available = v;
}

EmsFrameSlot ems_frame(int slot) {
    // Segment 0 stands for no frame, which ems_frame_memory turns into null.
    if (slot < 0 || slot >= int(frames.size())) return EmsFrameSlot{0, 0};
    return frames[size_t(slot)];
}

uint8_t* ems_frame_memory(int slot) {
    EmsFrameSlot f = ems_frame(slot);
    return f.segment ? mem_ptr(f.segment, 0, 16384) : nullptr;
}

uint16_t ems_free_page_count() {
    return ems_call(0x4200).bx;
}

uint8_t ems_allocate(uint16_t pages, uint16_t* handle) {
    Regs r = ems_call(0x4300, pages);
    // Stored whatever the status, so the handle counts only when the returned status is 0.
    if (handle) *handle = r.dx;
    return reg_hi(r.ax);
}

void ems_map(uint8_t physical, uint16_t logical, uint16_t handle) {
    // `physical` is the manager's page number as found in an EmsFrameSlot, which need not equal
    // the slot index. Page 2 gives AX 0x4402.
    ems_call(uint16_t(0x4400 | physical), logical, handle);
}

void ems_deallocate(uint16_t handle) {
    ems_call(0x4500, 0, handle);
}

void ems_reset() {
    // Forgets the detection results only; pages still allocated stay with the manager until
    // ems_deallocate.
    available = 0;
    frames = {};
}
