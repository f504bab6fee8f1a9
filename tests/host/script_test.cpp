/*
 * Tests the script language by parsing short texts and comparing the resulting list of actions, or
 * the error, with what is expected. Good scripts go through expand(), which parses them and turns
 * each action into a short string with show(), so that a table row can state a whole expansion.
 * Bad scripts must give a message that starts with the line number and must leave no actions
 * behind. The last tests cover the limits on the number of actions and on the size of the text
 * read.
 */
#include "host/script/script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Actions written compactly so that a table can say what each step expands to.
std::string show(const ScriptAction& a) {
    std::ostringstream s;
    switch (a.kind) {
        case ActionKind::key: s << "key " << int(a.key); break;
        case ActionKind::bytes:
            s << "bytes";
            for (unsigned char c : a.bytes) {
                // A blank, two hex digits and the closing NUL fill the four bytes. The loop
                // variable is unsigned so that FF prints as two digits and not sign-extended.
                char h[4];
                std::snprintf(h, sizeof h, " %02X", c);
                s << h;
            }
            break;
        case ActionKind::move: s << "move " << a.x << " " << a.y; break;
        case ActionKind::button:
            s << (a.down ? "down " : "up ") << (a.button == 0 ? "left" : "right");
            break;
        case ActionKind::tick: s << "tick " << a.ticks; break;
        case ActionKind::shot: s << "shot " << a.file; break;
        case ActionKind::drop: s << "drop " << a.file; break;
        case ActionKind::end: s << "end"; break;
    }
    return s.str();
}

// A failed parse is recorded but does not stop the caller, which then compares whatever actions
// came back.
std::vector<std::string> expand(const std::string& text) {
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_TRUE(script_parse(text, actions, error)) << text << ": " << error;
    std::vector<std::string> out;
    for (const ScriptAction& a : actions) out.push_back(show(a));
    return out;
}

// Builds the same text as show() does for a key action, so the tables can use the enum's names.
std::string key(PcKey k) {
    return "key " + std::to_string(int(k));
}

TEST(Script, EachStepExpandsToItsActions) {
    struct Case {
        const char* text;
        std::vector<std::string> actions;
    };
    // A count of 0 gives no actions at all, and type keeps its trailing blank as byte 20. CTRL+Z
    // is 25 after CTRL+A, so the control keys must stay in alphabetical order in the enum. A drag
    // of 16 pixels takes two hops of 8; one that ends where it began still gets one move between
    // press and release.
    const Case cases[] = {
        {"key F1", {key(PCKEY_F1)}},
        {"key SHIFT+F10 3", {key(PCKEY_SHIFT_F10), key(PCKEY_SHIFT_F10), key(PCKEY_SHIFT_F10)}},
        {"key CTRL+Z", {key(PcKey(PCKEY_CTRL_A + 25))}},
        {"key RETURN 0", {}},
        {"type ab", {"bytes 61", "bytes 62"}},
        {"type a b ", {"bytes 61", "bytes 20", "bytes 62", "bytes 20"}},
        {"byte 06 31 ff", {"bytes 06 31 FF"}},
        {"byte 1B", {"bytes 1B"}},
        {"move 10 -5", {"move 10 -5"}},
        {"press left", {"down left"}},
        {"release right", {"up right"}},
        {"click right", {"down right", "up right"}},
        {"click left 100 200", {"move 100 200", "down left", "up left"}},
        {"drag 0 0 16 0", {"move 0 0", "down left", "move 8 0", "move 16 0", "up left"}},
        {"drag 5 5 5 5", {"move 5 5", "down left", "move 5 5", "up left"}},
        {"tick 120", {"tick 120"}},
        {"tick 4294967295", {"tick 4294967295"}},  // the largest count, whatever width long has
        {"shot out.png", {"shot out.png"}},
        {"end", {"end"}},
        // Blank and comment lines, blanks around words, tabs, CRLF line ends.
        {"\n# a comment\n   \n\tkey   UP\t2 \r\n  # key DOWN\n", {key(PCKEY_UP), key(PCKEY_UP)}},
        // Nothing after `end` is read, not even a line that is not a step.
        {"key ESC\nend\nnonsense here", {key(PCKEY_ESC), "end"}},
    };
    for (const Case& c : cases) EXPECT_EQ(expand(c.text), c.actions) << c.text;
}

