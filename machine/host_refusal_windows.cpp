/*
 * Folds Windows error codes into refusals through a single switch, and a code it does not list
 * comes out as `other`.
 */
#include <windows.h>

#include "machine/host_refusal.h"

HostRefusal host_refusal_of(unsigned long code) {
    switch (code) {
        case ERROR_SUCCESS: return HostRefusal::none;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        // Windows refuses to truncate a file while a process has it mapped into memory, so this
        // counts as in use.
        case ERROR_USER_MAPPED_FILE: return HostRefusal::in_use;
        case ERROR_ACCESS_DENIED:
        case ERROR_PRIVILEGE_NOT_HELD: return HostRefusal::no_permission;
        case ERROR_WRITE_PROTECT: return HostRefusal::read_only_medium;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return HostRefusal::not_found;
        default: return HostRefusal::other;
    }
}
