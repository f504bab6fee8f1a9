// A place's save files for the commands: opening a place as the editor's DIR is opened, its
// slots read, and a save written with the editor's own safety (the file it replaces first to
// SAVEn.old as the editor writes it, and to the history).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/place/image.h"
#include "host/saves/history.h"
#include "machine/dos/dos.h"

struct SavePlace {
    std::string arg;  // as given on the command line
    GameDir where = GameDir::folder;
    ImageMounted image;
    Volume volume;
    HistoryPlace history;
    // Where the page keeps its history in place of the store (null: the store above).
    void (*keep)(const DosReplaced& old) = nullptr;
};

// The place `arg` with the options' --partition and --disk; false with the one line.
bool save_place_open(const Options& o, const std::string& arg, SavePlace& out, std::string& error);

// The history store the options name for a place opened from `o`: --history-dir, else the
// user's; none for a scripted run without --history-dir (`scripted`).
HistoryPlace history_place_for(const Options& o, GameDir where, const ImageMounted& image,
                               bool scripted);

// The file `name` of the place's current directory, as it is now; false when there is none
// (`exists` false) or it cannot be read (`exists` true).
bool save_place_read(const SavePlace& p, const std::string& name, DosReplaced& out, bool& exists);

// Keeps a file about to be replaced in the place's history; on failure the host's notice line
// says that the history could not be kept, and the write goes on.
void history_keep_replaced(const HistoryPlace& h, const DosReplaced& old);

// Writes `bytes` (SAVE_SIZE of them) as slot `slot`'s save file (0..9) of the place, with the
// file time `date`/`time`: as the editor saves, the file it replaces first to its backup and
// both replaced files to the history; a new file where there was none. False with the one
// line when nothing could be written (or, for a write that failed half-way, what is left).
bool save_place_write(SavePlace& p, int slot, const std::vector<uint8_t>& bytes, uint16_t date,
                      uint16_t time, std::string& error);

// Tests: called just before the first change of each save_place_write (another program
// writing the image meanwhile).
void save_place_set_before_write(void (*fn)());
