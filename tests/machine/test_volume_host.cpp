// The host-folder kind of the DOS file tests' volume: a fresh folder under the host's
// temporary folder.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/machine/test_volume.h"
#include "tests/support/portable.h"

namespace fs = std::filesystem;

namespace {

// Carries out the volume operations on a real folder with the standard file library. The test
// holds the folder as an untyped shared pointer, which still runs this destructor and so deletes
// the files, and hands the raw pointer to each operation, where stored names are turned into host
// paths. A machine booted on the folder works on the same files.
struct HostFolder {
    fs::path dir;
    ~HostFolder() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

fs::path at(void* v, const std::string& name) {
    const fs::path& dir = static_cast<HostFolder*>(v)->dir;
    // Joining an empty name would leave a trailing separator on the path.
    return name.empty() ? dir : dir / name;
}

std::shared_ptr<void> make() {
    auto f = std::make_shared<HostFolder>();
    f->dir = scratch_dir_make("zrs-dos");
    return f;
}

bool boot(void* v, MachineConfig cfg, const std::string& dir, std::string* error) {
    cfg.current_dir = path_text(at(v, dir));
    return machine_boot(cfg, error);
}

void put(void* v, const std::string& name, const std::string& bytes, bool read_only) {
    fs::create_directories(at(v, name).parent_path());
    // An existing read-only file has to be made writable first, or it could not be opened for the
    // new bytes.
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
    // The iterator gives names in no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

bool is_dir(void* v, const std::string& name) {
    return fs::is_directory(at(v, name));
}

bool read_only(void* v, const std::string& name) {
    // Read-only means no write bit for anyone: 0444 & 0222 is 0, while 0644 leaves 0200.
    return (fs::status(at(v, name)).permissions() & fs::perms(0222)) == fs::perms::none;
}

void set_time(void* v, const std::string& name, const std::tm& local) {
    std::tm lt = local;
    // Lets mktime work out whether summer time applies on that date.
    lt.tm_isdst = -1;
    file_set_modified(path_text(at(v, name)), int64_t(mktime(&lt)));
}

std::tm get_time(void* v, const std::string& name) {
    const int64_t t = file_modified(path_text(at(v, name)));
    return t >= 0 ? local_time(t) : std::tm{};
}

// Descriptors of this process on files inside the folder (SIZE_MAX where the host cannot
// say).
size_t open_files(void* v) {
    const int64_t n = open_files_under(path_text(at(v, "")));
    return n < 0 ? SIZE_MAX : size_t(n);
}

}  // namespace

// Filled by position. Members such as is_dir and read_only share a signature, so swapping them
// would still compile.
const TestVolumeKind HOST_FOLDER_VOLUME = {
    "HostFolder", make,   boot,      put,      make_dir, get,
    list,         is_dir, read_only, set_time, get_time, open_files,
};
