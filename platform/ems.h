// EMS detection and the manager calls that window storage uses (interrupt 0x67).
#pragma once
#include <cstdint>

struct EmsFrameSlot {
    uint16_t segment;
    uint16_t physical;
};

// Start-up: 1 when EMS can hold window storage (four mappable pages at or above 0xC000).
int16_t ems_detect();
// win_alloc, for every window: whether window storage may come from EMS.
int16_t ems_available();
// Start-up: stores the result of ems_detect.
void ems_available_set(int16_t v);
// win_chunk_ptr and ems_frame_memory: the four page frames found by ems_detect, slot 0..3.
EmsFrameSlot ems_frame(int slot);

// Window storage, to reach a mapped chunk: memory of the physical page of frame slot `slot`
// (16 KB), null when there is none.
uint8_t* ems_frame_memory(int slot);

// win_alloc, before it asks for pages: function 0x42, unallocated page count.
uint16_t ems_free_page_count();
// win_alloc: function 0x43, returns AH (0 success) and the handle.
uint8_t ems_allocate(uint16_t pages, uint16_t* handle);
// win_chunk_ptr, for every chunk it hands out: function 0x44, logical page of handle into the
// physical page.
void ems_map(uint8_t physical, uint16_t logical, uint16_t handle);
// win_free: function 0x45, the handle's pages released.
void ems_deallocate(uint16_t handle);

// ui_reset, before each run: detection results and frames forgotten.
void ems_reset();
