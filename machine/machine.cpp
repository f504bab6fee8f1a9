/*
 * Keeps the one emulated machine alive between boot and halt, and carries the program's
 * interrupts, far calls and memory addresses to the handlers and buffers behind them. An interrupt
 * looks up its far address in the vector table and then takes the same path as a direct far call,
 * which picks the handler by segment and offset. The periodic tick also goes through its vector,
 * so a program can hook it; ticks raised while interrupts are off are counted and delivered later.
 * Boot has to succeed before any call that does not test for a machine first.
 */
#include "machine/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "machine/dos/hostfile.h"

namespace {

std::unique_ptr<Machine> current;

// Machine services sit at this segment, offset 4 x their service number.
constexpr uint16_t SERVICE_SEGMENT = 0xFD00;
constexpr uint16_t SERVICE_IRET = 0xFF;  // a lone interrupt return
constexpr uint16_t SERVICE_TICK = 0x15;  // the mouse interface's periodic interrupt
constexpr uint16_t EMS_ENTRY_OFFSET = 0x0040;

// Service 0x21 gets offset 0x84; machine_call_far divides the offset by 4 to get the number back,
// so both must keep the same spacing.
FarAddr service_addr(uint16_t n) {
    return FarAddr{SERVICE_SEGMENT, uint16_t(n * 4)};
}

// A steady clock cannot step back when the host's time is set, which would make the unsigned
// difference in machine_clock_poll wrap to a huge count.
uint64_t now_us() {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void deliver_tick() {
    Machine& m = *current;
    m.ticks_delivered++;
    Regs r;
    machine_call_far(m.vectors[0x15], r);
}

}  // namespace

// The previous machine is torn down before the fonts are opened, so a failed boot leaves no
// machine at all. The error pointer may be null.
bool machine_boot(const MachineConfig& config, std::string* error) {
    machine_halt();
    std::string err;
    if (!chargen_open(config.ank_font, config.kanji_font, err)) {
        if (error) *error = err;
        return false;
    }
    current = std::make_unique<Machine>();
    Machine& m = *current;
    m.config = config;

    // Table of four-byte entries, each with its offset stored low byte first: entry 0 at bytes 6
    // and 7, entry 15 at 66 and 67.
    for (int k = 0; k < 16; k++) {
        uint16_t e = lio_rom_entry(k);
        m.rom_lio[6 + 4 * k] = uint8_t(e & 0xFF);
        m.rom_lio[7 + 4 * k] = uint8_t(e >> 8);
    }
    // Every vector first gets the lone return, so an interrupt without a service, such as 0x33
    // with the mouse configured off, leaves the registers as they were.
    for (auto& v : m.vectors) v = service_addr(SERVICE_IRET);
    m.vectors[0x15] = service_addr(SERVICE_TICK);
    m.vectors[0x18] = service_addr(0x18);
    m.vectors[0x21] = service_addr(0x21);
    m.vectors[0xDC] = service_addr(0xDC);
    if (config.mouse) m.vectors[0x33] = service_addr(0x33);

    m.mouse.installed = config.mouse;
    m.mouse.numbering = config.mouse_numbering;
    m.mouse.x = 320;
    m.mouse.y = 200;

    EmsManager& e = m.ems;
    e.present = config.ems;
    e.name_ok = config.ems_name_ok;
    e.status = config.ems_status;
    e.free_pages = config.ems_pages;
    e.total_pages = std::max(config.ems_total_pages, config.ems_pages);
    for (auto [seg, phys] : config.ems_frames) e.frames.push_back(EmsFrame{seg, phys, 0, 0});
    if (config.ems) {
        m.vectors[0x67] = FarAddr{e.driver_segment, EMS_ENTRY_OFFSET};
        if (config.ems_name_ok) std::memcpy(&m.ems_driver_header[10], "EMMXXXX0", 8);
    }

    m.lio.fail_status = config.lio_fail_status;
    // Every kind of volume writes host files (a folder's, or the image file).
    host_files_init();
    m.dos.volume = config.volume.ops ? config.volume : volume_host(config.current_dir);
    m.dos.path_env = config.path_env;
    m.dos.disk_free = config.disk_free;
    m.dos.fault = config.dos_fault;
    m.heap.limit = config.heap_limit;
    m.con.keydefs = console_default_keydefs();
    // Set last, so the time spent booting is not owed as ticks.
    m.clock_us_last = now_us();
    return true;
}

Machine& mach() {
    return *current;
}
bool machine_booted() {
    return current != nullptr;
}

// Does nothing without a machine, which lets boot call it first. Files and heap go while the
// machine still exists.
void machine_halt() {
    if (!current) return;
    dos_close_all();
    heap_release_all();
    current.reset();
}

// Gives the host address of len bytes at seg:off, or null unless the whole range lies inside one
// region. Regions are tried in order and the first match wins.
uint8_t* mem_ptr(uint16_t seg, uint16_t off, uint32_t len) {
    Machine& m = *current;
    uint32_t lin = (uint32_t(seg) << 4) + off;
    // Compares by subtraction, so a huge len cannot wrap round and pass.
    auto within = [&](uint32_t base, uint32_t size) {
        return lin >= base && lin - base <= size && len <= size - (lin - base);
    };
    for (int k = 0; k < 4; k++) {
        uint32_t base = uint32_t(PLANE_SEGMENT[k]) << 4;
        if (within(base, PLANE_BYTES)) return &m.planes[k][lin - base];
    }
    if (within(uint32_t(LIO_ROM_SEGMENT) << 4, m.rom_lio.size()))
        return &m.rom_lio[lin - (uint32_t(LIO_ROM_SEGMENT) << 4)];
    uint32_t drv = uint32_t(m.ems.driver_segment) << 4;
    if (m.ems.present && within(drv, m.ems_driver_header.size()))
        return &m.ems_driver_header[lin - drv];
    if (uint8_t* p = ems_frame_ptr(lin, len)) return p;
    for (const Machine::Mapped& d : m.program_data) {
        uint32_t base = uint32_t(d.seg) << 4;
        if (within(base, d.len))
            return const_cast<uint8_t*>(static_cast<const uint8_t*>(d.host)) + (lin - base);
    }
    return nullptr;
}

void machine_call_far(FarAddr a, Regs& r) {
    Machine& m = *current;
    if (a.seg == PROGRAM_CODE_SEGMENT) {
        size_t i = a.off / 4;
        if (i < m.program_handlers.size() && m.program_handlers[i]) m.program_handlers[i]();
        return;
    }
    if (a.seg == LIO_ROM_SEGMENT) {
        for (int k = 0; k < 16; k++) {
            if (a.off == lio_rom_entry(k)) {
                lio_service(k, r);
                return;
            }
        }
        return;
    }
    if (m.ems.present && a.seg == m.ems.driver_segment && a.off == EMS_ENTRY_OFFSET) {
        ems_int67(r);
        return;
    }
    if (a.seg != SERVICE_SEGMENT) return;  // nothing there: behaves as an interrupt return
    switch (a.off / 4) {
        // Reached directly while the default vector stands, or when a program's own tick handler
        // passes the call on.
        case 0x15: m.ticks_chained++; break;  // the mouse interface acknowledges its tick
        case 0x18: crtbios_int18(r); break;
        case 0x21: dos_int21(r); break;
        case 0x33: mouse_int33(r); break;
        case 0xDC: console_intdc(r); break;
        default: break;
    }
}

void int86(uint8_t vector, Regs& r) {
    Machine& m = *current;
    // Ticks owed run before the service, so a program that keeps issuing interrupts also keeps its
    // clock going.
    if (m.config.realtime) machine_clock_poll();
    if (m.trace_on) {
        char line[64];
        std::snprintf(line, sizeof line, "int %02X ax=%04X cx=%04X", vector, r.ax, r.cx);
        m.trace.push_back(line);
    }
    machine_call_far(m.vectors[vector], r);
}

// A function registered twice keeps its first address; the third distinct one gets offset 8.
FarAddr machine_program_entry(ProgramHandler fn) {
    Machine& m = *current;
    for (size_t i = 0; i < m.program_handlers.size(); i++)
        if (m.program_handlers[i] == fn) return FarAddr{PROGRAM_CODE_SEGMENT, uint16_t(4 * i)};
    m.program_handlers.push_back(fn);
    return FarAddr{PROGRAM_CODE_SEGMENT, uint16_t(4 * (m.program_handlers.size() - 1))};
}

FarAddr machine_map_data(const void* host, uint32_t len) {
    Machine& m = *current;
    for (const Machine::Mapped& d : m.program_data)
        if (d.host == host && d.len >= len) return FarAddr{d.seg, 0};
    // The next free paragraph after the last block; every block takes at least one.
    uint32_t seg = PROGRAM_DATA_SEGMENT;
    if (!m.program_data.empty()) {
        const Machine::Mapped& last = m.program_data.back();
        // A 20-byte block takes (20 + 15) / 16 = 2 paragraphs, so the next starts two segments on.
        // The 64-bit sum keeps a very large length from wrapping.
        seg = last.seg + std::max<uint32_t>(1, uint32_t((uint64_t(last.len) + 15) / 16));
    }
    uint64_t end = (uint64_t(seg) << 4) + len;
    if (end > uint64_t(PROGRAM_DATA_END) << 4) return FarAddr{0, 0};
    m.program_data.push_back(Machine::Mapped{host, len, uint16_t(seg)});
    return FarAddr{uint16_t(seg), 0};
}

void machine_cli() {
    current->interrupts_enabled = false;
}

void machine_sti() {
    Machine& m = *current;
    m.interrupts_enabled = true;
    // Interrupts are tested again each round because a tick handler may turn them off; the
    // remaining ticks then stay pending. Counting down before delivery keeps a nested machine_sti
    // from delivering the same tick twice.
    while (m.ticks_pending > 0 && m.interrupts_enabled) {
        m.ticks_pending--;
        deliver_tick();
    }
}

void machine_tick(uint32_t n) {
    Machine& m = *current;
    for (uint32_t i = 0; i < n; i++) {
        if (m.interrupts_enabled)
            deliver_tick();
        else
            m.ticks_pending++;
    }
}

void machine_clock_poll() {
    Machine& m = *current;
    // In microseconds: a tick's 8 1/3 ms rounded to whole milliseconds ran the clock at 125 Hz.
    uint64_t now = now_us();
    // Every tick owed since the last look is raised, so the program's count stays right however
    // long the front end slept; beyond ten minutes (the host was suspended) the rest is dropped.
    uint64_t due = (now - m.clock_us_last) * 120 / 1000000;
    if (due == 0) return;
    // Advances by whole ticks and carries the rest: 20000 us gives 2 ticks and 16666 us, leaving
    // 3334 for the next poll. It must precede machine_tick, whose handlers may poll again through
    // int86 and would count the same ticks twice. The uncapped count is used, so dropped ticks do
    // not return.
    m.clock_us_last += due * 1000000 / 120;
    machine_tick(uint32_t(std::min<uint64_t>(due, MACHINE_CLOCK_CATCH_UP_TICKS)));
}

void machine_outp(uint16_t port, uint8_t value) {
    Machine& m = *current;
    m.port_writes.emplace_back(port, value);
    if (m.trace_on) {
        char line[32];
        std::snprintf(line, sizeof line, "out %02X=%02X", port, value);
        m.trace.push_back(line);
    }
}

// A blocking pump call must queue a byte or throw, since console_read_byte repeats it until the
// queue fills. Without a pump, a non-blocking request simply returns.
void machine_request_input(bool blocking) {
    Machine& m = *current;
    if (m.pump.fn) {
        m.pump.fn(m.pump.ctx, blocking);
        return;
    }
    // Nobody can ever answer a read that must block: end the run instead of hanging.
    if (blocking) throw InputExhausted{};
}

// Unread console bytes always hold input back. With the queue empty, a key read passes at once;
// otherwise an installed mouse must have had its state queries. A button change needs two, and a
// pump asking from within such a query sees the count before that query lowers it.
bool machine_input_taken(bool key_read) {
    const Machine& m = *current;
    if (!m.con.queue.empty()) return false;
    return key_read || !m.mouse.installed || mouse_change_seen();
}

void machine_trace(const std::string& line) {
    if (current && current->trace_on) current->trace.push_back(line);
}
