// The game's directory as the command line names it: a host folder, or a directory inside a
// disk image (IMAGE, IMAGE::PATH, with --partition N and --disk N).
#pragma once
#include <string>
#include <vector>

#include "host/options.h"
#include "host/place/image_volume.h"
#include "host/place/places.h"

enum class GameDir { folder, image, refused };

// host_run, before the machine boots, and for a place dropped on the window. `image` is filled
// for an image. A DIR that cannot be used is reported on standard error, or into `lines` when
// given (one line; the directories to choose from, one a line, after it when the saves lie in
// several) and gives `refused`. An image named alone in which no save file was found is used,
// and `note` gets the line that says so (also written on standard error when `lines` is not
// given), for a front end that shows it to a user without a console.
GameDir game_dir_open(const Options& o, ImageMounted& image, std::string& note,
                      std::vector<std::string>* lines = nullptr);

// The window front end, for a place given at the start, dropped or picked: a save file
// (SAVE0.ZRS to SAVE9.ZRS, in any case of letters) stands for the folder holding it, as the
// chooser takes it; any other argument is returned as it is. The headless runner refuses a
// save file, as it refuses any file that is no disk image.
std::string place_for_window(const std::string& arg);

// The image search's name test: the editor's save files, SAVE0.ZRS to SAVE9.ZRS.
bool is_save_file_name(const std::string& name);

// The line for an image named alone in which `image` found no save file: it names the image
// and where the saves were looked for. Empty when they were found.
std::string image_no_save_line(const std::string& path, const ImageMounted& image);

// The session, for the title and the places file: the place DIR opened as `where` (the image
// `image`), its path from the root and the directory inside an image in the host's text.
Place game_dir_place(const std::string& dir, GameDir where, const ImageMounted& image);

// host_run: the image file DIR names (DIR itself, or IMAGE of IMAGE::PATH); "" for a folder.
std::string game_dir_image(const std::string& dir);

// host_run, for a window run started without DIR: whether the folder holds any of SAVE0.ZRS
// to SAVE9.ZRS (in any case of letters, as the DOS finds them).
bool folder_has_saves(const std::string& dir);
