#include "host/sdl/x11_errors.h"

#if defined(__has_include)
#if __has_include(<X11/Xlib.h>) && __has_include(<X11/Xproto.h>) && __has_include(<dlfcn.h>)
#define ZRS_HAVE_X11_HEADERS 1
#endif
#endif

#ifdef ZRS_HAVE_X11_HEADERS
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace {

XErrorHandler previous_handler = nullptr;

int tolerant_handler(Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
    return previous_handler ? previous_handler(d, e) : 0;
}

}  // namespace

void x11_tolerate_stale_wakeups() {
    static bool installed = false;
    if (installed) return;
    // The library SDL loads later by the same name: one copy in the process, one handler.
    // It stays loaded for the life of the process.
    void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    auto set = reinterpret_cast<SetHandler>(dlsym(lib, "XSetErrorHandler"));
    if (!set) return;
    previous_handler = set(tolerant_handler);
    installed = true;
}

#else

void x11_tolerate_stale_wakeups() {}

#endif
