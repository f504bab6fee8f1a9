// The page's volume: the game folder as the page copied it into the module's file system,
// where the host-folder kind keeps every DOS promise, and each written file sent back whole
// to the folder it came from (the browser's file handles, or the downloads) when the DOS
// closes it. A refused write-back fails the close, so the editor shows its own message, and
// puts the copy back to what the folder still holds. A disk image goes the same way: the
// FAT volume works in the page's copy of the image, and the whole image goes back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/disk/fat.h"
#include "machine/dos/volume.h"

// Where the files go back to. Each call returns only when the folder has taken the whole file
// or refused it (the page: a writable stream committed at its close).
struct WebFolder {
    bool (*write)(const std::string& name, const std::vector<uint8_t>& bytes) = nullptr;
    bool (*remove)(const std::string& name) = nullptr;
};

// The page's entry, before machine_boot (MachineConfig::volume): the volume over the copy in
// `dir`, sending changes to `folder`.
Volume volume_web(const std::string& dir, WebFolder folder);

// ... or over the FAT volume `fat` of the image the page copied to `image` (the module's file
// system), the whole image sent to `folder` under its file name when a written file closes or
// a file is deleted. `journal` is the one the image's device keeps (ImageRequest::wrap_device,
// device_journaled): a change the folder refused is undone from it, sector by sector.
Volume volume_web_image(std::shared_ptr<FatVolume> fat, std::shared_ptr<SectorJournal> journal,
                        const std::string& image, WebFolder folder);

// The page, when the user would leave it: whether the editor has a slot open (from its
// read-write open of a save until the list reads the labels again, read-only).
bool volume_web_slot_open(const Volume& v);
