// Writes demo save files into a directory: `make_demo_saves DIR`, or into the \SAVEDATA
// directory of a fresh disk image: `make_demo_saves --image FILE [--mb N]`, the container kind
// chosen by FILE's ending (.fdi, .hdm, .xdf, .dup, .tfd, .img, .d88, .nfd, .vfd, .fdd, .dcp,
// .dcu floppies; .hdi, .nhd, .thd, .hdd, .slh, .vhd, .fixed.vhd, .hdn hard disks of N MB,
// default 40).
//
// Slots 1 to 10 get SAVE0.ZRS .. SAVE9.ZRS of 2326 bytes with varied levels, weapons,
// items and supplies; slots 3 and 8 are left out so that the file list shows question marks.
// Every byte the editor does not interpret is filler from a small generator seeded per slot,
// so the files are the same on every run. Each file gets its own modification time.
#include <sys/stat.h>
#include <utime.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "machine/disk/image_survey.h"
#include "tools/demo_floppy.h"
#include "tools/demo_image.h"

namespace {

constexpr int SAVE_SIZE = 2326;
constexpr int LEVEL = 8;
constexpr int WEAPONS = 128;
constexpr int RECORD = 61;
constexpr int ITEMS = 694;
constexpr int SUPPLIES = 710;

struct Weapon {
    const char* name;  // Shift-JIS, at most 22 bytes
    const char* code;  // four characters
    int16_t power, ammo, consumption;
    uint8_t bytes[4];
    const char* graphic;
    uint16_t words[5];
};

const Weapon WEAPONS_KNOWN[] = {
    // ビームライフル
    {"\x83r\x81[\x83\x80\x83\x89\x83"
     "C\x83t\x83\x8B",
     "BMRF",
     40,
     -1,
     10,
     {0, 2, 0, 0},
     "BEAS.GP",
     {0x15D9, 0x15D9, 0x000B, 0x0003, 0x0013}},
    // ショートレンジミサイル
    {"\x83V\x83\x87\x81[\x83g\x83\x8C\x83\x93\x83W\x83~\x83T\x83"
     "C\x83\x8B",
     "SRMS",
     90,
     24,
     -1,
     {1, 0, 0, 0},
     "ROCS.GP",
     {0x14F5, 0x1511, 0x003C, 0x0007, 0x000D}},
    // ハンドバルカン
    {"\x83n\x83\x93\x83h\x83o\x83\x8B\x83J\x83\x93",
     "H-VU",
     25,
     200,
     -1,
     {0, 4, 0, 0},
     "VULS.GP",
     {0x1415, 0x1431, 0x0028, 0x0004, 0x0009}},
    // グレネードランチャー
    {"\x83O\x83\x8C\x83l\x81[\x83h\x83\x89\x83\x93\x83`\x83\x83\x81[",
     "GREN",
     120,
     12,
     -1,
     {0, 3, 0, 0},
     "GUNS.GP",
     {0x12E1, 0x12FD, 0x003C, 0x0006, 0x0002}},
    // リニアキャノン
    {"\x83\x8A\x83j\x83"
     "A\x83L\x83\x83\x83m\x83\x93",
     "LNCN",
     160,
     30,
     15,
     {0, 1, 0, 0},
     "LINS.GP",
     {0x1389, 0x13A5, 0x0028, 0x0005, 0x0007}},
    // プラズマ砲
    {"\x83v\x83\x89\x83Y\x83}\x96"
     "C",
     "PLZM",
     180,
     -1,
     25,
     {0, 2, 0, 0},
     "BEAL.GP",
     {0x15D9, 0x15D9, 0x000B, 0x0003, 0x0013}},
    // レーザーブレード
    {"\x83\x8C\x81[\x83U\x81[\x83u\x83\x8C\x81[\x83h",
     "LZBL",
     60,
     -1,
     5,
     {0, 2, 0, 0},
     "BLDS.GP",
     {0x15D9, 0x15D9, 0x000B, 0x0003, 0x0013}},
};
constexpr int KNOWN = sizeof WEAPONS_KNOWN / sizeof WEAPONS_KNOWN[0];

struct Slot {
    int file;  // SAVEn.ZRS
    int level;
    int weapons;  // carried, from slot 1 on
    int gap;      // a slot number left empty among them (0: none)
};

// Slots 3 and 8 (files 2 and 7) are missing.
const Slot SLOTS[] = {
    {0, 3, 2, 0}, {1, 12, 5, 0}, {3, 27, 7, 0}, {4, 41, 9, 0},
    {5, 8, 4, 2}, {6, 55, 1, 0}, {8, 99, 6, 0}, {9, 255, 3, 0},
};

struct Lcg {
    uint32_t state;
    uint8_t next() {
        state = state * 1103515245u + 12345u;
        return uint8_t(state >> 16);
    }
};

void put_word(uint8_t* p, int v) {
    p[0] = uint8_t(v & 0xFF);
    p[1] = uint8_t((v >> 8) & 0xFF);
}

void put_weapon(uint8_t* rec, const Weapon& w, int variant) {
    std::memset(rec, ' ', 22);
    std::memcpy(rec, w.name, std::strlen(w.name));
    rec[22] = 0;
    std::memcpy(rec + 23, w.code, 4);
    rec[27] = 0;
    put_word(rec + 28, w.power + 5 * variant);
    put_word(rec + 30, w.ammo < 0 ? -1 : w.ammo - 3 * variant);
    put_word(rec + 32, w.consumption);
    std::memcpy(rec + 34, w.bytes, 4);
    std::memset(rec + 38, ' ', 12);
    std::memcpy(rec + 38, w.graphic, std::strlen(w.graphic));
    rec[50] = 0;
    for (int i = 0; i < 5; i++) put_word(rec + 51 + 2 * i, w.words[i]);
}

std::vector<uint8_t> build(const Slot& s) {
    std::vector<uint8_t> image(SAVE_SIZE);
    Lcg lcg{uint32_t(0x5A17 + 977 * s.file)};
    for (auto& b : image) b = lcg.next();
    image[LEVEL] = uint8_t(s.level);
    int carried = 0;
    for (int k = 1; k <= 9; k++) {
        uint8_t* rec = image.data() + WEAPONS + RECORD * (k - 1);
        if (k == s.gap || carried >= s.weapons) {
            rec[0] = 0;  // empty slot; the rest stays filler
            continue;
        }
        put_weapon(rec, WEAPONS_KNOWN[(s.file + carried) % KNOWN], carried % 3);
        carried++;
    }
    for (int i = 0; i < 16; i++) image[ITEMS + i] = uint8_t((s.file + i) % 3);
    for (int i = 0; i < 4; i++) image[SUPPLIES + i] = uint8_t(10 + 7 * ((s.file + i) % 6));
    return image;
}

// The local time of a slot's file: 2026, month and day by slot.
std::tm slot_time(const Slot& s) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = s.file % 12;
    when.tm_mday = 1 + 3 * s.file;
    when.tm_hour = 8 + s.file;
    when.tm_min = 7 * s.file % 60;
    when.tm_isdst = -1;
    return when;
}

