// Cuts the desktop icon out of one of the editor's own screenshots:
// `make_icon SHOT.png OUT.png X Y SIDE SIZE` takes the SIDE x SIDE square at (X, Y) and writes
// it as a SIZE x SIZE RGB PNG, each output pixel the average of the SIDE/SIZE square it covers,
// or, for a SIZE larger than SIDE, each pixel of the square as a SIZE/SIDE square of its own.
// The build runs it on a headless shot of the file list, so the icon is the editor's picture.
#include <png.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
    int x = 0, y = 0, side = 0, size = 0;
    if (argc != 7 || !parse_int(argv[3], x) || !parse_int(argv[4], y) ||
        !parse_int(argv[5], side) || !parse_int(argv[6], size))
        return fail("usage: make_icon SHOT.png OUT.png X Y SIDE SIZE");
    if (size <= 0 || side <= 0 || (side % size != 0 && size % side != 0))
        return fail("SIDE must be a whole multiple of SIZE, or SIZE of SIDE");

    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, argv[1]))
        return fail(std::string(argv[1]) + ": " + in.message);
    in.format = PNG_FORMAT_RGB;
    std::vector<png_byte> shot(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, shot.data(), 0, nullptr))
        return fail(std::string(argv[1]) + ": " + in.message);
    const int width = int(in.width), height = int(in.height);
    png_image_free(&in);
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
