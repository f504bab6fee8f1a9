// The saves as data, end to end: the history of replaced saves kept by the editor's saves and
// put back by --restore (in a folder and inside images, checked by mtools and fsck.fat), the
// save commands' cases, --show --json against the weapon record the weapons screen draws, and
// every image kind exported into a folder and imported into another kind.
#include <filesystem>
#include <fstream>

#include "machine/sjis.h"
#include "tests/support/disk_fixture.h"
#include "tests/e2e/editor_e2e.h"
#include "tests/e2e/spawn.h"
#include "tests/support/json_read.h"

namespace {

namespace df = disk_fixture;
namespace fs = std::filesystem;

// Appended to a script so that the headless run comes to an end: F10 asks to quit and the typed y
// answers it.
const std::string QUIT = "key F10\ntype y\n";
// Slot 1 opened, saved with its supplies refilled; opened again, saved with its items granted.
const std::string TWO_SAVES =
    "key DOWN\nkey RETURN\nkey F7\nkey ESC\ntype Y\nkey RETURN\nkey F8\nkey ESC\ntype Y\n" + QUIT;

// A line on standard error as the commands refuse: "zrsedit: ..." and nothing more.
bool one_line(const std::string& err) {
    // The first newline must also be the last character, so a second line or a missing newline
    // fails. An empty string is already rejected by the prefix test; otherwise size() - 1 would
    // wrap round to npos and equal the failed find.
    return err.rfind("zrsedit: ", 0) == 0 && err.find('\n') == err.size() - 1;
}

// Every file under `dir` with its bytes ("" for a folder that is missing).
std::map<std::string, Bytes> tree(const std::string& dir) {
    // Keyed by full path, so two results compare equal only when both were taken from the same
    // folder, as the export check does before and after a refused run.
    std::map<std::string, Bytes> out;
    std::error_code ec;
    // The error_code forms of the constructor and of increment keep the walk from throwing: a
    // missing folder sets ec and leaves the map empty, which lets callers ask about a store that
    // was never created.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_regular_file()) out[it->path().string()] = df::load(it->path().string());
    return out;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own scratch folder
// and an empty history. Within one test the places share hist(), and what earlier runs kept there
// is still present for later ones.
class SavesE2E : public ::testing::Test {
   protected:
    df::Scratch s;
    std::string hist() const { return s.path("hist"); }
    // The binary with TZ fixed and a home and state folder of the test's own (the local
    // application data on Windows), so that no run ever writes the user's history.
    RunResult run(std::vector<std::string> args) {
        // run_binary passes the streams through files named stdin, stdout and stderr in this same
        // scratch folder and rewrites them on each run, so a test must not give a place one of
        // those names. The texts are copied into the RunResult, which stays valid after the next
        // run.
        return run_binary(s.dir, args, "",
                          {"TZ=UTC", "HOME=" + s.path("home"), "XDG_STATE_HOME=" + s.path("state"),
                           "LOCALAPPDATA=" + s.path("state")});
    }
    RunResult edit(const std::string& place, const std::string& script,
                   std::vector<std::string> extra = {}) {
        // The temporary stream is closed at the end of this statement, so the whole script is on
        // disk before the child process opens it. Each call replaces the script of the call
        // before.
        std::ofstream(s.path("script.txt")) << script;
        std::vector<std::string> args{"--headless", "--script", s.path("script.txt")};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(place);
        return run(args);
    }
    // Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failure the caller still gets a Json, so callers assert
    // the number of items before they index into it.
    Json json(std::vector<std::string> args) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        Json j;
        EXPECT_TRUE(json_parse(r.out, j)) << r.out;
        return j;
    }
    std::string demo_folder(const std::string& name) {
        const std::string d = s.path(name);
        fs::create_directory(d);
        EXPECT_EQ(process_run({ZRS_DEMO_TOOL, d}, "", "", ""), 0);
        return d;
    }
    // The file name is all the tool is given besides --image, so the extension in `name` selects
    // the kind of image.
    std::string demo_image(const std::string& name) {
        const std::string p = s.path(name);
        EXPECT_EQ(process_run({ZRS_DEMO_TOOL, "--image", p}, "", "", ""), 0);
        return p;
    }
};

// ---- the history, in a folder and inside images

enum class Where { folder, fdi, hdi };

class HistoryRoundTrip : public SavesE2E, public ::testing::WithParamInterface<Where> {};

// Follows three states of slot 1: the original, the result of the F7 save and the result of the F8
// save. Each save moves the state it replaces into the history, so two saves leave two versions
// there while the third state is the live file.
TEST_P(HistoryRoundTrip, TwoSavesKeepBothEarlierVersionsAndRestoreBringsBackTheFirst) {
    const Bytes first = save_with(5, {1, 2});
    std::string place, where;  // where: the volume as mtools names it
    // In the folder case this stays as constructed and `where` stays empty; the empty `where` is
    // what the rest of the test uses to tell a folder from an image.
    df::Made m;
    if (GetParam() == Where::folder) {
        place = s.path("game");
        fs::create_directory(place);
        df::save(place + "/SAVE0.ZRS", first);
    } else {
        m = df::make_image(s, GetParam() == Where::fdi ? df::Kind::fdi : df::Kind::hdi);
        // mtools takes the byte offset of a volume after "@@". The binary under test gets only the
        // plain image path and has to find the volume itself.
        place = m.image;
        where = m.image + "@@" + std::to_string(m.vol_at);
        ASSERT_TRUE(
            df::mcopy_in(where, df::host_file(s, "SAVE0.ZRS", first), "SAVEDATA/SAVE0.ZRS"));
    }
    // Inside an image the bytes are fetched by mtools and not by the program's own disk code, so
    // an error shared by its reading and writing would still show.
    auto read = [&](const std::string& name) {
        if (where.empty()) return df::load(place + "/" + name);
        std::string text;
        EXPECT_TRUE(df::mtype(where, "SAVEDATA/" + name, text)) << name;
        return Bytes(text.begin(), text.end());
    };
    // A baseline: the volume may draw findings from fsck before the editor touches it, so the
    // check at the end compares against this text and does not demand an empty one.
    const std::string fsck_before =
        where.empty() ? "" : df::fsck_findings(s, df::volume_copy(s, m), 0, m.vol_bytes);

    const RunResult r = edit(place, TWO_SAVES, {"--history-dir", hist()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes second = read("SAVE0.ZRS");
    ASSERT_EQ(second.size(), size_t(SAVE_SIZE));
    // Without this the restore check below would also pass if the editor had saved nothing at all.
    ASSERT_NE(second, first);
    Json h = json({"--history", place, "1", "--json", "--history-dir", hist()});
    ASSERT_EQ(h.items.size(), 2u) << "the original and the first save's result";
    for (size_t i = 0; i < 2; i++) {
        // Versions count from 1. Both have level 5, since refilling supplies and granting items
        // leave the level alone, so it is the restore of version 2 that proves which of them is
        // the older.
        EXPECT_EQ(h[i]["version"].n, double(i + 1));
        EXPECT_EQ(h[i]["file"].s, "SAVE0.ZRS");
        EXPECT_EQ(h[i]["level"].n, 5);
    }

    // The words are slot 1, version 2. The newest version comes first, so version 1 is the result
    // of the F7 save and version 2 is the original, equal to `first`.
    const RunResult back = run({"--restore", place, "1", "2", "--history-dir", hist()});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(read("SAVE0.ZRS"), first);
    // What the restore replaced went to the backup, as the editor writes it, and to the history.
    EXPECT_EQ(read("SAVE0.old"), second);
    h = json({"--history", place, "1", "--json", "--history-dir", hist()});
    // Two versions from the editor and one from the restore, which keeps the save it replaces and
    // so can itself be undone.
    ASSERT_EQ(h.items.size(), 3u);
    std::vector<std::string> kept;
    for (const auto& [path, bytes] : tree(hist()))
        if (path.size() > 10 && path.substr(path.size() - 10) == "_SAVE0.ZRS") kept.push_back(path);
    ASSERT_FALSE(kept.empty());
    std::sort(kept.begin(), kept.end());  // named by the time kept
    EXPECT_EQ(df::load(kept.back()), second);
    if (!where.empty()) {
        // Copied out again after the last write, so that the FAT copies and the fsck findings are
        // judged on the finished image and not on the copy behind the baseline.
        const std::string vol = df::volume_copy(s, m);
        EXPECT_TRUE(df::fat_copies_agree(df::load(vol)));
        EXPECT_EQ(df::fsck_findings(s, vol, 0, m.vol_bytes), fsck_before);
    }
}

// GoogleTest appends this to the test's name and accepts only letters, digits and underscores,
// without duplicates. A new Where value needs its own branch here, since anything unmatched
// becomes "hdi" and would clash.
std::string where_name(const ::testing::TestParamInfo<Where>& info) {
    return info.param == Where::folder ? "folder" : info.param == Where::fdi ? "fdi" : "hdi";
}

INSTANTIATE_TEST_SUITE_P(Places, HistoryRoundTrip,
                         ::testing::Values(Where::folder, Where::fdi, Where::hdi), where_name);

TEST_F(SavesE2E, AHistoryThatCannotBeWrittenLetsTheSaveThroughAndSaysSo) {
    const std::string game = demo_folder("game");
    const Bytes before = df::load(game + "/SAVE0.ZRS");
    // With a regular file as its parent, the store's folder cannot be created by any user, root
    // included, which permission bits would not guarantee.
    std::ofstream(s.path("blocker")) << "a file where the store's folder would be";
    const RunResult r = edit(game, TWO_SAVES, {"--history-dir", s.path("blocker/store")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(df::load(game + "/SAVE0.ZRS"), before);
    EXPECT_EQ(df::load(game + "/SAVE0.old").size(), size_t(SAVE_SIZE));
    EXPECT_NE(r.err.find("the history could not be kept"), std::string::npos) << r.err;
}

// The editor runs first, while the store is untouched, because the import that follows writes to
// the default store and would spoil the check for emptiness.
TEST_F(SavesE2E, AScriptedRunKeepsNoHistoryUnlessAStoreIsNamedAndTheCommandsUseTheUsers) {
    const std::string game = demo_folder("game");
    ASSERT_EQ(edit(game, TWO_SAVES).status, 0);
    EXPECT_TRUE(tree(s.path("state")).empty());
    EXPECT_TRUE(tree(s.path("home")).empty());
    // The commands keep into the user's store: $XDG_STATE_HOME/zrsedit/history
    // (%LOCALAPPDATA%\\zrsedit\\history on Windows).
    const std::string from = demo_folder("from");
    // Both folders come from the demo tool, so the import replaces saves that exist and there is
    // something to keep.
    ASSERT_EQ(run({"--import", from, game}).status, 0);
    const Json h = json({"--history", game, "--json"});
    EXPECT_FALSE(h.items.empty());
    EXPECT_TRUE(fs::is_directory(s.path("state/zrsedit/history")));
}

TEST_F(SavesE2E, APlaceHasOneHistoryHoweverItIsWritten) {
    const std::string image = demo_image("demo.hdi");
    const std::string from = s.path("from");
    fs::create_directory(from);
    int level = 60;
    // Each round imports a save with a new level through another spelling of the same place: 60,
    // 61, 62, then 63. Each import moves the save before it into the history.
    for (const std::string& place :
         {image, image + "::savedata", image + "::/SaveData/", "--partition=1 " + image}) {
        df::save(from + "/SAVE0.ZRS", save_with(level++, {1}));
        std::vector<std::string> args = {"--import", from};
        // Splits at the first space only, so "--partition=1 IMAGE" becomes two arguments and a
        // space within the image's path would survive.
        if (place.rfind("--", 0) == 0) {
            args.push_back(place.substr(0, place.find(' ')));
            args.push_back(place.substr(place.find(' ') + 1));
        } else {
            args.push_back(place);
        }
        args.insert(args.end(), {"--history-dir", hist()});
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << place << ": " << r.err;
    }
    // The demo's save and the first three imported ones, all of the one place.
    const Json h =
        json({"--history", image + "::\\SAVEDATA", "1", "--json", "--history-dir", hist()});
    // Level 63 is the live save and not yet in the history. Newest first, the history holds 62,
    // 61, 60 and the demo's own 3, which gives h[0] and h[3] their values.
    ASSERT_EQ(h.items.size(), 4u);
    EXPECT_EQ(h[0]["level"].n, 62);
    EXPECT_EQ(h[3]["level"].n, 3);
    // The store has one entry per place; a spelling taken for a different place would have added a
    // second.
    EXPECT_EQ(std::distance(fs::directory_iterator(hist()), fs::directory_iterator()), 1);
}

// ---- the commands' cases

struct Place {
    std::string name;
    std::vector<std::string> args;  // the options before PLACE, and PLACE
    std::string file;               // the file whose bytes must not change where refused
};

TEST_F(SavesE2E, EachCommandOnEachKindOfPlaceAndTheRefusals) {
    const std::string folder = demo_folder("folder");
    const std::string fdi = demo_image("demo.fdi");
    const std::string hdi = demo_image("demo.hdi");
    const std::string one = demo_image("one.d88");
    const std::string d88 = s.path("two.d88");
    df::save(d88, [&] {
        // The bytes are copied to `c` first because a vector's insert must not be given iterators
        // into the vector it is growing. The result is the same disk twice in a row, of which
        // --disk 2 picks the second.
        Bytes b = df::load(one), c = b;
        b.insert(b.end(), c.begin(), c.end());
        return b;
    }());
    const std::vector<Place> places = {{"folder", {folder}, folder + "/SAVE0.ZRS"},
                                       {"fdi", {fdi}, fdi},
                                       {"hdi", {"--partition", "1", hdi}, hdi},
                                       {"d88", {"--disk", "2", d88}, d88}};
    df::save(s.path("short/SAVE0.ZRS"), Bytes());
    fs::create_directories(s.path("short"));
    df::save(s.path("short/SAVE0.ZRS"), Bytes(100, 1));
    fs::create_directories(s.path("long"));
    df::save(s.path("long/SAVE0.ZRS"), Bytes(SAVE_SIZE + 1, 1));
    // A good save beside the overlong one: the import must refuse as a whole, and for the images
    // the comparison of the whole file would show SAVE3.ZRS if it had been written.
    df::save(s.path("long/SAVE3.ZRS"), save_with(9, {1}));

    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        // Builds a command line around the place. For the hdi, with({"--show"}, {"2"}) gives
        // --show --partition 1 demo.hdi 2 --history-dir and the store.
        auto with = [&](std::vector<std::string> before, std::vector<std::string> after = {}) {
            std::vector<std::string> a = before;
            a.insert(a.end(), p.args.begin(), p.args.end());
            a.insert(a.end(), after.begin(), after.end());
            a.insert(a.end(), {"--history-dir", hist()});
            return a;
        };
        RunResult r = run(with({"--saves"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(" 1  SAVE0.ZRS  LEVEL  3 [Jan 01 08:00]\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(" 3  SAVE2.ZRS  absent\n"), std::string::npos) << r.out;
        // Slots count from 1 and file names from 0, so slot 2 is SAVE1.ZRS.
        r = run(with({"--show"}, {"2"}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("level     12\n"), std::string::npos) << r.out;

        // Refused: exit 2, one line, the place unchanged.
        const Bytes before = df::load(p.file);
        struct Case {
            std::vector<std::string> args;
            std::string line;
        };
        // These must run before the import further down. That import creates SAVE0.old and the
        // first kept version of slot 1, after which the --diff and --restore cases would no longer
        // be refused.
        const std::vector<Case> refused = {
            {with({"--show"}, {"0"}), "the slot is a number from 1 to 10, not '0'"},
            {with({"--show"}, {"11"}), "the slot is a number from 1 to 10, not '11'"},
            {with({"--show"}, {"x"}), "not 'x'"},
            {with({"--show"}, {"3"}), "there is no SAVE2.ZRS in"},
            {with({"--show"}), "too few words for --show PLACE SLOT"},
            {with({"--diff"}, {"1"}), "there is no SAVE0.old in"},
            {with({"--restore"}, {"1", "1"}), "no versions of slot 1 are kept"},
            {with({"--import", s.path("short")}), "is 100 bytes, not a save (2326 bytes)"},
            {with({"--import", s.path("long")}), "is 2327 bytes, not a save (2326 bytes)"},
            {with({"--import", s.path("nowhere")}), "is not a folder that can be read"},
            {with({"--saves", "--json"}, {"1", "2"}), "too many words for --saves PLACE"},
        };
        for (const Case& c : refused) {
            SCOPED_TRACE(c.line);
            r = run(c.args);
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(one_line(r.err)) << r.err;
            EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_EQ(df::load(p.file), before);
        }

        // Out into a folder, and never over a file there.
        const std::string out = s.path("out-" + p.name);
        r = run(with({"--export"}, {out}));
        ASSERT_EQ(r.status, 0) << r.err;
        // The folder's copy can serve as the reference for all four places, although the folder is
        // itself imported into in the first round: that import writes the same SAVE1.ZRS back and
        // changes only SAVE4.ZRS.
        EXPECT_EQ(df::load(out + "/SAVE1.ZRS"), df::load(folder + "/SAVE1.ZRS"));
        const auto exported = tree(out);
        EXPECT_EQ(exported.size(), 8u);
        r = run(with({"--export"}, {out}));
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(one_line(r.err)) << r.err;
        EXPECT_NE(r.err.find("is there already and is never overwritten"), std::string::npos);
        EXPECT_EQ(tree(out), exported);

        // In again: the slot's old save to its backup and to the history.
        df::save(out + "/SAVE4.ZRS", save_with(77, {3}));
        r = run(with({"--import", out}));
        ASSERT_EQ(r.status, 0) << r.err;
        r = run(with({"--show"}, {"5"}));
        EXPECT_NE(r.out.find("level     77\n"), std::string::npos) << r.out;
        // Compares the backup with the live save, old value first, and like diff exits with 1 when
        // they differ and 0 when they are equal.
        r = run(with({"--diff"}, {"5"}));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("level: 41 -> 77\n"), std::string::npos) << r.out;
        r = run(with({"--diff"}, {"1"}));
        EXPECT_EQ(r.status, 0) << r.out << r.err;  // the same bytes written over themselves
        const Json h = json(with({"--history", "--json"}, {"5"}));
        ASSERT_FALSE(h.items.empty());
        EXPECT_EQ(h[0]["level"].n, 41);
    }

    // A place that is not there, and an image no one may write.
    RunResult r = run({"--saves", s.path("missing"), "--history-dir", hist()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(one_line(r.err)) << r.err;
    const std::string ro = s.path("ro.fdi");
    fs::copy_file(fdi, ro);
    ASSERT_TRUE(df::make_read_only(ro));
    const Bytes ro_before = df::load(ro);
    // The source folder was accepted by the writable fdi in the loop above, so the image being
    // read-only is the one reason left for a refusal.
    r = run({"--import", s.path("out-fdi"), ro, "--history-dir", hist()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(one_line(r.err)) << r.err;
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    EXPECT_EQ(df::load(ro), ro_before);
    r = run({"--show", ro, "2", "--history-dir", hist()});
    EXPECT_EQ(r.status, 0) << "a read-only image is still read";
}

// ---- --show --json against the editor's own record

TEST_F(SavesE2E, ShowJsonIsTheRecordTheWeaponsScreenDraws) {
    const std::string game = demo_folder("game");
    // A save whose names hold what JSON must escape, beside the demo's Japanese names.
    Bytes odd = save_with(42, {1, 3, 9});
    SaveImage im;
    std::copy(odd.begin(), odd.end(), im.bytes.begin());
    // Seven characters and the terminating zero make the 8 bytes. The quote, the backslash and the
    // control byte need escapes in JSON, and the space at the end must be trimmed from the output.
    std::memcpy(weapon_slot(&im, 3)->name, "a\"b\\c\x01 ", 8);
    // A negative value shows that the word is printed as signed.
    word_put(weapon_slot(&im, 9)->ammo, -1234);
    df::save(game + "/SAVE7.ZRS", Bytes(im.bytes.begin(), im.bytes.end()));
    ASSERT_TRUE(file_set_modified(game + "/SAVE7.ZRS", 1700000000));  // DOS keeps even seconds
    for (int slot : {2, 8}) {
        SCOPED_TRACE(slot);
        const std::string path = game + "/SAVE" + std::to_string(slot - 1) + ".ZRS";
        const Json j = json({"--show", game, std::to_string(slot), "--json"});
        SaveImage image;
        const Bytes bytes = df::load(path);
        std::copy(bytes.begin(), bytes.end(), image.bytes.begin());
        EXPECT_EQ(j["slot"].n, slot);
        EXPECT_EQ(j["file"].s, "SAVE" + std::to_string(slot - 1) + ".ZRS");
        EXPECT_EQ(j["level"].n, image.bytes[SAVE_LEVEL]);
        const std::time_t t = std::time_t(file_modified(path));
        char iso[32];
        // gmtime matches the TZ=UTC that run() gives the child, so the two agree whatever the time
        // zone of the host.
        std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%S", std::gmtime(&t));
        EXPECT_EQ(j["time"].s, iso);
        ASSERT_EQ(j["weapons"].items.size(), 9u);
        for (int k = 1; k <= 9; k++) {
            SCOPED_TRACE(k);
            const WeaponRecord* rec = weapon_slot(&image, k);
            const Json& w = j["weapons"][size_t(k - 1)];
            // A zero first byte of the name marks an empty weapon slot. It is written as null and
            // not left out, so the array keeps 9 entries and weapon k stays at index k - 1.
            if (rec->name[0] == 0) {
                EXPECT_EQ(w.kind, Json::null);
                continue;
            }
            // strnlen stops at the end of the field, so a name that fills all 22 bytes without a
            // terminator is not read past. The conversion from Shift-JIS comes before the padding
            // spaces are trimmed.
            std::string name = sjis_to_utf8(std::string(rec->name, strnlen(rec->name, 22)));
            while (!name.empty() && name.back() == ' ') name.pop_back();
            EXPECT_EQ(w["name"].s, name);
            EXPECT_EQ(w["code"].s, std::string(rec->code, strnlen(rec->code, 4)));
            EXPECT_EQ(w["power"].n, word_get(rec->power));
            EXPECT_EQ(w["ammo"].n, word_get(rec->ammo));
            EXPECT_EQ(w["consumption"].n, word_get(rec->consumption));
        }
        ASSERT_EQ(j["items"].items.size(), 16u);
        for (size_t i = 0; i < 16; i++) EXPECT_EQ(j["items"][i].n, image.bytes[SAVE_ITEMS + i]);
        ASSERT_EQ(j["supplies"].items.size(), 4u);
        for (size_t i = 0; i < 4; i++)
            EXPECT_EQ(j["supplies"][i].n, image.bytes[SAVE_SUPPLIES + i]);
    }
    const Json list = json({"--saves", game, "--json"});
    // Absent slots are listed too, so the index is the digit in the file name: entry 2 is the
    // missing SAVE2.ZRS, without a level, and entry 7 is the save written above.
    ASSERT_EQ(list.items.size(), 10u);
    EXPECT_FALSE(list[2]["present"].b);
    EXPECT_FALSE(list[2].has("level"));
    EXPECT_EQ(list[7]["level"].n, 42);
}

// ---- every kind out and into another

TEST_F(SavesE2E, EveryImageKindExportsItsSavesAndImportsIntoAnotherKindWithTheirTimes) {
    const std::string source = s.path("source");
    fs::create_directory(source);
    // Saves of our own with times DOS can keep (even seconds), unlike the demo's.
    const std::map<std::string, int64_t> times = {
        {"SAVE0.ZRS", 1700000000}, {"SAVE3.ZRS", 1710000002}, {"SAVE9.ZRS", 1720000004}};
    int level = 20;
    // The map is walked in name order, so SAVE0, SAVE3 and SAVE9 get levels 20, 21 and 22 and no
    // two files are alike; a mix-up of slots would change the bytes.
    for (const auto& [name, when] : times) {
        df::save(source + "/" + name, save_with(level++, {1, 2}, uint32_t(when)));
        ASSERT_TRUE(file_set_modified(source + "/" + name, when));
    }
    const char* kinds[] = {".fdi", ".hdm", ".d88",       ".hdi", ".nhd", ".thd",
                           ".hdd", ".slh", ".fixed.vhd", ".vhd", ".hdn", ".xdf",
                           ".dup", ".nfd", ".vfd",       ".fdd", ".dcp", ".dcu"};
    std::string from = source;
    for (const char* ext : kinds) {
        SCOPED_TRACE(ext);
        const std::string image = demo_image(std::string("demo") + ext);
        RunResult r = run({"--import", from, image, "--history-dir", hist()});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string out = s.path(std::string("out") + ext);
        r = run({"--export", image, out, "--history-dir", hist()});
        ASSERT_EQ(r.status, 0) << r.err;
        // Only these three names are compared. The demo's saves in the other slots are exported as
        // well and travel along to the next image.
        for (const auto& [name, when] : times) {
            EXPECT_EQ(df::load(out + "/" + name), df::load(source + "/" + name)) << name;
            EXPECT_EQ(file_modified(out + "/" + name), when) << name;
        }
        from = out;
    }
}

}  // namespace
