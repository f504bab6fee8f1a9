// The game's directory as the command line names it: a host folder, or a directory inside a
// disk image (IMAGE, IMAGE::PATH, with --partition N and --disk N).
#pragma once
#include <string>
#include <vector>

#include "host/options.h"
#include "machine/disk/image_volume.h"

enum class GameDir { folder, image, refused };

// host_run, before the machine boots, and for a place dropped on the window. `image` is filled
// for an image. A DIR that cannot be used is reported on standard error, or into `lines` when
// given (one line; the directories to choose from, one a line, after it when the saves lie in
// several) and gives `refused`.
GameDir game_dir_open(const Options& o, ImageMounted& image,
                      std::vector<std::string>* lines = nullptr);

// host_run: the image file DIR names (DIR itself, or IMAGE of IMAGE::PATH); "" for a folder.
std::string game_dir_image(const std::string& dir);

// host_run, for a window run started without DIR: whether the folder holds any of SAVE0.ZRS
// to SAVE9.ZRS (in any case of letters, as the DOS finds them).
bool folder_has_saves(const std::string& dir);
