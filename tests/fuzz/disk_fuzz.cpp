// libFuzzer target: any bytes as a disk image file, opened and surveyed as the editor's host
// surveys one (each FAT volume mounted, its save directories searched), the first volume's
// first save directory entered, its files read, written, made, cut and deleted. Nothing may crash,
// hang or overrun; a refusal is one line; what a write reports as stored reads back.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/disk/image_survey.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// Reads the whole of `name`; the bytes, or false on a read error or a missing file.
bool read_file(const Volume& v, const std::string& name, std::vector<uint8_t>& out) {
    void* self = v.state.get();
    VolNode n;
    v.ops->resolve(self, name, n);
    VolFileId f = 0;
    if (n.type != VOL_FILE || v.ops->open(self, n, 0, f) != 0) return false;
    out.assign(70000, 0);
    size_t got = 0;
    const bool ok = v.ops->read(self, f, 0, out.data(), out.size(), got);
    check(got <= out.size());
    out.resize(got);
    v.ops->close(self, f);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("image", 0);
    if (fd < 0) return 0;
    if (size && ::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    for (unsigned disk : {0u, 2u}) {
        const auto wanted = [](const std::string& name) {
            return name.size() == 9 && name.compare(0, 4, "SAVE") == 0;
        };
        ImageSurvey s;
        std::string error;
        if (!image_survey(path, disk, wanted, nullptr, s, error)) {
            check(!error.empty() && error.find('\n') == std::string::npos);
            continue;
        }
        if (s.volumes.empty() || !s.volumes[0].fat) continue;
        ImageVolume& m = s.volumes[0];
        if (!m.save_dirs.empty()) fat_change_dir(*m.fat, m.save_dirs[0], error);
        const Volume v = fat_volume(m.fat);
        void* self = v.state.get();
        std::vector<uint8_t> bytes;
        for (const char* name : {"SAVE0.ZRS", "SAVE1.ZRS", "\\SAVE0.ZRS", "SUB\\SAVE0.ZRS"})
            read_file(v, name, bytes);
        // A write that reports all stored reads back as written.
        VolNode n;
        v.ops->resolve(self, "SAVE0.ZRS", n);
        VolFileId f = 0;
        const std::vector<uint8_t> edit(3000, 0xA5);
        if (n.type == VOL_FILE && v.ops->open(self, n, 2, f) == 0) {
            if (v.ops->write(self, f, 100, edit.data(), edit.size()) == VolStored::all) {
                std::vector<uint8_t> back(edit.size());
                size_t got = 0;
                check(v.ops->read(self, f, 100, back.data(), back.size(), got));
                check(got == edit.size() && back == edit);
            }
            v.ops->set_size(self, f, 10);
            v.ops->close(self, f);
        }
        v.ops->resolve(self, "SAVE0.BAK", n);
        if (v.ops->create(self, n, false, f) == 0) {
            v.ops->write(self, f, 0, edit.data(), 1500);
            v.ops->close(self, f);
            v.ops->remove(self, n);
        }
        std::string why;
        fat_make_dir(*m.fat, "NEWDIR", why);
    }
    ::close(fd);
    return 0;
}
