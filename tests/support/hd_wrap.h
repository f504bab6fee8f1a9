// The tests' own code for the hard-disk containers, written apart from the readers: a whole
// raw disk wrapped as THD, Virtual98 HDD, SLH, VHD fixed or dynamic (or left raw), the disk
// taken out again, the container's own bytes, and whether a VHD is still valid.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace hd_wrap {

using Bytes = std::vector<uint8_t>;

enum class Hd { thd, v98, slh, vhd_fixed, vhd_dynamic, raw };

struct Shape {
    const char* name;
    const char* ext;  // the name our writer takes for it
    uint32_t sector, spt, heads;
};

inline Shape shape(Hd k) {
    switch (k) {
        case Hd::thd: return {"thd", ".thd", 256, 33, 8};
        case Hd::v98: return {"v98", ".hdd", 256, 32, 8};
        case Hd::slh: return {"slh", ".slh", 512, 17, 8};
        case Hd::vhd_fixed: return {"vhd_fixed", ".fixed.vhd", 512, 17, 8};
        case Hd::vhd_dynamic: return {"vhd_dynamic", ".vhd", 512, 17, 8};
        case Hd::raw: return {"raw", ".hdn", 512, 25, 8};
    }
    return {};
}

constexpr Hd ALL[] = {Hd::thd, Hd::v98, Hd::slh, Hd::vhd_fixed, Hd::vhd_dynamic, Hd::raw};

inline void le(Bytes& b, size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; i++) b[at + i] = uint8_t(v >> (8 * i));
}
inline void be(Bytes& b, size_t at, uint64_t v, int n) {
    for (int i = 0; i < n; i++) b[at + i] = uint8_t(v >> (8 * (n - 1 - i)));
}
inline uint64_t rbe(const Bytes& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; i++) v = v << 8 | b[at + i];
    return v;
}

constexpr uint32_t VHD_BLOCK = 2 * 1024 * 1024, VHD_BITMAP = 512;

inline uint32_t vhd_checksum(const Bytes& b, size_t at, size_t n, size_t field) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; i++)
        if (i < field || i >= field + 4) sum += b[at + i];
    return ~sum;
}

inline Bytes vhd_footer(uint64_t disk_bytes, uint32_t type, uint32_t cyls, uint8_t heads,
                        uint8_t spt) {
    Bytes f(512, 0);
    std::memcpy(f.data(), "conectix", 8);
    be(f, 8, 2, 4);
    be(f, 12, 0x00010000, 4);
    be(f, 16, type == 2 ? ~uint64_t(0) : 512, 8);
    std::memcpy(&f[28], "test", 4);
    be(f, 40, disk_bytes, 8);
    be(f, 48, disk_bytes, 8);
    be(f, 56, cyls, 2);
    f[58] = heads;
    f[59] = spt;
    be(f, 60, type, 4);
    for (int i = 0; i < 16; i++) f[68 + i] = uint8_t(i * 17 + 3);
    be(f, 64, vhd_checksum(f, 0, 512, 64), 4);
    return f;
}

// `raw` is the whole disk: C x H x S sectors.
inline Bytes wrap(Hd k, const Bytes& raw) {
    const Shape s = shape(k);
    const uint64_t cyls = raw.size() / (uint64_t(s.sector) * s.spt * s.heads);
    // The stored part of a disk that grows as it is written: up to its last non-zero sector.
    size_t used = raw.size();
    while (used > 0 && raw[used - 1] == 0) used--;
    used = (used + s.sector - 1) / s.sector * s.sector;
    Bytes out;
    switch (k) {
        case Hd::thd:
            out.assign(256, 0);
            le(out, 0, cyls, 2);
            out.insert(out.end(), raw.begin(), raw.begin() + long(used));
            break;
        case Hd::v98:
            out.assign(220, 0);
            std::memcpy(out.data(), "VHD1.00", 8);
            std::memcpy(&out[8], "test disk", 9);
            le(out, 0x8C, raw.size() >> 20, 2);
            le(out, 0x8E, s.sector, 2);
            out[0x90] = uint8_t(s.spt);
            out[0x91] = uint8_t(s.heads);
            le(out, 0x92, cyls, 2);
            le(out, 0x94, raw.size() / s.sector, 4);
            out.insert(out.end(), raw.begin(), raw.begin() + long(used));
            break;
        case Hd::slh:
            out.assign(512, 0);
            std::memcpy(out.data(), "HDIM", 4);
            le(out, 4, raw.size(), 8);
            le(out, 12, s.sector, 4);
            le(out, 16, cyls, 4);
            le(out, 20, s.heads, 4);
            le(out, 24, s.spt, 4);
            std::memcpy(&out[28], "TEST0001", 8);
            out.insert(out.end(), raw.begin(), raw.end());
            break;
        case Hd::vhd_fixed: {
            out = raw;
            const Bytes f =
                vhd_footer(raw.size(), 2, uint32_t(cyls), uint8_t(s.heads), uint8_t(s.spt));
            out.insert(out.end(), f.begin(), f.end());
            break;
        }
        case Hd::vhd_dynamic: {
            const Bytes f =
                vhd_footer(raw.size(), 3, uint32_t(cyls), uint8_t(s.heads), uint8_t(s.spt));
            const uint32_t blocks = uint32_t((raw.size() + VHD_BLOCK - 1) / VHD_BLOCK);
            const size_t bat_bytes = (size_t(blocks) * 4 + 511) / 512 * 512;
            out = f;
            Bytes h(1024, 0);
            std::memcpy(h.data(), "cxsparse", 8);
            be(h, 8, ~uint64_t(0), 8);
            be(h, 16, 512 + 1024, 8);
            be(h, 24, 0x00010000, 4);
            be(h, 28, blocks, 4);
            be(h, 32, VHD_BLOCK, 4);
            be(h, 36, vhd_checksum(h, 0, 1024, 36), 4);
            out.insert(out.end(), h.begin(), h.end());
            out.resize(out.size() + bat_bytes, 0xFF);
            // Only the blocks holding anything are stored, each with every bit of its bitmap
            // set, as the virtualisers write them.
            for (uint32_t b = 0; b < blocks; b++) {
                const auto from = raw.begin() + long(size_t(b) * VHD_BLOCK);
                const auto to = raw.begin() + long(std::min(raw.size(), size_t(b + 1) * VHD_BLOCK));
                if (std::all_of(from, to, [](uint8_t c) { return c == 0; })) continue;
                be(out, 512 + 1024 + 4 * b, out.size() / 512, 4);
                out.resize(out.size() + VHD_BITMAP, 0xFF);
                out.insert(out.end(), from, to);
                out.resize(out.size() + (VHD_BLOCK - size_t(to - from)), 0);
            }
            out.insert(out.end(), f.begin(), f.end());
            break;
        }
        case Hd::raw: out = raw; break;
    }
    return out;
}

