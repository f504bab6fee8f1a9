// The game's directory as the command line names it: a host folder, or a directory inside a
// disk image (IMAGE, IMAGE::PATH, with --partition N and --disk N).
#pragma once
#include <string>

#include "host/options.h"
#include "machine/disk/image_volume.h"

enum class GameDir { folder, image, refused };

// host_run, before the machine boots. `image` is filled for an image. A DIR that cannot be
// used is reported on standard error (one line; the directories to choose from, one a line,
// after it when the saves lie in several) and gives `refused`.
GameDir game_dir_open(const Options& o, ImageMounted& image);
