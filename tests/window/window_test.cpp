// Window records: placement, storage geometry in EMS and conventional memory, the stack, the
// hit test, and opening and closing against the screen.
#include <gtest/gtest.h>

#include "tests/window/window_support.h"
#include "ui/input/mouse.h"
#include "ui/text/text.h"

using namespace wt;

namespace {

// One row of the placement table: the first eight fields go to win_open in this order, and the
// want fields are what the record must hold afterwards. A coordinate of -1 asks for centring.
struct Placement {
    int16_t x, y, cols, rows, cell_w, cell_h, title_h, shadow;
    // A shadow adds one byte column. In the table the height is rows * cell_h + title_h + 8, plus
    // 8 more with a shadow: 5 * 18 + 20 + 16 = 126. A stored row takes four planes of cols bytes,
    // so 61 columns need 244 bytes and 16384 / 244 gives 67 whole rows a chunk; 126 rows then need
    // two chunks. At 80 columns 51 rows fit, so heights 51 and 52 sit on either side of the step
    // from one chunk to two.
    int16_t want_x, want_y, want_cols, want_width, want_height, want_chunk_rows, want_chunks;
};

// Centring (with the vertical one on 384 lines), pushing back onto the screen, rounding to 8.
const Placement PLACEMENTS[] = {
    {-1, -1, 60, 5, 8, 18, 20, 1, 72, 147, 61, 488, 126, 67, 2},
    {600, 390, 20, 3, 8, 18, 20, 1, 472, 310, 21, 168, 90, 195, 1},
    {13, 40, 20, 3, 8, 18, 20, 0, 8, 40, 20, 160, 82, 204, 1},
    {0, 0, 80, 2, 8, 16, 11, 0, 0, 0, 80, 640, 51, 51, 1},
    {0, 0, 80, 2, 8, 16, 12, 0, 0, 0, 80, 640, 52, 51, 2},
    {-1, 300, 10, 1, 8, 16, 20, 1, 272, 300, 11, 88, 52, 372, 1},
};

// The parameter selects the storage: true keeps the EMS that the fixture's SetUp detected, false
// turns it off so that chunks come from the heap. The expected geometry is the same for both.
class PlacementTest : public WindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlacementTest, PlacesAndSizesStorage) {
    const bool ems = GetParam();
    if (!ems) ems_available_set(0);
    for (const Placement& c : PLACEMENTS) {
        SCOPED_TRACE(testing::Message() << "open(" << c.x << ", " << c.y << ", " << c.cols << ")");
        Window* w = win_open(c.x, c.y, c.cols, c.rows, c.cell_w, c.cell_h, c.title_h, c.shadow);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x, c.want_x);
        EXPECT_EQ(w->y, c.want_y);
        EXPECT_EQ(w->cols, c.want_cols);
        EXPECT_EQ(w->width, c.want_width);
        EXPECT_EQ(w->height, c.want_height);
        EXPECT_EQ(w->shadow, c.shadow ? 8 : 0);
        // Byte address within a plane, 80 bytes to a line and eight pixels to a byte. For the
        // first placement this is 147 * 80 + 72 / 8 = 11769, which is exact only because x is a
        // multiple of 8.
        EXPECT_EQ(w->vram_offset, c.want_y * 80 + c.want_x / 8);
        EXPECT_EQ(w->chunk_rows, c.want_chunk_rows);
        EXPECT_EQ(w->chunk_count, c.want_chunks);
        EXPECT_EQ(w->in_ems, ems ? 1 : 0);
        if (ems) {
            // One EMS page holds one chunk, so the handle must own as many pages as there are
            // chunks. The handle is looked up first, so a wrong one stops the test here.
            ASSERT_TRUE(mach().ems.handles.count(w->ems_handle));
            EXPECT_EQ(mach().ems.handles[w->ems_handle].pages.size(), size_t(c.want_chunks));
        } else {
            // Full chunks of 16 KB, the last one only as large as its rows need.
            for (int k = 0; k < w->chunk_count; ++k) {
                // For the first placement the last chunk holds 126 - 67 = 59 rows, which take 59 *
                // 61 * 4 = 14396 bytes.
                const int rows =
                    k < w->chunk_count - 1 ? w->chunk_rows : w->height - k * w->chunk_rows;
                const size_t want = k < w->chunk_count - 1 ? 16384 : size_t(rows) * w->cols * 4;
                ASSERT_TRUE(mach().heap.blocks.count(w->chunks[k]));
                EXPECT_EQ(mach().heap.blocks[w->chunks[k]], want) << "chunk " << k;
            }
        }
        EXPECT_LE(w->x + w->width, 640);
        EXPECT_LE(w->y + w->height, 400);
        win_close(w);
    }
    // Checked after the whole table, so a record, block or handle left behind by one of the closes
    // shows up here.
    EXPECT_EQ(win_top(), nullptr);
    EXPECT_EQ(mach().heap.used, 0u);
    EXPECT_TRUE(mach().ems.handles.empty());
}

