// Character-generator dumps: FONT.ROM images and FONT.BMP pictures read into the font read's
// pattern records.
#include "machine/display/fontrom.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "machine/bytes.h"
#include "machine/dos/hostfile.h"

namespace {

// Turns a character-generator dump held in a host file into the pattern records the font read
// hands out, and can also write such an image from glyphs. Loading checks and reads the file, then
// passes the bytes to the parser, which picks the image or the picture reader by content. Both
// readers fill the same FontRom, so lookup needs no knowledge of where the patterns came from.
// Lookup relies on last_row, which the readers set to tell stored kanji rows from blank filler.
constexpr int JIS_FIRST = 0x21, JIS_LAST = 0x7E, JIS_SPAN = JIS_LAST - JIS_FIRST + 1;

// FONT.ROM layout.
constexpr size_t ROM_ANK16 = 0x800;
constexpr size_t ROM_KANJI = 0x1800;
constexpr int ROM_FIRST_CELL = 0x20, ROM_CELLS = 96;
// Derived from the file size: (288768 - 0x1800) / 32 = 8832 glyphs, / 96 cells = 92 rows, so the
// last is 0x21 + 92 - 1 = 0x7C.
constexpr int ROM_LAST_ROW =
    JIS_FIRST + int((FONTROM_IMAGE_BYTES - ROM_KANJI) / 32 / ROM_CELLS) - 1;

// FONT.BMP layout: 1 bit per pixel, rows padded to 4 bytes (2048 dots need no padding).
constexpr size_t BMP_STRIDE = FONTROM_PICTURE_SIZE / 8;
constexpr size_t BMP_PIXEL_BYTES = BMP_STRIDE * FONTROM_PICTURE_SIZE;
constexpr size_t BMP_FILE_HEADER = 14;
constexpr uint32_t BMP_CORE_HEADER = 12;  // the oldest header: 16-bit sizes, no compression
constexpr uint32_t BMP_INFO_HEADER = 40;  // and every later one, which begins like it

// Anything larger is no dump; refused before reading it in.
constexpr long long MAX_FILE_BYTES = 8 << 20;

// A blank record 16 dots high; width_bytes is 1 for 8x16 and 2 for 16x16. The rows start at index
// 2, after the two size bytes.
CgPattern header(int width_bytes) {
    CgPattern p{};
    p[0] = 2;
    p[1] = uint8_t(width_bytes);
    return p;
}

// Position in FontRom::kanji, 94 cells to a row: row 0x30, cell 0x21 gives 15 * 94 + 0 = 1410.
// Callers must keep both values within 0x21 to 0x7E.
size_t kanji_index(int row, int cell) {
    return size_t((row - JIS_FIRST) * JIS_SPAN + cell - JIS_FIRST);
}

// Needs exactly FONTROM_IMAGE_BYTES at data; nothing here checks bounds, the caller has compared
// the size.
void parse_image(const uint8_t* data, FontRom& out) {
    for (int c = 0; c < 256; c++) {
        CgPattern p = header(1);
        std::copy_n(data + ROM_ANK16 + size_t(c) * 16, 16, p.begin() + 2);
        out.ank[size_t(c)] = p;
    }
    out.last_row = ROM_LAST_ROW;
    // The table spans all 94 rows although the image ends earlier; the rows past last_row stay
    // blank and fontrom_glyph does not serve them.
    out.kanji.assign(size_t(JIS_SPAN * JIS_SPAN), header(2));
    for (int row = JIS_FIRST; row <= ROM_LAST_ROW; row++)
        for (int cell = JIS_FIRST; cell <= JIS_LAST; cell++) {
            // The image keeps 96 cells per row starting at 0x20, unlike the 94 of the table, so
            // the two indexes differ: row 0x21, cell 0x21 lies at 0x1800 + 1 * 32 = 0x1820.
            const uint8_t* g = data + ROM_KANJI +
                               size_t(((row - JIS_FIRST) * ROM_CELLS + cell - ROM_FIRST_CELL) * 32);
            CgPattern& p = out.kanji[kanji_index(row, cell)];
            for (int y = 0; y < 16; y++) {
                // The image stores the halves one after the other, while a record alternates left
                // and right byte on each row.
                p[size_t(2 + 2 * y)] = g[y];
                p[size_t(3 + 2 * y)] = g[16 + y];
            }
        }
}

// The header of a FONT.BMP: where its pixels start and whether rows run bottom-up.
struct Picture {
    // Points into the caller's bytes, which must outlive the Picture.
    const uint8_t* pixels = nullptr;
    bool bottom_up = true;
};

// Fills pic only when every check passes. An error is a sentence fragment such as "is too
// short...", which fontrom_load completes with the file's path.
bool check_picture(const uint8_t* data, size_t size, Picture& pic, std::string& error) {
    if (size < BMP_FILE_HEADER + BMP_CORE_HEADER) {
        error = "is too short for a BMP picture";
        return false;
    }
    // Both words end by byte 18, within the 26 bytes just checked.
    const uint32_t offset = le32(data + 10), info = le32(data + 14);
    const uint8_t* h = data + BMP_FILE_HEADER;
    long long width = 0, height = 0;
    uint32_t planes = 0, bits = 0, compression = 0;
    if (info == BMP_CORE_HEADER) {
        width = le16(h + 4);
        height = le16(h + 6);
        planes = le16(h + 8);
        bits = le16(h + 10);
    } else if (info >= BMP_INFO_HEADER && size >= BMP_FILE_HEADER + BMP_INFO_HEADER) {
        width = int32_t(le32(h + 4));
        height = int32_t(le32(h + 8));  // negative: rows stored top-down
        planes = le16(h + 12);
        bits = le16(h + 14);
        compression = le32(h + 16);
    } else {
        error = "has a BMP header of an unknown kind";
        return false;
    }
    // The sign has to be read before the next line removes it. The 12-byte header's height is
    // unsigned, so those pictures always count as bottom-up.
    const bool bottom_up = height > 0;
    height = height < 0 ? -height : height;
    if (width != FONTROM_PICTURE_SIZE || height != FONTROM_PICTURE_SIZE || bits != 1 ||
        planes != 1) {
        error = "is a " + std::to_string(width) + "x" + std::to_string(height) + " picture of " +
                std::to_string(bits) + " bits per pixel, not 2048x2048 of 1 bit";
        return false;
    }
    if (compression != 0) {
        error = "is a compressed BMP picture";
        return false;
    }
    // Comparing offset with size first keeps the unsigned subtraction from wrapping around.
    if (offset > size || size - offset < BMP_PIXEL_BYTES) {
        error = "is cut short: its pixels need " + std::to_string(BMP_PIXEL_BYTES) +
                " bytes from offset " + std::to_string(offset);
        return false;
    }
    pic.pixels = data + offset;
    pic.bottom_up = bottom_up;
    return true;
}

// Eight dots of the picture as seen top-down from (x, y), x a multiple of 8: a set bit of the
// result is ink, which the picture stores as a 0 bit.
uint8_t ink(const Picture& pic, int x, int y) {
    const int stored = pic.bottom_up ? FONTROM_PICTURE_SIZE - 1 - y : y;
    return uint8_t(~pic.pixels[size_t(stored) * BMP_STRIDE + size_t(x / 8)]);
}

void parse_picture(const Picture& pic, FontRom& out) {
    for (int c = 0; c < 256; c++) {
        CgPattern p = header(1);
        for (int y = 0; y < 16; y++) p[size_t(2 + y)] = ink(pic, 8 * c, y);
        out.ank[size_t(c)] = p;
    }
    out.last_row = JIS_LAST;
    out.kanji.assign(size_t(JIS_SPAN * JIS_SPAN), header(2));
    for (int row = JIS_FIRST; row <= JIS_LAST; row++)
        for (int cell = JIS_FIRST; cell <= JIS_LAST; cell++) {
            const int x = 16 * (row - 0x20), y0 = 16 * (cell - 0x20);
            CgPattern& p = out.kanji[kanji_index(row, cell)];
            for (int y = 0; y < 16; y++) {
                p[size_t(2 + 2 * y)] = ink(pic, x, y0 + y);
                p[size_t(3 + 2 * y)] = ink(pic, x + 8, y0 + y);
            }
        }
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// Leaves out untouched on failure, since both readers run only after their checks have passed.
bool fontrom_parse(const uint8_t* data, size_t size, FontRom& out, std::string& error) {
    // Only the image has this size; no 2048x2048 picture can be that small.
    if (size == FONTROM_IMAGE_BYTES) {
        parse_image(data, out);
        return true;
    }
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        Picture pic;
        if (!check_picture(data, size, pic, error)) return false;
        parse_picture(pic, out);
        return true;
    }
    error = "is " + std::to_string(size) + " bytes: neither a " +
            std::to_string(FONTROM_IMAGE_BYTES) +
            "-byte character-generator image nor a 2048x2048 1-bit BMP picture";
    return false;
}

// The inverse of parse_image. On failure out may be left partly filled, so use it only when the
// result is true.
bool fontrom_image(const std::function<CgPattern(uint16_t code)>& glyph, std::vector<uint8_t>& out,
                   std::string& error) {
    // The zero fill also covers what no glyph is written to: the 8x8 area below 0x800 and cells
    // 0x20 and 0x7F of each row.
    out.assign(FONTROM_IMAGE_BYTES, 0);
    for (int c = 0; c < 256; c++) {
        const CgPattern p = glyph(uint16_t(0x8000 + c));
        if (p[0] != 2 || p[1] != 1) {
            error = "single-byte glyph " + std::to_string(c) + " is not 8x16";
            return false;
        }
        std::copy_n(p.begin() + 2, 16, out.begin() + long(ROM_ANK16) + 16 * c);
    }
    for (int row = JIS_FIRST; row <= JIS_LAST; row++)
        for (int cell = JIS_FIRST; cell <= JIS_LAST; cell++) {
            const CgPattern p = glyph(uint16_t(row << 8 | cell));
            if (p[0] != 2 || p[1] != 2) {
                char code[8];
                std::snprintf(code, sizeof code, "0x%04X", row << 8 | cell);
                error = std::string("kanji ") + code + " is not 16x16";
                return false;
            }
            // The size check above applies to these rows too; a blank glyph is then skipped, as
            // leaving it out loses nothing.
            if (row > ROM_LAST_ROW) {
                if (std::any_of(p.begin() + 2, p.end(), [](uint8_t b) { return b != 0; })) {
                    char where[8];
                    std::snprintf(where, sizeof where, "0x%02X", row);
                    error = std::string("the font has kanji in JIS row ") + where +
                            ", past the rows a character-generator image holds";
                    return false;
                }
                continue;
            }
            uint8_t* g = out.data() + ROM_KANJI +
                         size_t(((row - JIS_FIRST) * ROM_CELLS + cell - ROM_FIRST_CELL) * 32);
            for (int y = 0; y < 16; y++) {
                g[y] = p[size_t(2 + 2 * y)];
                g[16 + y] = p[size_t(3 + 2 * y)];
            }
        }
    return true;
}

// Checks run from cheap to costly: open, file kind, size, and only then the allocation and the
// read. An empty file passes them all and is refused by the parser as 0 bytes.
bool fontrom_load(const std::string& path, FontRom& out, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> f(host_fopen(path, "rb"));
    struct stat st {};
    HostStat seen;
    // Some hosts refuse to open a folder at all: it is no file there either.
    if (!f && host_stat(path, true, seen) && seen.kind != HostNodeKind::file) {
        error = "font dump " + path + " is not a file";
        return false;
    }
    if (!f || fstat(fileno(f.get()), &st) != 0) {
        error = "font dump " + path + " cannot be opened";
        return false;
    }
    // A folder that did open is caught here.
    if (!S_ISREG(st.st_mode)) {
        error = "font dump " + path + " is not a file";
        return false;
    }
    if (st.st_size > MAX_FILE_BYTES) {
        error = "font dump " + path + " is " + std::to_string(st.st_size) +
                " bytes, too large for a character-generator dump";
        return false;
    }
    std::vector<uint8_t> bytes(size_t(st.st_size));
    if (std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
        error = "font dump " + path + " cannot be read";
        return false;
    }
    if (!fontrom_parse(bytes.data(), bytes.size(), out, error)) {
        error = "font dump " + path + " " + error;
        return false;
    }
    return true;
}

// The pointer leads into rom and holds only while rom lives and its kanji table is not reassigned.
const CgPattern* fontrom_glyph(const FontRom& rom, uint16_t code) {
    if (code >= 0x8000 && code <= 0x80FF) return &rom.ank[code & 0xFF];
    const int row = code >> 8, cell = code & 0xFF;
    // The upper bound is the dump's own: row 0x7D is null for an image but served from a picture.
    // With last_row at its initial 0, every kanji code gives null.
    if (row < JIS_FIRST || row > rom.last_row || cell < JIS_FIRST || cell > JIS_LAST)
        return nullptr;
    const size_t i = kanji_index(row, cell);
    return i < rom.kanji.size() ? &rom.kanji[i] : nullptr;
}

// A folder that cannot be listed gives an empty result. Names are matched without checking that
// they are regular files; fontrom_load does that.
std::vector<std::string> fontrom_find(const std::string& dir) {
    std::vector<std::string> roms, pictures;
    std::vector<std::string> names;
    if (host_list_dir(dir, names))
        for (const std::string& n : names) {
            if (strcasecmp(n.c_str(), "FONT.ROM") == 0) roms.push_back(n);
            if (strcasecmp(n.c_str(), "FONT.BMP") == 0) pictures.push_back(n);
        }
    // Byte order puts capitals first, so FONT.ROM precedes font.rom whatever order the host lists
    // them in.
    std::sort(roms.begin(), roms.end());
    std::sort(pictures.begin(), pictures.end());
    std::vector<std::string> out;
    for (const auto* names : {&roms, &pictures})
        for (const std::string& n : *names) out.push_back(dir + "/" + n);
    return out;
}
