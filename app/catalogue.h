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

extern const WeaponRecord weapon_catalogue[9];

int16_t word_get(const uint8_t* p);
void word_put(uint8_t* p, int16_t v);
// Slot k (1..9) of an image, as a record view of its 61 bytes.
WeaponRecord* weapon_slot(SaveImage* image, int k);

void weapon_exchange(int16_t slot, int16_t k);
int16_t weapon_add(int16_t k);
void supply_refill();
void items_grant();
void weapon_texts_load(int16_t count);
void weapon_texts_store(int16_t count, int16_t replaced);

// Text r (0..8) of each array: three characters and a terminator.
char* power_text(int r);
char* ammo_text(int r);
char* consumption_text(int r);

void catalogue_reset();
