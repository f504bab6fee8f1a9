// Start-up and shutdown of the editor: the order of the machine calls, the state put back,
// the start-up failures, and the title line.
#include "app/entry.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/fkeybar.h"
#include "platform/console.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/lio.h"
#include "platform/palette.h"
#include "tests/app/app_support.h"
#include "ui/input/mouse.h"
#include "ui/text/text.h"

namespace {

using Trace = std::vector<std::string>;

// Each marker must begin a trace line after the line of the marker before it.
void expect_in_order(const Trace& trace, const std::vector<std::string>& markers) {
    size_t at = 0;
    for (const std::string& m : markers) {
        auto it = std::find_if(trace.begin() + long(at), trace.end(),
                               [&](const std::string& line) { return line.find(m) == 0; });
        ASSERT_NE(it, trace.end()) << "\"" << m << "\" missing or out of order";
        at = size_t(it - trace.begin()) + 1;
    }
}

class EntryTest : public AppTest {};

TEST_F(EntryTest, StartUpCallsTheFacilitiesInOrder) {
    mach().trace_on = true;
    app_init(8, 16, 0, "ank.fnt", 4);
    expect_in_order(mach().trace, {
                                      "int 33 ax=0000",          // mouse driver reset
                                      "int 67",                  // EMS detection
                                      "int DC ax=0000 cx=000C",  // key definitions read
                                      "int DC ax=0000 cx=000D",  // program's keys written
                                      "int 21 ax=3D00",          // font file opened
                                      "int A0",                  // graphics BIOS initialised
                                      "int A1",                  // screen mode
                                      "int A3",                  // colour mode
                                      "int A4",                  // palette
                                      "int A5",                  // graphics screen cleared
                                      "int DC ax=0A00 cx=0010",  // text screen cleared
                                      "int 18 ax=12",            // text cursor off
                                      "con fkey-line off",       //
                                      "int 18 ax=1B01",          // dot access
                                      "dos setvect 15",          // caret hook
                                      "int 18 ax=14",            // user character saved
                                      "int 18 ax=1A",            // then defined
                                  });
    // The graphics BIOS vectors are set before its first call, 0xC5 last of them.
    expect_in_order(mach().trace, {"dos setvect A0", "dos setvect AF", "dos setvect C5", "int A0"});
    // The key definitions are saved before the program's own replace them, and vector 0x15
    // is set once only, by the caret hook.
    EXPECT_EQ(std::count(mach().trace.begin(), mach().trace.end(), "dos setvect 15"), 1);
}

TEST_F(EntryTest, ShutdownPutsTheMachineBackInOrder) {
    start();
    mouse_show();
    mach().trace_on = true;
    EXPECT_EQ(app_shutdown(), 10);  // the line end of the last console write
    expect_in_order(mach().trace, {
                                      "int 33 ax=0002",          // pointer hidden
                                      "int 18 ax=1B00",          // code access
                                      "dos setvect 15",          // previous handler back
                                      "int 18 ax=1A",            // user-defined character
                                      "int DC ax=0000 cx=000D",  // saved key definitions
                                      "int A4",                  // sixteen-colour palette
                                      "int A5",                  // graphics screen cleared
                                      "int DC ax=0A00 cx=0010",  // text screen cleared
                                      "int A3",                  // colour mode
                                      "int A1",                  // screen mode
                                      "int 18 ax=11",            // text cursor on
                                      "con fkey-line on",
                                  });
}

TEST_F(EntryTest, ShutdownRestoresWhatStartUpChanged) {
    // A console and machine state unlike anything the editor sets.
    for (size_t i = 0; i < mach().con.keydefs.size(); i++)
        mach().con.keydefs[i] = uint8_t(i * 7 + 3);
    const auto keys_before = mach().con.keydefs;
    const FarAddr vector_before = mach().vectors[0x15];
    uint8_t user_char[34] = {2, 2};
    for (int i = 2; i < 34; i++) user_char[i] = uint8_t(0xA5 ^ i);
    bios_define_char(USER_CHAR_CODE, user_char);

    start();
    EXPECT_NE(mach().con.keydefs, keys_before);
    EXPECT_NE(mach().vectors[0x15], vector_before);
    EXPECT_EQ(0, std::memcmp(saved_key_defs(), keys_before.data(), KEY_DEFS_SIZE));
    EXPECT_FALSE(mach().crt.cursor_shown);
    EXPECT_FALSE(mach().con.fkey_line_shown);
    EXPECT_EQ(mach().crt.cg_mode, 1);
    // A window still open at exit is released.
    const size_t heap_before = mach().heap.used;
    ASSERT_NE(win_open(100, 100, 10, 3, 8, 16, 5, 1), nullptr);

    app_shutdown();
    EXPECT_EQ(mach().con.keydefs, keys_before);
    EXPECT_EQ(mach().vectors[0x15], vector_before);
    uint8_t now[34];
    bios_read_font(USER_CHAR_CODE, now);
    EXPECT_EQ(0, std::memcmp(now, user_char, 34));
    for (int i = 0; i < 16; i++) EXPECT_EQ(mach().lio.palette[i], PALETTE_16[i]) << i;
    EXPECT_TRUE(mach().crt.cursor_shown);
    EXPECT_TRUE(mach().con.fkey_line_shown);
    EXPECT_EQ(mach().crt.cg_mode, 0);
    EXPECT_EQ(win_top(), nullptr);
    EXPECT_EQ(mach().heap.used, heap_before);
}

TEST_F(EntryTest, ScreenAndColourModesByPlaneCount) {
    struct Case {
        int16_t planes, dialect;
        uint8_t palette_mode;
        const uint16_t* palette;
    };
    for (Case c : {Case{4, 0, 2, PALETTE_16}, Case{3, 1, 1, PALETTE_8}}) {
        SCOPED_TRACE(c.planes);
        boot();
        app_init(8, 16, c.dialect, "ank.fnt", c.planes);
        EXPECT_EQ(plane_count(), c.planes);
        EXPECT_EQ(mouse_bit_dialect(), c.dialect);
        const Lio& lio = mach().lio;
        EXPECT_EQ(lio.palette_mode, c.palette_mode);
        EXPECT_EQ(lio.color_fg, 7);
        for (int i = 0; i < 16; i++) EXPECT_EQ(lio.palette[size_t(i)], c.palette[i]) << i;
        EXPECT_EQ((std::array<uint8_t, 4>{lio.screen_mode, lio.screen_switch, lio.active_page,
                                          lio.display_page}),
                  (std::array<uint8_t, 4>{3, 0, 0, 1}));

        // Shutdown: the eight fixed colours, the sixteen-entry palette, the same screen mode.
        mach().lio.screen_mode = 0;
        app_shutdown();
        EXPECT_EQ(lio.palette_mode, 0);
        for (int i = 0; i < 16; i++) EXPECT_EQ(lio.palette[size_t(i)], PALETTE_16[i]) << i;
        EXPECT_EQ(lio.screen_mode, 3);
        EXPECT_EQ(lio.display_page, 1);
    }
}

TEST_F(EntryTest, ResetGivesTheNextRunAFreshParameterBlock) {
    start();
    const uint8_t* block = lio_param_block();
    ASSERT_NE(std::count(block, block + 20, 0), 20) << "start-up has filled the block";
    editor_reset();
    EXPECT_EQ(std::count(block, block + 64, 0), 64);
}

struct StartFailure {
    const char* what;
    bool mouse;
    int16_t planes;
    const char* message;  // UTF-8 as the console shows it
};

TEST_F(EntryTest, StartUpFailuresEndWithZeroAndChangeNothing) {
    const StartFailure cases[] = {
        {"no mouse driver", false, 4, "マウスドライバが組み込まれていません。"},
        {"two planes", true, 2, "無効なパラメータが指定されました。"},
        {"five planes", true, 5, "無効なパラメータが指定されました。"},
    };
    for (const StartFailure& c : cases) {
        SCOPED_TRACE(c.what);
        cfg.mouse = c.mouse;
        boot();
        const auto keys_before = mach().con.keydefs;
        const auto vectors_before = mach().vectors;
        int status = -1;
        try {
            app_init(8, 16, 0, "ank.fnt", c.planes);
        } catch (const DosExit& e) {
            status = e.status;
        }
        EXPECT_EQ(status, 0);
        EXPECT_NE(mach().con.output.find(c.message), std::string::npos) << mach().con.output;
        EXPECT_EQ(mach().con.keydefs, keys_before);
        EXPECT_EQ(mach().vectors, vectors_before);
        EXPECT_TRUE(mach().crt.cursor_shown);
        EXPECT_TRUE(mach().con.fkey_line_shown);
        for (int k = 0; k < 4; k++)
            EXPECT_TRUE(std::all_of(mach().planes[k].begin(), mach().planes[k].end(),
                                    [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(EntryTest, TitleLineSpansTheTopRow) {
    start();
    const std::string line = title_line();
    const std::string title = " \xBB\xDE\xB2\xDB\xBD\xC3\xDE\xB0\xC0\xB4\xC3\xDE\xA8\xC0 Ver1.0a ";
    const std::string credit = credit_text();
    ASSERT_EQ(line.size(), 80u);
    EXPECT_EQ(line.substr(0, title.size()), title);
    EXPECT_EQ(line.substr(80 - credit.size()), credit);
    EXPECT_NE(credit.find("zrsedit"), std::string::npos);
    EXPECT_NE(credit.find("2026"), std::string::npos);
    EXPECT_EQ(line.substr(title.size(), 80 - title.size() - credit.size()),
              std::string(80 - title.size() - credit.size(), ' '));

    // Blue on white and underlined: a blank cell shows white with one blue line.
    const int x = 8 * 40;
    int blue_rows = 0;
    for (int y = 0; y < 16; y++) {
        const int c = pixel(x, y);
        EXPECT_TRUE(c == 7 || c == 1) << y << ": " << c;
        bool full = true;
        for (int dx = 0; dx < 8; dx++) full = full && pixel(x + dx, y) == 1;
        blue_rows += full;
    }
    EXPECT_EQ(blue_rows, 1);
    // Below the title line the desktop brick pattern in its four colours.
    for (int y = 16; y < 368; y += 7)
        for (int xx = 0; xx < 640; xx += 13) {
            const int c = pixel(xx, y);
            ASSERT_TRUE(c == 7 || c == 8 || c == 14 || c == 15) << xx << "," << y << ": " << c;
        }
    // The tile repeats every 16 pixels both ways.
    for (int y = 16; y < 48; y++)
        for (int xx = 0; xx < 64; xx++) ASSERT_EQ(pixel(xx, y), pixel(xx + 16, y + 16));
}

TEST_F(EntryTest, NormalRunEndsWithZeroAndFatalExitWithOne) {
    {
        Pump p;
        p.key(PCKEY_F10).type("y");
        EXPECT_EQ(run_main(), 0);
        EXPECT_TRUE(mach().con.fkey_line_shown);
    }
    boot();
    start();
    mach().con.output.clear();
    mach().trace_on = true;
    int status = -1;
    try {
        fatal_exit("bye");
    } catch (const DosExit& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(mach().con.fkey_line_shown);
    EXPECT_NE(mach().con.output.find("bye"), std::string::npos);
    // The text follows the whole shutdown.
    expect_in_order(mach().trace, {"con fkey-line on", "int 21 ax=4000 cx=0003"});
}

}  // namespace
