// NFD floppies, revisions 0 and 1. r0: a fixed table of 163 tracks x 26 sector records in the
// header, the data in record order after it. r1: a track offset table pointing at each track's
// records (sectors, then special reads) inside the header; the data runs track after track,
// each sector followed by its retry copies, then the track's special-read data.
#include <algorithm>
#include <array>
#include <cstring>

#include "machine/disk/sector_map.h"

namespace {

constexpr uint32_t R0_TRACKS = 163, R0_SECTORS = 26, RECORD = 16;
constexpr uint32_t R0_TABLE = 0x120, R0_HEADER = R0_TABLE + R0_TRACKS * R0_SECTORS * RECORD + 16;
constexpr uint32_t R1_TRACKS = 164, R1_TABLE = 0x120, R1_HEADER = 0x3C0;
// Special reads move at most a track's worth of bytes each.
constexpr uint32_t SPECIAL_BYTES_MAX = 0x10000;
constexpr uint32_t SPECIAL_MAX = 255;

// How a sector record (the same first ten bytes in both revisions) reads: an error recorded by
// the drive (a status, a deleted-data mark, ST1/ST2 bits) is never data.
MappedSector::Is record_state(const uint8_t* rec) {
    const bool clean = rec[5] == 0 && rec[6] == 0 && rec[8] == 0 && rec[9] == 0;
    return clean ? MappedSector::Is::stored : MappedSector::Is::error;
}

// Either revision's disk from the sectors found in its tracks.
bool finish(std::shared_ptr<ImageFile> file, const std::vector<std::vector<RecordedSector>>& tracks,
            const uint8_t* head, const char* kind, DiskImage& out, std::string& error) {
    auto d = std::make_shared<MappedDisk>();
    d->file = std::move(file);
    if (!map_tracks(tracks, "NFD", *d, out, error)) return false;
    mapped_device(std::move(d), head[0x114] != 0, out);
    out.kind = kind;
    return true;
}

bool open_r0(std::shared_ptr<ImageFile> file, const uint8_t* head, DiskImage& out,
             std::string& error) {
    const uint64_t size = image_file_size(*file);
    if (size < R0_HEADER) return error = "NFD header cut short", false;
    const uint32_t data = le32(head + 0x110);
    if (data < R0_HEADER) return error = "NFD data offset inside its header", false;
    if (data > size) return error = "NFD data offset past the end of the file", false;
    std::vector<uint8_t> table(R0_TRACKS * R0_SECTORS * RECORD);
    if (!image_file_read(*file, R0_TABLE, table.data(), table.size()))
        return error = "NFD header cut short", false;
    std::vector<std::vector<RecordedSector>> tracks(R0_TRACKS);
    uint64_t p = data;
    for (uint32_t t = 0; t < R0_TRACKS; t++) {
        for (uint32_t s = 0; s < R0_SECTORS; s++) {
            const uint8_t* rec = &table[(t * R0_SECTORS + s) * RECORD];
            if (rec[0] == 0xFF) continue;  // no sector
            if (rec[3] > 7) return error = "NFD sector size code past any floppy's", false;
            const uint32_t bytes = 128u << rec[3];
            if (p + bytes > size) return error = "NFD sector data past the end of the file", false;
            tracks[t].push_back({rec[2], rec[3], {record_state(rec), 0, p}});
            p += bytes;
        }
    }
    return finish(file, tracks, head, "NFD r0", out, error);
}

bool open_r1(std::shared_ptr<ImageFile> file, const uint8_t* head, DiskImage& out,
             std::string& error) {
    const uint64_t size = image_file_size(*file);
    const uint32_t data = le32(head + 0x110);
    if (data < R1_HEADER) return error = "NFD data offset inside its header", false;
    if (data > size) return error = "NFD data offset past the end of the file", false;
    std::vector<std::vector<RecordedSector>> tracks(R1_TRACKS);
    std::vector<std::pair<uint64_t, uint64_t>> spans;  // each track's records, to find overlaps
    uint64_t p = data;
    for (uint32_t t = 0; t < R1_TRACKS; t++) {
        const uint32_t at = le32(head + R1_TABLE + 4 * t);
        if (at == 0) continue;  // no track
        if (at < R1_HEADER) return error = "NFD track offset inside the header's table", false;
        std::array<uint8_t, RECORD> th{};
        if (uint64_t(at) + RECORD > data || !image_file_read(*file, at, th.data(), RECORD))
            return error = "NFD track offset past its header", false;
        const uint16_t count = le16(&th[0]), special = le16(&th[2]);
        if (count > R0_SECTORS || special > SPECIAL_MAX)
            return error = "NFD track " + std::to_string(t) + " counts " + std::to_string(count) +
                           " sectors and " + std::to_string(special) + " special reads",
                   false;
        const uint64_t end = at + RECORD * (1ull + count + special);
        if (end > data) return error = "NFD track records past its header", false;
        for (auto& [from, to] : spans)
            if (at < to && from < end) return error = "NFD track records overlap", false;
        spans.emplace_back(at, end);
        std::vector<uint8_t> recs(size_t(RECORD) * (count + special));
        if (!recs.empty() && !image_file_read(*file, at + RECORD, recs.data(), recs.size()))
            return error = "NFD track records cut short", false;
        for (uint32_t s = 0; s < count; s++) {
            const uint8_t* rec = &recs[s * RECORD];
            if (rec[3] > 7) return error = "NFD sector size code past any floppy's", false;
            const uint64_t bytes = 128u << rec[3];
            // A sector read more than once (its retry copies differ) is copy protection, not
            // data a save may be written into.
            const MappedSector::Is is = rec[10] != 0 ? MappedSector::Is::error : record_state(rec);
            tracks[t].push_back({rec[2], rec[3], {is, 0, p}});
            p += bytes * (1u + rec[10]);
            if (p > size) return error = "NFD sector data past the end of the file", false;
        }
        for (uint32_t s = 0; s < special; s++) {
            const uint8_t* rec = &recs[(count + s) * RECORD];
            const uint32_t bytes = le32(rec + 10);
            if (bytes > SPECIAL_BYTES_MAX)
                return error = "NFD special read of " + std::to_string(bytes) + " bytes", false;
            p += uint64_t(bytes) * (1u + rec[9]);
            if (p > size) return error = "NFD special-read data past the end of the file", false;
        }
    }
    return finish(file, tracks, head, "NFD r1", out, error);
}

}  // namespace

bool nfd_detect(const ImageHead& h) {
    return h.n >= 15 && (std::memcmp(h.bytes, "T98FDDIMAGE.R0", 15) == 0 ||
                         std::memcmp(h.bytes, "T98FDDIMAGE.R1", 15) == 0);
}

bool nfd_open(const ImageHead& h, DiskImage& out, std::string& error) {
    const std::shared_ptr<ImageFile>& file = h.file;
    std::array<uint8_t, R1_HEADER> head{};
    if (image_file_size(*file) < head.size() ||
        !image_file_read(*file, 0, head.data(), head.size()))
        return error = "NFD header cut short", false;
    if (std::memcmp(head.data(), "T98FDDIMAGE.R0", 15) == 0)
        return open_r0(file, head.data(), out, error);
    return open_r1(file, head.data(), out, error);
}
