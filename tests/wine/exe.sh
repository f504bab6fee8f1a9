#!/usr/bin/env bash
# The Windows editor as a command, for the X tests of a Windows build: ZRS_EXE run under
# Wine in the prefix WINEPREFIX (one per test, set by ctest), so the X scripts start, wait for
# and end it as they do the Linux binary (exec keeps the process id).
export WINEDEBUG=${WINEDEBUG:--all}
# The X scripts ask SDL for its X driver; the Windows SDL has its own, which Wine puts on X.
unset SDL_VIDEODRIVER
exec wine "$ZRS_EXE" "$@"
