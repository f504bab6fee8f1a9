// What tests need of the host beyond the C++ library, the same on POSIX and Windows: one file
// per host (portable_posix.cpp, portable_windows.cpp), linked into every test program.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// Fixtures' SetUp: a fresh empty directory under the host's temporary folder, named from
// `prefix`; "" when none could be made.
std::string scratch_dir_make(const std::string& prefix);

// Fixtures' TearDown and cases that start afresh: the folder and everything in it removed,
// read-only files too (Windows refuses to remove those).
inline void scratch_dir_remove(const std::string& dir) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
}

// A path as the narrow UTF-8 text the editor's own calls take (path::c_str() is wide on
// Windows).
std::string path_text(const std::filesystem::path& p);

// The end-to-end helpers: runs `argv` (argv[0] the program's path), standard input from the
// file `in`, output and errors into the files `out` and `err` (an empty name: the null
// device). `env` entries "NAME=value" set
// a variable for the run, a bare "NAME" removes it. The exit status, or -1 when the program
// could not start or did not exit normally.
int process_run(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
                const std::string& err, const std::vector<std::string>& env = {});

// A command line through /bin/sh, for the few tests that need a shell's own features (a
// ulimit): its exit status; -1 where there is no POSIX shell.
int shell_run(const std::string& command);

// A named pipe at `path`; false where the host has none.
bool make_fifo(const std::string& path);

// A variable of this process's environment set, for what the test starts in-process.
void env_set(const std::string& name, const std::string& value);

// A file's modification time in seconds since 1970, and setting it; -1 / false on failure.
int64_t file_modified(const std::string& path);
bool file_set_modified(const std::string& path, int64_t seconds);
// The local time of a moment, as the host's C library gives it.
std::tm local_time(int64_t seconds);

// This process's file-size limit lowered to `bytes` (false where the host has none), and put
// back as it was.
bool file_size_limit_lower(uint64_t bytes);
void file_size_limit_restore();

// How many of this process's open files lie inside `dir`; -1 where the host cannot say.
int64_t open_files_under(const std::string& dir);

// Tests of what only a POSIX host has (named pipes, file-size limits, permission bits that
// deny reading): true there; elsewhere the test skips itself with the reason.
bool posix_host();
