// Files, vectors, exit and the console through DOS and the console extension.
#include "platform/dos.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "machine/dos/hostfile.h"
#include "platform/console.h"
#include "tests/support/portable.h"
#include "tests/support/ui_fixture.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own empty host directory, which becomes the current DOS directory, so the
// files a test creates can be checked from the host side as well.
class DosTest : public UiTest {
   protected:
    fs::path dir;
    void SetUp() override {
        // The process id and the test name together keep parallel runs, and tests within one run,
        // out of each other's files.
        dir = fs::temp_directory_path() /
              ("zrs-platform-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The directory and path go into cfg before the base SetUp runs. A path with two entries
        // is needed to check the separator between them.
        cfg.current_dir = dir.string();
        cfg.path_env = std::string("/a/b") + host_path_separator() + "/c";
        UiTest::SetUp();
    }
    void TearDown() override {
        // This undoes SetUp in reverse order: the base finishes first, and only then is its
        // current directory deleted.
        UiTest::TearDown();
        fs::remove_all(dir);
    }
};

TEST_F(DosTest, CreateWriteReadBack) {
    int h = dos_create("SAVE1.ZRS");
    ASSERT_GE(h, 0);
    const char data[] = "zrs-data";
    // The array holds nine bytes; the count of 8 leaves out its terminating zero.
    EXPECT_EQ(dos_write(h, data, 8), 8);
    EXPECT_EQ(dos_close(h), 0);

    // Names match without regard to case, as on DOS.
    h = dos_open("save1.zrs", DOS_READ);
    ASSERT_GE(h, 0);
    char back[16] = {};
    // Asking for 16 bytes of an 8-byte file returns the short count. The zeroed buffer supplies
    // the terminator that the string comparison needs.
    EXPECT_EQ(dos_read(h, back, sizeof back), 8);
    EXPECT_EQ(std::string(back), "zrs-data");
    uint16_t date = 0, time = 0;
    EXPECT_EQ(dos_file_time(h, &date, &time), 0);
    // DOS packs the file's local modification time.
    struct stat st {};
    ASSERT_EQ(::stat(path_text(dir / "SAVE1.ZRS").c_str(), &st), 0);
    const time_t modified = st.st_mtime;
    // localtime returns a pointer to shared storage, so the result is copied.
    const std::tm tm = *std::localtime(&modified);
    // The date word holds years since 1980 in the top seven bits, then four bits of month and five
    // of day. 15 March 2024 packs as 44, 3, 15, which is 0x586F. tm_year counts from 1900 and
    // tm_mon from 0, hence the corrections.
    EXPECT_EQ(date >> 9, tm.tm_year + 1900 - 1980);
    EXPECT_EQ((date >> 5) & 15, tm.tm_mon + 1);
    EXPECT_EQ(date & 31, tm.tm_mday);
    EXPECT_EQ(time >> 11, tm.tm_hour);
    EXPECT_EQ((time >> 5) & 63, tm.tm_min);
    // Five bits cannot hold 0 to 59, so seconds are stored halved and odd ones round down: 37 is
    // stored as 18 and reads back as 36.
    EXPECT_EQ((time & 31) * 2, tm.tm_sec / 2 * 2);
    EXPECT_EQ(dos_close(h), 0);
}

TEST_F(DosTest, FailuresAnswerMinusOne) {
    EXPECT_EQ(dos_open("MISSING.ZRS", DOS_READ), -1);
    // This test has opened no handle, so 77 stands for one that is not in use.
    EXPECT_EQ(dos_close(77), -1);
    char b[4];
    EXPECT_EQ(dos_read(77, b, 4), -1);
    uint16_t d, t;
    EXPECT_EQ(dos_file_time(77, &d, &t), -1);
}

TEST_F(DosTest, PathEnvironmentWithTheHostSeparator) {
    // SetUp joined the entries with host_path_separator(), so this passes only if
    // dos_path_separator() gives the separator actually used in the text.
    EXPECT_EQ(std::string(dos_path_env()), std::string("/a/b") + dos_path_separator() + "/c");
}

// The body is never run here; the routine exists only to have a far address.
void test_handler() {}

TEST_F(DosTest, VectorsSetAndGet) {
    FarAddr old = dos_get_vector(0x15);
    FarAddr mine = program_entry(test_handler);
    // Vectors are compared by address, so asking twice for the same routine must give the same
    // value.
    EXPECT_EQ(mine, program_entry(test_handler)) << "one entry per routine";
    dos_set_vector(0x15, mine);
    EXPECT_EQ(dos_get_vector(0x15), mine);
    EXPECT_EQ(mach().vectors[0x15], mine);
    dos_set_vector(0x15, old);
    EXPECT_EQ(dos_get_vector(0x15), old);
}

TEST_F(DosTest, ExitCarriesTheStatus) {
    try {
        // dos_exit leaves by throwing, with the status carried in the exception. A plain return
        // would reach FAIL.
        dos_exit(3);
        FAIL() << "dos_exit returned";
    } catch (const DosExit& e) {
        EXPECT_EQ(e.status, 3);
    }
}

TEST_F(DosTest, HeapThroughTheMachine) {
    void* p = mem_alloc(100);
    ASSERT_NE(p, nullptr);
    // The counter holds the bytes requested, without rounding or block overhead: 100 gives exactly
    // 100.
    EXPECT_EQ(mach().heap.used, 100u);
    mem_free(p);
    mem_free(nullptr);
    EXPECT_EQ(mach().heap.used, 0u);
    // With no further allocations allowed, the next request must answer null.
    mach().heap.fail_after = 0;
    EXPECT_EQ(mem_alloc(10), nullptr);
}

TEST_F(DosTest, InterruptFlagAndPorts) {
    cpu_cli();
    EXPECT_FALSE(mach().interrupts_enabled);
    cpu_sti();
    EXPECT_TRUE(mach().interrupts_enabled);
    port_out(0x68, 0x08);
    // A size of one also shows that changing the interrupt flag records no port write.
    ASSERT_EQ(mach().port_writes.size(), 1u);
    EXPECT_EQ(mach().port_writes[0], (std::pair<uint16_t, uint8_t>{0x68, 0x08}));
}

class PlatformConsoleTest : public UiTest {};

TEST_F(PlatformConsoleTest, LineOutputAndKeyBytes) {
    mach().con.output.clear();
    // The result is 10, the code of the line feed, and not a length: "ready" with its line end is
    // six characters.
    EXPECT_EQ(con_write_line("ready"), 10);
    con_put_byte('!');
    EXPECT_EQ(mach().con.output, "ready\n!") << "the text, its line end, the byte";

    EXPECT_FALSE(con_key_ready());
    const uint8_t typed[] = {'q', 0x1B};
    console_feed(typed, 2);
    // Asking whether a key is ready must not consume it, since 'q' is still read next. The escape
    // code arrives as an ordinary byte.
    EXPECT_TRUE(con_key_ready());
    EXPECT_EQ(con_read_byte(), 'q');
    EXPECT_EQ(con_read_byte(), 0x1B);
    EXPECT_FALSE(con_key_ready());
}

TEST_F(PlatformConsoleTest, KeyDefinitionsRoundTripAndTextScreen) {
    uint8_t saved[KEY_DEFS_SIZE] = {};
    con_read_keys(saved);
    EXPECT_EQ(std::memcmp(saved, mach().con.keydefs.data(), KEY_DEFS_SIZE), 0);

    uint8_t mine[KEY_DEFS_SIZE];
    // Multiples of 5 modulo 256 repeat only after 256 bytes, so a shifted or partly copied table
    // would not match.
    for (int i = 0; i < KEY_DEFS_SIZE; i++) mine[i] = uint8_t(i * 5);
    con_write_keys(mine);
    EXPECT_EQ(std::memcmp(mine, mach().con.keydefs.data(), KEY_DEFS_SIZE), 0);

    // Clears are counted relative to this value, because earlier ones may already be in the
    // counter.
    uint32_t clears = mach().con.text_clears;
    con_clear_screen();
    EXPECT_EQ(mach().con.text_clears, clears + 1);
    // The column comes first; two different values would reveal a swap.
    con_set_cursor(12, 7);
    EXPECT_EQ(mach().con.cursor_col, 12);
    EXPECT_EQ(mach().con.cursor_row, 7);
}

}  // namespace
