// The pages a reader follows: every relative link and picture of the README, CONTRIBUTING,
// bench/README and docs/ leads to a file of the repository that git does not ignore, and a
// link to a heading (#...) to a heading that page has; the Windows pages, which the zip
// carries as plain text, hold no link or picture at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/portable.h"

namespace {

namespace fs = std::filesystem;
const fs::path SOURCE = ZRS_SOURCE_DIR;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<fs::path> pages() {
    std::vector<fs::path> out = {SOURCE / "README.md", SOURCE / "CONTRIBUTING.md",
                                 SOURCE / "bench/README.md"};
    for (const auto& e : fs::directory_iterator(SOURCE / "docs"))
        if (e.path().extension() == ".md") out.push_back(e.path());
    return out;
}

// In a git checkout, a file the repository ignores (a picture under a *.png rule) is missing
// from every other checkout even though it lies here.
bool ignored_by_git(const fs::path& file) {
    if (!fs::exists(SOURCE / ".git")) return false;
    return shell_run("git -C '" + SOURCE.string() + "' check-ignore -q '" +
                     fs::relative(file, SOURCE).string() + "'") == 0;
}

// The page without its code: fenced and indented blocks and `spans` show text, not links.
std::string prose(const std::string& text) {
    std::string out, line;
    std::istringstream in(text);
    bool fenced = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            fenced = !fenced;
            continue;
        }
        if (fenced || line.rfind("    ", 0) == 0) continue;
        out += std::regex_replace(line, std::regex("`[^`]*`"), "") + "\n";
    }
    return out;
}

// A heading's anchor as GitHub makes it: lower case, ASCII punctuation but '-' and '_'
// dropped, blanks as '-'; letters beyond ASCII kept.
std::string anchor(const std::string& heading) {
    std::string out;
    for (unsigned char c : heading) {
        if (c >= 0x80 || std::isalnum(c) || c == '-' || c == '_')
            out += char(c < 0x80 ? std::tolower(c) : c);
        else if (c == ' ')
            out += '-';
    }
    return out;
}

std::set<std::string> anchors(const fs::path& page) {
    std::set<std::string> out;
    std::istringstream in(prose(read_text(page)));
    std::string line;
    static const std::regex heading(R"(^#+\s+(.*?)\s*$)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, heading)) out.insert(anchor(m[1]));
    return out;
}

struct Link {
    std::string target;
    bool picture;
};

std::vector<Link> links(const std::string& text) {
    static const std::regex link(R"((!?)\[[^\]]*\]\(([^)\s]+)(\s+"[^"]*")?\))");
    std::vector<Link> out;
    const std::string p = prose(text);
    for (auto it = std::sregex_iterator(p.begin(), p.end(), link); it != std::sregex_iterator();
         ++it)
        out.push_back({(*it)[2], (*it)[1] == "!"});
    return out;
}

TEST(DocsLinks, EveryRelativeLinkAndPictureResolves) {
    int followed = 0;
    for (const fs::path& page : pages()) {
        SCOPED_TRACE(page.lexically_relative(SOURCE).string());
        ASSERT_TRUE(fs::exists(page));
        for (const Link& l : links(read_text(page))) {
            if (l.target.rfind("http://", 0) == 0 || l.target.rfind("https://", 0) == 0 ||
                l.target.rfind("mailto:", 0) == 0)
                continue;
            const size_t hash = l.target.find('#');
            const std::string file = l.target.substr(0, hash);
            const fs::path to = file.empty() ? page : page.parent_path() / file;
            EXPECT_TRUE(fs::exists(to)) << l.target << " leads to no file";
            if (l.picture) {
                EXPECT_TRUE(fs::is_regular_file(to)) << l.target;
            }
            if (fs::exists(to)) {
                EXPECT_FALSE(ignored_by_git(to)) << l.target << " is ignored by git";
            }
            // A link into a directory must stay inside the repository.
            EXPECT_EQ(
                fs::weakly_canonical(to).string().rfind(fs::weakly_canonical(SOURCE).string(), 0),
                0u)
                << l.target << " leads out of the repository";
            if (hash != std::string::npos && to.extension() == ".md" && fs::exists(to)) {
                EXPECT_TRUE(anchors(to).count(l.target.substr(hash + 1)))
                    << l.target << ": no such heading";
            }
            followed++;
        }
    }
    EXPECT_GE(followed, 20);
}

TEST(DocsLinks, TheZipsPagesArePlainText) {
    for (const char* page : {"docs/windows.md", "docs/windows-ja.md"}) {
        SCOPED_TRACE(page);
        const std::string text = read_text(SOURCE / page);
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(links(text).empty()) << "a link or picture, which Notepad shows as such";
        EXPECT_EQ(text.find('\r'), std::string::npos) << "the zip's build writes the CRLFs";
        EXPECT_NE(text.rfind("\xEF\xBB\xBF", 0), 0u)
            << "the zip's build writes the byte order mark";
    }
}

TEST(DocsLinks, AnchorsAreGithubs) {
    EXPECT_EQ(anchor("The editor's own lines"), "the-editors-own-lines");
    EXPECT_EQ(anchor("Saves from the command line"), "saves-from-the-command-line");
    EXPECT_EQ(anchor("zrsedit が添える 1 行"), "zrsedit-が添える-1-行");
}

}  // namespace
