// Fonts end to end: character-generator dumps found in the game directory or named on the
// command line, "ank.fnt" files of every size, and fonts that cannot be read, each checked
// through the screenshots and messages of the real binary.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "machine/display/fontrom.h"
#include "machine/machine.h"
#include "tests/e2e/editor_e2e.h"

namespace {

constexpr int FIRST = 0x21, LAST = 0x7E;

// The patterns of the default fonts, as the font read gives them.
struct Glyphs {
    std::array<CgPattern, 256> ank{};
    std::vector<CgPattern> kanji;  // (row - 0x21) * 94 + cell - 0x21
    const CgPattern& at(int row, int cell) const {
        return kanji[size_t((row - FIRST) * 94 + cell - FIRST)];
    }
};

const Glyphs& default_glyphs() {
    static const Glyphs g = [] {
        Glyphs out;
        EXPECT_TRUE(machine_boot(MachineConfig{}));
        for (int c = 0; c < 256; c++) out.ank[size_t(c)] = chargen_read(uint16_t(0x8000 + c));
        for (int r = FIRST; r <= LAST; r++)
            for (int c = FIRST; c <= LAST; c++)
                out.kanji.push_back(chargen_read(uint16_t(r << 8 | c)));
        machine_halt();
        return out;
    }();
    return g;
}

// Every pattern byte passed through `f` (identity, or a change that shows on screen).
using Change = uint8_t (*)(uint8_t);
uint8_t same(uint8_t b) {
    return b;
}
uint8_t inverted(uint8_t b) {
    return uint8_t(~b);
}

// A FONT.ROM image of the default fonts' glyphs.
Bytes image_of(Change f) {
    const Glyphs& g = default_glyphs();
    Bytes b(FONTROM_IMAGE_BYTES, 0);
    for (int c = 0; c < 256; c++)
        for (int y = 0; y < 16; y++) b[size_t(0x800 + c * 16 + y)] = f(g.ank[size_t(c)][2 + y]);
    for (int r = FIRST; r <= 0x7C; r++)
        for (int c = FIRST; c <= LAST; c++) {
            size_t at = size_t(0x1800 + ((r - 0x21) * 96 + (c - 0x20)) * 32);
            for (int y = 0; y < 16; y++) {
                b[at + size_t(y)] = f(g.at(r, c)[size_t(2 + 2 * y)]);
                b[at + 16 + size_t(y)] = f(g.at(r, c)[size_t(3 + 2 * y)]);
            }
        }
    return b;
}

// A FONT.BMP picture of the default fonts' glyphs: bottom-up rows, ink as 0 bits.
Bytes picture_of(Change f) {
    constexpr size_t OFFSET = 62, STRIDE = 256;
    Bytes b(OFFSET + STRIDE * 2048, 0xFF);
    const uint32_t header[] = {0, 0, OFFSET, 40, 2048, 2048, 1 | 1 << 16, 0, 0, 0, 0, 0, 0};
    std::memcpy(&b[2], header, sizeof header);  // the machine is little-endian, as BMP is
    b[0] = 'B', b[1] = 'M';
    std::memset(&b[54], 0, 4);  // colour 0 black, colour 1 white
    auto put = [&](int x, int y, uint8_t dots) {
        b[OFFSET + size_t(2047 - y) * STRIDE + size_t(x / 8)] = uint8_t(~f(dots));
    };
    const Glyphs& g = default_glyphs();
    for (int c = 0; c < 256; c++)
        for (int y = 0; y < 16; y++) put(8 * c, y, g.ank[size_t(c)][size_t(2 + y)]);
    for (int r = FIRST; r <= LAST; r++)
        for (int c = FIRST; c <= LAST; c++)
            for (int y = 0; y < 16; y++) {
                put(16 * (r - 0x20), 16 * (c - 0x20) + y, g.at(r, c)[size_t(2 + 2 * y)]);
                put(16 * (r - 0x20) + 8, 16 * (c - 0x20) + y, g.at(r, c)[size_t(3 + 2 * y)]);
            }
    return b;
}

// The default fonts' single-byte glyphs as an "ank.fnt" table.
Bytes ank_table() {
    Bytes b;
    for (const CgPattern& p : default_glyphs().ank)
        b.insert(b.end(), p.begin() + 2, p.begin() + 18);
    return b;
}

class FontsE2E : public EditorE2E {
   protected:
    // The two screens a run shows: the file list, then a slot's weapons window.
    struct Screens {
        int status = -1;
        std::vector<uint8_t> list, weapons;
        std::string err;
    };

