#include "host/image.h"

#include <sys/stat.h>

#include <vector>

#include "host/report.h"

namespace {

GameDir refuse(const std::string& line) {
    report_failure(line);
    return GameDir::refused;
}

}  // namespace

GameDir game_dir_open(const Options& o, ImageMounted& image) {
    const std::string dir = o.dir.empty() ? "." : o.dir;
    ImageRequest req;
    struct stat st {};
    const bool exists = ::stat(dir.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        if (o.partition || o.disk)
            return refuse(std::string(o.partition ? "--partition" : "--disk") +
                          " is for a disk image, and '" + dir + "' is a directory");
        return GameDir::folder;
    }
    if (exists && S_ISREG(st.st_mode)) {
        req.image = dir;
    } else if (image_split_arg(dir, req.image, req.dir)) {
        req.dir_given = true;
        if (req.dir.empty()) req.dir.assign(1, '\\');
    } else {
        return refuse("'" + dir + "' is not a directory or a disk image");
    }
    req.disk = unsigned(o.disk);
    req.partition = unsigned(o.partition);
    std::string error;
    std::vector<std::string> several;
    if (image_volume_open(req, image, error, several)) return GameDir::image;
    if (image.no_image && !req.dir_given)
        return refuse("'" + dir + "' is not a directory or a disk image known here");
    refuse(error);
    for (const std::string& s : several) report_detail(s);
    return GameDir::refused;
}
