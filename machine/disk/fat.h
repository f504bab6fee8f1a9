// A FAT12/16/32 volume on a sector device, as the stand-in DOS's volume kind for disk images.
// Every change is planned on the FAT as the disk holds it when the change begins (another
// program may have written the image), written so that a power cut leaves each file old or
// new (a file's new bytes in free clusters, the FAT copies and FAT32's FSInfo, its entry
// switched in one write, the old clusters freed; synced after each kind), and undone sector by
// sector when any part of it fails. Clusters the container holds no data in are never written:
// met free, or let go of by a file, they are marked bad with the change's FAT write.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/disk/device.h"
#include "machine/dos/volume.h"

struct FatVolume;

// The host, once it has the device of a floppy or a partition: null with one line saying what
// is wrong in `error` when the volume cannot be used.
std::shared_ptr<FatVolume> fat_mount(const SectorDevice& dev, std::string& error);

// The host, before the machine boots: the directory PATH ('\' or '/', any case) becomes the
// current directory. False with one line when it is missing or cannot be read.
bool fat_change_dir(FatVolume& vol, const std::string& path, std::string& error);

// The host, for an image named without a PATH: the directories holding a file whose name
// ("NAME.EXT" as stored) `wanted` accepts, as "\DIR\SUB" ("\" for the root), in the order a
// breadth-first walk meets them. Bounded in depth and entries; a directory met again is not
// walked again.
std::vector<std::string> fat_find_dirs_holding(
    FatVolume& vol, const std::function<bool(const std::string&)>& wanted);

// The host, for a PATH found in more than one partition: whether the current directory holds
// a file `wanted` accepts.
bool fat_cwd_holds(FatVolume& vol, const std::function<bool(const std::string&)>& wanted);

// make_demo_saves and the tests, on a volume no DOS works on yet: makes the directory PATH
// (its parent must exist). False with one line when it cannot.
bool fat_make_dir(FatVolume& vol, const std::string& path, std::string& error);

// machine_boot: the volume the DOS file functions work on.
Volume fat_volume(std::shared_ptr<FatVolume> vol);

// The web page, after it put its copy of an image back to what the user's file holds (the
// user's file refused a change): the FAT read again from the device. Files open at the time
// keep what they had read.
bool fat_reload(FatVolume& vol);