    void SetUp() override {
        EditorE2E::SetUp();
        write_file("SAVE1.ZRS", save_with(12, {1, 2, 4}));
    }

    // Runs the binary headless with `args` before the game directory.
    Screens screens(const std::vector<std::string>& args = {}) {
        Screens out;
        const std::string a = work + "/list.png", b = work + "/weapons.png";
        std::filesystem::remove(a);
        std::filesystem::remove(b);
        const std::string script = work + "/script.txt";
        std::ofstream(script) << "shot " << a << "\nkey DOWN 2\nkey RETURN\nshot " << b
                              << "\nkey ESC\ntype n\nkey F10\ntype y\n";
        std::vector<std::string> argv = {ZRS_BINARY, "--headless", "--script", script};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(dir);
        out.status = process_run(argv, "", work + "/out.txt", work + "/err.txt");
        out.err = output("err.txt");
        Shot s;
        if (shot_read(a, s)) out.list = s.pixels;
        if (shot_read(b, s)) out.weapons = s.pixels;
        return out;
    }

    // The screens of a run with no dump and no "ank.fnt".
    const Screens& plain() {
        if (plain_.status < 0) {
            plain_ = screens();
            EXPECT_EQ(plain_.status, 0) << plain_.err;
            EXPECT_EQ(plain_.list.size(), 640u * 400u);
            EXPECT_EQ(plain_.weapons.size(), 640u * 400u);
        }
        return plain_;
    }

    static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        if (a.empty() || a.size() != b.size()) return SIZE_MAX;  // a screen not shown
        size_t n = 0;
        for (size_t i = 0; i < a.size(); i++) n += a[i] != b[i];
        return n;
    }

   private:
    Screens plain_;
};

#define EXPECT_SAME_SCREENS(got, want)                           \
    do {                                                         \
        EXPECT_EQ(differing((got).list, (want).list), 0u);       \
        EXPECT_EQ(differing((got).weapons, (want).weapons), 0u); \
    } while (0)

TEST_F(FontsE2E, DumpInTheGameDirectoryDrawsTheScreens) {
    struct Case {
        const char* name;  // DOS names match in any case
        Bytes (*make)(Change);
    };
    for (Case c : {Case{"font.rom", image_of}, Case{"Font.Bmp", picture_of}}) {
        SCOPED_TRACE(c.name);
        // The default fonts' own glyphs, read from the dump, draw the same screens.
        write_file(c.name, c.make(same));
        Screens s = screens();
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.err, "");
        EXPECT_SAME_SCREENS(s, plain());
        // Other glyphs in the dump draw other screens, text in both windows.
        write_file(c.name, c.make(inverted));
        s = screens();
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.err, "");
        EXPECT_GT(differing(s.list, plain().list), 1000u);
        EXPECT_GT(differing(s.weapons, plain().list), 1000u);
        EXPECT_GT(differing(s.weapons, plain().weapons), 1000u);
        std::filesystem::remove(path(c.name));
    }
}

TEST_F(FontsE2E, FontRomOptionIsUsedInPlaceOfTheGameDirectorysDump) {
    write_file("FONT.ROM", image_of(inverted));
    const Screens in_dir = screens();
    ASSERT_EQ(in_dir.status, 0) << in_dir.err;
    // Named on the command line, under a name of its own; a bad dump in the directory is not
    // looked at then.
    const std::string named = work + "/glyphs.bin";
    const Bytes image = image_of(inverted);
    std::ofstream(named, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    write_file("FONT.ROM", Bytes(1000, 0));
    Screens s = screens({"--font-rom", named});
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.err, "");
    EXPECT_SAME_SCREENS(s, in_dir);
}

