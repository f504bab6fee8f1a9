/*
 * Ties the machine's DOS to the history store: `wants` picks the file names, `keep` passes on the
 * replaced file, and both serve the one place held in place_kept.
 */
#include "host/saves/keeper.h"

#include "host/saves/save_place.h"
#include "machine/machine.h"

namespace {

HistoryPlace place_kept;

bool wants(void*, const std::string& name) {
    return !history_file_name(name).empty();
}

void keep(void*, const DosReplaced& old) {
    history_keep_replaced(place_kept, old);
}

}  // namespace

void history_install(const Options& o, GameDir where, const ImageMounted& image) {
    const bool scripted = !options_user_drives(o);
    place_kept = history_place_for(o, where, image, scripted);
    // Without a history folder the hook is assigned empty, which clears one from an earlier boot.
    DosReplaceHook hook;
    if (!place_kept.folder.empty()) {
        hook.wants = wants;
        hook.keep = keep;
    }
    mach().dos.replace_hook = hook;
}
