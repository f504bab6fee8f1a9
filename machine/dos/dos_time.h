// DOS packed dates and times against the host's clock (seconds since 1970, read in local time,
// as the DOS keeps them): the host folder's file times, and the save commands' copies.
#pragma once
#include <cstdint>

// The moment `t` as DOS packs it: to two seconds, clamped to 1980..2107.
void dos_time_pack(int64_t t, uint16_t& date, uint16_t& time);
// ... and a packed date and time as a moment.
int64_t dos_time_unpack(uint16_t date, uint16_t time);
