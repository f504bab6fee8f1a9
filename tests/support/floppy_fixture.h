// The floppy containers as the tests write them, from a raw 2HD volume (1232 sectors of 1024
// bytes, 154 tracks of 8): NFD r0 and r1, Virtual98 FDD, DCP and a raw file behind a 256-byte
// header; and each flattened back to the raw volume, for mtools and fsck.fat. This code is the
// tests' own, written from the formats' layouts apart from the reader under test.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace floppy_fixture {

using Bytes = std::vector<uint8_t>;

enum class Floppy { nfd0, nfd1, vfd, dcp, dcp_partial, dip };

constexpr uint32_t TRACKS = 154, SPT = 8, SIZE = 1024, TRACK = SPT * SIZE;
// Sectors of a track stored out of order, so that a reader taking them in file order fails.
constexpr uint8_t ORDER[SPT] = {1, 5, 2, 6, 3, 7, 4, 8};

inline void w16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
inline void w32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}
inline uint32_t r32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
inline const uint8_t* sector_of(const Bytes& raw, uint32_t t, uint8_t r) {
    return raw.data() + (size_t(t) * SPT + (r - 1)) * SIZE;
}
inline void append(Bytes& b, const uint8_t* p, size_t n) {
    b.insert(b.end(), p, p + n);
}

// NFD layouts.
constexpr uint32_t NFD0_HEADER = 0x120 + 163 * 26 * 16 + 16, NFD1_FIXED = 0x3C0;
// DCP: tracks from here on are left out of the partial image, as a copier skips empty ones.
constexpr uint32_t DCP_PARTIAL_FROM = 134;
// Virtual98 FDD layout.
constexpr uint32_t VFD_HEAD = 220, VFD_DATA = 0xC3FC;

// The first ten bytes of an NFD sector record of a good 2HD sector.
inline void nfd_record(Bytes& b, size_t at, uint32_t t, uint8_t r) {
    b[at] = uint8_t(t / 2);
    b[at + 1] = uint8_t(t % 2);
    b[at + 2] = r;
    b[at + 3] = 3;                    // 1024 bytes
    b[at + 4] = 1;                    // MFM
    b[at + 7] = uint8_t(t % 2) << 2;  // ST0 names the head
}

inline bool uniform(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [p](uint8_t c) { return c == p[0]; });
}

inline Bytes wrap(Floppy k, const Bytes& raw) {
    Bytes b;
    switch (k) {
        case Floppy::nfd0: {
            b.assign(NFD0_HEADER, 0);
            std::copy_n("T98FDDIMAGE.R0", 15, b.begin());
            w32(b, 0x110, NFD0_HEADER);
            b[0x115] = 2;
            for (uint32_t t = 0; t < 163; t++)
                for (uint32_t s = 0; s < 26; s++) {
                    const size_t at = 0x120 + (t * 26 + s) * 16;
                    if (t >= TRACKS || s >= SPT) {
                        b[at] = 0xFF;
                        continue;
                    }
                    nfd_record(b, at, t, ORDER[s]);
                    b[at + 10] = 0x90;  // 2HD
                }
            for (uint32_t t = 0; t < TRACKS; t++)
                for (uint8_t r : ORDER) append(b, sector_of(raw, t, r), SIZE);
            break;
        }
        case Floppy::nfd1: {
            // Track 0 carries one special read of 512 bytes, whose data follows its sectors.
            const uint32_t header = NFD1_FIXED + TRACKS * 16 * (1 + SPT) + 16;
            b.assign(header, 0);
            std::copy_n("T98FDDIMAGE.R1", 15, b.begin());
            w32(b, 0x110, header);
            b[0x115] = 2;
            size_t at = NFD1_FIXED;
            for (uint32_t t = 0; t < TRACKS; t++) {
                w32(b, 0x120 + 4 * t, uint32_t(at));
                w16(b, at, SPT);
                w16(b, at + 2, t == 0);
                at += 16;
                for (uint8_t r : ORDER) {
                    nfd_record(b, at, t, r);
                    b[at + 11] = 0x90;
                    at += 16;
                }
                if (t == 0) {
                    b[at] = 0x06;  // the command
                    w32(b, at + 10, 512);
                    at += 16;
                }
            }
            for (uint32_t t = 0; t < TRACKS; t++) {
                for (uint8_t r : ORDER) append(b, sector_of(raw, t, r), SIZE);
                if (t == 0) b.insert(b.end(), 512, 0x4E);
            }
            break;
        }
        case Floppy::vfd: {
            b.assign(VFD_DATA, 0);
            std::copy_n("VFD1.00", 8, b.begin());
            std::fill(b.begin() + VFD_HEAD, b.end(), 0xFF);
            // Stored sectors from the last to the first; those of one byte repeated left out.
            for (uint32_t t = 0; t < TRACKS; t++)
                for (uint32_t s = 0; s < SPT; s++) {
                    const size_t at = VFD_HEAD + (t * 26 + s) * 12;
                    const uint8_t r = ORDER[s];
                    b[at] = uint8_t(t / 2);
                    b[at + 1] = uint8_t(t % 2);
                    b[at + 2] = r;
                    b[at + 3] = 3;
                    b[at + 5] = 0;
                    b[at + 6] = 1;
                    b[at + 7] = 1;
                    const uint8_t* d = sector_of(raw, t, r);
                    b[at + 4] = uniform(d, SIZE) ? d[0] : 0xFF;
                }
            for (uint32_t t = TRACKS; t-- > 0;)
                for (uint32_t s = SPT; s-- > 0;) {
                    const size_t at = VFD_HEAD + (t * 26 + s) * 12;
                    const uint8_t* d = sector_of(raw, t, b[at + 2]);
                    if (b[at + 4] != 0xFF) continue;
                    w32(b, at + 8, uint32_t(b.size()));
                    append(b, d, SIZE);
                }
            break;
        }
        case Floppy::dcp:
        case Floppy::dcp_partial: {
            b.assign(162, 0);
            b[0] = 0x01;  // 2HD of 8 sectors
            const uint32_t stored = k == Floppy::dcp ? TRACKS : DCP_PARTIAL_FROM;
            for (uint32_t t = 0; t < stored; t++) b[1 + t] = 1;
            b[161] = k == Floppy::dcp;
            append(b, raw.data(), size_t(stored) * TRACK);
            break;
        }
        case Floppy::dip:
            b.assign(256, 0);
            append(b, raw.data(), raw.size());
            break;
    }
    return b;
}

