// Compares captures of the X window (xwd files) with the editor's screenshots:
//   xwd_check same CAPTURE.xwd SHOT.png SCALE [OX OY [EX EY EW EH]]
//       0 when the capture shows the shot scaled by SCALE with its top left corner at (OX, OY)
//       and black around it; the rectangle EX EY EW EH of the shot (the mouse pointer, which
//       the window shows and the shot leaves out) is not compared
//   xwd_check fitted CAPTURE.xwd SHOT.png PW PH OX OY [EX EY EW EH]
//       the same for the shot scaled nearest-neighbour to PW x PH (any size)
//   xwd_check differ A.xwd B.xwd                0 when the two captures differ; prints where
//   xwd_check topng CAPTURE.xwd OUT.png         the capture as an RGB PNG, to look at
// Exit 1 for a mismatch (or no difference), 2 for a file that cannot be read.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, rows top down
    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
};

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

int shift_of(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        s++;
    }
    return s;
}

// A ZPixmap capture of a true-colour window, 24 or 32 bits a pixel.
bool read_xwd(const std::string& path, Image& img, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 100) return error = path + ": not an xwd file", false;
    uint32_t header = be32(b, 0), format = be32(b, 8), width = be32(b, 16), height = be32(b, 20);
    uint32_t order = be32(b, 28), bpp = be32(b, 44), line = be32(b, 48);
    uint32_t masks[3] = {be32(b, 56), be32(b, 60), be32(b, 64)};
    uint32_t ncolors = be32(b, 76);
    if (be32(b, 4) != 7 || format != 2 || (bpp != 24 && bpp != 32) || width > 8192 || height > 8192)
        return error = path + ": not a 24/32-bit ZPixmap xwd file", false;
    size_t data = size_t(header) + size_t(ncolors) * 12;
    if (b.size() < data + size_t(line) * height) return error = path + ": truncated", false;
    img.w = int(width);
    img.h = int(height);
    img.rgb.assign(size_t(width) * height, 0);
    const int bytes = int(bpp / 8);
    for (uint32_t y = 0; y < height; y++) {
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = &b[data + size_t(y) * line + size_t(x) * size_t(bytes)];
            uint32_t v = 0;
            for (int i = 0; i < bytes; i++)
                v |= uint32_t(p[i]) << (8 * (order == 0 ? i : bytes - 1 - i));
            uint32_t c = 0;
            for (int k = 0; k < 3; k++) c = c << 8 | ((v & masks[k]) >> shift_of(masks[k]) & 0xFF);
            img.rgb[size_t(y) * width + x] = c;
        }
    }
    return true;
}

// Any PNG, expanded to RGB.
bool read_png(const std::string& path, Image& img, std::string& error) {
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str()))
        return error = path + ": " + p.message, false;
    p.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(p));
    if (!png_image_finish_read(&p, nullptr, px.data(), 0, nullptr))
        return error = path + ": " + p.message, false;
    img.w = int(p.width);
    img.h = int(p.height);
    img.rgb.resize(size_t(img.w) * size_t(img.h));
    for (size_t i = 0; i < img.rgb.size(); i++)
        img.rgb[i] = uint32_t(px[3 * i]) << 16 | uint32_t(px[3 * i + 1]) << 8 | px[3 * i + 2];
    return true;
}

bool write_png(const std::string& path, const Image& img) {
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    p.width = png_uint_32(img.w);
    p.height = png_uint_32(img.h);
    p.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> px;
    for (uint32_t c : img.rgb) {
        px.push_back(uint8_t(c >> 16));
        px.push_back(uint8_t(c >> 8));
        px.push_back(uint8_t(c));
    }
    return png_image_write_to_file(&p, path.c_str(), 0, px.data(), 0, nullptr) != 0;
}

struct Placement {
    int scale = 1, ox = 0, oy = 0;
    int pw = 0, ph = 0;  // the picture's size in the capture (0: the shot's times the scale)
    int ex = 0, ey = 0, ew = 0, eh = 0;  // left out, in shot pixels
};

