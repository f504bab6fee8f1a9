// The weapon record, the built-in catalogue, and the editing commands on the working image.
#pragma once
#include <cstdint>

#include "app/save.h"

struct WeaponRecord {
    char name[23];
    char code[5];
    uint8_t power[2];
    uint8_t ammo[2];
    uint8_t consumption[2];
    uint8_t record_bytes[4];
    char graphic_file[13];
    uint8_t record_words[10];
};
static_assert(sizeof(WeaponRecord) == 61);

constexpr int WEAPON_SLOTS = 9;
constexpr int WEAPON_TEXT_SIZE = 4;

// The catalogue window lists it; the exchange and add commands copy from it.
extern const WeaponRecord weapon_catalogue[9];

// weapon_texts_load and the weapons rows: the little-endian word at p.
int16_t word_get(const uint8_t* p);
// weapon_texts_store: v as a little-endian word at p.
void word_put(uint8_t* p, int16_t v);
// The commands, the texts and the weapons screen: slot k (1..9) of an image, as a record view
// of its 61 bytes.
WeaponRecord* weapon_slot(SaveImage* image, int k);

// The exchange command, once slot and catalogue number are picked: catalogue record k into
// the working image's slot.
void weapon_exchange(int16_t slot, int16_t k);
// The add command, once a catalogue number is picked: record k into the first empty slot;
// that slot, or 0 when none is free.
int16_t weapon_add(int16_t k);
// The supply command: every supply of the working image refilled.
void supply_refill();
// The items command: every item of the working image granted.
void items_grant();
// weapons_edit, before its form runs: the number texts of the first count slots from the
// working image.
void weapon_texts_load(int16_t count);
// weapons_edit, when its form is left: the texts back into the working image, except slot
// `replaced` (the one a command just filled).
void weapon_texts_store(int16_t count, int16_t replaced);

// The weapon form's fields, built once by the weapons screen: text r (0..8) of each array,
// three characters and a terminator.
char* power_text(int r);
char* ammo_text(int r);
char* consumption_text(int r);

// editor_reset, before each run: the texts and their notes cleared.
void catalogue_reset();
