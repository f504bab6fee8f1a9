// Character generator of the stand-in: the 8x16 single-byte and 16x16 kanji patterns of two
// font files (Debian's xfonts-shinonome by default), read once per process (fontfile.h), or
// taken from a character-generator dump where the machine's configuration carries one.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "machine/display/crtbios.h"
#include "machine/display/fontfile.h"
#include "machine/machine.h"

const char* const CHARGEN_DEFAULT_ANK = "/usr/share/fonts/X11/misc/shnm8x16r.pcf.gz";
const char* const CHARGEN_DEFAULT_KANJI = "/usr/share/fonts/X11/misc/shnmk16.pcf.gz";

namespace {

std::mutex cache_mutex;
std::map<std::string, std::shared_ptr<const FontTable>> cache;  // by path and cell width
std::shared_ptr<const FontTable> ank_table, kanji_table;

std::shared_ptr<const FontTable> cached_table(const std::string& path, int width,
                                              std::string& error) {
    std::string key = std::to_string(width) + ":" + path;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto table = fontfile_load(path, width, error);
    if (table) cache.emplace(key, table);
    return table;
}

bool jis_valid(uint16_t code) {
    int row = code >> 8, cell = code & 0xFF;
    return row >= JIS_FIRST && row <= JIS_LAST && cell >= JIS_FIRST && cell <= JIS_LAST;
}

bool user_definable(uint16_t code) {
    int row = code >> 8;
    return jis_valid(code) && (row == 0x76 || row == 0x77);
}

}  // namespace

bool chargen_open(const std::string& ank_path, const std::string& kanji_path, std::string& error) {
    std::lock_guard<std::mutex> lock(cache_mutex);
    auto ank = cached_table(ank_path, 8, error);
    if (!ank) return false;
    auto kanji = cached_table(kanji_path, 16, error);
    if (!kanji) return false;
    ank_table = ank;
    kanji_table = kanji;
    return true;
}

CgPattern chargen_read(uint16_t code) {
    // The user-definable area is RAM on the real machine: a dump never holds it.
    if (user_definable(code)) {
        if (!machine_booted()) return fontfile_blank(16);
        const auto& user = mach().crt.user_chars;
        auto it = user.find(code);
        return it != user.end() ? it->second : fontfile_blank(16);
    }
    // A dump is the whole truth for the codes it holds, blank patterns included; the bitmap
    // fonts serve only the codes beyond it.
    if (machine_booted() && mach().config.font_rom) {
        if (const CgPattern* p = fontrom_glyph(*mach().config.font_rom, code)) return *p;
    }
    if (code >= 0x8000 && code <= 0x80FF) {
        std::lock_guard<std::mutex> lock(cache_mutex);
        if (!ank_table) return fontfile_blank(8);
        return ank_table->patterns[code & 0xFF];
    }
    if (jis_valid(code)) {
        std::lock_guard<std::mutex> lock(cache_mutex);
        if (!kanji_table) return fontfile_blank(16);
        int row = code >> 8, cell = code & 0xFF;
        return kanji_table->patterns[size_t((row - JIS_FIRST) * JIS_SPAN + cell - JIS_FIRST)];
    }
    return fontfile_blank(16);
}
