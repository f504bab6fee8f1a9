/*
 * Writes a Frame as a palette PNG through libpng. png_write converts the 16 colours, points a row
 * table into the frame's pixels and opens the file; encode then drives libpng. A libpng error
 * jumps back into encode, and its text travels through PngErrors into the caller's message.
 */
#include "host/script/png.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "machine/dos/hostfile.h"

namespace {

struct PngErrors {
    char message[256] = "";
};

// libpng requires that this handler does not return. The message is copied, cut to 255 characters,
// before the jump to the setjmp in encode.
void on_error(png_structp png, png_const_charp msg) {
    auto* e = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", msg);
    png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

// Only trivially destructible locals live here, so libpng's longjmp skips no destructor.
bool encode(std::FILE* f, const Frame& frame, const png_color* plte, png_bytep* rows,
            PngErrors& errors) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, on_error, on_warning);
    if (!png) {
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(errors.message, sizeof errors.message, "out of memory");
        return false;
    }
    // An error in a call below returns here with a nonzero value. `png` and `info` are set before
    // the setjmp and not changed until they are destroyed, so both are still valid here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, SCREEN_W, SCREEN_H, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, plte, int(frame.palette.size()));
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool png_write(const std::string& path, const Frame& frame, std::string& error) {
    std::array<png_color, 16> plte{};
    for (size_t i = 0; i < plte.size(); i++)
        screen_rgb(frame.palette[i], plte[i].red, plte[i].green, plte[i].blue);
    std::array<png_bytep, SCREEN_H> rows{};
    // The rows point into the frame without a copy: at 640 pixels a row, row 2 starts at pixel
    // 1280. The cast is for libpng's signature; writing only reads them.
    for (int y = 0; y < SCREEN_H; y++)
        rows[size_t(y)] = const_cast<png_bytep>(&frame.pixels[size_t(y * SCREEN_W)]);

    std::FILE* f = host_fopen(path, "wb");
    if (!f) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    PngErrors errors;
    bool ok = encode(f, frame, plte.data(), rows.data(), errors);
    // Closing flushes the last buffered bytes, so a full disk may show only here. An earlier
    // encoding error keeps its own message.
    if (std::fclose(f) != 0 && ok) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    if (!ok) {
        error = "cannot write '" + path + "': " + errors.message;
        return false;
    }
    return true;
}
