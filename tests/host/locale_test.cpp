/*
 * Runs os_locale_japanese under different settings of three environment variables and checks which
 * of them decides the answer. The environment belongs to the whole process, so the caller's values
 * are saved before the first case and put back after the last. On Windows no test is compiled.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/os/os.h"

namespace {

#if !defined(_WIN32)
// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides, as POSIX
// orders them for messages.
TEST(Locale, TheFirstOfLcAllLcMessagesAndLangThatIsSetDecides) {
    const struct {
        const char *all, *messages, *lang;
        bool japanese;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", true},
        {nullptr, nullptr, "C", false},
        {nullptr, "ja_JP.UTF-8", "C", true},
        {nullptr, "C", "ja_JP.UTF-8", false},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", false},
        {"ja_JP.UTF-8", "C", "C", true},
        {"", "ja_JP.UTF-8", "C", true},  // set but empty: the next one decides
        {nullptr, nullptr, nullptr, false},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string kept[3];
    // Tells an unset variable from an empty one, which `kept` alone would show alike.
    bool had[3];
    for (int i = 0; i < 3; i++) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        // Copied, since a later setenv may invalidate the pointer getenv gave.
        if (v) kept[i] = v;
    }
    for (const auto& c : cases) {
        const char* values[] = {c.all, c.messages, c.lang};
        for (int i = 0; i < 3; i++) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        // EXPECT rather than ASSERT, so that a failing case still reaches the restoring loop.
        EXPECT_EQ(os_locale_japanese(), c.japanese)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 3; i++) {
        if (had[i])
            setenv(names[i], kept[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}
#endif

}  // namespace
