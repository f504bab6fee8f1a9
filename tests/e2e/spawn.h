// End-to-end support: the real binary run as a child process with its standard streams kept.
#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/portable.h"

struct RunResult {
    int status = -1;  // exit status, -1 when the process did not exit normally
    std::string out, err;
};

inline std::string file_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs the binary with `args`, standard input from `input`; the streams pass through files in
// `scratch`. `env` entries "NAME=value" set a variable for the run, a bare "NAME" removes it.
inline RunResult run_binary(const std::string& scratch, std::vector<std::string> args,
                            const std::string& input = "",
                            const std::vector<std::string>& env = {}) {
    const std::string in = scratch + "/stdin", out = scratch + "/stdout", err = scratch + "/stderr";
    std::ofstream(in, std::ios::binary) << input;
    args.insert(args.begin(), ZRS_BINARY);
    RunResult r;
    r.status = process_run(args, in, out, err, env);
    r.out = file_text(out);
    r.err = file_text(err);
    return r;
}
