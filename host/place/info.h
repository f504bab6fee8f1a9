// `zrsedit --info DIR`: what the editor sees in a folder or a disk image, printed on standard
// output without starting the editor.
#pragma once
#include "host/options.h"

// The exit status: 0, or 2 with one line on standard error for a DIR that cannot be used.
int info_print(const Options& o);
