// Drops files onto an X window as a file manager does, through the XDND protocol: Enter with
// the text/uri-list type, Position over the window, Drop once the window's Status says it
// takes it, the uri list given when the window asks for the selection, until Finished.
// Usage: x_drop WINDOW_ID PATH... (WINDOW_ID decimal, as xdotool prints it; absolute paths).
// Prints "accepted" or "refused" (the window's Finished or Status) and exits 0; 1 when the
// window does not answer within ten seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr long XDND_VERSION = 5;

struct Atoms {
    Atom aware, selection, enter, position, status, drop, finished, copy, uri_list;
};

Atoms atoms(Display* d) {
    auto a = [d](const char* name) { return XInternAtom(d, name, False); };
    return {a("XdndAware"),    a("XdndSelection"),  a("XdndEnter"),
            a("XdndPosition"), a("XdndStatus"),     a("XdndDrop"),
            a("XdndFinished"), a("XdndActionCopy"), a("text/uri-list")};
}

void send(Display* d, Window target, Atom type, const long (&l)[5]) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    for (int i = 0; i < 5; i++) e.xclient.data.l[i] = l[i];
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

// file:// URIs, the bytes outside the unreserved set written as %HH.
std::string uri_of(const std::string& path) {
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            char h[4];
            std::snprintf(h, sizeof h, "%%%02X", c);
            out += h;
        }
    }
    return out;
}

long target_version(Display* d, Window w, Atom aware) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    long v = -1;
    if (XGetWindowProperty(d, w, aware, 0, 1, False, AnyPropertyType, &type, &format, &n, &after,
                           &data) == Success &&
        data && n == 1 && format == 32)
        v = long(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: x_drop WINDOW_ID PATH...\n", stderr);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fputs("x_drop: cannot open the display\n", stderr);
        return 2;
    }
    const Atoms a = atoms(d);
    const Window target = Window(std::strtoul(argv[1], nullptr, 10));
    std::string list;
    for (int i = 2; i < argc; i++) list += uri_of(argv[i]) + "\r\n";

    const long version = target_version(d, target, a.aware);
    if (version < 3) {
        std::fputs("x_drop: the window takes no drops (no XdndAware)\n", stderr);
        return 1;
    }
    const long use = version < XDND_VERSION ? version : XDND_VERSION;
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, a.selection, source, CurrentTime);

    int root_x = 0, root_y = 0;
    Window child = None;
    XTranslateCoordinates(d, target, DefaultRootWindow(d), 20, 20, &root_x, &root_y, &child);

    send(d, target, a.enter, {long(source), use << 24, long(a.uri_list), 0, 0});
    send(d, target, a.position,
         {long(source), 0, (long(root_x) << 16) | long(root_y), CurrentTime, long(a.copy)});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool dropped = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!XPending(d)) {
            struct timespec nap = {0, 10 * 1000 * 1000};
            nanosleep(&nap, nullptr);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.message_type == a.status && !dropped) {
            if (!(e.xclient.data.l[1] & 1)) {
                std::puts("refused");
                return 0;
            }
            send(d, target, a.drop, {long(source), 0, CurrentTime, 0, 0});
            dropped = true;
        } else if (e.type == ClientMessage && e.xclient.message_type == a.finished) {
            // Version 5 says in its second word whether the drop was taken.
            const bool taken = use < 5 || (e.xclient.data.l[1] & 1);
            std::puts(taken ? "accepted" : "refused");
            return 0;
        } else if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            reply.xselection.property = None;
            if (r.target == a.uri_list) {
                const Atom property = r.property != None ? r.property : r.target;
                XChangeProperty(d, r.requestor, property, a.uri_list, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()),
                                int(list.size()));
                reply.xselection.property = property;
            }
            XSendEvent(d, r.requestor, False, NoEventMask, &reply);
            XFlush(d);
        }
    }
    std::fputs("x_drop: the window did not answer\n", stderr);
    return 1;
}
