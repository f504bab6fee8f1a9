// The console of the stand-in: key definitions, the input queue behind the pump, standard
// output as the host sees it, and the console extension.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace {

// Boots a fresh machine for each test and drives its console from both ends. Key presses or a
// scripted pump fill the input queue, and DOS interrupt 0x21 takes bytes from it; text written
// through the same interrupt is compared with the UTF-8 output kept for the host. Interrupt 0xDC
// installs and reads back the key definitions that later presses send. The tests share one global
// machine through mach(), so queue, output, bell count and trace build up within a test and are
// cleared wherever a check needs a known start.
class ConsoleTest : public ::testing::Test {
   protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(machine_boot(MachineConfig{}, &error)) << error;
    }
    void TearDown() override { machine_halt(); }

    static std::string queued() {
        const auto& q = mach().con.queue;
        return std::string(q.begin(), q.end());
    }
    // Empties the queue first, so the result holds this key's bytes alone; input still waiting is
    // lost.
    static std::string press(PcKey key) {
        mach().con.queue.clear();
        console_press(key);
        return queued();
    }
    // AX keeps the value a new Regs has, because a nonzero AX names a single key instead of the
    // whole block.
    static void write_keys(std::array<uint8_t, KEYDEF_SIZE>& block) {
        Regs r;
        r.cx = 0x0D;
        r.ptr = block.data();
        int86(0xDC, r);
    }
    static std::array<uint8_t, KEYDEF_SIZE> read_keys() {
        std::array<uint8_t, KEYDEF_SIZE> block{};
        Regs r;
        r.cx = 0x0C;
        r.ptr = block.data();
        int86(0xDC, r);
        return block;
    }
    // Standard output through DOS: AH = 0x02 for one byte, handle 1 for a run.
    static void put_byte(uint8_t b) {
        Regs r;
        r.ax = 0x0200;
        r.dx = b;
        int86(0x21, r);
    }
    // The count returned covers bytes taken, not characters shown: a lone lead byte or a swallowed
    // control string counts in full. The length travels in 16 bits, so a run must stay below 65536
    // bytes.
    static void put(const std::string& s) {
        Regs r;
        r.ax = 0x4000;
        r.bx = 1;
        r.cx = uint16_t(s.size());
        r.ptr = const_cast<char*>(s.data());
        int86(0x21, r);
        EXPECT_EQ(r.ax, s.size());
    }
};

// The twenty function keys come first, then the eleven keys with short entries. A key missing here
// escapes the check that no two defaults are alike.
constexpr PcKey PROGRAMMABLE[] = {PCKEY_F1,       PCKEY_F2,       PCKEY_F3,        PCKEY_F4,
                                  PCKEY_F5,       PCKEY_F6,       PCKEY_F7,        PCKEY_F8,
                                  PCKEY_F9,       PCKEY_F10,      PCKEY_SHIFT_F1,  PCKEY_SHIFT_F2,
                                  PCKEY_SHIFT_F3, PCKEY_SHIFT_F4, PCKEY_SHIFT_F5,  PCKEY_SHIFT_F6,
                                  PCKEY_SHIFT_F7, PCKEY_SHIFT_F8, PCKEY_SHIFT_F9,  PCKEY_SHIFT_F10,
                                  PCKEY_ROLLUP,   PCKEY_ROLLDOWN, PCKEY_INS,       PCKEY_DEL,
                                  PCKEY_UP,       PCKEY_LEFT,     PCKEY_RIGHT,     PCKEY_DOWN,
                                  PCKEY_HOME,     PCKEY_HELP,     PCKEY_SHIFT_HOME};

// Offset of a programmable key's entry in the block.
size_t entry_offset(PcKey k) {
    // Twenty function keys of 16 bytes fill offsets 0 to 319, so PCKEY_ROLLUP starts at 320 and
    // the key after it at 326. This relies on the order of the PcKey values and means nothing for
    // fixed keys such as PCKEY_RETURN.
    return k <= PCKEY_SHIFT_F10 ? size_t(16 * k) : size_t(320 + 6 * (k - PCKEY_ROLLUP));
}

