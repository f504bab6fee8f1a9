// Cuts the desktop icon out of one of the editor's own screenshots:
// `make_icon SHOT.png OUT.png X Y SIDE SIZE` takes the SIDE x SIDE square at (X, Y) and writes
// it as a SIZE x SIZE RGB PNG, each output pixel the average of the SIDE/SIZE square it covers,
// or, for a SIZE larger than SIDE, each pixel of the square as a SIZE/SIDE square of its own.
// The build runs it on a headless shot of the file list, so the icon is the editor's picture.
// `make_icon --ico OUT.ico ICON.png ...` puts such square PNGs into one Windows icon file, each
// as a 32-bit bitmap (every Windows shows those; PNG inside an icon needs Vista or later).
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

bool parse_int(const char* s, int& out) {
    std::string text = s;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 10);
    return !text.empty() && ec == std::errc() && p == text.data() + text.size();
}

int fail(const std::string& message) {
    std::fprintf(stderr, "make_icon: %s\n", message.c_str());
    return 1;
}

bool read_rgb(const char* path, std::vector<png_byte>& rgb, int& width, int& height,
              std::string& error) {
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, path)) {
        error = std::string(path) + ": " + in.message;
        return false;
    }
    in.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, rgb.data(), 0, nullptr)) {
        error = std::string(path) + ": " + in.message;
        return false;
    }
    width = int(in.width);
    height = int(in.height);
    png_image_free(&in);
    return true;
}

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// One icon image: a BITMAPINFOHEADER whose height counts the colour rows and the mask's, the
// BGRA rows bottom up, then the 1-bit transparency mask (all clear: the square is opaque).
std::vector<uint8_t> icon_bitmap(const std::vector<png_byte>& rgb, int side) {
    const size_t mask_row = size_t((side + 31) / 32 * 4);
    std::vector<uint8_t> out;
    put32(out, 40);
    put32(out, uint32_t(side));
    put32(out, uint32_t(side * 2));
    put16(out, 1);
    put16(out, 32);
    put32(out, 0);
    put32(out, uint32_t(size_t(side) * side * 4 + mask_row * side));
    for (int i = 0; i < 4; i++) put32(out, 0);
    for (int y = side - 1; y >= 0; y--)
        for (int x = 0; x < side; x++) {
            const png_byte* p = &rgb[(size_t(y) * side + x) * 3];
            out.insert(out.end(), {p[2], p[1], p[0], 0xFF});
        }
    out.resize(out.size() + mask_row * side, 0);
    return out;
}

int write_ico(int count, char** pngs, const char* out_path) {
    std::vector<std::vector<uint8_t>> images;
    std::vector<int> sides;
    for (int i = 0; i < count; i++) {
        std::vector<png_byte> rgb;
        int w = 0, h = 0;
        std::string error;
        if (!read_rgb(pngs[i], rgb, w, h, error)) return fail(error);
        if (w != h || w < 1 || w > 256)
            return fail(std::string(pngs[i]) + " is not a square of at most 256 pixels");
        images.push_back(icon_bitmap(rgb, w));
        sides.push_back(w);
    }
    std::vector<uint8_t> ico;
    put16(ico, 0);
    put16(ico, 1);  // an icon, not a cursor
    put16(ico, unsigned(count));
    uint32_t at = uint32_t(6 + 16 * count);
    for (size_t i = 0; i < images.size(); i++) {
        ico.push_back(uint8_t(sides[i] == 256 ? 0 : sides[i]));  // 0 stands for 256
        ico.push_back(uint8_t(sides[i] == 256 ? 0 : sides[i]));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put16(ico, 1);
        put16(ico, 32);
        put32(ico, uint32_t(images[i].size()));
        put32(ico, at);
        at += uint32_t(images[i].size());
    }
    for (const auto& image : images) ico.insert(ico.end(), image.begin(), image.end());
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(out_path, "wb"), std::fclose);
    if (!f || std::fwrite(ico.data(), 1, ico.size(), f.get()) != ico.size() ||
        std::fflush(f.get()) != 0)
        return fail(std::string(out_path) + ": cannot be written");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && std::string(argv[1]) == "--ico") return write_ico(argc - 3, argv + 3, argv[2]);
    int x = 0, y = 0, side = 0, size = 0;
    if (argc != 7 || !parse_int(argv[3], x) || !parse_int(argv[4], y) ||
        !parse_int(argv[5], side) || !parse_int(argv[6], size))
        return fail("usage: make_icon SHOT.png OUT.png X Y SIDE SIZE | --ico OUT.ico ICON.png ...");
    if (size <= 0 || side <= 0 || (side % size != 0 && size % side != 0))
        return fail("SIDE must be a whole multiple of SIZE, or SIZE of SIDE");

    std::vector<png_byte> shot;
    int width = 0, height = 0;
    std::string error;
    if (!read_rgb(argv[1], shot, width, height, error)) return fail(error);
    if (x < 0 || y < 0 || x + side > width || y + side > height)
        return fail("the square leaves the " + std::to_string(width) + "x" +
                    std::to_string(height) + " screenshot");

    const int step = std::max(1, side / size);
    const int grow = std::max(1, size / side);
    std::vector<png_byte> icon(size_t(size) * size * 3);
    for (int oy = 0; oy < size; oy++)
        for (int ox = 0; ox < size; ox++)
            for (int c = 0; c < 3; c++) {
                int sum = 0;
                for (int dy = 0; dy < step; dy++)
                    for (int dx = 0; dx < step; dx++) {
                        int sx = x + ox / grow * step + dx, sy = y + oy / grow * step + dy;
                        sum += shot[(size_t(sy) * width + sx) * 3 + c];
                    }
                icon[(size_t(oy) * size + ox) * 3 + c] = png_byte(sum / (step * step));
            }

    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = png_uint_32(size);
    out.height = png_uint_32(size);
    out.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&out, argv[2], 0, icon.data(), 0, nullptr))
        return fail(std::string(argv[2]) + ": " + out.message);
    return 0;
}
