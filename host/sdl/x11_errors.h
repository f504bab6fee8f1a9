// The window front end on X: protocol errors that are SDL's own and harmless to the editor
// must not end the process.
#pragma once

// window_open, before SDL starts its video where X may be used: puts a handler in front of
// Xlib's own that passes on every error but a BadWindow of a SendEvent. It must come before
// SDL, which keeps the handler it found and puts it back before closing its connections. SDL wakes
// its own event wait by sending an event to the window over a second connection; when the window is
// destroyed just after (the editor ends at the key that woke it), the server can take the destroy
// first, and Xlib's default handler would end the process with status 1 at the close of that
// connection. Nothing here sends events itself, so such an error can only be that wake-up. Does
// nothing where X is not in use or not built in.
void x11_tolerate_stale_wakeups();
