/*
 * Gives the tests child processes, scratch folders, file times, environment changes and a
 * file-size limit through POSIX calls. process_run does the most: it merges the environment,
 * spawns the program with its three standard streams redirected and waits for it to end, and
 * shell_run goes through it. The two limit functions share saved_limit, which lowering fills and
 * restoring reads, so lowering must come first.
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>

#include "tests/support/portable.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

std::string scratch_dir_make(const std::string& prefix) {
    // mkdtemp needs a writable text ending in six X and replaces them in place, so afterwards tmpl
    // is the folder's name.
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    return mkdtemp(tmpl.data()) ? tmpl : "";
}

std::string path_text(const std::filesystem::path& p) {
    return p.string();
}

int process_run(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                const std::string& err, const std::vector<std::string>& env) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; e++) {
        std::string v = *e, name = v.substr(0, v.find('='));
        // Both "NAME=value" and a bare "NAME" drop the inherited entry; only the first form is
        // added back below.
        bool overridden = std::any_of(env.begin(), env.end(), [&](const std::string& x) {
            return x.substr(0, x.find('=')) == name;
        });
        if (!overridden) vars.push_back(v);
    }
    for (const std::string& x : env)
        if (x.find('=') != std::string::npos) vars.push_back(x);
    // Pointers are taken only once vars is complete, since a growing vector may move its strings.
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (std::string& a : args) argp.push_back(a.data());
    argp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    auto name = [](const std::string& path) { return path.empty() ? "/dev/null" : path.c_str(); };
    // The files are opened in the child, so the parent has no descriptors to close.
    posix_spawn_file_actions_addopen(&fa, 0, name(in), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, name(out), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, name(err), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0].c_str(), &fa, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // posix_spawn returns its error number instead of setting errno.
    if (rc != 0) return -1;
    int ws = 0;
    if (waitpid(pid, &ws, 0) != pid) return -1;
    // A child ended by a signal has no exit status and counts as -1.
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

int shell_run(const std::string& command) {
    std::vector<std::string> argv = {"/bin/sh", "-c", command};
    return process_run(argv, "", "", "");
}

bool make_fifo(const std::string& path) {
    return mkfifo(path.c_str(), 0644) == 0;
}

void env_set(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
}

int64_t file_modified(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : -1;
}

bool file_set_modified(const std::string& path, int64_t seconds) {
    // The first entry is the access time, which stays as it is; the second is the modification
    // time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::tm local_time(int64_t seconds) {
    const time_t t = time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

namespace {
rlimit saved_limit{};
}

bool file_size_limit_lower(uint64_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &saved_limit) != 0) return false;
    rlimit low = saved_limit;
    // Only the soft limit goes down. The hard limit stays, which lets the process raise the soft
    // one again.
    low.rlim_cur = rlim_t(bytes);
    return setrlimit(RLIMIT_FSIZE, &low) == 0;
}

void file_size_limit_restore() {
    setrlimit(RLIMIT_FSIZE, &saved_limit);
}

int64_t open_files_under(const std::string& dir) {
    // The closing slash keeps a sibling out: for /tmp/a, a file in /tmp/ab is not counted.
    const std::string inside = dir + "/";
    int64_t n = 0;
    std::error_code ec;
    // Each entry is a link to an open file. Where this directory cannot be opened the loop does
    // not run and the answer is -1.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        if (!ec && target.compare(0, inside.size(), inside) == 0) n++;
    }
    return ec ? -1 : n;
}

bool posix_host() {
    return true;
}