TEST_F(FontsE2E, RefusedDumpIsReportedAndTheDefaultFontsDraw) {
    Bytes short_picture = picture_of(same);
    short_picture.resize(300000);
    struct Case {
        const char* what;
        const char* file;  // written into the game directory ("" for none)
        Bytes bytes;
        std::vector<std::string> args;
        std::string named;  // the file the message names
    };
    const Case cases[] = {
        {"image of the wrong size", "FONT.ROM", Bytes(288768 - 32, 0), {}, "FONT.ROM"},
        {"picture cut short", "font.bmp", short_picture, {}, "font.bmp"},
        {"missing file named by the option",
         "",
         {},
         {"--font-rom", work + "/none.rom"},
         "none.rom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.file) write_file(c.file, c.bytes);
        Screens s = screens(c.args);
        EXPECT_EQ(s.status, 0);
        EXPECT_NE(s.err.find(c.named), std::string::npos) << s.err;
        EXPECT_NE(s.err.find("using the default fonts"), std::string::npos) << s.err;
        EXPECT_EQ(s.err.find('\n'), s.err.size() - 1) << "one line: " << s.err;
        EXPECT_SAME_SCREENS(s, plain());
        if (*c.file) std::filesystem::remove(path(c.file));
    }
}

TEST_F(FontsE2E, AnkFontFileOfEachSizeOrKind) {
    const Bytes rom = ank_table();
    auto padded = [](Bytes b) {
        b.resize(4096, 0);
        return b;
    };
    auto first = [&](size_t n) { return Bytes(rom.begin(), rom.begin() + long(n)); };
    Bytes longer = rom;
    longer.resize(5000, 0xFF);
    struct Case {
        const char* what;
        bool directory;
        bool unreadable;  // no read permission
        Bytes file;
        bool like_rom;     // the same screens as with no file
        Bytes equivalent;  // else: the same screens as with this 4096-byte file
    };
    const Case cases[] = {
        // A short file fills the glyphs it holds; the rest stay blank, the ROM unasked.
        {"0 bytes", false, false, {}, false, Bytes(4096, 0)},
        {"1 byte", false, false, {0xFF}, false, padded({0xFF})},
        {"800 bytes", false, false, first(800), false, padded(first(800))},
        {"4096 bytes", false, false, rom, true, {}},
        {"5000 bytes: the rest is not read", false, false, longer, true, {}},
        {"a directory: glyphs from the ROM", true, false, {}, true, {}},
        {"unreadable: glyphs from the ROM", false, true, Bytes(4096, 0), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unreadable && !posix_host()) continue;  // every file reads on this host
        Screens want = plain();
        if (!c.like_rom) {
            write_file("ank.fnt", c.equivalent);
            want = screens();
            ASSERT_EQ(want.status, 0) << want.err;
            // The screens show single-byte glyphs past the 800 bytes: a file that leaves them
            // blank changes them.
            EXPECT_GT(differing(want.list, plain().list), 100u);
            EXPECT_GT(differing(want.weapons, plain().weapons), 100u);
        }
        std::filesystem::remove(path("ank.fnt"));
        if (c.directory)
            std::filesystem::create_directory(path("ank.fnt"));
        else
            write_file("ank.fnt", c.file);
        if (c.unreadable)
            std::filesystem::permissions(path("ank.fnt"), std::filesystem::perms::none);
        Screens s = screens();
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.err, "") << "nothing is reported";
        EXPECT_SAME_SCREENS(s, want);
        std::filesystem::remove(path("ank.fnt"));
    }
}

TEST_F(FontsE2E, UnreadableFontsStopTheMachineWithOneLine) {
    std::ifstream in(CHARGEN_DEFAULT_KANJI, std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(work + "/" + name, std::ios::binary) << bytes;
        return work + "/" + name;
    };
    std::filesystem::create_directory(work + "/fonts.d");
    struct Case {
        const char* option;
        std::string file;
    };
    const Case cases[] = {
        {"--kanji-font", work + "/missing.pcf.gz"},
        {"--ank-font", work + "/fonts.d"},
        {"--kanji-font", put("truncated.pcf.gz", good.substr(0, good.size() * 3 / 4))},
        {"--ank-font", put("garbage.pcf.gz", std::string(5000, '\x5A'))},
        {"--ank-font", put("empty.pcf.gz", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Screens s = screens({c.option, c.file});
        EXPECT_EQ(s.status, 4);
        EXPECT_EQ(s.err.rfind("zrsedit: ", 0), 0u) << s.err;
        EXPECT_NE(s.err.find(c.file), std::string::npos) << s.err;
        EXPECT_EQ(s.err.find('\n'), s.err.size() - 1) << "one line: " << s.err;
        EXPECT_TRUE(s.list.empty()) << "the editor did not run";
    }
}

}  // namespace