// The script is UTF-8, three bytes for each of these Japanese characters. Both bytes of a
// double-byte character must arrive in one action, never split over two.
TEST(Script, TypeSendsShiftJisOneCharacterAtATime) {
    // "ｱ" is one half-width byte; "武器" are two double-byte characters.
    EXPECT_EQ(expand("type A\xEF\xBD\xB1\xE6\xAD\xA6\xE5\x99\xA8"),
              (std::vector<std::string>{"bytes 41", "bytes B1", "bytes 95 90", "bytes 8A ED"}));
}

TEST(Script, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"jump 1 2", 1},
        {"key", 1},
        {"key NOSUCH", 1},
        {"key f1", 1},
        {"key F1 x", 1},
        {"key F1 -1", 1},
        {"key F1 2 3", 1},
        {"\n\n# fine\nkey F1\ntype", 5},
        {"type \xE2\x98\x83", 1},  // a snowman has no Shift-JIS form
        {"byte", 1},
        {"byte 100", 1},
        {"byte 0x1", 1},
        {"byte zz", 1},
        {"move 1", 1},
        {"move 1 2 3", 1},
        {"move a 2", 1},
        {"move 99999 0", 1},
        {"press middle", 1},
        {"release", 1},
        {"click left 1", 1},
        {"click up", 1},
        {"drag 1 2 3", 1},
        {"tick", 1},
        {"tick -1", 1},
        {"tick 1.5", 1},
        {"tick 4294967296", 1},
        {"shot", 1},
        {"shot a b", 1},
        {"end now", 1},
        {"key F1\nkey F2\n  bogus", 3},
    };
    for (const Case& c : cases) {
        std::vector<ScriptAction> actions;
        std::string error;
        EXPECT_FALSE(script_parse(c.text, actions, error)) << c.text;
        EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u)
            << c.text << " -> " << error;
        // A bad line discards the good ones before it as well, as in the last row, where two keys
        // precede the bogus step.
        EXPECT_TRUE(actions.empty()) << c.text;
    }
}

TEST(Script, DragHopsAreAtMostEightPixelsAndEndOnTheTarget) {
    struct Case {
        int x1, y1, x2, y2;
    };
    // The 57, 57 diagonal tests rounding to whole pixels: a hop of 6, 6 is already about 8.49 long
    // and would break the limit.
    const Case cases[] = {{0, 0, 100, 0}, {10, 10, 3, 90}, {0, 0, 57, 57}, {600, 390, 7, 2}};
    for (const Case& c : cases) {
        std::vector<ScriptAction> actions;
        std::string error;
        std::string text = "drag " + std::to_string(c.x1) + " " + std::to_string(c.y1) + " " +
                           std::to_string(c.x2) + " " + std::to_string(c.y2);
        ASSERT_TRUE(script_parse(text, actions, error)) << error;
        // The shortest drag is move, down, move, up; the indexes below rely on it.
        ASSERT_GE(actions.size(), 4u);
        EXPECT_EQ(show(actions[0]), "move " + std::to_string(c.x1) + " " + std::to_string(c.y1));
        EXPECT_EQ(show(actions[1]), "down left");
        EXPECT_EQ(show(actions.back()), "up left");
        const ScriptAction& last = actions[actions.size() - 2];
        EXPECT_EQ(last.x, c.x2) << text;
        EXPECT_EQ(last.y, c.y2) << text;
        for (size_t i = 2; i + 1 < actions.size(); i++) {
            ASSERT_EQ(actions[i].kind, ActionKind::move) << text;
            // The first hop, at index 2, follows the button press, so its distance is measured
            // from the opening move at index 0.
            const ScriptAction& prev =
                actions[i - 1].kind == ActionKind::move ? actions[i - 1] : actions[0];
            EXPECT_LE(std::hypot(actions[i].x - prev.x, actions[i].y - prev.y), 8.0)
                << text << " hop " << i;
        }
    }
}

