// The image file's identity and lock on Windows: the file's size and last-write time, and
// LockFileEx over the whole file.
#include <windows.h>

#include "machine/disk/image_file_host.h"

namespace {

HANDLE handle_of(HostFd fd) {
    return reinterpret_cast<HANDLE>(intptr_t(fd));
}

}  // namespace

bool image_host_identity(HostFd fd, ImageIdentity& id) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_of(fd), &info)) return false;
    id.size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    const FILETIME& t = info.ftLastWriteTime;
    id.written = int64_t(uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime);
    return true;
}

bool image_host_lock(HostFd fd) {
    OVERLAPPED o{};
    return LockFileEx(handle_of(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                      MAXDWORD, MAXDWORD, &o) != 0;
}

void image_host_unlock(HostFd fd) {
    OVERLAPPED o{};
    UnlockFileEx(handle_of(fd), 0, MAXDWORD, MAXDWORD, &o);
}
