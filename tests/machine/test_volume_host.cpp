// The host-folder kind of the DOS file tests' volume: a fresh folder under /tmp.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/machine/test_volume.h"

namespace fs = std::filesystem;

namespace {

struct HostFolder {
    fs::path dir;
    ~HostFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

fs::path at(void* v, const std::string& name) {
    const fs::path& dir = static_cast<HostFolder*>(v)->dir;
    return name.empty() ? dir : dir / name;
}

std::shared_ptr<void> make() {
    auto f = std::make_shared<HostFolder>();
    char tmpl[] = "/tmp/zrs-dos-XXXXXX";
    if (mkdtemp(tmpl)) f->dir = tmpl;
    return f;
}

bool boot(void* v, MachineConfig cfg, const std::string& dir, std::string* error) {
    cfg.current_dir = at(v, dir).string();
    return machine_boot(cfg, error);
}

void put(void* v, const std::string& name, const std::string& bytes, bool read_only) {
    fs::create_directories(at(v, name).parent_path());
    if (fs::exists(at(v, name))) fs::permissions(at(v, name), fs::perms(0644));
    std::ofstream(at(v, name), std::ios::binary) << bytes;
    fs::permissions(at(v, name), fs::perms(read_only ? 0444 : 0644));
}

void make_dir(void* v, const std::string& name) {
    fs::create_directories(at(v, name));
}

bool get(void* v, const std::string& name, std::string& bytes) {
    if (!fs::is_regular_file(at(v, name))) return false;
    std::ifstream in(at(v, name), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

std::vector<std::string> list(void* v, const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(at(v, dir)))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool is_dir(void* v, const std::string& name) {
    return fs::is_directory(at(v, name));
}

bool read_only(void* v, const std::string& name) {
    return (fs::status(at(v, name)).permissions() & fs::perms(0222)) == fs::perms::none;
}

void set_time(void* v, const std::string& name, const std::tm& local) {
    std::tm lt = local;
    lt.tm_isdst = -1;
    struct timespec times[2] = {{0, UTIME_OMIT}, {mktime(&lt), 0}};
    utimensat(AT_FDCWD, at(v, name).c_str(), times, 0);
}

std::tm get_time(void* v, const std::string& name) {
    struct stat st {};
    std::tm lt{};
    if (::stat(at(v, name).c_str(), &st) == 0) localtime_r(&st.st_mtime, &lt);
    return lt;
}

// Descriptors of this process on files inside the folder.
size_t open_files(void* v) {
    const std::string inside = at(v, "").string() + "/";
    size_t n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (!ec && target.compare(0, inside.size(), inside) == 0) n++;
    }
    return n;
}

}  // namespace

const TestVolumeKind HOST_FOLDER_VOLUME = {
    "HostFolder", make,   boot,      put,      make_dir, get,
    list,         is_dir, read_only, set_time, get_time, open_files,
};
