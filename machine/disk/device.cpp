// Sector devices: the bounds every container shares, and a slice of another device.
#include "machine/disk/device.h"

#include <algorithm>

namespace {

bool in_range(const SectorDevice& dev, uint64_t sector, uint32_t count) {
    return dev.ops && sector <= dev.sectors && count <= dev.sectors - sector;
}

struct Slice {
    SectorDevice whole;
    uint64_t first = 0;
};

bool slice_read(void* self, uint64_t sector, uint32_t count, uint8_t* buf) {
    auto* s = static_cast<Slice*>(self);
    return device_read(s->whole, s->first + sector, count, buf);
}
bool slice_write(void* self, uint64_t sector, uint32_t count, const uint8_t* buf) {
    auto* s = static_cast<Slice*>(self);
    return device_write(s->whole, s->first + sector, count, buf);
}
bool slice_begin(void* self) {
    return device_begin_write(static_cast<Slice*>(self)->whole);
}
void slice_end(void* self) {
    device_end_write(static_cast<Slice*>(self)->whole);
}
bool slice_sync(void* self) {
    return device_sync(static_cast<Slice*>(self)->whole);
}

constexpr SectorDeviceOps SLICE_OPS = {slice_read, slice_write, slice_begin, slice_end, slice_sync};

}  // namespace

bool device_read(const SectorDevice& dev, uint64_t sector, uint32_t count, uint8_t* buf) {
    return in_range(dev, sector, count) && dev.ops->read(dev.state.get(), sector, count, buf);
}

bool device_write(const SectorDevice& dev, uint64_t sector, uint32_t count, const uint8_t* buf) {
    return !dev.read_only && in_range(dev, sector, count) &&
           dev.ops->write(dev.state.get(), sector, count, buf);
}

bool device_begin_write(const SectorDevice& dev) {
    return dev.ops && !dev.read_only && dev.ops->begin_write(dev.state.get());
}

void device_end_write(const SectorDevice& dev) {
    if (dev.ops) dev.ops->end_write(dev.state.get());
}

bool device_sync(const SectorDevice& dev) {
    return dev.ops && dev.ops->sync(dev.state.get());
}

SectorDevice device_slice(const SectorDevice& whole, uint64_t first, uint64_t count) {
    SectorDevice d;
    d.ops = &SLICE_OPS;
    d.state = std::make_shared<Slice>(Slice{whole, first});
    d.sector_size = whole.sector_size;
    d.sectors = first <= whole.sectors ? std::min(count, whole.sectors - first) : 0;
    d.read_only = whole.read_only;
    return d;
}
