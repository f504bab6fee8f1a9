/*
 * Folds errno values into refusals through a single switch, and a code it does not list comes out
 * as `other`.
 */
#include <cerrno>

#include "machine/host_refusal.h"

HostRefusal host_refusal_of(unsigned long code) {
    switch (int(code)) {
        case 0: return HostRefusal::none;
        case EBUSY:
        case ETXTBSY:
        case EAGAIN: return HostRefusal::in_use;
        case EACCES:
        case EPERM: return HostRefusal::no_permission;
        case EROFS: return HostRefusal::read_only_medium;
        case ENOENT:
        // ENOTDIR means a part of the path is not a directory, so no file can exist below it.
        case ENOTDIR: return HostRefusal::not_found;
        default: return HostRefusal::other;
    }
}