INSTANTIATE_TEST_SUITE_P(Storage, PlacementTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ems" : "Conventional"; });

// Opening a window saves the desktop beneath it. This checks that a row's place in storage is
// right at both ends of each chunk, for the first and last byte column.
TEST_F(WindowTest, TwoChunkStorageSplitsRowsAt67) {
    ems_available_set(0);
    paint_desktop();
    Window* w = win_open(-1, -1, 60, 5, 8, 18, 20, 1);
    ASSERT_NE(w, nullptr);
    // Row 66 is the last of chunk 0, row 67 the first of chunk 1.
    for (int r : {0, 66, 67, 125})
        for (int p = 0; p < 4; ++p)
            for (int c : {0, 60})
                EXPECT_EQ(stored(w, p, r, c), desktop_byte(p, w->vram_offset + r * 80 + c))
                    << "row " << r << " plane " << p << " column " << c;
    // Reads the heap block directly, without the helpers' row arithmetic. Within a row the planes
    // follow one another, 61 bytes apiece, so plane 2, column 5 of the first row is byte 2 * 61 +
    // 5 = 127. That row is window row 67.
    EXPECT_EQ(w->chunks[1][(0 * 4 + 2) * 61 + 5], desktop_byte(2, w->vram_offset + 67 * 80 + 5));
    win_close(w);
}

TEST_F(WindowTest, AnEmsChunkAddressShowsWhatIsMappedIntoItsSlotNow) {
    // The address of chunk 0 stays valid only until the next mapping into its slot: then it
    // shows chunk 1. Another slot is another frame.
    paint_desktop();
    Window* w = win_open(-1, -1, 60, 5, 8, 18, 20, 1);  // 67 rows in chunk 0, 59 in chunk 1
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->in_ems, 1);
    const uint8_t* stale = win_chunk_ptr(w, 0, 0);
    EXPECT_EQ(stale[5], desktop_byte(0, w->vram_offset + 5));
    // Mapping chunk 1 into slot 0 gives back the same address, so the pointer obtained earlier now
    // reads window row 67 instead of row 0. Code that needs two chunks at once must use two slots.
    EXPECT_EQ(win_chunk_ptr(w, 1, 0), stale);
    EXPECT_EQ(stale[5], desktop_byte(0, w->vram_offset + 67 * 80 + 5));
    const uint8_t* other = win_chunk_ptr(w, 0, 1);
    EXPECT_NE(other, stale);
    EXPECT_EQ(other[5], desktop_byte(0, w->vram_offset + 5));
    // Mapping into slot 1 has left slot 0 alone, so both chunks can be read side by side.
    EXPECT_EQ(stale[5], desktop_byte(0, w->vram_offset + 67 * 80 + 5));
    win_close(w);
}

// When EMS cannot hold the window, win_open must still succeed with heap chunks, and the failed
// attempt must leave no handle and take no pages.
TEST_F(WindowTest, EmsFallsBackToConventionalMemory) {
    struct Case {
        const char* name;
        bool ems;
        uint16_t free_pages;
        uint16_t total_pages;  // the manager refuses more than this many
    };
    // The first case has one free page where two are needed. The second reports plenty of free
    // pages but has the manager refuse the request, so a check of the free count alone would not
    // catch it.
    const Case cases[] = {{"too few free pages", true, 1, 256},
                          {"allocation refused", true, 256, 1},
                          {"no EMS at all", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineConfig mc;
        mc.ems = c.ems;
        mc.ems_pages = c.free_pages;
        reboot_with(mc);
        // Set on the running machine after the reboot, because the configuration filled in above
        // carries only the EMS switch and the free pages.
        mach().ems.total_pages = c.total_pages;
        // EMS still counts as available in the first two cases, so the fallback there has to come
        // from opening the window and not from detection.
        EXPECT_EQ(ems_available(), c.ems ? 1 : 0);
        Window* w = win_open(-1, -1, 60, 5, 8, 18, 20, 1);  // needs two pages
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->in_ems, 0);
        EXPECT_EQ(w->ems_handle, 0);
        EXPECT_NE(w->chunks[0], nullptr);
        EXPECT_NE(w->chunks[1], nullptr);
        if (c.ems) {
            EXPECT_TRUE(mach().ems.handles.empty());
            EXPECT_EQ(mach().ems.free_pages, c.free_pages);
        }
        win_close(w);
        EXPECT_EQ(mach().heap.used, 0u);
    }
}

