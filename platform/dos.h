// DOS services other than the console: files, interrupt vectors, memory, program exit,
// interrupt flag and port output.
#pragma once
#include <cstddef>
#include <cstdint>

#include "machine/regs.h"

// File access modes of dos_open.
constexpr int DOS_READ = 0;
constexpr int DOS_WRITE = 1;
constexpr int DOS_READ_WRITE = 2;

// Opens an existing file (function 0x3D); handle, or -1.
int dos_open(const char* name, int mode);
// Creates or truncates a file as an ordinary file (function 0x3C); handle, or -1.
int dos_create(const char* name);
int dos_close(int handle);
// Bytes read or written, -1 on failure (functions 0x3F, 0x40).
long dos_read(int handle, void* buffer, size_t n);
long dos_write(int handle, const void* buffer, size_t n);
// DOS file attribute bits.
constexpr uint16_t DOS_ATTR_READ_ONLY = 0x01;
constexpr uint16_t DOS_ATTR_DIRECTORY = 0x10;
// Attributes of a file or directory by name (function 0x4300); 0, or -1 when there is none.
int dos_get_attributes(const char* name, uint16_t* attributes);
// Last-modification date and time in DOS packed form (function 0x5700); 0 on success.
int dos_file_time(int handle, uint16_t* date, uint16_t* time);
// The PATH environment variable ("" when unset) and its list separator.
const char* dos_path_env();
char dos_path_separator();

// Interrupt vectors (functions 0x35 and 0x25).
FarAddr dos_get_vector(uint8_t vector);
void dos_set_vector(uint8_t vector, FarAddr handler);
// Far address of one of the program's interrupt routines.
FarAddr program_entry(void (*handler)());

// Software interrupt with a register record (the mouse driver's services).
void soft_int(uint8_t vector, Regs& r);
// Calls the routine at a far address as an interrupt would (the timer hook's chaining).
void far_call_interrupt(FarAddr target);
// Far address of a block of the program's data handed to a service by segment and offset.
FarAddr data_far_address(const void* block, uint32_t len);

// Ends the program with the status (function 0x4C); does not return.
[[noreturn]] void dos_exit(int status);

// Heap: zero-filled block or null; mem_free(null) does nothing.
void* mem_alloc(size_t n);
void mem_free(void* p);

// Interrupt flag.
void cpu_cli();
void cpu_sti();

// I/O port output.
void port_out(uint16_t port, uint8_t value);
