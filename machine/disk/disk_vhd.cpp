// Virtual PC VHD hard disks (big-endian throughout). A fixed disk is its sectors followed by a
// 512-byte footer (511 in old files). A dynamic one starts with a copy of the footer, then a
// header pointing at the block allocation table; each allocated block is a sector bitmap
// (MSB first, a clear bit reads zeros) and the block's data. A new block goes where the footer
// was: the footer is written at the new end first, then the data and the bitmap, then the
// table entry, so that the file is a valid disk whenever a write is cut off.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "machine/disk/container.h"

namespace {

constexpr uint32_t SECTOR = 512, FOOTER = 512, DYN_HEADER = 1024;
constexpr uint32_t TYPE_FIXED = 2, TYPE_DYNAMIC = 3, TYPE_DIFFERENCING = 4;
constexpr uint32_t UNALLOCATED = 0xFFFFFFFF;
constexpr uint32_t FOOTER_CHECKSUM = 64, DYN_CHECKSUM = 36;
constexpr uint32_t BLOCK_MIN = 512, BLOCK_MAX = 1u << 28;
// With the usual 2 MB blocks this is a disk of 8 TB, four times what the format allows.
constexpr uint64_t BAT_ENTRIES_MAX = 1u << 22;

// The ones' complement of the sum of every byte but the checksum's own four.
uint32_t checksum(const uint8_t* p, size_t n, size_t field) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; i++)
        if (i < field || i >= field + 4) sum += p[i];
    return ~sum;
}

bool footer_sound(const uint8_t* f) {
    return std::memcmp(f, "conectix", 8) == 0 &&
           checksum(f, FOOTER, FOOTER_CHECKSUM) == be32(f + FOOTER_CHECKSUM);
}

uint64_t round_up(uint64_t v, uint64_t unit) {
    return (v + unit - 1) / unit * unit;
}

struct Dynamic {
    std::shared_ptr<ImageFile> file;
    uint32_t block_sectors = 0;  // data sectors per block
    uint32_t bitmap_bytes = 0;   // the bitmap before each block's data, in whole sectors
    uint64_t bat_at = 0;
    std::vector<uint32_t> bat;
    std::array<uint8_t, FOOTER> footer{};
    uint64_t end = 0;  // where the footer lies: the next block goes there
};

uint64_t block_at(const Dynamic& d, uint64_t block) {
    return uint64_t(d.bat[block]) * SECTOR;
}

bool bit(const std::vector<uint8_t>& bits, uint32_t i) {
    return (bits[i / 8] >> (7 - i % 8)) & 1;
}

// `run` sectors from sector `in` of block `block`, which is allocated.
bool read_in_block(Dynamic& d, uint64_t block, uint32_t in, uint32_t run, uint8_t* buf) {
    const uint64_t base = block_at(d, block);
    const uint32_t first_byte = in / 8, last_byte = (in + run - 1) / 8;
    std::vector<uint8_t> bits(last_byte - first_byte + 1);
    if (!image_file_read(*d.file, base + first_byte, bits.data(), bits.size())) return false;
    const uint32_t skew = first_byte * 8;  // bit index of bits[0]
    for (uint32_t i = 0; i < run;) {
        const bool set = bit(bits, in + i - skew);
        uint32_t j = i + 1;
        while (j < run && bit(bits, in + j - skew) == set) j++;
        uint8_t* to = buf + size_t(i) * SECTOR;
        const size_t n = size_t(j - i) * SECTOR;
        if (!set)
            std::memset(to, 0, n);
        else if (!image_file_read(*d.file, base + d.bitmap_bytes + uint64_t(in + i) * SECTOR, to,
                                  n))
            return false;
        i = j;
    }
    return true;
}

bool write_in_block(Dynamic& d, uint64_t block, uint32_t in, uint32_t run, const uint8_t* buf) {
    const uint64_t base = block_at(d, block);
    if (!image_file_write(*d.file, base + d.bitmap_bytes + uint64_t(in) * SECTOR, buf,
                          size_t(run) * SECTOR))
        return false;
    // The data is there before its bits say so.
    const uint32_t first_byte = in / 8, last_byte = (in + run - 1) / 8;
    std::vector<uint8_t> bits(last_byte - first_byte + 1);
    if (!image_file_read(*d.file, base + first_byte, bits.data(), bits.size())) return false;
    const std::vector<uint8_t> before = bits;
    for (uint32_t i = in; i < in + run; i++) bits[i / 8 - first_byte] |= uint8_t(0x80 >> (i % 8));
    return bits == before || image_file_write(*d.file, base + first_byte, bits.data(), bits.size());
}

