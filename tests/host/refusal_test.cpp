/*
 * Checks the one-line texts for a refused place and the two conversions before them: a system
 * error code becomes a HostRefusal, and that becomes a PlaceRefusal. The first test crosses
 * language, place kind and reason and compares the resulting lines with one another. The second
 * feeds both conversions known values, with the error codes picked by platform.
 */
#include "host/place/refusal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>

namespace {

// Every reason for each kind of place, in each language: a line of its own that names what
// was refused, never an English line for a Japanese user.
TEST(RefusalLines, EachReasonAndKindHasItsOwnLineInEachLanguage) {
    const PlaceRefusal reasons[] = {PlaceRefusal::in_use, PlaceRefusal::no_permission,
                                    PlaceRefusal::read_only_medium, PlaceRefusal::not_found,
                                    PlaceRefusal::not_game_place};
    // Shared by all three loops, so a line must differ from those of the other languages and kinds
    // too: 2 * 2 * 5 = 20 distinct lines.
    std::set<std::string> seen;
    for (bool ja : {false, true})
        for (PlaceKind kind : {PlaceKind::folder, PlaceKind::image})
            for (PlaceRefusal why : reasons) {
                const std::string file = kind == PlaceKind::folder ? "SAVE3.ZRS" : "";
                const std::string line = refusal_line(why, kind, "GAME.HDI", file, ja);
                SCOPED_TRACE(line);
                EXPECT_TRUE(seen.insert(line).second) << "the same line for two cases";
                EXPECT_NE(line.find("GAME.HDI"), std::string::npos);
                // An image is refused without a file name, and a not_game_place line need not name
                // the file even for a folder.
                if (!file.empty() && why != PlaceRefusal::not_game_place) {
                    EXPECT_NE(line.find(file), std::string::npos);
                }
                // Japanese lines are Japanese: most of their bytes are outside ASCII.
                size_t high = 0;
                // The name GAME.HDI brings 8 ASCII bytes and SAVE3.ZRS 9 more, so a Japanese line
                // with both needs at least 18 high bytes to pass.
                for (char c : line) high += (static_cast<unsigned char>(c) & 0x80) != 0;
                if (ja)
                    EXPECT_GT(high * 2, line.size());
                else
                    EXPECT_EQ(high, 0u);
            }
}

TEST(RefusalLines, TheHostsReasonsBecomePlaceReasons) {
    PlaceRefusal r{};
    // These two have no place reason: the call returns false, and r is not looked at.
    EXPECT_FALSE(place_refusal_of(HostRefusal::none, r));
    EXPECT_FALSE(place_refusal_of(HostRefusal::other, r));
    ASSERT_TRUE(place_refusal_of(HostRefusal::in_use, r));
    EXPECT_EQ(r, PlaceRefusal::in_use);
    ASSERT_TRUE(place_refusal_of(HostRefusal::read_only_medium, r));
    EXPECT_EQ(r, PlaceRefusal::read_only_medium);
#if !defined(_WIN32)
    const struct {
        int code;
        HostRefusal why;
    } codes[] = {{0, HostRefusal::none},
                 {EACCES, HostRefusal::no_permission},
                 {EPERM, HostRefusal::no_permission},
                 {EROFS, HostRefusal::read_only_medium},
                 {ETXTBSY, HostRefusal::in_use},
                 {EBUSY, HostRefusal::in_use},
                 {ENOENT, HostRefusal::not_found},
                 {EIO, HostRefusal::other}};
#else
    // Plain numbers keep the Windows headers out of the test.
    const struct {
        unsigned long code;
        HostRefusal why;
    } codes[] = {{0, HostRefusal::none},
                 {32 /* ERROR_SHARING_VIOLATION */, HostRefusal::in_use},
                 {33 /* ERROR_LOCK_VIOLATION */, HostRefusal::in_use},
                 {5 /* ERROR_ACCESS_DENIED */, HostRefusal::no_permission},
                 {19 /* ERROR_WRITE_PROTECT */, HostRefusal::read_only_medium},
                 {2 /* ERROR_FILE_NOT_FOUND */, HostRefusal::not_found},
                 {1117 /* ERROR_IO_DEVICE */, HostRefusal::other}};
#endif
    for (const auto& c : codes) EXPECT_EQ(host_refusal_of(c.code), c.why) << c.code;
}

}  // namespace
