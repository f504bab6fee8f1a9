// The history's hook in the machine's DOS: every SAVEn.ZRS and SAVEn.old that the editor is
// about to replace, cut or delete is kept in the history store first.
#pragma once
#include "host/options.h"
#include "host/place/image.h"

// host_run, after each boot of the machine on a place: the hook for that place, keeping into
// --history-dir, else the user's store; a scripted run without --history-dir keeps none.
void history_install(const Options& o, GameDir where, const ImageMounted& image);
