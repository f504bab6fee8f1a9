// libFuzzer target: any bytes as an input script. The parser must never crash, and what it
// returns must hold together: a failure names a line of the text and leaves no actions, a
// success gives only actions a pump can hand.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/script/script.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

int lines_in(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n + (text.empty() || text.back() == '\n' ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptAction> actions;
    std::string error;
    const int lines = lines_in(text);
    if (!script_parse(text, actions, error)) {
        check(actions.empty());
        check(error.rfind("line ", 0) == 0);
        const int line = std::atoi(error.c_str() + 5);
        check(line >= 1 && line <= lines);
        check(error.find(": ") != std::string::npos);
        return 0;
    }
    check(error.empty());
    int last_line = 0;
    for (size_t i = 0; i < actions.size(); i++) {
        const ScriptAction& a = actions[i];
        check(a.line >= last_line && a.line >= 1 && a.line <= lines);
        last_line = a.line;
        switch (a.kind) {
            case ActionKind::key: check(a.key >= 0 && a.key < PCKEY_COUNT); break;
            case ActionKind::bytes: check(!a.bytes.empty()); break;
            case ActionKind::move:
                check(a.x >= -32768 && a.x <= 32767 && a.y >= -32768 && a.y <= 32767);
                break;
            case ActionKind::button: check(a.button == 0 || a.button == 1); break;
            case ActionKind::tick: break;
            case ActionKind::shot:
            case ActionKind::drop: check(!a.file.empty()); break;
            case ActionKind::end: check(i + 1 == actions.size()); break;
        }
    }
    return 0;
}
