// The history of replaced saves: plain files a player can find with a file manager. The store
// holds one folder per place (its name and a short hash of its full identity), and in it one
// file per kept version, named by the time it was kept and the save's own name:
//     2027-01-05T02-41-03.512345Z_SAVE0.ZRS
// Each version is written beside, synced and renamed into place, so a version is either whole
// or absent. Identical versions of a slot are kept once; the oldest go first past the bounds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How much the store keeps. The environment can change both (ZRSEDIT_HISTORY_VERSIONS,
// ZRSEDIT_HISTORY_MB).
struct HistoryBounds {
    size_t per_file = 50;          // versions of one file of one place
    uint64_t total = 64ull << 20;  // bytes of versions in the whole store
};
HistoryBounds history_bounds_from_env();

// The store of this user: $XDG_STATE_HOME/zrsedit/history (~/.local/state/...), or
// %LOCALAPPDATA%\zrsedit\history on Windows; "" when the host names no such folder.
std::string history_default_root();

// One place's folder in a store.
struct HistoryPlace {
    std::string root;      // the store ("" when no history is kept)
    std::string folder;    // root/NAME-HASH
    std::string identity;  // what the hash is of: path, partition, disk, folder inside
};
// `path` absolute; `partition` and `disk` 0 where they do not apply; `inner` the folder inside
// an image ("" for a host folder).
HistoryPlace history_place(const std::string& root, const std::string& path, unsigned partition,
                           unsigned disk, const std::string& inner);

// The name a version is kept under: "SAVEn.ZRS" or "SAVEn.old" for a save file's name in any
// case of letters; "" for any other name (which the history does not keep).
std::string history_file_name(const std::string& name);

struct HistoryVersion {
    std::string path;     // the version's file
    std::string file;     // SAVEn.ZRS or SAVEn.old
    int64_t kept_us = 0;  // when it was kept, microseconds since 1970 (UTC)
    uint64_t size = 0;
};

// Keeps `bytes` (the file `name` as it was, modified at `modified` seconds since 1970) in the
// place's folder before it is replaced. An identical version of the same slot is kept once
// (it becomes the newest); then the bounds are applied. False with the reason when the
// version could not be kept.
bool history_keep(const HistoryPlace& place, const std::string& name,
                  const std::vector<uint8_t>& bytes, int64_t modified, const HistoryBounds& bounds,
                  std::string& error);

// The versions of slot `slot` (0..9; -1 for every slot) of a place, newest first: both the
// save's and its backup's.
std::vector<HistoryVersion> history_list(const HistoryPlace& place, int slot);

// A version's bytes and file time (seconds since 1970); false when it cannot be read.
bool history_read(const HistoryVersion& v, std::vector<uint8_t>& bytes, int64_t& modified);

// The slot (0..9) a kept name belongs to.
int history_slot(const std::string& file);
