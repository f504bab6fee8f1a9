// End-to-end support: the real binary run as a child process with its standard streams kept.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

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
    std::vector<std::string> vars;
    for (char** e = environ; *e; e++) {
        std::string v = *e, name = v.substr(0, v.find('='));
        bool overridden = std::any_of(env.begin(), env.end(), [&](const std::string& x) {
            return x.substr(0, x.find('=')) == name;
        });
        if (!overridden) vars.push_back(v);
    }
    for (const std::string& x : env)
        if (x.find('=') != std::string::npos) vars.push_back(x);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    const std::string in = scratch + "/stdin", out = scratch + "/stdout", err = scratch + "/stderr";
    std::ofstream(in, std::ios::binary) << input;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    args.insert(args.begin(), ZRS_BINARY);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunResult r;
    pid_t pid = 0;
    int rc = posix_spawn(&pid, ZRS_BINARY, &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        r.err = "cannot start " ZRS_BINARY;
        return r;
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
    r.out = file_text(out);
    r.err = file_text(err);
    return r;
}
