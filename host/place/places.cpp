#include "host/place/places.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "host/os/os.h"
#include "machine/dos/hostfile.h"

namespace {

// One place a line: PATH, then a tab and the partition and a tab and the inner directory
// when either is set. A path holding a tab or a line break is never written, so every line
// reads back as it was meant.
constexpr char HEADER[] = "# zrsedit: the places opened last, newest first\n";

bool same(const Place& a, const Place& b) {
    return a.path == b.path && a.partition == b.partition && a.inner == b.inner;
}

bool line_to_place(const std::string& line, Place& p) {
    if (line.empty() || line[0] == '#') return false;
    const size_t tab = line.find('\t');
    p.path = line.substr(0, tab);
    p.partition = 0;
    p.inner.clear();
    if (tab == std::string::npos) return !p.path.empty();
    const size_t tab2 = line.find('\t', tab + 1);
    const std::string part =
        line.substr(tab + 1, tab2 == std::string::npos ? tab2 : tab2 - tab - 1);
    unsigned n = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (ec != std::errc() || end != part.data() + part.size() || n > 16) return false;
    p.partition = n;
    if (tab2 != std::string::npos) p.inner = line.substr(tab2 + 1);
    return !p.path.empty();
}

bool writable_text(const std::string& s) {
    return s.find_first_of("\t\r\n") == std::string::npos;
}

bool exists(const std::string& path) {
    HostStat st;
    return host_stat(path, true, st) &&
           (st.kind == HostNodeKind::file || st.kind == HostNodeKind::dir);
}

}  // namespace

std::string places_file() {
    const std::string folder = os_config_folder();
    return folder.empty() ? "" : folder + "/places";
}

std::vector<Place> places_read(const std::string& file) {
    std::vector<Place> out;
    std::FILE* f = file.empty() ? nullptr : host_fopen(file, "rb");
    if (!f) return out;
    std::string text;
    char buf[4096];
    size_t n = 0;
    // Far more than PLACES_MAX lines of long paths: a larger file is no file of ours.
    while (text.size() < 65536 && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    size_t at = 0;
    while (at < text.size() && out.size() < PLACES_MAX) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Place p;
        if (!line_to_place(line, p) || !exists(p.path)) continue;
        bool seen = false;
        for (const Place& q : out) seen = seen || same(p, q);
        if (!seen) out.push_back(p);
    }
    return out;
}

bool places_remember(const std::string& file, const Place& p, std::string& error) {
    if (file.empty()) {
        error = "no configuration folder";
        return false;
    }
    if (!writable_text(p.path) || !writable_text(p.inner)) {
        error = "the place's name holds a tab or a line break";
        return false;
    }
    std::vector<Place> places{p};
    for (const Place& q : places_read(file))
        if (!same(p, q) && places.size() < PLACES_MAX) places.push_back(q);
    const size_t slash = file.find_last_of('/');
    if (slash != std::string::npos && !os_make_folders(file.substr(0, slash))) {
        error = "cannot make the folder of " + file;
        return false;
    }
    // Written beside and renamed over, so that a run ended half way leaves the old list.
    const std::string fresh = file + ".new";
    std::FILE* f = host_fopen(fresh, "wb");
    if (!f) {
        error = "cannot write " + fresh + ": " + std::strerror(errno);
        return false;
    }
    std::string text = HEADER;
    for (const Place& q : places) {
        text += q.path;
        if (q.partition || !q.inner.empty())
            text += "\t" + std::to_string(q.partition) + "\t" + q.inner;
        text += "\n";
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok || !os_replace_file(fresh, file)) {
        host_remove(fresh);
        error = "cannot write " + file;
        return false;
    }
    return true;
}

std::string place_arg(const Place& p) {
    return p.inner.empty() ? p.path : p.path + "::" + p.inner;
}

std::string place_name(const Place& p) {
    std::string path = p.path;
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) name = path;
    // The root of an image is what opening the image shows: its name alone says it.
    return p.inner.empty() || p.inner == "\\" ? name : name + "::" + p.inner;
}
