// Expanded-memory manager of the stand-in (interrupt 0x67): handles owning 16 KB logical pages,
// mapped into the physical page frames of the configuration.
#include "machine/ems.h"

#include <algorithm>

#include "machine/machine.h"

namespace {

// Function codes in AH (AX for the 0x58 subfunctions).
enum EmsFunction : uint8_t {
    EMS_GET_STATUS = 0x40,
    EMS_GET_PAGE_FRAME = 0x41,
    EMS_GET_UNALLOC_PAGE_COUNT = 0x42,
    EMS_ALLOCATE_PAGES = 0x43,
    EMS_MAP_UNMAP_PAGE = 0x44,
    EMS_DEALLOCATE_PAGES = 0x45,
    EMS_GET_VERSION = 0x46,
    EMS_GET_MAPPABLE_ARRAY = 0x58,
};

// Status codes in AH.
enum EmsStatus : uint8_t {
    EMS_OK = 0x00,
    EMS_INVALID_HANDLE = 0x83,
    EMS_UNDEFINED_FUNCTION = 0x84,
    EMS_NOT_ENOUGH_TOTAL = 0x87,
    EMS_NOT_ENOUGH_FREE = 0x88,
    EMS_ZERO_PAGES = 0x89,
    EMS_LOGICAL_OUT_OF_RANGE = 0x8A,
    EMS_PHYSICAL_OUT_OF_RANGE = 0x8B,
    EMS_INVALID_SUBFUNCTION = 0x8F,
};

constexpr uint16_t EMS_UNMAP = 0xFFFF;

uint8_t allocate(EmsManager& e, uint16_t pages, uint16_t& handle) {
    if (pages == 0) return EMS_ZERO_PAGES;
    if (pages > e.total_pages) return EMS_NOT_ENOUGH_TOTAL;
    if (pages > e.free_pages) return EMS_NOT_ENOUGH_FREE;
    while (e.handles.count(e.next_handle) || e.next_handle == 0) e.next_handle++;
    handle = e.next_handle++;
    e.handles[handle].pages.resize(pages);
    e.free_pages = uint16_t(e.free_pages - pages);
    return EMS_OK;
}

// The page in frame f back to its handle; the frame then holds nothing and is cleared.
void map_out(EmsManager& e, EmsFrame& f) {
    if (f.handle != 0) {
        auto h = e.handles.find(f.handle);
        if (h != e.handles.end() && f.logical < h->second.pages.size())
            h->second.pages[f.logical] = f.memory;
    }
    f.handle = 0;
    f.logical = 0;
    f.memory.fill(0);
}

uint8_t map_page(EmsManager& e, uint8_t physical, uint16_t logical, uint16_t handle) {
    e.map_calls++;
    auto h = e.handles.find(handle);
    if (h == e.handles.end()) return EMS_INVALID_HANDLE;
    auto f = std::find_if(e.frames.begin(), e.frames.end(),
                          [&](const EmsFrame& fr) { return fr.physical == physical; });
    if (f == e.frames.end()) return EMS_PHYSICAL_OUT_OF_RANGE;
    if (logical != EMS_UNMAP && logical >= h->second.pages.size()) return EMS_LOGICAL_OUT_OF_RANGE;
    map_out(e, *f);
    if (logical == EMS_UNMAP) return EMS_OK;
    // A page can stand in one frame at a time here (two copies would part ways): one mapped
    // elsewhere moves, with what was written there. The editor never maps a chunk twice.
    for (EmsFrame& other : e.frames)
        if (other.handle == handle && other.logical == logical) map_out(e, other);
    f->handle = handle;
    f->logical = logical;
    f->memory = h->second.pages[logical];
    return EMS_OK;
}

uint8_t deallocate(EmsManager& e, uint16_t handle) {
    auto h = e.handles.find(handle);
    if (h == e.handles.end()) return EMS_INVALID_HANDLE;
    for (EmsFrame& f : e.frames)
        if (f.handle == handle) map_out(e, f);
    e.free_pages = uint16_t(e.free_pages + h->second.pages.size());
    e.handles.erase(h);
    return EMS_OK;
}

// AX 0x5800: the (segment, physical page) words into ES:DI; AX 0x5801: only the count.
uint8_t mappable_array(EmsManager& e, Regs& r) {
    uint16_t count = uint16_t(e.frames.size());
    uint8_t sub = reg_lo(r.ax);
    if (sub > 1) return EMS_INVALID_SUBFUNCTION;
    r.cx = count;
    if (sub == 1) return EMS_OK;
    uint8_t* out = r.ptr ? static_cast<uint8_t*>(r.ptr) : mem_ptr(r.es, r.di, 4u * count);
    if (!out) return EMS_OK;
    for (size_t i = 0; i < e.frames.size(); i++) {
        const EmsFrame& f = e.frames[i];
        out[4 * i + 0] = uint8_t(f.segment & 0xFF);
        out[4 * i + 1] = uint8_t(f.segment >> 8);
        out[4 * i + 2] = uint8_t(f.physical & 0xFF);
        out[4 * i + 3] = uint8_t(f.physical >> 8);
    }
    return EMS_OK;
}

}  // namespace

void ems_int67(Regs& r) {
    EmsManager& e = mach().ems;
    uint8_t status = EMS_OK;
    switch (reg_hi(r.ax)) {
        case EMS_GET_STATUS:  // 0x40
            status = e.status;
            break;
        case EMS_GET_PAGE_FRAME:  // 0x41: segment of the first frame
            r.bx = e.frames.empty() ? 0 : e.frames.front().segment;
            break;
        case EMS_GET_UNALLOC_PAGE_COUNT:  // 0x42
            r.bx = e.free_pages;
            r.dx = e.total_pages;
            break;
        case EMS_ALLOCATE_PAGES: {  // 0x43
            uint16_t handle = 0;
            status = allocate(e, r.bx, handle);
            if (status == EMS_OK) r.dx = handle;
            break;
        }
        case EMS_MAP_UNMAP_PAGE:  // 0x44
            status = map_page(e, reg_lo(r.ax), r.bx, r.dx);
            break;
        case EMS_DEALLOCATE_PAGES:  // 0x45
            status = deallocate(e, r.dx);
            break;
        case EMS_GET_VERSION:  // 0x46: 4.0
            set_lo(r.ax, 0x40);
            break;
        case EMS_GET_MAPPABLE_ARRAY:  // 0x58
            status = mappable_array(e, r);
            break;
        default: status = EMS_UNDEFINED_FUNCTION; break;
    }
    set_hi(r.ax, status);
}

uint8_t* ems_frame_ptr(uint32_t lin, uint32_t len) {
    if (!machine_booted()) return nullptr;
    EmsManager& e = mach().ems;
    if (!e.present) return nullptr;
    for (EmsFrame& f : e.frames) {
        uint32_t base = uint32_t(f.segment) << 4;
        if (lin < base || lin - base >= EMS_PAGE_SIZE || len > EMS_PAGE_SIZE - (lin - base))
            continue;
        return &f.memory[lin - base];
    }
    return nullptr;
}
