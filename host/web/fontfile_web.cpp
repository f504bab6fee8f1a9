// The web page's font files: the glyph table the page is built with (a FONT.ROM image of the
// native editor's default fonts, tools/make_glyph_table), read as a character-generator dump
// is read. The page puts it into the file system before the editor starts.
#include <memory>
#include <string>
#include <utility>

#include "machine/display/fontfile.h"
#include "machine/display/fontrom.h"

std::shared_ptr<const FontTable> fontfile_load(const std::string& path, int width,
                                               std::string& error) {
    FontRom rom;
    if (!fontrom_load(path, rom, error)) return nullptr;
    auto table = std::make_shared<FontTable>();
    table->width = width;
    // Both keep the fonts' own order: the byte, and the JIS rows and cells from 0x21.
    if (width == 8)
        table->patterns.assign(rom.ank.begin(), rom.ank.end());
    else
        table->patterns = std::move(rom.kanji);
    return table;
}
