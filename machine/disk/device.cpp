// Sector devices: the bounds every container shares, and a slice of another device.
#include "machine/disk/device.h"

#include <algorithm>

namespace {

// Routes sector calls through a device's `ops` table to its `state`, after the range check here.
// Slices and journals are devices too: their callbacks call the same `device_` functions on the
// device they wrap, so wrappers nest and each level checks its own bounds. A slice shifts sector
// numbers; a journal keeps them and saves old bytes before a write. The check subtracts rather
// than adds, so a huge `sector` cannot wrap: with 10 sectors, 3 from sector 8 fail as 3 > 10 - 8.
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
bool slice_faulty(void* self, uint64_t sector, uint32_t count) {
    auto* s = static_cast<Slice*>(self);
    return device_faulty(s->whole, s->first + sector, count);
}

constexpr SectorDeviceOps SLICE_OPS = {slice_read, slice_write, slice_begin,
                                       slice_end,  slice_sync,  slice_faulty};

SectorJournal& journal_of(void* self) {
    return *static_cast<SectorJournal*>(self);
}
bool journal_read(void* self, uint64_t sector, uint32_t count, uint8_t* buf) {
    return device_read(journal_of(self).whole, sector, count, buf);
}
// Saves the old bytes of the whole run before writing any of it, so a failed read leaves the
// device unwritten. Entries already saved by then stay, and still match what the device holds.
bool journal_write(void* self, uint64_t sector, uint32_t count, const uint8_t* buf) {
    SectorJournal& j = journal_of(self);
    const uint32_t n = j.whole.sector_size;
    for (uint32_t i = 0; i < count; i++) {
        // Only the first write's old bytes count: if a sector goes A, B, C, the journal must keep
        // A, not B.
        if (j.old.count(sector + i)) continue;
        std::vector<uint8_t> was(n);
        if (!device_read(j.whole, sector + i, 1, was.data())) return false;
        j.old.emplace(sector + i, std::move(was));
    }
    return device_write(j.whole, sector, count, buf);
}
bool journal_begin(void* self) {
    return device_begin_write(journal_of(self).whole);
}
void journal_end(void* self) {
    device_end_write(journal_of(self).whole);
}
bool journal_sync(void* self) {
    return device_sync(journal_of(self).whole);
}
bool journal_faulty(void* self, uint64_t sector, uint32_t count) {
    return device_faulty(journal_of(self).whole, sector, count);
}

constexpr SectorDeviceOps JOURNAL_OPS = {journal_read, journal_write, journal_begin,
                                         journal_end,  journal_sync,  journal_faulty};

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

// A null `faulty` callback, as the flat containers have, answers false.
bool device_faulty(const SectorDevice& dev, uint64_t sector, uint32_t count) {
    return in_range(dev, sector, count) && dev.ops->faulty &&
           dev.ops->faulty(dev.state.get(), sector, count);
}

SectorDevice device_slice(const SectorDevice& whole, uint64_t first, uint64_t count) {
    SectorDevice d;
    d.ops = &SLICE_OPS;
    // The slice's copy of `whole` shares its `state`, which keeps the container's record alive as
    // long as the slice.
    d.state = std::make_shared<Slice>(Slice{whole, first});
    d.sector_size = whole.sector_size;
    // Cut to what `whole` holds: 200 sectors from 900 of 1000 give 100. A `first` past the end
    // gives an empty device instead of a wrapped subtraction.
    d.sectors = first <= whole.sectors ? std::min(count, whole.sectors - first) : 0;
    d.read_only = whole.read_only;
    return d;
}

SectorDevice device_journaled(const SectorDevice& whole, std::shared_ptr<SectorJournal> journal) {
    journal->whole = whole;
    // Drops whatever the journal held before, so an undo still wanted must come first.
    journal->old.clear();
    SectorDevice d = whole;
    d.ops = &JOURNAL_OPS;
    d.state = std::move(journal);
    return d;
}

// Writes to `whole` directly, so the undo is not journaled itself. On failure the entries stay and
// the call can be repeated.
bool journal_undo(SectorJournal& j) {
    if (j.old.empty()) return true;
    if (!device_begin_write(j.whole)) return false;
    bool done = true;
    // After one failed write the rest and the sync are skipped, but `device_end_write` still runs
    // to match the begin.
    for (auto& [sector, was] : j.old) done = done && device_write(j.whole, sector, 1, was.data());
    done = done && device_sync(j.whole);
    device_end_write(j.whole);
    if (done) j.old.clear();
    return done;
}