bool allocate(Dynamic& d, uint64_t block, uint32_t in, uint32_t run, const uint8_t* buf) {
    const uint64_t at = round_up(d.end, SECTOR);
    const uint64_t new_end = at + d.bitmap_bytes + uint64_t(d.block_sectors) * SECTOR;
    if (at / SECTOR >= UNALLOCATED) return false;  // past what a table entry can point at
    std::vector<uint8_t> bits(d.bitmap_bytes, 0);
    for (uint32_t i = in; i < in + run; i++) bits[i / 8] |= uint8_t(0x80 >> (i % 8));
    std::array<uint8_t, 4> entry{};
    put_be32(entry.data(), uint32_t(at / SECTOR));
    if (!image_file_write(*d.file, new_end, d.footer.data(), FOOTER) ||
        !image_file_write(*d.file, at + d.bitmap_bytes + uint64_t(in) * SECTOR, buf,
                          size_t(run) * SECTOR) ||
        !image_file_write(*d.file, at, bits.data(), bits.size()) ||
        !image_file_write(*d.file, d.bat_at + 4 * block, entry.data(), entry.size()))
        return false;
    d.bat[block] = uint32_t(at / SECTOR);
    d.end = new_end;
    return true;
}

bool dyn_move(void* self, uint64_t sector, uint32_t count, uint8_t* rbuf, const uint8_t* wbuf) {
    auto& d = *static_cast<Dynamic*>(self);
    while (count > 0) {
        const uint64_t block = sector / d.block_sectors;
        const uint32_t in = uint32_t(sector % d.block_sectors);
        const uint32_t run = std::min(count, d.block_sectors - in);
        const size_t n = size_t(run) * SECTOR;
        bool ok;
        if (rbuf)
            ok = d.bat[block] == UNALLOCATED ? (std::memset(rbuf, 0, n), true)
                                             : read_in_block(d, block, in, run, rbuf);
        else
            ok = d.bat[block] == UNALLOCATED ? allocate(d, block, in, run, wbuf)
                                             : write_in_block(d, block, in, run, wbuf);
        if (!ok) return false;
        if (rbuf) rbuf += n;
        if (wbuf) wbuf += n;
        sector += run;
        count -= run;
    }
    return true;
}
bool dyn_read(void* self, uint64_t sector, uint32_t count, uint8_t* buf) {
    return dyn_move(self, sector, count, buf, nullptr);
}
bool dyn_write(void* self, uint64_t sector, uint32_t count, const uint8_t* buf) {
    return dyn_move(self, sector, count, nullptr, buf);
}

constexpr SectorDeviceOps DYNAMIC_OPS = file_device_ops<Dynamic>(dyn_read, dyn_write);

// Two byte ranges [a, a + an) and [b, b + bn) share a byte.
bool overlap(uint64_t a, uint64_t an, uint64_t b, uint64_t bn) {
    return a < b + bn && b < a + an;
}

// The dynamic disk's header and table; `data_end` is where the footer (or the file) ends them.
bool open_dynamic(const std::shared_ptr<ImageFile>& file, const uint8_t* footer, uint64_t data_end,
                  uint64_t disk_bytes, bool read_only, DiskImage& out, std::string& error) {
    const uint64_t dyn_at = be64(footer + 0x10);
    if (dyn_at < FOOTER || dyn_at > data_end || data_end - dyn_at < DYN_HEADER)
        return error = "VHD dynamic header offset is inside the footer copy or past the file",
               false;
    std::array<uint8_t, DYN_HEADER> h{};
    if (!image_file_read(*file, dyn_at, h.data(), h.size()))
        return error = "VHD dynamic header cannot be read", false;
    if (std::memcmp(h.data(), "cxsparse", 8) != 0)
        return error = "VHD dynamic header has no \"cxsparse\" mark", false;
    if (checksum(h.data(), DYN_HEADER, DYN_CHECKSUM) != be32(&h[DYN_CHECKSUM]))
        return error = "VHD dynamic header checksum is wrong", false;
    const uint64_t bat_at = be64(&h[16]);
    const uint32_t max_entries = be32(&h[28]), block = be32(&h[32]);
    if (block < BLOCK_MIN || block > BLOCK_MAX || (block & (block - 1)) != 0)
        return error = "VHD block size " + std::to_string(block) + " is not one known here", false;
    const uint64_t blocks = (disk_bytes + block - 1) / block;
    if (blocks > max_entries)
        return error = "VHD block table holds " + std::to_string(max_entries) +
                       " entries, fewer than the disk's " + std::to_string(blocks) + " blocks",
               false;
    if (blocks > BAT_ENTRIES_MAX) return error = "VHD block table is too large", false;
    const uint64_t bat_bytes = uint64_t(max_entries) * 4;
    if (bat_at < FOOTER || bat_at > data_end || data_end - bat_at < bat_bytes ||
        overlap(bat_at, bat_bytes, dyn_at, DYN_HEADER))
        return error = "VHD block table lies inside a header or past the file", false;
    auto d = std::make_shared<Dynamic>();
    d->file = file;
    d->block_sectors = block / SECTOR;
    d->bitmap_bytes = uint32_t(round_up((d->block_sectors + 7) / 8, SECTOR));
    d->bat_at = bat_at;
    d->end = data_end;
    std::memcpy(d->footer.data(), footer, FOOTER);
    std::vector<uint8_t> raw(size_t(blocks) * 4);
    if (!image_file_read(*file, bat_at, raw.data(), raw.size()))
        return error = "VHD block table cannot be read", false;
    d->bat.resize(size_t(blocks));
    const uint64_t extent = d->bitmap_bytes + uint64_t(block);
    std::vector<uint64_t> starts;
    for (size_t i = 0; i < d->bat.size(); i++) {
        d->bat[i] = be32(&raw[4 * i]);
        if (d->bat[i] == UNALLOCATED) continue;
        const uint64_t at = block_at(*d, i);
        if (at < FOOTER || at > data_end || data_end - at < extent ||
            overlap(at, extent, dyn_at, DYN_HEADER) || overlap(at, extent, bat_at, bat_bytes))
            return error =
                       "VHD block " + std::to_string(i) + " lies inside a header or past the file",
                   false;
        starts.push_back(at);
    }
    std::sort(starts.begin(), starts.end());
    for (size_t i = 1; i < starts.size(); i++)
        if (starts[i] - starts[i - 1] < extent)
            return error = "VHD blocks overlap in the file", false;
    out.device = file_device(d, &DYNAMIC_OPS, SECTOR, disk_bytes / SECTOR, read_only);
    out.kind = "VHD dynamic";
    return true;
}

