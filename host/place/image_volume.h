// From a disk image on the host to the FAT volume and directory the editor starts in, as the
// host chooses them from what the machine found (machine/disk/image_survey.h): the disk of a
// D88 holding several (`--disk N`, else the first; saves on the others are listed with the
// `--disk N` that opens them), the partition (`--partition N`, else the one holding them, else the
// first FAT partition), and the directory (`IMAGE::PATH`, else the one holding them). Every word
// about the options is said here. Names inside an image are Shift-JIS; the host's text is UTF-8,
// converted on the way in and out through the one CP932 table.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/disk/fat.h"
#include "machine/disk/image_file.h"

struct ImageRequest {
    std::string image;       // the image file
    std::string dir;         // PATH inside the image (the host's text); empty: find the saves
    bool dir_given = false;  // `IMAGE::PATH` (also `IMAGE::` for the root)
    unsigned disk = 0;       // `--disk N` (0: not given)
    unsigned partition = 0;  // `--partition N` (0: not given)
    // Without a PATH: the files whose directory to start in, by name ("NAME.EXT" as stored).
    std::function<bool(const std::string&)> wanted = nullptr;
    // The web page: a device put between the disk and its volumes (its journal of changes).
    std::function<SectorDevice(const SectorDevice&)> wrap_device = nullptr;
    // Without --disk: the other disks of a D88 holding several searched too, their saves
    // listed with the --disk N that opens them (the page, which cannot name a disk, says no).
    bool other_disks = true;
};

struct ImageMounted {
    std::shared_ptr<FatVolume> fat;
    unsigned partition = 0;           // 0 on a floppy
    std::string dir;                  // the current directory, "\..." as the volume spells it
    bool no_image = false;            // refused: the file is of no image kind known here
    std::shared_ptr<ImageFile> file;  // the image file, for why a write was refused
    bool write_protected = false;     // ... and its header's write-protect flag
    // Without a PATH: whether a wanted file was found, and in how many FAT volumes (1 on a
    // floppy) it was looked for; the partitions passed over, each as a line of its own
    // ("partition 3 is FAT32, which is not read here").
    bool found = false;
    unsigned searched = 0;
    std::vector<std::string> passed_over = {};
    unsigned disk = 0;       // the disk opened of a D88 holding several (0: the file holds one)
    unsigned disks = 1;      // how many disks the file holds
    bool all_disks = false;  // without a PATH: the saves were looked for on every one
    // Refused with several places to choose from: the options each needs before its
    // IMAGE::PATH ("--partition 2 ", "--disk 3 "; "" where none), in the order of `several`.
    std::vector<std::string> several_options = {};
};

// The host, for a DIR that is a file. False with the reason in `error` (one line), and with
// `several` listing the directories when the saves lie in more than one place: each as the
// IMAGE::PATH that opens it, with the options it needs in `out.several_options`.
bool image_volume_open(const ImageRequest& req, ImageMounted& out, std::string& error,
                       std::vector<std::string>& several);

// The host: splits a DIR argument into image and PATH at its first "::" whose left side is
// an existing file; false when there is none.
bool image_split_arg(const std::string& arg, std::string& image, std::string& dir);

// The host's text of a name inside an image (Shift-JIS), for every line and title.
std::string image_name_text(const std::string& sjis);
