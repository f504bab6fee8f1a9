// A sector device for the tests whose power goes off at its n-th sector write (counted once
// armed): either before that write or after half of its bytes reached the medium. From then on
// nothing is written or synced, as on a machine that has stopped; the image file holds what a
// player would find after the cut.
#pragma once
#include <algorithm>
#include <memory>
#include <vector>

#include "machine/disk/device.h"

struct CutDevice {
    SectorDevice inner;
    int cut_at = 0;  // 0: never
    bool torn = false;
    bool armed = true;
    int writes = 0;  // counted while armed
    bool off = false;
};

namespace cut_device_ops {
inline CutDevice& of(void* self) {
    return *static_cast<CutDevice*>(self);
}
inline bool read(void* self, uint64_t s, uint32_t n, uint8_t* b) {
    return device_read(of(self).inner, s, n, b);
}
inline bool write(void* self, uint64_t s, uint32_t n, const uint8_t* b) {
    CutDevice& c = of(self);
    if (c.off) return false;
    if (c.armed && ++c.writes == c.cut_at) {
        c.off = true;
        if (!c.torn) return false;
        // The first half of the bytes over what the sectors held.
        const size_t bytes = size_t(n) * c.inner.sector_size;
        std::vector<uint8_t> mixed(bytes);
        if (device_read(c.inner, s, n, mixed.data())) {
            std::copy_n(b, bytes / 2, mixed.begin());
            device_write(c.inner, s, n, mixed.data());
        }
        return false;
    }
    return device_write(c.inner, s, n, b);
}
inline bool begin(void* self) {
    return !of(self).off && device_begin_write(of(self).inner);
}
inline void end(void* self) {
    device_end_write(of(self).inner);
}
inline bool sync(void* self) {
    return !of(self).off && device_sync(of(self).inner);
}
inline bool faulty(void* self, uint64_t s, uint32_t n) {
    return device_faulty(of(self).inner, s, n);
}
inline constexpr SectorDeviceOps OPS = {read, write, begin, end, sync, faulty};
}  // namespace cut_device_ops

// `inner` seen through a CutDevice, which the caller keeps to arm and count.
inline SectorDevice cut_device(const SectorDevice& inner, std::shared_ptr<CutDevice>& c, int cut_at,
                               bool torn, bool armed) {
    c = std::make_shared<CutDevice>(CutDevice{inner, cut_at, torn, armed, 0, false});
    SectorDevice d = inner;
    d.ops = &cut_device_ops::OPS;
    d.state = c;
    return d;
}
