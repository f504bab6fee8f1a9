// Conventional memory of the stand-in, the heap the program's allocations come from. Tests
// limit it or make it fail after a number of allocations.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

struct Heap {
    size_t limit = 400 * 1024;  // bytes the program may hold at once
    size_t used = 0;
    long fail_after = -1;  // >= 0: that many more allocations succeed, then all fail
    uint32_t allocations = 0, failures = 0;
    std::unordered_map<void*, size_t> blocks;
};

// The program's mem_alloc: zero-filled block, or null when the heap cannot supply it.
void* heap_alloc(size_t n);
// The program's mem_free: the block back to the heap; null does nothing.
void heap_free(void* p);
// machine_halt: releases every block.
void heap_release_all();
