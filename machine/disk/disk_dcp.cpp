// DCP and DCU floppies: a 162-byte head (media type, a map of 160 tracks, an all-tracks flag),
// then the stored tracks in order. A track not stored reads as 0xE5 (a formatted, empty track);
// it cannot be written here, since storing it would move every track after it.
#include "machine/disk/sector_map.h"

namespace {

constexpr uint32_t HEAD = 162, MAP = 1, FLAG = 161, TRACKS_MAX = 160;
constexpr uint8_t ABSENT_FILL = 0xE5;

struct Media {
    uint8_t type;
    uint32_t tracks, sectors, size;
};
constexpr Media MEDIA[] = {
    {0x01, 154, 8, 1024},  // 2HD
    {0x02, 160, 15, 512},  // 2HC
    {0x03, 160, 18, 512},  // 1.44 MB
    {0x04, 160, 8, 512},   // 2DD 640 KB
    {0x05, 160, 9, 512},   // 2DD 720 KB
    {0x08, 154, 9, 1024},  // 2HD of 9 sectors
};
// BASIC's own formats: 2HD, 2DD, and 2HD of 26 sectors.
constexpr uint8_t BASIC_MEDIA[] = {0x11, 0x19, 0x21};

const Media* media_of(uint8_t type) {
    for (const Media& m : MEDIA)
        if (m.type == type) return &m;
    return nullptr;
}

bool basic_media(uint8_t type) {
    for (uint8_t b : BASIC_MEDIA)
        if (b == type) return true;
    return false;
}

}  // namespace

bool dcp_detect(const ImageHead& h) {
    const uint8_t* head = h.bytes;
    if (h.n < HEAD || (!media_of(head[0]) && !basic_media(head[0]))) return false;
    for (uint32_t i = MAP; i <= FLAG; i++)
        if (head[i] > 1) return false;
    return true;
}

bool dcp_open(const ImageHead& h, DiskImage& out, std::string& error) {
    const uint8_t* head = h.bytes;
    const std::shared_ptr<ImageFile>& file = h.file;
    if (basic_media(head[0])) return error = floppy_basic_line(), false;
    const Media& m = *media_of(head[0]);
    const bool all = head[FLAG] == 1;
    const uint64_t track_bytes = uint64_t(m.sectors) * m.size;
    uint32_t stored = 0;
    for (uint32_t t = 0; t < m.tracks; t++) stored += all || head[MAP + t] == 1;
    for (uint32_t t = m.tracks; t < TRACKS_MAX; t++)
        if (head[MAP + t] != 0) return error = "DCP track map past the disk's tracks", false;
    const uint64_t size = image_file_size(*file);
    if (size != HEAD + stored * track_bytes)
        return error = "DCP size " + std::to_string(size) + " disagrees with its " +
                       std::to_string(stored) + " stored tracks",
               false;
    auto d = std::make_shared<MappedDisk>();
    d->file = file;
    d->size = m.size;
    d->sectors.resize(size_t(m.tracks) * m.sectors);
    uint64_t at = HEAD;
    for (uint32_t t = 0; t < m.tracks; t++) {
        const bool here = all || head[MAP + t] == 1;
        for (uint32_t s = 0; s < m.sectors; s++) {
            MappedSector& sec = d->sectors[size_t(t) * m.sectors + s];
            sec = here ? MappedSector{MappedSector::Is::stored, 0, at + s * m.size}
                       : MappedSector{MappedSector::Is::filled, ABSENT_FILL, 0};
        }
        if (here) at += track_bytes;
    }
    out.heads = 2;
    out.track_sectors = m.sectors;
    out.cylinders = m.tracks / 2;
    mapped_device(std::move(d), false, out);
    out.kind = "DCP";
    return true;
}