TEST_F(ConsoleTest, DefaultsAreInstalledAtBootAndTellEveryKeyApart) {
    EXPECT_EQ(read_keys(), console_default_keydefs());
    std::set<std::string> seen;
    for (PcKey k : PROGRAMMABLE) {
        std::string sent = press(k);
        EXPECT_FALSE(sent.empty()) << "key " << k;
        // insert() reports false in second when an earlier key already sent the same bytes.
        EXPECT_TRUE(seen.insert(sent).second) << "key " << k << " sends the same as another";
        // What it sends is its own entry, terminated inside the entry.
        const auto d = console_default_keydefs();
        size_t size = k <= PCKEY_SHIFT_F10 ? 16 : 6;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[entry_offset(k)]), sent.size()),
                  sent);
        // Strictly less, because one byte of the entry belongs to the terminator: at most 15 of
        // 16, or 5 of 6.
        EXPECT_LT(sent.size(), size);
    }
}

TEST_F(ConsoleTest, PressSendsTheDefinitionsInstalledLast) {
    std::array<uint8_t, KEYDEF_SIZE> block{};
    // Copies without a bound or a terminator: a longer string would run into the next entry, and a
    // shorter one leaves the old tail behind, hence the fill with zeros before the block is
    // reused. Literals such as "\x06" "9" are split because a hex escape swallows every hex digit
    // after it.
    auto set = [&](PcKey k, const std::string& s) {
        std::copy(s.begin(), s.end(), block.begin() + long(entry_offset(k)));
    };
    set(PCKEY_F10,
        "\x06"
        "9");
    set(PCKEY_SHIFT_F3, "dir\r");
    set(PCKEY_UP, "\x1e");
    set(PCKEY_SHIFT_HOME, "\x0b");
    set(PCKEY_F5, std::string(16, 'x'));      // no terminator: at most 15 bytes go out
    set(PCKEY_HELP, std::string(6, 'h'));     // no terminator: at most 5 bytes
    set(PCKEY_DOWN, std::string("a\0b", 3));  // stops at the terminator
    write_keys(block);
    // Installing keeps the block byte for byte. F5 reads back with its 16 x's although a press
    // sends 15, so the limit is applied when the key is pressed.
    EXPECT_EQ(read_keys(), block);

    struct Case {
        PcKey key;
        std::string sent;
    } cases[] = {
        {PCKEY_F10,
         "\x06"
         "9"},
        {PCKEY_SHIFT_F3, "dir\r"},
        {PCKEY_UP, "\x1e"},
        {PCKEY_SHIFT_HOME, "\x0b"},
        {PCKEY_F5, std::string(15, 'x')},
        {PCKEY_HELP, std::string(5, 'h')},
        {PCKEY_DOWN, "a"},
        {PCKEY_F1, ""},  // an empty entry sends nothing
        {PCKEY_ROLLUP, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(press(c.key), c.sent) << "key " << c.key;

    // A later block replaces the earlier one as a whole.
    block.fill(0);
    set(PCKEY_F10, "q");
    write_keys(block);
    EXPECT_EQ(press(PCKEY_F10), "q");
    EXPECT_EQ(press(PCKEY_UP), "");
}

TEST_F(ConsoleTest, FixedKeysIgnoreTheDefinitions) {
    std::array<uint8_t, KEYDEF_SIZE> silent{};
    // The first pass runs with the definitions from the boot, the second with the empty block
    // installed at the end of the first.
    for (int pass = 0; pass < 2; pass++) {
        struct Case {
            PcKey key;
            uint8_t code;
        } cases[] = {
            {PCKEY_RETURN, 0x0D},
            {PCKEY_ESC, 0x1B},
            {PCKEY_BS, 0x08},
            {PCKEY_TAB, 0x09},
            {PCKEY_SPACE, 0x20},
            {PCKEY_CTRL_A, 0x01},
            {PcKey(PCKEY_CTRL_A + 5), 0x06},
            {PcKey(PCKEY_CTRL_A + 25), 0x1A},
        };
        // A control key sends its letter's place in the alphabet: PCKEY_CTRL_A + 5 is F, the sixth
        // letter, so 0x06.
        for (const Case& c : cases) EXPECT_EQ(press(c.key), std::string(1, char(c.code)));
        write_keys(silent);
    }
}

TEST_F(ConsoleTest, KeyNamesOfTheScript) {
    struct Case {
        const char* name;
        PcKey key;
    } cases[] = {
        {"F1", PCKEY_F1},
        {"F10", PCKEY_F10},
        {"SHIFT+F1", PCKEY_SHIFT_F1},
        {"SHIFT+F10", PCKEY_SHIFT_F10},
        {"UP", PCKEY_UP},
        {"DOWN", PCKEY_DOWN},
        {"LEFT", PCKEY_LEFT},
        {"RIGHT", PCKEY_RIGHT},
        {"RETURN", PCKEY_RETURN},
        {"ESC", PCKEY_ESC},
        {"BS", PCKEY_BS},
        {"TAB", PCKEY_TAB},
        {"INS", PCKEY_INS},
        {"DEL", PCKEY_DEL},
        {"HOME", PCKEY_HOME},
        {"SHIFT+HOME", PCKEY_SHIFT_HOME},
        {"HELP", PCKEY_HELP},
        {"ROLLUP", PCKEY_ROLLUP},
        {"ROLLDOWN", PCKEY_ROLLDOWN},
        {"SPACE", PCKEY_SPACE},
        {"CTRL+A", PCKEY_CTRL_A},
        {"CTRL+Z", PcKey(PCKEY_CTRL_A + 25)},
    };
    for (const Case& c : cases) {
        // PCKEY_COUNT is no key, so a lookup that reports success without setting k fails the next
        // check.
        PcKey k = PCKEY_COUNT;
        EXPECT_TRUE(console_key_from_name(c.name, k)) << c.name;
        EXPECT_EQ(k, c.key) << c.name;
    }

    // Every key has exactly one name.
    std::vector<std::string> names;
    for (int i = 1; i <= 10; i++) {
        names.push_back("F" + std::to_string(i));
        names.push_back("SHIFT+F" + std::to_string(i));
    }
    for (const char* n : {"UP", "DOWN", "LEFT", "RIGHT", "RETURN", "ESC", "BS", "TAB", "INS", "DEL",
                          "HOME", "SHIFT+HOME", "HELP", "ROLLUP", "ROLLDOWN", "SPACE"})
        names.push_back(n);
    for (char c = 'A'; c <= 'Z'; c++) names.push_back(std::string("CTRL+") + c);
    // 20 function key names, 16 plain ones and 26 control letters make 62. The set drops repeats,
    // so its size shows how many different keys the names reach; a new PcKey needs its name added
    // above.
    std::set<int> keys;
    for (const std::string& n : names) {
        PcKey k = PCKEY_COUNT;
        ASSERT_TRUE(console_key_from_name(n, k)) << n;
        keys.insert(k);
    }
    EXPECT_EQ(keys.size(), size_t(PCKEY_COUNT));

    // Names match exactly: case counts, function keys run from 1 to 10, and CTRL+ takes a single
    // upper-case letter.
    for (const char* bad : {"f1", "F11", "F0", "SHIFT+F11", "shift+home", "CTRL+a", "CTRL+",
                            "CTRL+AB", "CTRL+1", "Return", ""}) {
        PcKey k = PCKEY_F1;
        EXPECT_FALSE(console_key_from_name(bad, k)) << bad;
    }
}

// A pump that hands one scripted chunk per call and records how it was asked.
struct KeyFeed {
    std::vector<std::string> chunks;
    size_t next = 0;
    std::vector<bool> asked;  // the blocking flag of each call
    static void fn(void* ctx, bool blocking) {
        auto* p = static_cast<KeyFeed*>(ctx);
        // Recorded before the throw below, so a call that finds the script used up is counted too.
        p->asked.push_back(blocking);
        // Throws for a non-blocking call as well, so a test must supply a chunk, even an empty
        // one, for each time it expects to be asked.
        if (p->next == p->chunks.size()) throw InputExhausted{};
        const std::string& c = p->chunks[p->next++];
        console_feed(reinterpret_cast<const uint8_t*>(c.data()), c.size());
    }
};

TEST_F(ConsoleTest, BlockingReadAsksThePumpUntilAByteComes) {
    KeyFeed pump;
    pump.chunks = {"", "", "ab", "c"};  // two steps that bring no key byte
    // The pump keeps the address of a local, so nothing may ask it once the test body has ended.
    mach().pump = InputPump{&KeyFeed::fn, &pump};

    std::string got;
    for (int i = 0; i < 3; i++) {
        Regs r;
        r.ax = 0x0700;
        int86(0x21, r);
        got += char(reg_lo(r.ax));
    }
    EXPECT_EQ(got, "abc");
    // Asked (blocking) only while the queue was empty: three times for 'a', once for 'c'.
    EXPECT_EQ(pump.asked, (std::vector<bool>{true, true, true, true}));

    // The script is used up and the queue empty, so the pump's exception comes out through int86.
    Regs r;
    r.ax = 0x0800;
    EXPECT_THROW(int86(0x21, r), InputExhausted);
}

TEST_F(ConsoleTest, WithoutAPumpABlockingReadEndsTheRun) {
    Regs r;
    r.ax = 0x0700;
    EXPECT_THROW(int86(0x21, r), InputExhausted);
    // The failed read leaves the machine usable: a byte fed directly, with no pump, serves the
    // next read.
    uint8_t x = 'x';
    console_feed(&x, 1);
    r.ax = 0x0100;  // with echo
    int86(0x21, r);
    EXPECT_EQ(reg_lo(r.ax), 'x');
    EXPECT_EQ(mach().con.output, "x");
}

TEST_F(ConsoleTest, StatusAndDirectInputAskWithoutBlocking) {
    KeyFeed pump;
    pump.chunks = {"", "k", "", ""};
    mach().pump = InputPump{&KeyFeed::fn, &pump};

    Regs r;
    r.ax = 0x0B00;
    int86(0x21, r);
    EXPECT_EQ(reg_lo(r.ax), 0x00);  // nothing yet
    r.ax = 0x0B00;
    int86(0x21, r);
    EXPECT_EQ(reg_lo(r.ax), 0xFF);  // the pump brought "k"

    // Status left "k" in the queue, and direct input now removes it. DL = 0xFF selects input; any
    // other value would be a character to print.
    r = Regs{};
    r.ax = 0x0600;
    r.dx = 0xFF;
    int86(0x21, r);
    // The zero flag tells whether a byte came, since AL = 0 could also be a real NUL byte.
    EXPECT_FALSE(r.flags & FLAG_ZERO);
    EXPECT_EQ(reg_lo(r.ax), 'k');
    r.ax = 0x0600;
    int86(0x21, r);
    EXPECT_TRUE(r.flags & FLAG_ZERO);
    EXPECT_EQ(reg_lo(r.ax), 0);
    // Four calls make four asks, although "k" was already waiting at the third; a blocking read
    // would have left the pump alone.
    EXPECT_EQ(pump.asked, (std::vector<bool>{false, false, false, false}));
}

TEST_F(ConsoleTest, ShiftJisTextReachesTheHostAsUtf8) {
    // マウスドライバが組み込まれていません。
    const std::string text =
        "\x83}\x83"
        "E\x83X\x83h\x83\x89\x83"
        "C\x83o\x82\xAA\x91g\x82\xDD"
        "\x8D\x9E\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1"
        "\x81"
        "B";
    // One byte per call splits every double-byte character between two calls, so the console must
    // hold each lead byte until its trail arrives.
    for (char c : text) put_byte(uint8_t(c));
    put_byte('\r');
    put_byte('\n');
    EXPECT_EQ(mach().con.output, "マウスドライバが組み込まれていません。\n");

    // A character split between two writes comes out once it is whole.
    mach().con.output.clear();
    put("ok \x91");
    EXPECT_EQ(mach().con.output, "ok ");
    put("g");  // 組
    EXPECT_EQ(mach().con.output, "ok 組");

    // Half-width katakana are single bytes; a lead byte without a valid trail is undecodable.
    mach().con.output.clear();
    // 0xB1 stands alone. The newline cannot be a trail for 0x82, so the lead becomes U+FFFD and
    // the newline is still written.
    put("\xB1\x82\n");
    EXPECT_EQ(mach().con.output, "ｱ\xEF\xBF\xBD\n");
}

TEST_F(ConsoleTest, ControlStringsAndBell) {
    mach().trace_on = true;
    struct Case {
        std::string in;
        std::string out;
        // The control string ending in 1h hides the function key line, the one ending in 1l shows
        // it.
        bool fkey_line_shown;
        uint32_t bells;
    } cases[] = {
        {"\x1b[>1h\r\n", "\n", false, 0},
        {"\x1b[>1l\r\n", "\n", true, 0},
        {"a\x1b[>1hb", "ab", false, 0},
        {"\x1b[2J\x1b[>5h", "\x1b[2J\x1b[>5h", true, 0},  // not the console's: passed on
        {"\x1b"
         "=",
         "\x1b"
         "=",
         true, 0},
        {"\a\a", "", true, 2},
        {"x\ry", "x\ry", true, 0},  // a CR without LF stays
    };
    for (const Case& c : cases) {
        Console& con = mach().con;
        con.output.clear();
        con.bells = 0;
        // Starts as shown, so a case that expects false proves that its own string hid the line.
        con.fkey_line_shown = true;
        put(c.in);
        EXPECT_EQ(con.output, c.out) << c.in;
        EXPECT_EQ(con.fkey_line_shown, c.fkey_line_shown) << c.in;
        EXPECT_EQ(con.bells, c.bells) << c.in;
    }

    // Split across writes, the control string is still recognised and recorded in order.
    mach().trace.clear();
    mach().con.output.clear();
    // An unfinished control string is held back rather than shown; the next write completes it.
    put("\x1b[>");
    put("1h");
    put("\x1b[>1l");
    EXPECT_EQ(mach().con.output, "");
    std::vector<std::string> con_lines;
    // The trace may hold lines of other kinds, so those starting with "con " are picked out; rfind
    // with position 0 is a prefix test.
    for (const std::string& l : mach().trace)
        if (l.rfind("con ", 0) == 0) con_lines.push_back(l);
    EXPECT_EQ(con_lines, (std::vector<std::string>{"con fkey-line off", "con fkey-line on"}));
}

TEST_F(ConsoleTest, EchoWritesWhatTheHostSees) {
    mach().con.echo_to_host = true;
    testing::internal::CaptureStdout();
    // The control string and the bell vanish, each CR LF becomes one newline, and 0x91 with 'g'
    // becomes one character.
    put("\x1b[>1h\r\n\x91g\a!\r\n");
    std::string seen = testing::internal::GetCapturedStdout();
    EXPECT_EQ(seen, "\n組!\n");
    EXPECT_EQ(seen, mach().con.output);
}

TEST_F(ConsoleTest, ConsoleExtension) {
    Console& c = mach().con;
    Regs r;
    // CL = 0x10 stays set for both calls below, while AH picks the action: 0x0A with DL = 2 clears
    // the text, 0x03 moves the cursor to row DH, column DL.
    r.cx = 0x10;
    r.ax = 0x0A00;
    r.dx = 2;
    int86(0xDC, r);
    EXPECT_EQ(c.text_clears, 1u);
    r.ax = 0x0300;
    r.dx = 0x1734;  // row 0x17, column 0x34
    int86(0xDC, r);
    EXPECT_EQ(c.cursor_col, 0x34);
    EXPECT_EQ(c.cursor_row, 0x17);

    // Functions the stand-in does not keep change nothing.
    auto keys = c.keydefs;
    std::array<uint8_t, KEYDEF_SIZE> junk;
    junk.fill(0x55);
    // The junk pattern differs from the installed definitions, so a call that wrongly stored it
    // would show in the comparison below.
    for (uint16_t cl : {0x00, 0x0E, 0x11, 0xFF}) {
        Regs q;
        q.cx = cl;
        q.ptr = junk.data();
        int86(0xDC, q);
    }
    Regs single;  // AX other than 0 names one key; not the whole block
    single.cx = 0x0D;
    single.ax = 1;
    single.ptr = junk.data();
    int86(0xDC, single);
    EXPECT_EQ(c.keydefs, keys);
    EXPECT_EQ(c.text_clears, 1u);
}

}  // namespace
