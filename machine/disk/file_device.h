// The sector device of a container kept in an image file (every kind in machine/disk): the
// kind's record holds its `file`, and the begin, end and sync of a change go to that file,
// written once here for all of them. Not for use outside machine/disk.
#pragma once
#include <cstdint>
#include <memory>

#include "machine/disk/device.h"
#include "machine/disk/image_file.h"

template <class Record>
bool file_begin(void* self) {
    return image_file_begin_write(*static_cast<Record*>(self)->file);
}
template <class Record>
void file_end(void* self) {
    image_file_end_write(*static_cast<Record*>(self)->file);
}
template <class Record>
bool file_sync(void* self) {
    return image_file_sync(*static_cast<Record*>(self)->file);
}

// A kind's operations: its own moves of sectors (and which of them hold no data; null: none),
// the file's begin, end and sync.
template <class Record>
constexpr SectorDeviceOps file_device_ops(bool (*read)(void*, uint64_t, uint32_t, uint8_t*),
                                          bool (*write)(void*, uint64_t, uint32_t, const uint8_t*),
                                          bool (*faulty)(void*, uint64_t, uint32_t) = nullptr) {
    return {read, write, file_begin<Record>, file_end<Record>, file_sync<Record>, faulty};
}

// The device over `record`: read-only when the container marks the disk `write_protected` or
// the file cannot be written.
template <class Record>
SectorDevice file_device(std::shared_ptr<Record> record, const SectorDeviceOps* ops,
                         uint32_t sector_size, uint64_t sectors, bool write_protected = false) {
    SectorDevice d;
    d.ops = ops;
    d.read_only = write_protected || !image_file_writable(*record->file);
    d.state = std::move(record);
    d.sector_size = sector_size;
    d.sectors = sectors;
    return d;
}