int write_folder(const std::string& dir) {
    for (const Slot& s : SLOTS) {
        const std::string path = dir + "/SAVE" + std::to_string(s.file) + ".ZRS";
        const std::vector<uint8_t> image = build(s);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size()) {
            std::fprintf(stderr, "make_demo_saves: cannot write %s\n", path.c_str());
            if (f) std::fclose(f);
            return 1;
        }
        std::fclose(f);
        std::tm when = slot_time(s);
        utimbuf times{};
        times.actime = times.modtime = std::mktime(&when);
        utime(path.c_str(), &times);
    }
    return 0;
}

// The same saves, through our own FAT code, into \SAVEDATA of a fresh image.
int write_image(const std::string& path, uint32_t mb) {
    const DemoFloppy floppy = demo_floppy_kind(path);
    if (!demo_image_known(path) && floppy == DemoFloppy::none) {
        std::fprintf(stderr, "make_demo_saves: %s: name a file ending in one of %s; %s\n",
                     path.c_str(), demo_image_kinds(), demo_floppy_kinds());
        return 2;
    }
    std::string error;
    ImageSurvey m;
    const bool made = floppy != DemoFloppy::none ? demo_floppy_format(path, floppy, error)
                                                 : demo_image_format(path, mb, error);
    if (made && image_survey(path, 0, nullptr, nullptr, m, error) &&
        (m.volumes.empty() || !m.volumes[0].fat))
        error = m.volumes.empty() ? "no FAT partition" : m.volumes[0].why;
    if (!made || !error.empty() || !fat_make_dir(*m.volumes[0].fat, "\\SAVEDATA", error)) {
        std::fprintf(stderr, "make_demo_saves: %s\n", error.c_str());
        return 1;
    }
    const Volume vol = fat_volume(m.volumes[0].fat);
    void* self = vol.state.get();
    for (const Slot& s : SLOTS) {
        const std::string name = "\\SAVEDATA\\SAVE" + std::to_string(s.file) + ".ZRS";
        const std::vector<uint8_t> bytes = build(s);
        const std::tm when = slot_time(s);
        VolNode node;
        vol.ops->resolve(self, name, node);
        VolFileId f = 0;
        bool ok = vol.ops->create(self, node, false, f) == 0;
        ok = ok && vol.ops->write(self, f, 0, bytes.data(), bytes.size()) == VolStored::all;
        ok = ok && vol.ops->set_time(
                       self, f,
                       uint16_t((when.tm_year - 80) << 9 | (when.tm_mon + 1) << 5 | when.tm_mday),
                       uint16_t(when.tm_hour << 11 | when.tm_min << 5));
        ok = vol.ops->close(self, f) && ok;
        if (!ok) {
            std::fprintf(stderr, "make_demo_saves: cannot write %s into %s\n", name.c_str(),
                         path.c_str());
            return 1;
        }
    }
    return 0;
}

int usage(std::FILE* to = stderr, int status = 2) {
    std::fprintf(to,
                 "usage: make_demo_saves DIR | make_demo_saves --image FILE [--mb N]\n"
                 "FILE's ending picks the kind: %s; %s.\n"
                 "--mb: the hard disk's size in MB (default 40)\n",
                 demo_image_kinds(), demo_floppy_kinds());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
        return usage(stdout, 0);
    // Any other option is a mistake, never a folder to fill.
    if (argc >= 2 && argv[1][0] == '-' && std::string(argv[1]) != "--image") return usage();
    if (argc >= 3 && std::string(argv[1]) == "--image") {
        uint32_t mb = 0;
        if (argc == 5 && std::string(argv[3]) == "--mb") {
            char* end = nullptr;
            const unsigned long v = std::strtoul(argv[4], &end, 10);
            if (*end != 0 || v < 2 || v > 4000) return usage();
            mb = uint32_t(v);
        } else if (argc != 3) {
            return usage();
        }
        return write_image(argv[2], mb);
    }
    if (argc != 2) return usage();
    return write_folder(argv[1]);
}