TEST(Script, ActionsKnowTheirLine) {
    std::vector<ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(script_parse("# x\nkey F1\n\nclick left 1 1", actions, error)) << error;
    ASSERT_EQ(actions.size(), 4u);
    EXPECT_EQ(actions[0].line, 2);
    for (size_t i = 1; i < 4; i++) EXPECT_EQ(actions[i].line, 4);
}

TEST(Script, ControlBytesInAMessageAreShownEscaped) {
    struct Case {
        std::string text, shown;
    };
    // The second text gives its length because a string built from the bare literal would end at
    // the NUL. The first holds an escape sequence that would clear a terminal if the message
    // printed it raw.
    const Case cases[] = {
        {"key F1\x1B[2J", "'F1\\x1B[2J'"},
        {std::string("jump\0x", 6), "'jump\\x00x'"},
        {"move 1\x7F 2", "'1\\x7F'"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptAction> actions;
        std::string error;
        EXPECT_FALSE(script_parse(c.text, actions, error));
        EXPECT_NE(error.find(c.shown), std::string::npos) << error;
        for (unsigned char b : error) EXPECT_TRUE(b >= 0x20 && b != 0x7F) << error;
    }
}

TEST(Script, AScriptThatExpandsPastTheLimitIsRefusedAtItsLine) {
    // Each line well within its own bounds; together they would ask for gigabytes.
    std::string text = "tick 1\n";
    const size_t per_line = 65535, lines = SCRIPT_ACTIONS_MAX / per_line + 1;
    for (size_t i = 0; i < lines; i++) text += "key F1 65535\n";
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_FALSE(script_parse(text, actions, error));
    EXPECT_EQ(error.rfind("line " + std::to_string(lines + 1) + ":", 0), 0u) << error;
    EXPECT_TRUE(actions.empty());

    // One line fewer fits, and so do long drags up to the limit.
    text.resize(text.size() - std::string("key F1 65535\n").size());
    EXPECT_TRUE(script_parse(text, actions, error)) << error;
    // The tick counts as an action too, next to 65535 for each remaining key line.
    EXPECT_EQ(actions.size(), 1 + (lines - 1) * per_line);
    // The longest diagonal the coordinates allow is about 92681 pixels, which takes at least 11586
    // hops of 8.
    EXPECT_TRUE(script_parse("drag -32768 -32768 32767 32767", actions, error)) << error;
}

// An endless stream is refused once it passes the limit instead of filling memory; a file up to
// the limit is read whole.
TEST(Script, AnEndlessScriptIsRefusedAtTheSizeLimit) {
    // This device never reaches an end of file, so the read can only return by enforcing its own
    // limit.
    std::string text, error;
    EXPECT_FALSE(script_read("/dev/zero", text, error));
    EXPECT_NE(error.find("longer than 32 MiB"), std::string::npos) << error;
    EXPECT_TRUE(text.empty());

    // A writable array, because mkstemp puts the chosen name in place of the X characters.
    char name[] = "/tmp/zrs-script-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    const std::string step = "tick 1\n";
    std::string body;
    while (body.size() + step.size() <= 64 * 1024) body += step;
    // The body is 9362 whole steps of 7 bytes, 65534 in all; a short write would make the
    // comparison below meaningless.
    ASSERT_EQ(write(fd, body.data(), body.size()), ssize_t(body.size()));
    close(fd);
    EXPECT_TRUE(script_read(name, text, error)) << error;
    EXPECT_EQ(text, body);
    unlink(name);
}

}  // namespace
