// libFuzzer target: any bytes as a command line, split into arguments at NUL bytes. The parser
// must never crash or read past argv, a failure must say why, and a success must hold only
// values the machine can be started with.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/options.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"zrsedit"};
    std::string arg;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg.push_back(char(data[i]));
        }
    }
    if (size > 0) args.push_back(arg);
    // Each argument in its own allocation, so that a read past one is caught.
    std::vector<std::vector<char>> storage;
    for (const std::string& a : args) storage.emplace_back(a.c_str(), a.c_str() + a.size() + 1);
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    Options o;
    std::string error;
    if (!options_parse(int(args.size()), argv.data(), o, error)) {
        check(!error.empty());
        return 0;
    }
    check(error.empty());
    check(o.scale >= 0 && o.scale <= 8);
    check(o.ems_pages >= 0 && o.ems_pages <= 65535);
    return 0;
}
