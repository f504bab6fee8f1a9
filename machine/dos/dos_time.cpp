/*
 * Converts between a moment and two packed 16-bit words by way of local calendar fields; halving
 * the seconds drops an odd one, so 12:00:07 comes back as 12:00:06.
 */
#include "machine/dos/dos_time.h"

#include <ctime>

#include "machine/dos/hostfile.h"

// DOS packs dates from 1980 to 2107 and times to two seconds; moments outside are clamped.
void dos_time_pack(int64_t t, uint16_t& date, uint16_t& time) {
    std::tm lt{};
    host_local_time(t, lt);
    int year = lt.tm_year + 1900;
    if (year < 1980) {
        // 1 January 1980: packed months and days count from 1, so zero would be no date.
        date = (1 << 5) | 1;
        time = 0;
        return;
    }
    if (year > 2107) {
        date = uint16_t((127 << 9) | (12 << 5) | 31);
        time = uint16_t((23 << 11) | (59 << 5) | 29);
        return;
    }
    date = uint16_t(((year - 1980) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
    time = uint16_t((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
}

int64_t dos_time_unpack(uint16_t date, uint16_t time) {
    std::tm lt{};
    lt.tm_year = 1980 + (date >> 9) - 1900;
    lt.tm_mon = ((date >> 5) & 0x0F) - 1;
    lt.tm_mday = date & 0x1F;
    lt.tm_hour = time >> 11;
    lt.tm_min = (time >> 5) & 0x3F;
    lt.tm_sec = (time & 0x1F) * 2;
    // Leaves the C library to decide whether daylight saving applied then.
    lt.tm_isdst = -1;
    return host_from_local_time(lt);
}
