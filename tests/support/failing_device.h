// A sector device for the tests that fails its n-th sector write (counted once armed); the
// writes after it go through, so the FAT code's roll-back reaches the medium, unless every
// write from the n-th on is to fail.
#pragma once
#include <memory>
#include <vector>

#include "machine/disk/device.h"

struct FailingDevice {
    SectorDevice inner;
    int fail_at = 0;  // 0: never
    bool armed = true;
    int writes = 0;                 // counted while armed
    std::vector<uint64_t> written;  // the first sector of every write that went through
    std::vector<size_t> synced;     // for each sync, how many writes had gone through by then
    bool from_then_on = false;      // every write from the n-th on fails (a medium that died)
};

namespace failing_device_ops {
inline bool read(void* self, uint64_t s, uint32_t n, uint8_t* b) {
    return device_read(static_cast<FailingDevice*>(self)->inner, s, n, b);
}
inline bool write(void* self, uint64_t s, uint32_t n, const uint8_t* b) {
    auto* f = static_cast<FailingDevice*>(self);
    if (f->armed && (++f->writes == f->fail_at || (f->from_then_on && f->writes > f->fail_at)))
        return false;
    f->written.push_back(s);
    return device_write(f->inner, s, n, b);
}
inline bool begin(void* self) {
    return device_begin_write(static_cast<FailingDevice*>(self)->inner);
}
inline void end(void* self) {
    device_end_write(static_cast<FailingDevice*>(self)->inner);
}
inline bool sync(void* self) {
    auto* f = static_cast<FailingDevice*>(self);
    f->synced.push_back(f->written.size());
    return device_sync(f->inner);
}
inline bool faulty(void* self, uint64_t s, uint32_t n) {
    return device_faulty(static_cast<FailingDevice*>(self)->inner, s, n);
}
inline constexpr SectorDeviceOps OPS = {read, write, begin, end, sync, faulty};
}  // namespace failing_device_ops

// `inner` seen through a FailingDevice, which the caller keeps to arm and count.
inline SectorDevice failing_device(const SectorDevice& inner, std::shared_ptr<FailingDevice>& f,
                                   int fail_at, bool armed = true) {
    f = std::make_shared<FailingDevice>(FailingDevice{inner, fail_at, armed, 0, {}, {}});
    SectorDevice d = inner;
    d.ops = &failing_device_ops::OPS;
    d.state = f;
    return d;
}
