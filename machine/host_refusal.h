// Why the host refused to open a file (a save file in a host folder, a disk image), in the
// terms of the host's notices: one mapping from the host's error codes, one file per host
// (host_refusal_posix.cpp: errno; host_refusal_windows.cpp: GetLastError).
#pragma once
#include <cstdint>

enum class HostRefusal : uint8_t {
    none,
    in_use,            // another program holds the file (a sharing violation, a busy file)
    no_permission,     // the user may not write it (or not read it)
    read_only_medium,  // the disk, share or mount takes no writes
    not_found,         // gone from where it was
    other,
};

// hostfile and image_file, at an open that failed: the host's code as the refusal.
HostRefusal host_refusal_of(unsigned long code);
