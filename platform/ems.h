// EMS detection and the manager calls that window storage uses (interrupt 0x67).
#pragma once
#include <cstdint>

struct EmsFrameSlot {
    uint16_t segment;
    uint16_t physical;
};

// Start-up: 1 when EMS can hold window storage (four mappable pages at or above 0xC000).
int16_t ems_detect();
// Start-up stores the result of ems_detect here; window allocation reads it.
int16_t ems_available();
void ems_available_set(int16_t v);
// The four page frames found by ems_detect, slot 0..3.
EmsFrameSlot ems_frame(int slot);

// Memory of the physical page of frame slot `slot` (16 KB), null when there is none.
uint8_t* ems_frame_memory(int slot);

// Window storage: function 0x42, unallocated page count.
uint16_t ems_free_page_count();
// Function 0x43: returns AH (0 success) and the handle.
uint8_t ems_allocate(uint16_t pages, uint16_t* handle);
// Function 0x44: logical page of handle into the physical page.
void ems_map(uint8_t physical, uint16_t logical, uint16_t handle);
// Function 0x45.
void ems_deallocate(uint16_t handle);

void ems_reset();
