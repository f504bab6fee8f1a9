// The image file's identity and lock on a POSIX host: the file's status, and an advisory
// record lock over the whole file.
#include <fcntl.h>
#include <sys/stat.h>

#include "machine/disk/image_file_host.h"

namespace {

bool lock(HostFd fd, short type) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    return ::fcntl(int(fd), F_SETLK, &l) == 0;
}

}  // namespace

bool image_host_identity(HostFd fd, ImageIdentity& id) {
    struct stat st {};
    if (::fstat(int(fd), &st) != 0) return false;
#if defined(__APPLE__)
    const timespec& t = st.st_mtimespec;
#else
    const timespec& t = st.st_mtim;
#endif
    id.size = uint64_t(st.st_size);
    id.written = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
    return true;
}

bool image_host_lock(HostFd fd) {
    return lock(fd, F_WRLCK);
}

void image_host_unlock(HostFd fd) {
    lock(fd, F_UNLCK);
}