// Where the footer lies: at the end, in full or in the old 511-byte form, else the copy at
// the start; `data_end` is where the disk's data ends (0 for the copy). False: no footer.
bool find_footer(const ImageHead& h, std::array<uint8_t, FOOTER>& footer, uint64_t& data_end,
                 bool& from_copy) {
    if (h.size < FOOTER) return false;
    std::array<uint8_t, FOOTER> tail{}, copy{};
    if (!image_file_read(*h.file, h.size - FOOTER, tail.data(), FOOTER) ||
        !image_file_read(*h.file, 0, copy.data(), FOOTER))
        return false;
    data_end = 0;
    from_copy = false;
    if (std::memcmp(tail.data(), "conectix", 8) == 0) {
        footer = tail;
        data_end = h.size - FOOTER;
    } else if (std::memcmp(tail.data() + 1, "conectix", 8) == 0) {
        std::memcpy(footer.data(), tail.data() + 1, FOOTER - 1);
        data_end = h.size - (FOOTER - 1);
    } else if (std::memcmp(copy.data(), "conectix", 8) == 0) {
        footer = copy;
        from_copy = true;
    } else {
        return false;
    }
    // A damaged footer at the end of a dynamic disk: its copy at the start stands in.
    if (!from_copy && !footer_sound(footer.data()) && footer_sound(copy.data()) &&
        be32(&copy[60]) != TYPE_FIXED) {
        footer = copy;
        from_copy = true;
    }
    return true;
}

}  // namespace

bool vhd_detect(const ImageHead& h) {
    std::array<uint8_t, FOOTER> footer{};
    uint64_t data_end = 0;
    bool from_copy = false;
    if (!find_footer(h, footer, data_end, from_copy)) return false;
    // A fixed disk has no copy at its start: such a file is other data.
    return !(from_copy && footer_sound(footer.data()) && be32(&footer[60]) == TYPE_FIXED);
}

bool vhd_open(const ImageHead& h, DiskImage& out, std::string& error) {
    std::array<uint8_t, FOOTER> footer{};
    uint64_t data_end = 0;
    bool from_copy = false;
    if (!find_footer(h, footer, data_end, from_copy))
        return error = "VHD footer cannot be read", false;
    if (!footer_sound(footer.data())) return error = "VHD footer checksum is wrong", false;
    const uint32_t type = be32(&footer[60]);
    if (type == TYPE_DIFFERENCING)
        return error =
                   "a differencing VHD holds only its changes to a parent image: open the "
                   "parent, or merge the two into one disk first",
               false;
    if (type != TYPE_FIXED && type != TYPE_DYNAMIC)
        return error = "VHD disk type " + std::to_string(type) + " is not one known here", false;
    const uint64_t disk_bytes = be64(&footer[0x30]);
    if (disk_bytes == 0 || disk_bytes % SECTOR != 0)
        return error = "VHD disk size " + std::to_string(disk_bytes) + " is not whole sectors",
               false;
    if (type == TYPE_FIXED) {
        if (data_end != disk_bytes)
            return error = "VHD fixed disk size " + std::to_string(disk_bytes) +
                           " disagrees with the file's size (image cut short?)",
                   false;
        out.device = flat_device(h.file, 0, SECTOR, disk_bytes / SECTOR);
        out.kind = "VHD fixed";
    } else {
        // Without its footer at the end the file is read, never written: where its blocks end
        // is not known for sure.
        if (from_copy) data_end = h.size;
        if (!open_dynamic(h.file, footer.data(), data_end, disk_bytes, from_copy, out, error))
            return false;
    }
    set_hard_disk(out, be16(&footer[0x38]), footer[0x3A], footer[0x3B]);
    hd_fit_geometry(out);
    return true;
}