TEST_F(WindowTest, WindowThatFitsOnePageStaysInEms) {
    MachineConfig mc;
    mc.ems_pages = 1;
    reboot_with(mc);
    // 51 rows of 320 bytes are 16320, just within a page of 16384. One free page for one chunk is
    // the boundary where EMS must still be chosen.
    Window* w = win_open(0, 0, 80, 2, 8, 16, 11, 0);  // 51 lines, one chunk
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->in_ems, 1);
    EXPECT_EQ(w->chunk_count, 1);
    win_close(w);
}

TEST_F(WindowTest, FailedAllocationLeavesNothingBehind) {
    ems_available_set(0);
    paint_desktop();
    const Screen before = grab();
    // Record, chunk 0 and chunk 1: every earlier failure must release what was obtained.
    for (long ok : {0L, 1L, 2L}) {
        SCOPED_TRACE(ok);
        // The number of allocations that still succeed before one fails; -1 switches the failures
        // off again.
        mach().heap.fail_after = ok;
        EXPECT_EQ(win_open(-1, -1, 60, 5, 8, 18, 20, 1), nullptr);
        mach().heap.fail_after = -1;
        EXPECT_EQ(mach().heap.used, 0u);
        EXPECT_TRUE(mach().heap.blocks.empty());
        EXPECT_EQ(win_top(), nullptr);
        EXPECT_EQ(grab(), before);
    }
    // Three granted allocations are enough to open the window, which shows that the counts 0, 1
    // and 2 above cover each point at which this open can fail.
    mach().heap.fail_after = 3;
    Window* w = win_open(-1, -1, 60, 5, 8, 18, 20, 1);
    mach().heap.fail_after = -1;
    ASSERT_NE(w, nullptr);
    win_close(w);
}

TEST_F(WindowTest, EmsAllocationNeedsUsableEms) {
    ems_available_set(0);
    const uint32_t allocations = mach().heap.allocations;
    // The last argument asks for EMS storage. Unlike win_open, win_alloc does not fall back to the
    // heap, and the unchanged allocation count shows that it refuses before obtaining even the
    // record.
    EXPECT_EQ(win_alloc(0, 0, 10, 1, 8, 16, 20, 0, 1), nullptr);
    EXPECT_EQ(mach().heap.allocations, allocations);
}

TEST_F(WindowTest, HitTestUsesHalfOpenBoundsTopmostFirst) {
    Window* low = win_open(80, 80, 60, 5, 8, 18, 20, 1);     // 80..567 x 80..205
    Window* high = win_open(200, 150, 25, 1, 8, 21, 20, 0);  // 200..399 x 150..198
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    struct Probe {
        int16_t x, y;
        Window* want;
    };
    // The right and bottom edges are exclusive: 80 + 488 = 568 is already outside while 567 is
    // inside. Corner squares count as part of the window although its pieces leave them out. Where
    // the two windows overlap the upper one wins, and one pixel past its edge the lower one is
    // found.
    const Probe probes[] = {
        {80, 80, low},      {567, 205, low},    {568, 80, nullptr}, {80, 206, nullptr},
        {79, 100, nullptr}, {100, 79, nullptr}, {565, 82, low},  // top-right corner square
        {82, 203, low},                                          // bottom-left corner square
        {200, 150, high},   {399, 198, high},   {400, 150, low},    {300, 199, low},
    };
    for (const Probe& pr : probes) {
        EXPECT_EQ(win_at_point(pr.x, pr.y), pr.want) << pr.x << "," << pr.y;
        // win_at_mouse takes the pointer position instead of arguments, so it must agree with
        // win_at_point once the pointer is there.
        pointer_set(pr.x, pr.y);
        EXPECT_EQ(win_at_mouse(), pr.want) << pr.x << "," << pr.y;
    }
    win_close(high);
    win_close(low);
    EXPECT_EQ(win_at_point(100, 100), nullptr);
}

TEST_F(WindowTest, StackPushPopKeepsOrder) {
    EXPECT_EQ(win_pop(), nullptr);
    Window* a = win_open(0, 0, 10, 1, 8, 16, 20, 0);
    Window* b = win_open(8, 8, 10, 1, 8, 16, 20, 0);
    Window* c = win_open(16, 16, 10, 1, 8, 16, 20, 0);
    EXPECT_EQ(stack_list(), (std::vector<Window*>{c, b, a}));
    EXPECT_EQ(win_pop(), c);
    // A popped window keeps its old link, so a set next pointer does not mean that the window is
    // on the stack.
    EXPECT_EQ(c->next, b);  // left as it was
    EXPECT_EQ(win_top(), b);
    // Needed before the closes below: win_close does nothing for a window outside the stack, so c
    // would never be released.
    win_push(c);
    EXPECT_EQ(stack_list(), (std::vector<Window*>{c, b, a}));
    win_close(c);
    win_close(b);
    win_close(a);
}

