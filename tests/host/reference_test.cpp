// One reference for the command line: the manual page is the full one, --help its summary,
// and the player's guide names every option too. Each option --help prints must be in the
// manual page and in both guides, and each option those name must be one --help prints; each
// script step the runner accepts must be in the manual page and in --help, and each step the
// manual page describes must be one the runner accepts; each exit status in both.
//
// Text between the marks "ahead:" and "/ahead" (a roff comment or an HTML comment) documents
// commands of the contract that the program may not have yet: it counts where it names an
// option --help prints, and is not taken as a claim that the program has one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/script/script.h"

namespace {

namespace fs = std::filesystem;
const fs::path SOURCE = ZRS_SOURCE_DIR;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text without its parts marked as ahead of the program.
std::string without_ahead(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    std::string line;
    bool ahead = false;
    while (std::getline(in, line)) {
        if (line.find("/ahead") != std::string::npos) {
            ahead = false;
            continue;
        }
        if (line.find("ahead:") != std::string::npos) ahead = true;
        if (!ahead) out += line + "\n";
    }
    return out;
}

// A manual page as text: roff's escaped minus signs as plain ones.
std::string man_text(const std::string& roff) {
    return std::regex_replace(roff, std::regex(R"(\\-)"), "-");
}

std::set<std::string> long_options(const std::string& text) {
    static const std::regex option(R"(--[a-z][a-z0-9]*(-[a-z0-9]+)*)");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

// One section of a manual page, from its .SH line to the next.
std::string man_section(const std::string& man, const std::string& name) {
    const size_t at = man.find("\n.SH " + name + "\n");
    if (at == std::string::npos) return "";
    const size_t end = man.find("\n.SH ", at + 1);
    return man.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The words of the item headings (the line after each .TP) of a manual page's section.
std::vector<std::vector<std::string>> item_headings(const std::string& section) {
    std::vector<std::vector<std::string>> out;
    std::istringstream in(section);
    std::string line;
    bool heading = false;
    static const std::regex word(R"([A-Za-z0-9+]+)");
    while (std::getline(in, line)) {
        if (heading) {
            std::vector<std::string> words;
            // The macro (.B, .BI, ...) and font changes (\fR) are no words of the heading.
            line = std::regex_replace(line, std::regex(R"(^\.[A-Z]+\s*|\\f[A-Z])"), " ");
            for (auto it = std::sregex_iterator(line.begin(), line.end(), word);
                 it != std::sregex_iterator(); ++it)
                words.push_back(it->str());
            out.push_back(words);
        }
        heading = line == ".TP";
    }
    return out;
}

// The step names the runner's parser tells apart, read from its source, each confirmed by the
// parser itself: a step it does not know fails with "unknown step".
std::set<std::string> runner_steps() {
    const std::string source = read_text(SOURCE / "host/script/script.cpp");
    static const std::regex step(R"re(name == "([a-z]+)")re");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), step);
         it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

bool runner_knows(const std::string& name) {
    std::vector<ScriptAction> actions;
    std::string error;
    script_parse(name + "\n", actions, error);
    return error.find("unknown step") == std::string::npos;
}

const char* const GUIDES[] = {"docs/guide.md", "docs/guide-ja.md"};

TEST(Reference, EveryOptionOfHelpIsInTheManualPageAndTheGuides) {
    const std::set<std::string> help = long_options(options_usage());
    ASSERT_GE(help.size(), 10u) << options_usage();
    const std::set<std::string> man =
        long_options(man_text(read_text(SOURCE / "packaging/linux/zrsedit.1")));
    for (const std::string& o : help) EXPECT_TRUE(man.count(o)) << o << " is not in zrsedit.1";
    for (const char* guide : GUIDES) {
        const std::set<std::string> named = long_options(read_text(SOURCE / guide));
        for (const std::string& o : help)
            EXPECT_TRUE(named.count(o)) << o << " is not in " << guide;
    }
}

TEST(Reference, EveryOptionTheDocumentsNameIsOneOfHelp) {
    const std::set<std::string> help = long_options(options_usage());
    const std::string man = man_text(read_text(SOURCE / "packaging/linux/zrsedit.1"));
    for (const std::string& o : long_options(without_ahead(man)))
        EXPECT_TRUE(help.count(o)) << "zrsedit.1 names " << o << ", which --help does not print";
    for (const char* guide : GUIDES)
        for (const std::string& o : long_options(without_ahead(read_text(SOURCE / guide))))
            EXPECT_TRUE(help.count(o))
                << guide << " names " << o << ", which --help does not print";
}

TEST(Reference, EveryScriptStepIsInTheManualPageAndInHelp) {
    const std::set<std::string> steps = runner_steps();
    ASSERT_GE(steps.size(), 10u);
    EXPECT_FALSE(runner_knows("nosuchstep"));
    const std::string man = man_text(read_text(SOURCE / "packaging/linux/zrsedit.1"));
    std::set<std::string> described;
    for (const auto& words : item_headings(man_section(man, "SCRIPTS")))
        for (const std::string& w : words) described.insert(w);
    const std::string help = options_usage();
    for (const std::string& s : steps) {
        EXPECT_TRUE(runner_knows(s)) << s;
        EXPECT_TRUE(described.count(s)) << "the step " << s << " is not in zrsedit.1's SCRIPTS";
        EXPECT_NE(help.find("\n  " + s + " "), std::string::npos)
            << "the step " << s << " is not in --help";
    }
    // The first word of each item is a step of its own.
    for (const auto& words : item_headings(man_section(man, "SCRIPTS"))) {
        ASSERT_FALSE(words.empty());
        EXPECT_TRUE(runner_knows(words[0]))
            << "zrsedit.1 describes a step " << words[0] << " that the runner does not accept";
    }
}

// The exit statuses the program names in host/options.h.
std::set<std::string> program_exits() {
    const std::string header = read_text(SOURCE / "host/options.h");
    static const std::regex exit(R"(constexpr int EXIT_[A-Z_]+ = ([0-9]+);)");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), exit);
         it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

TEST(Reference, EveryExitStatusIsInTheManualPageAndInHelp) {
    const std::set<std::string> exits = program_exits();
    ASSERT_TRUE(exits.count(std::to_string(EXIT_USAGE)) && exits.count(std::to_string(EXIT_OK)));
    const std::string man = man_text(read_text(SOURCE / "packaging/linux/zrsedit.1"));
    std::set<std::string> listed;
    for (const auto& words : item_headings(man_section(man, "EXIT STATUS")))
        if (!words.empty()) listed.insert(words[0]);
    const std::string help = options_usage();
    const size_t at = help.find("exit status:");
    ASSERT_NE(at, std::string::npos);
    for (const std::string& s : exits) {
        EXPECT_TRUE(listed.count(s)) << "exit status " << s << " is not in zrsedit.1";
        EXPECT_TRUE(std::regex_search(help.substr(at), std::regex("\\b" + s + "\\b")))
            << "exit status " << s << " is not in --help";
    }
    for (const std::string& s : listed)
        EXPECT_TRUE(exits.count(s))
            << "zrsedit.1 lists exit status " << s << ", which the program does not give";
}

}  // namespace
