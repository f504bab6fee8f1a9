// A save into a host folder where the backup's name is a link (symbolic or hard) to another
// file: the backup is written as a file of its own and the file the link led to keeps its
// bytes. A save file that is a symbolic link is still edited where it leads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/save.h"
#include "machine/machine.h"
#include "tests/support/portable.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes load(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void put(const std::string& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

Bytes filled(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = uint8_t(seed + i * 13);
    return b;
}

enum class Link { symbolic, hard };

class SaveLinks : public ::testing::TestWithParam<Link> {};

TEST_P(SaveLinks, ABackupThatIsALinkIsWrittenAsAFileOfItsOwn) {
    const std::string dir = scratch_dir_make("save-links");
    const std::string real = dir + "/real";
    std::filesystem::create_directory(real);
    const Bytes notes = filled(5000, 3), other_save = filled(SAVE_SIZE, 5),
                old_save = filled(SAVE_SIZE, 7);
    put(dir + "/notes.txt", notes);
    put(dir + "/SAVE1.ZRS", other_save);
    // The save file itself a symbolic link into another folder.
    put(real + "/SAVE0.ZRS", old_save);
    std::error_code ec;
    std::filesystem::create_symlink(real + "/SAVE0.ZRS", dir + "/SAVE0.ZRS", ec);
    if (ec) GTEST_SKIP() << "this host makes no symbolic links here: " << ec.message();
    for (const char* target : {"SAVE1.ZRS", "notes.txt"}) {
        SCOPED_TRACE(target);
        const std::string backup = dir + "/SAVE0.old", to = dir + "/" + target;
        std::filesystem::remove(backup);
        if (GetParam() == Link::symbolic)
            std::filesystem::create_symlink(to, backup, ec);
        else
            std::filesystem::create_hard_link(to, backup, ec);
        ASSERT_FALSE(ec) << ec.message();
        put(real + "/SAVE0.ZRS", old_save);
        MachineConfig cfg;
        cfg.current_dir = dir;
        std::string error;
        ASSERT_TRUE(machine_boot(cfg, &error)) << error;
        SaveImage loaded, edit;
        std::copy(old_save.begin(), old_save.end(), loaded.bytes.begin());
        edit = loaded;
        edit.bytes[10] ^= 0xFF;
        EXPECT_EQ(save_write("SAVE0.ZRS", "SAVE0.old", &loaded, &edit), 0);
        machine_halt();
        EXPECT_EQ(load(dir + "/notes.txt"), notes);
        EXPECT_EQ(load(dir + "/SAVE1.ZRS"), other_save);
        // The backup: a file of its own, the old save over what the link's file held.
        EXPECT_FALSE(std::filesystem::is_symlink(backup));
        EXPECT_EQ(std::filesystem::hard_link_count(backup), 1u);
        Bytes want = load(to);
        std::copy(old_save.begin(), old_save.end(), want.begin());
        EXPECT_EQ(load(backup), want);
        EXPECT_TRUE(std::filesystem::is_symlink(dir + "/SAVE0.ZRS"));
        EXPECT_EQ(load(real + "/SAVE0.ZRS"), Bytes(edit.bytes.begin(), edit.bytes.end()));
        EXPECT_FALSE(std::filesystem::exists(backup + ".zrsedit-new"));
    }
    scratch_dir_remove(dir);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SaveLinks, ::testing::Values(Link::symbolic, Link::hard),
                         [](const auto& info) {
                             return std::string(info.param == Link::symbolic ? "symbolic" : "hard");
                         });

}  // namespace
