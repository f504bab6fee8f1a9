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

// font_load and the save files (labels, reading, writing): opens an existing file (function
// 0x3D); handle, or -1.
int dos_open(const char* name, int mode);
// save_write: creates or truncates a file as an ordinary file (function 0x3C); handle, or -1.
int dos_create(const char* name);
// Every opener, when done with its file (function 0x3E); -1 when the file could not be
// flushed to the disk (it is closed all the same).
int dos_close(int handle);
// save_write, for a backup it made but could not write whole: deletes a file (function
// 0x41); 0, or -1.
int dos_delete(const char* name);
// font_load, slot_labels_build, save_read: bytes read, -1 on failure (function 0x3F).
int64_t dos_read(int handle, void* buffer, size_t n);
// save_write and con_write_line: bytes written, -1 on failure (function 0x40).
int64_t dos_write(int handle, const void* buffer, size_t n);
// DOS file attribute bits.
constexpr uint16_t DOS_ATTR_READ_ONLY = 0x01;
constexpr uint16_t DOS_ATTR_DIRECTORY = 0x10;
// The save-file search, for each candidate name: attributes of a file or directory (function
// 0x4300); 0, or -1 when there is none.
int dos_get_attributes(const char* name, uint16_t* attributes);
// slot_labels_build, for each file found: last-modification date and time in DOS packed form
// (function 0x5700); 0 on success.
int dos_file_time(int handle, uint16_t* date, uint16_t* time);
// The save-file search, when a file is not in the current directory: the PATH environment
// variable ("" when unset)...
const char* dos_path_env();
// ... and its list separator.
char dos_path_separator();

// ems_detect (the manager's segment) and caret_hook_install (the handler to chain to): the
// interrupt vector's far address (function 0x35).
FarAddr dos_get_vector(uint8_t vector);
// lio_init, caret_hook_install and caret_hook_remove: sets an interrupt vector (function 0x25).
void dos_set_vector(uint8_t vector, FarAddr handler);
// lio_init and caret_hook_install, before setting a vector: far address of one of the
// program's interrupt routines.
FarAddr program_entry(void (*handler)());

// The mouse wrappers, for every driver service: software interrupt with a register record.
void soft_int(uint8_t vector, Regs& r);
// caret_tick, on every tick: calls the routine at a far address as an interrupt would (chaining).
void far_call_interrupt(FarAddr target);
// mouse_set_shape: far address of a block of the program's data handed to a service by
// segment and offset.
FarAddr data_far_address(const void* block, uint32_t len);

// app_init when it refuses to start, and fatal_exit: ends the program with the status
// (function 0x4C); does not return.
[[noreturn]] void dos_exit(int status);

// Window storage, snapshots, menus, zone registrations and ems_detect: zero-filled block from
// the heap, or null.
void* mem_alloc(size_t n);
// The same owners when they let go; mem_free(null) does nothing.
void mem_free(void* p);

// caret_show and caret_hide, around their caret_update: interrupts off...
void cpu_cli();
// ... and on again.
void cpu_sti();

// lio_screen, after the screen mode is set: I/O port output.
void port_out(uint16_t port, uint8_t value);
