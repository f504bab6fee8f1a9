// What the image file needs of each host beyond the host-file calls (machine/dos/hostfile.h):
// the identity a change is checked against, and a lock over the whole file while a change is
// written. One file per host (image_file_posix.cpp, image_file_windows.cpp); image_file.cpp
// alone calls them.
#pragma once
#include <cstdint>

#include "machine/dos/hostfile.h"

// The file as this host tells one state of it from another: its size and its last write.
struct ImageIdentity {
    uint64_t size = 0;
    int64_t written = 0;  // in the host's own units (POSIX: nanoseconds; Windows: FILETIME)
};
bool image_host_identity(HostFd fd, ImageIdentity& id);

// The lock: false when another program holds one.
bool image_host_lock(HostFd fd);
void image_host_unlock(HostFd fd);