// The whole disk as the container holds it, of `disk_bytes` bytes.
inline Bytes unwrap(Hd k, const Bytes& file, uint64_t disk_bytes) {
    Bytes raw(disk_bytes, 0);
    auto from = [&](size_t at) {
        const size_t n = std::min<size_t>(file.size() - std::min(file.size(), at), disk_bytes);
        std::copy_n(file.begin() + long(at), n, raw.begin());
    };
    switch (k) {
        case Hd::thd: from(256); break;
        case Hd::v98: from(220); break;
        case Hd::slh: from(512); break;
        case Hd::vhd_fixed:
        case Hd::raw: from(0); break;
        case Hd::vhd_dynamic: {
            const uint64_t bat = rbe(file, 512 + 16, 8);
            const uint32_t blocks = uint32_t(rbe(file, 512 + 28, 4));
            for (uint32_t b = 0; b < blocks && uint64_t(b) * VHD_BLOCK < disk_bytes; b++) {
                const uint64_t e = rbe(file, bat + 4 * b, 4);
                if (e == 0xFFFFFFFF) continue;
                const size_t at = size_t(e) * 512;
                for (uint32_t s = 0; s < VHD_BLOCK / 512; s++) {
                    const size_t dst = size_t(b) * VHD_BLOCK + s * 512;
                    if (dst >= disk_bytes) break;
                    if ((file[at + s / 8] >> (7 - s % 8)) & 1)
                        std::copy_n(file.begin() + long(at + VHD_BITMAP + s * 512), 512,
                                    raw.begin() + long(dst));
                }
            }
            break;
        }
    }
    return raw;
}

// The container's own bytes, which a write into the disk leaves as they are: the header, the
// footer; for a dynamic VHD its footer copy, header and (in `bat_before`) the table entries.
inline Bytes own_bytes(Hd k, const Bytes& file) {
    switch (k) {
        case Hd::thd: return Bytes(file.begin(), file.begin() + 256);
        case Hd::v98: return Bytes(file.begin(), file.begin() + 220);
        case Hd::slh: return Bytes(file.begin(), file.begin() + 512);
        case Hd::vhd_fixed: return Bytes(file.end() - 512, file.end());
        case Hd::vhd_dynamic: {
            Bytes b(file.begin(), file.begin() + 512 + 1024);
            b.insert(b.end(), file.end() - 512, file.end());
            return b;
        }
        case Hd::raw: return {};
    }
    return {};
}

// What is wrong with a dynamic VHD as its format requires it ("" when nothing): the footer at
// the end and its copy equal and checksummed, the header checksummed, every table entry on a
// whole block inside the file, no two blocks sharing a byte.
inline std::string vhd_fault(const Bytes& f) {
    if (f.size() < 2048) return "too short";
    const Bytes end(f.end() - 512, f.end()), copy(f.begin(), f.begin() + 512);
    if (end != copy) return "the footer at the end is not the copy at the start";
    if (std::memcmp(end.data(), "conectix", 8) != 0 ||
        vhd_checksum(end, 0, 512, 64) != rbe(end, 64, 4))
        return "footer checksum";
    if (vhd_checksum(f, 512, 1024, 36) != rbe(f, 512 + 36, 4)) return "header checksum";
    const uint64_t bat = rbe(f, 512 + 16, 8), blocks = rbe(f, 512 + 28, 4);
    std::vector<uint64_t> starts;
    for (uint64_t b = 0; b < blocks; b++) {
        const uint64_t e = rbe(f, bat + 4 * b, 4);
        if (e == 0xFFFFFFFF) continue;
        if (e * 512 < bat + blocks * 4 || e * 512 + VHD_BITMAP + VHD_BLOCK > f.size() - 512)
            return "block " + std::to_string(b) + " outside the file's blocks";
        starts.push_back(e * 512);
    }
    std::sort(starts.begin(), starts.end());
    for (size_t i = 1; i < starts.size(); i++)
        if (starts[i] - starts[i - 1] < VHD_BITMAP + VHD_BLOCK) return "blocks overlap";
    return "";
}

// The table entries of a dynamic VHD.
inline std::vector<uint32_t> vhd_bat(const Bytes& f) {
    const uint64_t bat = rbe(f, 512 + 16, 8), blocks = rbe(f, 512 + 28, 4);
    std::vector<uint32_t> out;
    for (uint64_t b = 0; b < blocks; b++) out.push_back(uint32_t(rbe(f, bat + 4 * b, 4)));
    return out;
}

}  // namespace hd_wrap