// The raw volume a container holds, in logical order.
inline Bytes flatten(Floppy k, const Bytes& b) {
    Bytes raw(size_t(TRACKS) * TRACK, 0);
    auto put = [&](uint32_t t, uint8_t r, const uint8_t* from) {
        std::copy_n(from, SIZE, raw.begin() + long((size_t(t) * SPT + (r - 1)) * SIZE));
    };
    switch (k) {
        case Floppy::nfd0: {
            size_t p = r32(b, 0x110);
            for (uint32_t t = 0; t < TRACKS; t++)
                for (uint32_t s = 0; s < SPT; s++, p += SIZE)
                    put(t, b[0x120 + (t * 26 + s) * 16 + 2], b.data() + p);
            break;
        }
        case Floppy::nfd1: {
            size_t p = r32(b, 0x110);
            for (uint32_t t = 0; t < TRACKS; t++) {
                const size_t at = r32(b, 0x120 + 4 * t);
                for (uint32_t s = 0; s < SPT; s++, p += SIZE)
                    put(t, b[at + 16 + s * 16 + 2], b.data() + p);
                if (b[at + 2]) p += r32(b, at + 16 + SPT * 16 + 10);
            }
            break;
        }
        case Floppy::vfd:
            for (uint32_t t = 0; t < TRACKS; t++)
                for (uint32_t s = 0; s < SPT; s++) {
                    const size_t at = VFD_HEAD + (t * 26 + s) * 12;
                    const uint32_t off = r32(b, at + 8);
                    if (off == 0 || off == 0xFFFFFFFF) {
                        const Bytes fill(SIZE, b[at + 4]);
                        put(t, b[at + 2], fill.data());
                    } else {
                        put(t, b[at + 2], b.data() + off);
                    }
                }
            break;
        case Floppy::dcp:
        case Floppy::dcp_partial: {
            size_t p = 162;
            for (uint32_t t = 0; t < TRACKS; t++) {
                if (b[161] == 1 || b[1 + t] == 1) {
                    std::copy_n(b.begin() + long(p), TRACK, raw.begin() + long(size_t(t) * TRACK));
                    p += TRACK;
                } else {
                    std::fill_n(raw.begin() + long(size_t(t) * TRACK), TRACK, 0xE5);
                }
            }
            break;
        }
        case Floppy::dip: std::copy(b.begin() + 256, b.end(), raw.begin()); break;
    }
    return raw;
}

// The bytes of a container the volume does not own: headers, sector records and track maps,
// and any special-read data. A Virtual98 FDD sector stored by a write (its data at or past
// `first_size`, the file's size before) may change its D and offset, as the format says; of
// any other ID every byte is kept.
inline Bytes outside(Floppy k, const Bytes& b, size_t first_size) {
    switch (k) {
        case Floppy::nfd0: return Bytes(b.begin(), b.begin() + NFD0_HEADER);
        case Floppy::nfd1: {
            const size_t header = r32(b, 0x110);
            Bytes out(b.begin(), b.begin() + long(header));
            const auto special = b.begin() + long(header + TRACK);
            out.insert(out.end(), special, special + 512);
            return out;
        }
        case Floppy::vfd: {
            Bytes out(b.begin(), b.begin() + VFD_HEAD);
            for (size_t at = VFD_HEAD; at + 12 <= VFD_DATA - 32; at += 12) {
                const uint32_t off = r32(b, at + 8);
                const bool moved = off == 0 || off == 0xFFFFFFFF || off >= first_size;
                out.insert(out.end(), b.begin() + long(at),
                           b.begin() + long(at + (moved ? 4 : 12)));
                if (moved)
                    out.insert(out.end(), b.begin() + long(at + 5), b.begin() + long(at + 8));
            }
            out.insert(out.end(), b.begin() + VFD_DATA - 32, b.begin() + VFD_DATA);
            return out;
        }
        case Floppy::dcp:
        case Floppy::dcp_partial: return Bytes(b.begin(), b.begin() + 162);
        case Floppy::dip: return Bytes(b.begin(), b.begin() + 256);
    }
    return {};
}

// Of the Virtual98 FDD IDs whose data a write appended (at or past `first_size`), those that do
// not say the sector is stored (D = 0xFF).
inline size_t vfd_unmarked_appended(const Bytes& b, size_t first_size) {
    size_t n = 0;
    for (size_t at = VFD_HEAD; at + 12 <= VFD_DATA - 32; at += 12) {
        const uint32_t off = r32(b, at + 8);
        if (off != 0xFFFFFFFF && off >= first_size && b[at + 4] != 0xFF) n++;
    }
    return n;
}

}  // namespace floppy_fixture
