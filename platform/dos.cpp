// DOS services through interrupt 0x21, and the few direct machine facilities (heap, interrupt
// flag, ports) the editor needs.
#include "platform/dos.h"

#include <algorithm>

#include "machine/dos/hostfile.h"
#include "machine/machine.h"

namespace {

constexpr uint8_t DOS_INT = 0x21;

bool carry(const Regs& r) {
    return (r.flags & FLAG_CARRY) != 0;
}

// The largest transfer one read or write call can carry in CX.
constexpr size_t DOS_MAX_TRANSFER = 0xFFFF;

// Functions 0x3F and 0x40. Transfers beyond what CX holds are split; a short count ends it.
int64_t transfer(uint16_t function, int handle, uint8_t* p, size_t n) {
    int64_t total = 0;
    do {
        size_t part = std::min(n, DOS_MAX_TRANSFER);
        Regs r;
        r.ax = function;
        r.bx = uint16_t(handle);
        r.cx = uint16_t(part);
        r.ptr = p;
        int86(DOS_INT, r);
        if (carry(r)) return -1;
        total += r.ax;
        if (r.ax < part) break;
        p += part;
        n -= part;
    } while (n > 0);
    return total;
}

}  // namespace

int dos_open(const char* name, int mode) {
    Regs r;
    r.ax = uint16_t(0x3D00 | (mode & 0xFF));  // open existing file
    r.ptr = const_cast<char*>(name);
    int86(DOS_INT, r);
    return carry(r) ? -1 : int(r.ax);
}

int dos_create(const char* name) {
    Regs r;
    r.ax = 0x3C00;  // create or truncate
    r.cx = 0;       // ordinary file
    r.ptr = const_cast<char*>(name);
    int86(DOS_INT, r);
    return carry(r) ? -1 : int(r.ax);
}

int dos_close(int handle) {
    Regs r;
    r.ax = 0x3E00;
    r.bx = uint16_t(handle);
    int86(DOS_INT, r);
    return carry(r) ? -1 : 0;
}

int dos_delete(const char* name) {
    Regs r;
    r.ax = 0x4100;  // delete file
    r.ptr = const_cast<char*>(name);
    int86(DOS_INT, r);
    return carry(r) ? -1 : 0;
}

int64_t dos_read(int handle, void* buffer, size_t n) {
    return transfer(0x3F00, handle, static_cast<uint8_t*>(buffer), n);
}

int64_t dos_write(int handle, const void* buffer, size_t n) {
    // The buffer is only read by the write.
    return transfer(0x4000, handle, const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)), n);
}

int dos_get_attributes(const char* name, uint16_t* attributes) {
    Regs r;
    r.ax = 0x4300;  // get file attributes
    r.ptr = const_cast<char*>(name);
    int86(DOS_INT, r);
    if (carry(r)) return -1;
    if (attributes) *attributes = r.cx;
    return 0;
}

int dos_file_time(int handle, uint16_t* date, uint16_t* time) {
    Regs r;
    r.ax = 0x5700;  // get date and time
    r.bx = uint16_t(handle);
    int86(DOS_INT, r);
    if (carry(r)) return -1;
    if (date) *date = r.dx;
    if (time) *time = r.cx;
    return 0;
}

const char* dos_path_env() {
    return mach().dos.path_env.c_str();
}

// The stand-in's PATH is the host's, so its entries are separated as the host separates them.
char dos_path_separator() {
    return host_path_separator();
}

FarAddr dos_get_vector(uint8_t vector) {
    Regs r;
    r.ax = uint16_t(0x3500 | vector);
    int86(DOS_INT, r);
    return FarAddr{r.es, r.bx};
}

void dos_set_vector(uint8_t vector, FarAddr handler) {
    Regs r;
    r.ax = uint16_t(0x2500 | vector);
    r.ds = handler.seg;
    r.dx = handler.off;
    int86(DOS_INT, r);
}

FarAddr program_entry(void (*handler)()) {
    return machine_program_entry(handler);
}

void dos_exit(int status) {
    Regs r;
    r.ax = uint16_t(0x4C00 | (status & 0xFF));
    int86(DOS_INT, r);
    // Function 0x4C never comes back; should the vector have been diverted, end all the same.
    throw DosExit{status};
}

void* mem_alloc(size_t n) {
    return heap_alloc(n);
}
void mem_free(void* p) {
    heap_free(p);
}

void cpu_cli() {
    machine_cli();
}
void cpu_sti() {
    machine_sti();
}

void port_out(uint16_t port, uint8_t value) {
    machine_outp(port, value);
}

void soft_int(uint8_t vector, Regs& r) {
    int86(vector, r);
}

void far_call_interrupt(FarAddr target) {
    Regs r;
    machine_call_far(target, r);
}

FarAddr data_far_address(const void* block, uint32_t len) {
    return machine_map_data(block, len);
}
