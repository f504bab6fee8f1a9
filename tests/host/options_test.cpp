/*
 * Runs command lines through options_parse and looks at the Options or the error text that comes
 * back. Two tables drive this: rows that must be accepted carry a predicate over the filled
 * Options, and rows that must be refused carry text the message has to contain. Both go through
 * one helper that turns a list of words into the argc and argv a program gets from its host. A
 * last test searches the usage text for the words a user must find there.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Takes the words by value because argv needs writable strings of its own. The program name goes
// in before the pointers are taken: an insert moves the strings and would leave earlier pointers
// stale. The closing null is not counted, so --scale 1 gives argc 3 and four entries in argv. The
// strings die on return, so Options must own whatever it keeps of them.
bool parse(std::vector<std::string> args, Options& o, std::string& error) {
    args.insert(args.begin(), "zrsedit");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return options_parse(int(args.size()), argv.data(), o, error);
}

// One accepted line, without the program name. The predicate joins its conditions into one answer,
// so a failure names the command line and not the field.
struct Good {
    std::vector<std::string> args;
    std::function<bool(const Options&)> check;
};

TEST(Options, UsableCommandLines) {
    const Good cases[] = {
        {{},
         [](const Options& o) {
             // The defaults of an empty line. Scale 0 means that none was given, since the other
             // table has --scale 0 refused; ems_pages 0 is a value a user may ask for.
             return o.dir.empty() && !o.headless && o.script.empty() && o.scale == 0 &&
                    !o.no_mouse && !o.no_ems && o.ems_pages == 256 && o.ank_font.empty() &&
                    !o.help && !o.version;
         }},
        {{"game"}, [](const Options& o) { return o.dir == "game"; }},
        {{"--headless", "--script", "-", "dir"},
         [](const Options& o) { return o.headless && o.script == "-" && o.dir == "dir"; }},
        {{"--script=s.txt", "--shot", "out.png"},
         [](const Options& o) { return o.script == "s.txt" && o.shot == "out.png"; }},
        {{"--scale", "1"}, [](const Options& o) { return o.scale == 1; }},
        {{"--scale=8"}, [](const Options& o) { return o.scale == 8; }},
        {{"--no-mouse", "--no-ems"}, [](const Options& o) { return o.no_mouse && o.no_ems; }},
        {{"--ems-pages", "0"}, [](const Options& o) { return o.ems_pages == 0; }},
        {{"--ems-pages", "12"}, [](const Options& o) { return o.ems_pages == 12; }},
        {{"--ems-pages=65535"}, [](const Options& o) { return o.ems_pages == 65535; }},
        {{"--ank-font", "a.bdf", "--kanji-font", "k.bdf"},
         [](const Options& o) { return o.ank_font == "a.bdf" && o.kanji_font == "k.bdf"; }},
        {{"--help"}, [](const Options& o) { return o.help; }},
        {{"--version"}, [](const Options& o) { return o.version; }},
        {{"--", "--odd-dir-name"}, [](const Options& o) { return o.dir == "--odd-dir-name"; }},
        // As a desktop starts it with the files picked: the first is the one opened.
        {{"--first", "a.fdi", "b", "c"},
         [](const Options& o) { return o.first && o.dir == "a.fdi" && o.more_dirs == 2; }},
        {{"--first", "a.fdi"}, [](const Options& o) { return o.dir == "a.fdi" && !o.more_dirs; }},
        // The save commands keep their words for themselves.
        {{"--show", "game.hdi", "3", "--json", "--partition", "2"},
         [](const Options& o) {
             // The options and the 2 that belongs to --partition are taken out from behind the
             // words, so game.hdi and 3 stay, in their order.
             return o.command == SavesCommand::show && o.json && o.partition == 2 &&
                    o.words == std::vector<std::string>{"game.hdi", "3"};
         }},
        {{"--history-dir=h", "--restore", "p", "1", "2"},
         [](const Options& o) {
             // An option may also come before the command; p, 1 and 2 are the three words left.
             return o.command == SavesCommand::restore && o.history_dir == "h" &&
                    o.words.size() == 3;
         }},
        {{"--import", "in", "out"},
         [](const Options& o) { return o.command == SavesCommand::importp && o.dir.empty(); }},
    };
    // Each row gets a fresh Options, so nothing set by one line can satisfy the next. A refused
    // line ends the test, because the predicate says nothing about Options that were not filled; a
    // wrong value lets the remaining rows run.
    for (const Good& c : cases) {
        Options o;
        std::string error;
        std::string line = ::testing::PrintToString(c.args);
        ASSERT_TRUE(parse(c.args, o, error)) << line << ": " << error;
        EXPECT_TRUE(c.check(o)) << line;
    }
}

TEST(Options, UnusableCommandLinesSayWhy) {
    struct Bad {
        std::vector<std::string> args;
        const char* reason;  // a word the message must contain
    };
    // The number rows stand just outside the ranges the accepted table reaches: scale 1 to 8, so 0
    // and 9 fail, and EMS pages 0 to 65535, so 65536 fails. The quotes in a reason such as '9' are
    // part of the text looked for, so the message has to quote the value as typed.
    const Bad cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"-x"}, "-x"},
        {{"one", "two"}, "two"},
        {{"--script"}, "--script"},
        {{"--shot"}, "--shot"},
        {{"--kanji-font"}, "--kanji-font"},
        {{"--scale"}, "--scale"},
        {{"--scale", "0"}, "'0'"},
        {{"--scale", "9"}, "'9'"},
        {{"--scale", "2x"}, "'2x'"},
        {{"--scale", "-1"}, "'-1'"},
        {{"--scale="}, "--scale"},
        {{"--ems-pages", "many"}, "'many'"},
        {{"--ems-pages", "-3"}, "'-3'"},
        {{"--ems-pages", "65536"}, "'65536'"},
        {{"--ems-pages", "99999999999"}, "99999999999"},
        {{"--script="}, "--script"},
        {{"--headless=yes"}, "--headless=yes"},
        {{"--json", "game"}, "--json"},
        {{"--saves", "p", "--show", "p", "1"}, "only one of the save commands"},
        {{"--history-dir"}, "--history-dir"},
    };
    for (const Bad& c : cases) {
        Options o;
        std::string error;
        std::string line = ::testing::PrintToString(c.args);
        EXPECT_FALSE(parse(c.args, o, error)) << line;
        EXPECT_NE(error.find(c.reason), std::string::npos) << line << ": " << error;
    }
}

// These are plain substring searches, so rewording the usage text is free as long as the words
// stay. The font names are searched with their newline: each must end its line.
TEST(Options, UsageDocumentsOptionsStepsAndStatuses) {
    std::string u = options_usage();
    for (const char* word : {"--headless",
                             "--script",
                             "--shot",
                             "--scale",
                             "--no-mouse",
                             "--no-ems",
                             "--ems-pages",
                             "--ank-font",
                             "--kanji-font",
                             "--help",
                             "--version",
                             "key NAME",
                             "type TEXT",
                             "byte HH",
                             "move X Y",
                             "press",
                             "release",
                             "click",
                             "drag",
                             "tick N",
                             "shot FILE",
                             "end",
                             "exit status",
                             "2 ",
                             "3 ",
                             "4 ",
                             "--saves",
                             "--show",
                             "--diff",
                             "--export",
                             "--import",
                             "--history",
                             "--restore",
                             "--json",
                             "--history-dir",
                             "ZRSEDIT_HISTORY_VERSIONS",
                             "ZRSEDIT_HISTORY_MB"})
        EXPECT_NE(u.find(word), std::string::npos) << word;
    // The default fonts by their files, wherever this host keeps them.
    for (const char* font : {"shnm8x16r.pcf.gz\n", "shnmk16.pcf.gz\n"})
        EXPECT_NE(u.find(font), std::string::npos) << font;
    EXPECT_EQ(u.find('@'), std::string::npos) << u;
}

}  // namespace
