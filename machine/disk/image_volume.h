// From a disk image on the host to the FAT volume and directory the editor starts in: the
// container, the partition (`--partition N`, else the one holding the files the host looks
// for, else the first FAT partition), and the directory (`IMAGE::PATH`, else the one holding
// those files). Which files those are is the host's to say.
#pragma once
#include <functional>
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
    // Without a PATH: the files whose directory to start in, by name ("NAME.EXT" as stored).
    std::function<bool(const std::string&)> wanted = nullptr;
    // The web page: a device put between the disk and its volumes (its journal of changes).
    std::function<SectorDevice(const SectorDevice&)> wrap_device = nullptr;
};

struct ImageMounted {
    std::shared_ptr<FatVolume> fat;
    unsigned partition = 0;           // 0 on a floppy
    std::string dir;                  // the current directory, "\..." form
    bool no_image = false;            // refused: the file is of no image kind known here
    std::shared_ptr<ImageFile> file;  // the image file, for why a write was refused
    bool write_protected = false;     // ... and its header's write-protect flag
    // Without a PATH: whether a wanted file was found, and in how many FAT volumes (1 on a
    // floppy) it was looked for; the partitions passed over, each as a line of its own
    // ("partition 3 is FAT32, which is not read here").
    bool found = false;
    unsigned searched = 0;
    std::vector<std::string> passed_over = {};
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