int same(const Image& cap, const Image& shot, const Placement& at) {
    const int pw = at.pw ? at.pw : shot.w * at.scale, ph = at.ph ? at.ph : shot.h * at.scale;
    if (cap.w < at.ox + pw || cap.h < at.oy + ph) {
        std::printf("capture is %dx%d, too small for %dx%d at (%d, %d)\n", cap.w, cap.h, pw, ph,
                    at.ox, at.oy);
        return 1;
    }
    long bad = 0;
    for (int y = 0; y < cap.h; y++) {
        for (int x = 0; x < cap.w; x++) {
            int sx = x - at.ox, sy = y - at.oy;
            uint32_t want = 0;  // the letterbox is black
            if (sx >= 0 && sy >= 0 && sx < pw && sy < ph) {
                sx = int(int64_t(sx) * shot.w / pw), sy = int(int64_t(sy) * shot.h / ph);
                if (sx >= at.ex && sx < at.ex + at.ew && sy >= at.ey && sy < at.ey + at.eh)
                    continue;
                want = shot.at(sx, sy);
            }
            if (cap.at(x, y) == want) continue;
            if (bad++ == 0)
                std::printf("first difference at (%d, %d): %06X, expected %06X\n", x, y,
                            cap.at(x, y), want);
        }
    }
    if (bad) std::printf("%ld pixels differ\n", bad);
    return bad ? 1 : 0;
}

int differ(const Image& a, const Image& b) {
    if (a.w != b.w || a.h != b.h) {
        std::printf("sizes differ: %dx%d and %dx%d\n", a.w, a.h, b.w, b.h);
        return 0;
    }
    int x0 = a.w, y0 = a.h, x1 = -1, y1 = -1;
    long n = 0;
    for (int y = 0; y < a.h; y++) {
        for (int x = 0; x < a.w; x++) {
            if (a.at(x, y) == b.at(x, y)) continue;
            n++;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    if (!n) {
        std::printf("the captures are the same\n");
        return 1;
    }
    std::printf("%ld pixels differ within (%d, %d) - (%d, %d)\n", n, x0, y0, x1, y1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "", error;
    Image a, b;
    if (mode == "same" && (argc == 5 || argc == 7 || argc == 11)) {
        if (!read_xwd(argv[2], a, error) || !read_png(argv[3], b, error)) {
            std::fprintf(stderr, "xwd_check: %s\n", error.c_str());
            return 2;
        }
        Placement at;
        int* fields[] = {&at.scale, &at.ox, &at.oy, &at.ex, &at.ey, &at.ew, &at.eh};
        for (int i = 4; i < argc; i++) *fields[i - 4] = std::atoi(argv[i]);
        if (at.scale < 1) return 2;
        return same(a, b, at);
    }
    if (mode == "fitted" && (argc == 8 || argc == 12)) {
        if (!read_xwd(argv[2], a, error) || !read_png(argv[3], b, error)) {
            std::fprintf(stderr, "xwd_check: %s\n", error.c_str());
            return 2;
        }
        Placement at;
        int* fields[] = {&at.pw, &at.ph, &at.ox, &at.oy, &at.ex, &at.ey, &at.ew, &at.eh};
        for (int i = 4; i < argc; i++) *fields[i - 4] = std::atoi(argv[i]);
        if (at.pw < 1 || at.ph < 1) return 2;
        return same(a, b, at);
    }
    if (mode == "differ" && argc == 4) {
        if (!read_xwd(argv[2], a, error) || !read_xwd(argv[3], b, error)) {
            std::fprintf(stderr, "xwd_check: %s\n", error.c_str());
            return 2;
        }
        return differ(a, b);
    }
    if (mode == "topng" && argc == 4) {
        if (!read_xwd(argv[2], a, error)) {
            std::fprintf(stderr, "xwd_check: %s\n", error.c_str());
            return 2;
        }
        return write_png(argv[3], a) ? 0 : 2;
    }
    std::fprintf(stderr,
                 "usage: xwd_check same CAPTURE.xwd SHOT.png SCALE [OX OY [EX EY EW EH]] | fitted "
                 "CAPTURE.xwd SHOT.png PW PH OX OY [EX EY EW EH] | differ "
                 "A.xwd B.xwd | "
                 "topng CAPTURE.xwd OUT.png\n");
    return 2;
}