// The save-under covers only the window's pieces. The 8 by 8 pixel squares at the top right and
// bottom left are not put back on closing, so whatever was drawn there stays on the screen.
TEST_F(WindowTest, OpenThenCloseRestoresAllButCornerSquares) {
    for (int16_t ems : {1, 0}) {
        SCOPED_TRACE(ems ? "EMS" : "conventional");
        ems_available_set(ems ? ems_detect() : 0);
        paint_desktop();
        const Screen before = grab();
        Window* w = win_open(-1, -1, 60, 5, 8, 18, 20, 1);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(grab(), before);  // opening draws nothing
        // Draw over the whole rectangle, corner squares included.
        for (int r = 0; r < w->height; ++r)
            for (int c = 0; c < w->cols; ++c)
                for (int p = 0; p < 4; ++p)
                    plane(p)[w->vram_offset + r * 80 + c] = window_byte(7, p, r, c);
        // Copied before the close, which releases the record.
        const int16_t x = w->x, y = w->y, width = w->width, height = w->height;
        win_close(w);
        for (int line = 0; line < 400; ++line) {
            for (int col = 0; col < 80; ++col) {
                const int r = line - y, c = col - x / 8;
                const bool corner = (r >= 0 && r < 8 && c >= width / 8 - 1 && c < width / 8) ||
                                    (r >= height - 8 && r < height && c == 0);
                for (int p = 0; p < 4; ++p) {
                    const uint8_t want = corner ? window_byte(7, p, r, c)
                                                : before[size_t(p * PLANE + line * 80 + col)];
                    // ASSERT stops at the first wrong byte; the loops compare 128000 of them.
                    ASSERT_EQ(plane(p)[line * 80 + col], want)
                        << "plane " << p << " line " << line << " column " << col;
                }
            }
        }
        EXPECT_EQ(mach().heap.used, 0u);
        EXPECT_TRUE(mach().ems.handles.empty());
    }
}

TEST_F(WindowTest, ClosingTextWindowHandsItToTheWindowBelow) {
    Window* low = win_open(0, 0, 10, 1, 8, 16, 20, 0);
    Window* high = win_open(40, 40, 10, 1, 8, 16, 20, 0);
    text_window_set(high);
    win_close(high);
    EXPECT_EQ(text_window(), low);
    text_window_set(low);
    win_close(low);
    EXPECT_EQ(text_window(), nullptr);
}

TEST_F(WindowTest, ClosingAWindowOutsideTheStackChangesNothing) {
    paint_desktop();
    Window* a = win_open(0, 0, 10, 1, 8, 16, 20, 0);
    // win_alloc makes the record and its storage but does not put the window on the stack; the
    // final 0 selects heap storage, so its chunks count in the heap figure below.
    Window* loose = win_alloc(0, 0, 10, 1, 8, 16, 20, 0, 0);
    ASSERT_NE(loose, nullptr);
    const Screen before = grab();
    // Taken with loose already allocated, so an equal figure after the close means that its memory
    // was not released. The caller still owns it and must use win_free, which also accepts null.
    const size_t used = mach().heap.used;
    win_close(loose);
    EXPECT_EQ(grab(), before);
    EXPECT_EQ(mach().heap.used, used);
    EXPECT_EQ(stack_list(), std::vector<Window*>{a});
    win_free(loose);
    win_free(nullptr);
    win_close(a);
}

}  // namespace

namespace {

// Geometries no caller asks for, whose rows would not fit a chunk or whose chunks would not
// fit the record, are refused rather than overrunning it.
TEST_F(WindowTest, OversizedStorageIsRefused) {
    ems_available_set(0);
    // 4097 columns need 16388 bytes for one row, four more than a chunk holds. 300 text rows give
    // 300 * 16 + 28 = 4828 lines, and at 409 lines a chunk that would take twelve chunks.
    const struct { int16_t cols, rows, cell_h; } cases[] = {{4097, 1, 16}, {10, 300, 16}};
    for (auto c : cases) {
        SCOPED_TRACE(c.cols);
        EXPECT_EQ(win_alloc(0, 0, c.cols, c.rows, 8, c.cell_h, 20, 0, 0), nullptr);
        EXPECT_EQ(mach().heap.used, 0u);
    }
    // The largest the record holds: ten chunks.
    Window* w = win_alloc(0, 0, 10, 250, 8, 16, 20, 0, 0);
    ASSERT_NE(w, nullptr);
    // 250 * 16 + 28 = 4028 lines at 409 a chunk round up to ten. The height is far beyond the 400
    // screen lines, which win_alloc does not refuse.
    EXPECT_EQ(w->chunk_count, 10);
    win_free(w);
    EXPECT_EQ(mach().heap.used, 0u);
}

}  // namespace
