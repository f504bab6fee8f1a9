// The host's own plain lines beside the editor's screens: what only the host knows (a drop
// refused, an image another program changed or holds, read-only save files, no save file),
// in Japanese for a Japanese user and in English otherwise. Each goes to standard error, and
// where no console shows that, to the window (its title, or a message box for those the
// user must read before going on).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/place/image_volume.h"
#include "host/place/places.h"

// The window front end, while it is open: how it shows a line (`alert`: one to be read now).
using NoticeShow = void (*)(const std::string& line, bool alert);
void notice_set_window(NoticeShow show);

// Everyone with something to say: one line (without "zrsedit: "); `said` when it is on
// standard error already, so that only the window shows it.
void notice(const std::string& line, bool alert, bool said = false);

// The texts, in the user's language.
std::string notice_slot_open();
std::string notice_several(size_t count, const std::string& first);
std::string notice_cannot_open(const std::string& why);
std::string notice_no_saves(const std::string& name);
// A place picked in the start-up dialog that cannot be opened, and why (the lines that say so,
// which name it).
std::string notice_cannot_use(const std::string& why);
// The fonts cannot be read (`missing`: their paths), with what to do about it on this host.
std::string notice_fonts_missing(const std::vector<std::string>& missing, const std::string& hint);

// The pumps, at each input request of a window run or scripted run: when the DOS refused a
// call since the last look, says why where the host knows it (the image changed on the disk,
// replaced or deleted, or is held by another program, the image or the save files are
// read-only, the image's header marks it write-protected, the volume stopped after an undo
// that failed or another program's writes during a change).
void notice_watch_refusals();
// host_run, at each start of the editor: what the watch needs to know of the place.
void notice_place_opened(const Place& place, const ImageMounted* image);
