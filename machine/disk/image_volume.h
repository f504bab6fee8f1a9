// From a disk image on the host to the FAT volume and directory the editor starts in: the
// container, the partition (`--partition N`, else the one holding the saves, else the first
// FAT partition), and the directory (`IMAGE::PATH`, else the one holding the saves).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "machine/disk/fat.h"
#include "machine/disk/image_file.h"

struct ImageRequest {
    std::string image;       // the image file
    std::string dir;         // PATH inside the image; empty: find the save files' directory
    bool dir_given = false;  // `IMAGE::PATH` (also `IMAGE::` for the root)
    unsigned disk = 0;       // `--disk N` (0: the first)
    unsigned partition = 0;  // `--partition N` (0: not given)
};

struct ImageMounted {
    std::shared_ptr<FatVolume> fat;
    unsigned partition = 0;           // 0 on a floppy
    std::string dir;                  // the current directory, "\..." form
    bool no_image = false;            // refused: the file is of no image kind known here
    std::shared_ptr<ImageFile> file;  // the image file, for why a write was refused
};

// The host, for a DIR that is a file. False with the reason in `error` (one line), and with
// `several` listing the directories when the saves lie in more than one place: each as an
// argument that opens it ("IMAGE::PATH", with "--partition N " before it on a hard disk with
// more than one FAT partition).
bool image_volume_open(const ImageRequest& req, ImageMounted& out, std::string& error,
                       std::vector<std::string>& several);

// The host: splits a DIR argument into image and PATH at its first "::" whose left side is
// an existing file; false when there is none.
bool image_split_arg(const std::string& arg, std::string& image, std::string& dir);
