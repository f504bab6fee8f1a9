// Disk images: the real binary opening an image of each container kind make_demo_saves writes
// and drawing the file list, beside the same list from a host folder (bound: 2x), and the peak
// resident memory of a run on a 1 GB sparse HDI and on a 1 GB dynamic VHD with few blocks
// allocated (bound: 24 MB), whose sectors must be read as needed, never the whole image.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct ChildRun {
    int status = -1;
    double wall_ms = 0;
    long max_rss_kb = 0;
};

double now_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The editor headless on `target` up to its first wait for input (the file list drawn).
ChildRun run_once(const std::string& target, const std::string& script) {
    ChildRun r;
    std::fflush(stdout);
    const double t0 = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        execl(ZRS_BINARY, ZRS_BINARY, "--headless", "--script", script.c_str(), target.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    rusage ru{};
    wait4(pid, &st, 0, &ru);
    r.wall_ms = now_ms() - t0;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.max_rss_kb = ru.ru_maxrss;
    return r;
}

// Median wall time of `runs` runs; false when a run did not stop at the first wait.
bool median_ms(const std::string& target, const std::string& script, int runs, double& out,
               long& rss_kb) {
    std::vector<double> t;
    rss_kb = 0;
    for (int i = 0; i < runs; i++) {
        const ChildRun r = run_once(target, script);
        if (r.status != 3) return false;
        t.push_back(r.wall_ms);
        rss_kb = std::max(rss_kb, r.max_rss_kb);
    }
    std::sort(t.begin(), t.end());
    out = t[t.size() / 2];
    return true;
}

bool sh(const std::string& cmd) {
    return std::system(("MTOOLS_SKIP_CHECK=1 " + cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// A 1 GB HDI, sparse: 2048 cylinders x 16 heads x 63 sectors of 512 bytes, one FAT16
// partition from cylinder 1 with 2048-byte logical sectors and 16 KB clusters, made by mformat.
bool make_big_hdi(const std::string& path) {
    constexpr uint64_t SPT = 63, HEADS = 16, CYLS = 2048, SS = 512, CYL = SPT * HEADS * SS;
    std::vector<uint8_t> h(4096 + 1024, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) h[at + i] = uint8_t(v >> (8 * i));
    };
    put32(8, 4096);
    put32(12, uint32_t(CYL * CYLS));
    put32(16, SS);
    put32(20, SPT);
    put32(24, HEADS);
    put32(28, CYLS);
    uint8_t* e = &h[4096 + 512];
    e[0] = 0xA0;
    e[1] = 0xA1;
    e[10] = 1;
    e[14] = uint8_t((CYLS - 1) & 0xFF);
    e[15] = uint8_t((CYLS - 1) >> 8);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(h.data()), h.size());
    std::filesystem::resize_file(path, 4096 + CYL * CYLS);
    const uint64_t at = 4096 + CYL, sectors = (CYLS - 1) * CYL / 2048;
    return sh("mformat -i " + path + "@@" + std::to_string(at) + " -T " + std::to_string(sectors) +
              " -h 16 -s 63 -S 4 -c 8 -r 512 -m 0xF8 ::");
}

}  // namespace

int main() {
    char tmpl[] = "/tmp/zrs-disk-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl, folder = dir + "/folder", script = dir + "/end.txt";
    std::filesystem::create_directory(folder);
    std::ofstream(script) << "end\n";
    const std::string demo = ZRS_DEMO_TOOL;
    const char* const kinds[] = {"demo.fdi", "demo.hdm", "demo.d88", "demo.hdi",       "demo.nhd",
                                 "demo.thd", "demo.hdd", "demo.slh", "demo.fixed.vhd", "demo.vhd",
                                 "demo.hdn", "demo.xdf", "demo.nfd", "demo.vfd",       "demo.dcp"};
    bool ok = sh(demo + " " + folder) && make_big_hdi(dir + "/big.hdi") &&
              sh(demo + " --image " + dir + "/big.vhd --mb 1024");
    for (const char* name : kinds) ok = ok && sh(demo + " --image " + dir + "/" + name);
    if (!ok) {
        std::puts("disk_bench: the images could not be made");
        return 1;
    }
    constexpr int RUNS = 31;
    double host_ms = 0;
    long rss = 0;
    std::printf("== Disk images: start-up to the drawn file list, median of %d runs\n", RUNS);
    ok = median_ms(folder, script, RUNS, host_ms, rss);
    std::printf("  host folder (baseline)  %7.2f ms\n", host_ms);
    for (const char* name : kinds) {
        double ms = 0;
        ok = median_ms(dir + "/" + name, script, RUNS, ms, rss) && ok;
        std::printf("  %-22s  %7.2f ms   %.2fx the folder   bound 2.00x  %s\n", name, ms,
                    ms / host_ms, ms <= 2 * host_ms ? "ok" : "OVER");
    }
    for (const char* name : {"big.hdi", "big.vhd"}) {
        double big_ms = 0;
        long big_rss = 0;
        ok = median_ms(dir + "/" + name, script, 5, big_ms, big_rss) && ok;
        std::printf("  1 GB %-18s %7.2f ms   peak resident %.1f MB   bound 24 MB  %s\n",
                    std::string(name) == "big.hdi" ? "sparse HDI" : "dynamic VHD", big_ms,
                    double(big_rss) / 1024, big_rss <= 24 * 1024 ? "ok" : "OVER");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    if (!ok) std::puts("disk_bench: a run did not stop at the editor's first wait");
    return ok ? 0 : 1;
}
