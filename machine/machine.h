// The stand-in PC-9801: one record of devices, built from a configuration for each run or
// test, reached by the platform code through real-mode addresses and software interrupts.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/display/crtbios.h"
#include "machine/display/fontrom.h"
#include "machine/display/lio.h"
#include "machine/dos/dos.h"
#include "machine/ems.h"
#include "machine/heap.h"
#include "machine/input/console.h"
#include "machine/input/mouse.h"
#include "machine/regs.h"

// Segments of the four graphics planes (colour bits 0 to 3).
constexpr uint16_t PLANE_SEGMENT[4] = {0xA800, 0xB000, 0xB800, 0xE000};
constexpr uint32_t PLANE_BYTES = 32000;

// Where the program's own code and data appear in the address space. Data blocks are laid
// one after the other from PROGRAM_DATA_SEGMENT, each at offset 0 of its own segment, and end
// below PROGRAM_DATA_END so that none can stand where the planes or EMS frames are.
constexpr uint16_t PROGRAM_CODE_SEGMENT = 0x1000;
constexpr uint16_t PROGRAM_DATA_SEGMENT = 0x2000;
constexpr uint16_t PROGRAM_DATA_END = 0xA000;

struct MachineConfig {
    bool mouse = true;
    int mouse_numbering = MOUSE_NUMBERING_WORDS;
    bool ems = true;
    bool ems_name_ok = true;
    uint8_t ems_status = 0;
    uint16_t ems_pages = 256;  // free pages
    uint16_t ems_total_pages = 256;
    // Mappable physical page array (segment, physical page number), in the manager's order.
    std::vector<std::pair<uint16_t, uint16_t>> ems_frames = {
        {0xC000, 0}, {0xC400, 1}, {0xC800, 2}, {0xCC00, 3}};
    uint8_t lio_fail_status = 0;  // non-zero: a failing graphics BIOS
    std::string ank_font = CHARGEN_DEFAULT_ANK;
    std::string kanji_font = CHARGEN_DEFAULT_KANJI;
    // A character-generator dump that serves the codes it holds in place of the fonts above.
    std::shared_ptr<const FontRom> font_rom;
    // The drive the DOS works on; when it has no operations, the host folder `current_dir`.
    Volume volume;
    std::string current_dir = ".";
    std::string path_env;
    uint64_t disk_free = UINT64_MAX;
    DosFault dos_fault;  // a disk fault to inject (tests)
    size_t heap_limit = 400 * 1024;
    bool realtime = false;  // the periodic tick from the host's clock (else only machine_tick)
};

// The input pump: called whenever the program asks for input (console status or read, mouse
// state query). `blocking` is true while the program waits for a key byte that must come.
// The front end hands input to the machine here; it may throw to end the run.
struct InputPump {
    void (*fn)(void* ctx, bool blocking) = nullptr;
    void* ctx = nullptr;
};

// Thrown when the program waits for input that can never come (a script ran out).
struct InputExhausted {};

// A handler of the program installed in the vector table (one per registered entry).
using ProgramHandler = void (*)();

struct Machine {
    MachineConfig config;
    std::array<std::array<uint8_t, PLANE_BYTES>, 4> planes{};
    std::array<uint8_t, 0x100> rom_lio{};           // F990:0000, the graphics BIOS entry table
    std::array<uint8_t, 0x20> ems_driver_header{};  // the EMS driver's segment, offset 0
    std::array<FarAddr, 256> vectors{};
    std::vector<ProgramHandler> program_handlers;  // at PROGRAM_CODE_SEGMENT:4*i
    struct Mapped {
        const void* host;
        uint32_t len;
        uint16_t seg;
    };
    std::vector<Mapped> program_data;  // each at seg:0
    bool interrupts_enabled = true;
    uint32_t ticks_pending = 0;    // ticks raised while interrupts were disabled
    uint64_t ticks_delivered = 0;  // ticks that reached vector 0x15
    uint64_t ticks_chained = 0;    // ticks that reached the machine's own 0x15 service
    uint64_t clock_us_last = 0;    // realtime clock bookkeeping (microseconds)
    std::vector<std::pair<uint16_t, uint8_t>> port_writes;
    std::vector<std::string> trace;  // facility calls, "int 18 ah=12", for tests
    bool trace_on = false;
    InputPump pump;

    Lio lio;
    CrtBios crt;
    Console con;
    Dos dos;
    MouseDriver mouse;
    EmsManager ems;
    Heap heap;
};

// host_run, before the program starts (and each test): builds a fresh machine from the
// configuration and makes it the current one. Fonts must be readable (chargen_open); on failure
// returns false with the reason and leaves no machine.
bool machine_boot(const MachineConfig& config, std::string* error = nullptr);
// The devices, the platform wrappers and the front ends, whenever they need state: the
// current machine (boot first).
Machine& mach();
// The font read and the EMS frames, which may be asked before a boot: is there a machine?
bool machine_booted();
// host_run when the program has ended, and machine_boot before it builds the next: releases
// the current machine (files closed, heap and EMS freed).
void machine_halt();

// The platform wrappers (planes, ROM table, EMS) and the devices reading their buffers: host
// pointer of `len` bytes at seg:off, null when they do not lie within one mapped area
// (planes, EMS page frames, ROM, the EMS driver header, program data).
uint8_t* mem_ptr(uint16_t seg, uint16_t off, uint32_t len = 1);

// The platform wrappers, for every service they issue: software interrupt; dispatches through
// the vector table to a machine service or a program handler. Also delivers due realtime ticks.
void int86(uint8_t vector, Regs& r);
// int86, the tick delivery and far_call_interrupt (the caret's chaining): calls the routine
// at a far address as an interrupt would.
void machine_call_far(FarAddr target, Regs& r);

// program_entry: registers a program handler (an interrupt routine of the program); returns its
// far address.
FarAddr machine_program_entry(ProgramHandler fn);
// data_far_address and the graphics BIOS wrappers (parameter block, tile): maps a block of
// the program's data into the address space; returns its far address, or
// 0000:0000 (where nothing is mapped) when the program's data area is full.
FarAddr machine_map_data(const void* host, uint32_t len);

// cpu_cli: interrupt flag cleared (CLI).
void machine_cli();
// cpu_sti: interrupt flag set (STI); ticks raised while disabled are delivered now.
void machine_sti();

// The scripted runner's tick steps, and machine_clock_poll: raises n periodic interrupts of
// vector 0x15 (the virtual clock of scripted runs).
void machine_tick(uint32_t n);
// Realtime runs, from int86 and the window front end's input requests: raises the ticks due
// at 120 Hz since the last call, at most MACHINE_CLOCK_CATCH_UP_TICKS of them.
void machine_clock_poll();
constexpr uint32_t MACHINE_CLOCK_CATCH_UP_TICKS = 120 * 600;

// port_out: I/O port output, recorded.
void machine_outp(uint16_t port, uint8_t value);

// Called by the devices when the program asks for input.
void machine_request_input(bool blocking);

// Every input pump (the script's, the window's and the page's, the tests'): everything handed
// to the machine has been taken, so the next input may be handed. The console queue is empty
// and the last change of the mouse has been seen by the state queries it needs, two for a
// button, so that a press is not released before a poll busy with the other button's change
// has let it through (without a driver nobody can see it). `key_read`: the program is in a
// read that blocks, which takes only a key byte, so only the queue counts.
bool machine_input_taken(bool key_read = false);

// dos_int21 and the console, for the calls tests follow: appends to the facility trace when
// tracing is on.
void machine_trace(const std::string& line);
