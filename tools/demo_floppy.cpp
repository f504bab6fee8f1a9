// The empty 2HD floppies make_demo_saves fills, in the containers of other emulators: the
// volume's first sectors from demo_floppy_volume(), each container's own records around them.
#include "tools/demo_floppy.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "machine/dos/hostfile.h"
#include "tools/demo_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

// TRACKS counts both sides: track t is cylinder t / 2, head t % 2. The volume is 154 * 8 * 1024 =
// 1261568 bytes.
constexpr uint32_t TRACKS = 154, SPT = 8, SIZE = 1024, N = 3;  // 2HD: 1024 = 128 << 3
constexpr uint64_t VOLUME = uint64_t(TRACKS) * SPT * SIZE;
constexpr uint8_t FORMAT_FILL = 0xE5;  // what FORMAT leaves in the data area

// Little-endian, whatever the host: 0x10A10 is stored as 10 0A 01 00. The four bytes must already
// exist in b.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// NFD r0: the header's table of 163 x 26 sector records, the data in record order after it.
Bytes nfd(const Bytes& start) {
    // HEADER comes to 288 + 67808 + 16 = 68112, which is also the offset of the first sector's
    // data.
    constexpr uint32_t TABLE = 0x120, HEADER = TABLE + 163 * 26 * 16 + 16;
    Bytes b(HEADER, 0);
    std::memcpy(b.data(), "T98FDDIMAGE.R0", 15);
    put32(b, 0x110, HEADER);
    b[0x115] = 2;  // heads
    for (uint32_t t = 0; t < 163; t++)
        for (uint32_t s = 0; s < 26; s++) {
            // Slots are spaced for 26 sectors a track though only 8 are used: track 1, sector 0 is
            // slot 26, at 288 + 416 = 704.
            uint8_t* rec = &b[TABLE + (t * 26 + s) * 16];
            if (t >= TRACKS || s >= SPT) {
                rec[0] = 0xFF;  // no sector
                continue;
            }
            const uint8_t h = uint8_t(t % 2);
            // Eleven of the record's 16 bytes; the rest stay zero from the constructor. Sector
            // numbers start at 1.
            const uint8_t fields[] = {
                uint8_t(t / 2), h, uint8_t(s + 1), N, 1, 0, 0, uint8_t(h << 2), 0, 0, 0x90};
            std::memcpy(rec, fields, sizeof fields);
        }
    // Only the volume's start is added; demo_floppy_format() sizes the file for the remaining
    // sectors.
    b.insert(b.end(), start.begin(), start.end());
    return b;
}

// Virtual98 FDD: the sectors of one byte repeated are not stored (most of an empty disk).
Bytes vfd(const Bytes& start) {
    constexpr uint32_t HEAD = 220, DATA = HEAD + 160 * 26 * 12 + 32;
    // Filling with 0xFF first leaves the slots of unused tracks and sectors as 0xFF; only the head
    // is then cleared.
    Bytes b(DATA, 0xFF);
    std::fill(b.begin(), b.begin() + HEAD, 0);
    std::memcpy(b.data(), "VFD1.00", 8);
    for (uint32_t t = 0; t < TRACKS; t++)
        for (uint32_t s = 0; s < SPT; s++) {
            const size_t at = HEAD + (t * 26 + s) * 12;
            const size_t from = (size_t(t) * SPT + s) * SIZE;
            // A sector past the end of `start` keeps these defaults: the fill byte, and an offset
            // of 0xFFFFFFFF for "not stored".
            uint8_t d = FORMAT_FILL;
            uint32_t where = 0xFFFFFFFF;
            if (from < start.size()) {
                const auto sector = start.begin() + long(from);
                // Reads a whole sector, so `start` must be a multiple of SIZE long.
                if (std::all_of(sector, sector + SIZE, [&](uint8_t c) { return c == *sector; })) {
                    d = *sector;
                } else {
                    d = 0xFF;
                    where = uint32_t(b.size());
                    // The offset is taken before this insert grows the file: the first stored
                    // sector lies at 50172, the next at 51196.
                    b.insert(b.end(), sector, sector + SIZE);
                }
            }
            const uint8_t id[] = {uint8_t(t / 2), uint8_t(t % 2), uint8_t(s + 1), N, d, 0, 1, 1};
            std::memcpy(&b[at], id, sizeof id);
            put32(b, at + 8, where);
        }
    return b;
}

