#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/window_load.h"

namespace {

constexpr const char* MODULE_NAME = "zrsedit-window.so";

// The folder of the running program, with its trailing separator ("" when unknown).
std::string program_folder() {
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return "";
    std::string p(path.data(), size_t(n));
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? "" : p.substr(0, slash + 1);
}

}  // namespace

const FrontEnd* window_front_end_load(std::string& error) {
    // Beside the program (a build tree), else where the installation puts it from there.
    std::vector<std::string> tries;
    const std::string here = program_folder();
    if (!here.empty()) {
        tries.push_back(here + MODULE_NAME);
#ifdef ZRS_MODULE_DIR
        tries.push_back(here + ZRS_MODULE_DIR + "/" + MODULE_NAME);
#endif
    }
    std::string why;
    for (const std::string& path : tries) {
        if (access(path.c_str(), F_OK) != 0) continue;
        // Kept loaded for the life of the process: SDL's threads and handlers live in it.
        void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            why = e ? e : "cannot be loaded";
            break;
        }
        using Entry = const FrontEnd* (*)();
        auto entry = reinterpret_cast<Entry>(dlsym(lib, "zrs_window_front_end"));
        if (entry) return entry();
        why = path + ": not the window of this program";
        break;
    }
    if (why.empty()) why = std::string(MODULE_NAME) + " is missing";
    error = "the window cannot be started (" + why +
            "); run without a window: zrsedit --headless --script FILE [DIR]";
    return nullptr;
}