// DCP: every track stored (the all-tracks flag set).
Bytes dcp(const Bytes& start) {
    Bytes b(162, 0);
    b[0] = 0x01;  // 2HD of 8 sectors of 1024 bytes
    // Bytes 1 to 154 are the flags, one for each track.
    std::fill(b.begin() + 1, b.begin() + 1 + TRACKS, 1);
    b[161] = 1;
    b.insert(b.end(), start.begin(), start.end());
    return b;
}

}  // namespace

// Only the path's letters are lowered, so `ext` must be given in lower case. The uint8_t cast
// keeps tolower defined for bytes above 0x7F.
bool demo_has_extension(const std::string& path, const char* ext) {
    const size_t n = std::strlen(ext);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(uint8_t(path[path.size() - n + i])) != ext[i]) return false;
    return true;
}

DemoFloppy demo_floppy_kind(const std::string& path) {
    static const struct {
        const char* ext;
        DemoFloppy kind;
    } EXTS[] = {{".tfd", DemoFloppy::raw}, {".xdf", DemoFloppy::raw}, {".dup", DemoFloppy::raw},
                {".img", DemoFloppy::raw}, {".nfd", DemoFloppy::nfd}, {".vfd", DemoFloppy::vfd},
                {".fdd", DemoFloppy::vfd}, {".dcp", DemoFloppy::dcp}, {".dcu", DemoFloppy::dcp}};
    for (const auto& e : EXTS)
        if (demo_has_extension(path, e.ext)) return e.kind;
    return DemoFloppy::none;
}

const char* demo_floppy_kinds() {
    return ".xdf, .dup, .tfd, .img (raw 2HD), .nfd (NFD r0), .vfd, .fdd (Virtual98 FDD), .dcp, "
           ".dcu floppies";
}

// An unknown kind returns before the file is opened, so nothing on disk is touched.
bool demo_floppy_format(const std::string& path, DemoFloppy kind, std::string& error) {
    const Bytes start = demo_floppy_volume();
    Bytes image;
    uint64_t size = 0;  // the file's full size; what is past `image` reads as zeros
    switch (kind) {
        case DemoFloppy::raw: image = start, size = VOLUME; break;
        case DemoFloppy::nfd:
            // The header's length plus the full volume: 68112 + 1261568 = 1329680 bytes. A vfd
            // image needs no such sum, as its unstored sectors take no room.
            image = nfd(start), size = image.size() - start.size() + VOLUME;
            break;
        case DemoFloppy::vfd: image = vfd(start), size = image.size(); break;
        case DemoFloppy::dcp:
            image = dcp(start), size = image.size() - start.size() + VOLUME;
            break;
        case DemoFloppy::none: return error = path + ": not a floppy kind", false;
    }
    HostStat st;
    uint16_t code = 0;
    const HostFd fd = host_stat(path, true, st) ? host_open_truncate(path, code)
                                                : host_create_new(path, false, code);
    if (fd == HOST_NO_FILE) return error = "cannot write " + path, false;
    HostWrite result = HostWrite::all;
    // The size is set after the write, and only if all of it went through; this extends the file
    // to the full volume.
    bool ok = host_write_at(fd, 0, image.data(), image.size(), result) == image.size() &&
              result == HostWrite::all && host_set_size(fd, size);
    // host_close stands first so that the file is closed even when the write failed.
    ok = host_close(fd) && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}
