// The weapon catalogue and the editing commands on the working image.
#include "app/catalogue.h"

#include <cstring>

#include "tests/app/app_support.h"

namespace {

// Checks the weapon catalogue and the commands that edit the working save image, byte by byte. The
// expected catalogue is written out a second time as readable rows, and record_of turns a row into
// the 61 bytes a weapon slot must hold. The editing tests build an image with demo_image, copy it
// in with load, run a command and compare edit_image with the original or with record_of. The text
// tests call weapon_texts_load after load, because the texts live outside the image and keep what
// an earlier file left.
struct Row {
    const char* name;  // Shift-JIS, unpadded
    const char* code;
    int power, ammo, consumption;
    uint8_t bytes[4];
    const char* graphic;
    uint16_t words[5];
};

// The catalogue as the game lists it.
const Row CATALOGUE[9] = {
    // 大型ビーム砲
    {"\x91\xE5\x8C^\x83r\x81[\x83\x80\x96"
     "C",
     "L-BM",
     80,
     -1,
     20,
     {0, 2, 0, 0},
     "BEAL.GP",
     {0x15D9, 0x15D9, 0x000B, 0x0003, 0x0013}},
    // 大型ロケットランチャー
    {"\x91\xE5\x8C^\x83\x8D\x83P\x83"
     "b\x83g\x83\x89\x83\x93\x83`\x83\x83\x81[",
     "L-RL",
     140,
     255,
     -1,
     {1, 0, 0, 0},
     "ROCM.GP",
     {0x14F5, 0x1511, 0x003C, 0x0007, 0x000D}},
    // 大型バルカン砲
    {"\x91\xE5\x8C^\x83o\x83\x8B\x83J\x83\x93\x96"
     "C",
     "L-VU",
     50,
     100,
     -1,
     {0, 4, 0, 0},
     "VULM.GP",
     {0x1415, 0x1431, 0x0028, 0x0004, 0x0009}},
    // 大型ガンランチャー
    {"\x91\xE5\x8C^\x83K\x83\x93\x83\x89\x83\x93\x83`\x83\x83\x81[",
     "L-GL",
     200,
     255,
     -1,
     {0, 3, 0, 0},
     "GUNL.GP",
     {0x12E1, 0x12FD, 0x003C, 0x0006, 0x0002}},
    // スーパーリニアキャノン
    {"\x83X\x81[\x83p\x81[\x83\x8A\x83j\x83"
     "A\x83L\x83\x83\x83m\x83\x93",
     "SPLC",
     210,
     255,
     20,
     {0, 1, 0, 0},
     "LINL.GP",
     {0x1389, 0x13A5, 0x0028, 0x0005, 0x0007}},
    // 光子力ビーム砲
    {"\x8C\xF5\x8Eq\x97\xCD\x83r\x81[\x83\x80\x96"
     "C",
     "L-BM",
     250,
     -1,
     20,
     {0, 2, 0, 0},
     "BEAL.GP",
     {0x15D9, 0x15D9, 0x000B, 0x0003, 0x0013}},
    // ホーミングミサイル
    {"\x83z\x81[\x83~\x83\x93\x83O\x83~\x83T\x83"
     "C\x83\x8B",
     "L-RL",
     250,
     255,
     -1,
     {1, 0, 0, 0},
     "ROCM.GP",
     {0x14F5, 0x1511, 0x003C, 0x0007, 0x000D}},
    // 速射破壊銃
    {"\x91\xAC\x8E\xCB\x94j\x89\xF3\x8F"
     "e",
     "L-VU",
     250,
     255,
     -1,
     {0, 4, 0, 0},
     "VULM.GP",
     {0x1415, 0x1431, 0x0028, 0x0004, 0x0009}},
    // バスターリニアキャノン
    {"\x83o\x83X\x83^\x81[\x83\x8A\x83j\x83"
     "A\x83L\x83\x83\x83m\x83\x93",
     "SPLC",
     250,
     255,
     20,
     {0, 1, 0, 0},
     "LINL.GP",
     {0x1389, 0x13A5, 0x0028, 0x0005, 0x0007}},
};

// The 61 bytes of a row, laid out field by field.
Bytes record_of(const Row& r) {
    // Starting from zeros leaves 0 in the bytes no field covers: offset 22 after the name, 27
    // after the code and 50 after the graphic name. The five words from 51 end at 60, the last
    // byte.
    Bytes b(61, 0);
    std::memset(b.data(), ' ', 22);
    std::memcpy(b.data(), r.name, std::strlen(r.name));
    std::memcpy(b.data() + 23, r.code, 4);
    const int numbers[3] = {r.power, r.ammo, r.consumption};
    for (int i = 0; i < 3; i++) {
        // Low byte first, whatever the host's byte order: 140 gives 8C 00 and -1 gives FF FF.
        b[28 + 2 * i] = uint8_t(numbers[i] & 0xFF);
        b[29 + 2 * i] = uint8_t((numbers[i] >> 8) & 0xFF);
    }
    std::memcpy(b.data() + 34, r.bytes, 4);
    std::memset(b.data() + 38, ' ', 12);
    std::memcpy(b.data() + 38, r.graphic, std::strlen(r.graphic));
    for (int i = 0; i < 5; i++) {
        b[51 + 2 * i] = uint8_t(r.words[i] & 0xFF);
        b[52 + 2 * i] = uint8_t(r.words[i] >> 8);
    }
    return b;
}

Bytes slot_bytes(SaveImage* im, int k) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(weapon_slot(im, k));
    return Bytes(p, p + 61);
}

class CatalogueTest : public AppTest {
   protected:
    void load(const SaveImage& im) { *edit_image() = im; }
};

TEST_F(CatalogueTest, CatalogueIsByteForByteTheGamesList) {
    for (int n = 0; n < 9; n++) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&weapon_catalogue[n]);
        EXPECT_EQ(Bytes(p, p + 61), record_of(CATALOGUE[n])) << "row " << n + 1;
    }
}

TEST_F(CatalogueTest, ExchangeAndAddCopyWholeRecords) {
    SaveImage im = demo_image(10);
    // Slot 3 is left empty and slot 4 is taken, so the two adds below must land in 3 and then skip
    // to 5.
    for (int k : {1, 2, 4}) put_weapon(im, k, 1, 10, 20, 30);
    load(im);

    weapon_exchange(2, 3);
    EXPECT_EQ(slot_bytes(edit_image(), 2), record_of(CATALOGUE[2]));
    EXPECT_EQ(weapon_add(9), 3);  // the first gap
    EXPECT_EQ(slot_bytes(edit_image(), 3), record_of(CATALOGUE[8]));
    EXPECT_EQ(weapon_add(5), 5);
    // Nothing else changed.
    for (int i = 0; i < SAVE_SIZE; i++) {
        // Relative to SAVE_WEAPONS, slots 2 and 3 take bytes 61 to 182 and slot 5 takes 244 to
        // 304. Slots 1 and 4 are outside the exception, so their 10, 20 and 30 must survive.
        const bool in_changed_slot = (i >= SAVE_WEAPONS + 61 && i < SAVE_WEAPONS + 3 * 61) ||
                                     (i >= SAVE_WEAPONS + 4 * 61 && i < SAVE_WEAPONS + 5 * 61);
        if (!in_changed_slot) {
            ASSERT_EQ(edit_image()->bytes[i], im.bytes[i]) << i;
        }
    }
    for (int k = 6; k <= 9; k++) EXPECT_EQ(weapon_add(1), k);
    EXPECT_EQ(weapon_add(1), 0);  // all nine carried
}

TEST_F(CatalogueTest, SupplyAndItemsChangeExactlyTheirBytes) {
    const SaveImage im = demo_image(10, 99);
    load(im);
    supply_refill();
    items_grant();
    for (int i = 0; i < SAVE_SIZE; i++) {
        uint8_t want = im.bytes[i];
        if (i >= 710 && i <= 713) want = 80;
        if (i >= 694 && i <= 709) want = i == 703 ? 8 : 1;
        ASSERT_EQ(edit_image()->bytes[i], want) << i;
    }
}

TEST_F(CatalogueTest, TextsCarryTheNumbersBothWays) {
    SaveImage im = demo_image(10);
    put_weapon(im, 1, 1, 100, -1, 20);
    put_weapon(im, 2, 2, 999, -99, 0);
    put_weapon(im, 3, 3, 5, 6, 7);
    load(im);
    weapon_texts_load(3);
    // Texts are indexed from 0 and slots from 1, so row 0 belongs to slot 1. Numbers stand
    // right-aligned in three characters.
    EXPECT_STREQ(power_text(0), "100");
    EXPECT_STREQ(ammo_text(0), " -1");
    EXPECT_STREQ(consumption_text(0), " 20");
    EXPECT_STREQ(power_text(1), "999");
    EXPECT_STREQ(ammo_text(1), "-99");
    EXPECT_STREQ(consumption_text(1), "  0");

    struct Typed {
        const char* text;
        uint16_t stored;
    };
    // Blanks around a number are skipped and a blank after a digit ends it, so "4 2" stores 4; all
    // blanks store 0. -5 is stored as 65536 - 5 = 0xFFFB.
    const Typed cases[] = {
        {"  5", 5}, {" -5", 0xFFFB}, {"-5 ", 0xFFFB}, {"   ", 0}, {"+12", 12}, {"4 2", 4},
    };
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text);
        std::memcpy(power_text(0), c.text, 4);
        weapon_texts_store(3, 0);
        EXPECT_EQ(uint16_t(word_get(weapon_slot(edit_image(), 1)->power)), c.stored);
    }
    // The slot just replaced keeps the catalogue's numbers.
    std::memcpy(power_text(2), "777", 4);
    weapon_exchange(3, 4);
    // The second argument names the slot whose texts are not stored; 0 exempts none. Slot 3 now
    // holds catalogue weapon 4 with power 200, and the 777 typed for its former weapon must not
    // reach it.
    weapon_texts_store(3, 3);
    EXPECT_EQ(word_get(weapon_slot(edit_image(), 3)->power), 200);
}

TEST_F(CatalogueTest, EmptySlotsAreNeverWrittenFromStaleTexts) {
    SaveImage first = demo_image(10);
    for (int k = 1; k <= 3; k++) put_weapon(first, k, k, int16_t(10 * k), 1, 2);
    load(first);
    weapon_texts_load(3);
    // Another file: slot 2 is empty, its texts are what the first file left.
    SaveImage second = demo_image(11, 4);
    // Two weapons are carried, but in slots 1 and 3, so the count 2 passed below is not the number
    // of the last filled slot.
    put_weapon(second, 1, 5, 1, 2, 3);
    put_weapon(second, 3, 6, 4, 5, 6);
    load(second);
    weapon_texts_load(2);
    // The empty row among the filled ones shows blanks, not the first file's numbers.
    EXPECT_STREQ(power_text(1), "   ");
    EXPECT_STREQ(ammo_text(1), "   ");
    EXPECT_STREQ(consumption_text(1), "   ");
    weapon_texts_store(2, 0);
    // A stale row 2 written back would put 20, 1 and 2 into the empty slot; a stale row 3 would
    // put 30, 1 and 2 over 4, 5 and 6.
    EXPECT_EQ(image_bytes(*edit_image()), image_bytes(second));
}

TEST_F(CatalogueTest, ValuesTooWideShowStarsAndKeepTheirValue) {
    // Three characters hold -99 to 999. The first two values are the nearest ones outside that
    // range, the last two the ends of int16_t.
    const int16_t wide[] = {1000, -100, 32767, -32768};
    for (int16_t v : wide) {
        SCOPED_TRACE(v);
        SaveImage im = demo_image(10);
        put_weapon(im, 1, 1, v, v, v);
        load(im);
        weapon_texts_load(1);
        EXPECT_STREQ(power_text(0), "***");
        EXPECT_STREQ(ammo_text(0), "***");
        EXPECT_STREQ(consumption_text(0), "***");
        // Untouched they store the original; a number typed over one is taken.
        std::memcpy(ammo_text(0), " 42", 4);
        // Stars stand for "unchanged", not for 0, and this is decided number by number: ammo takes
        // the 42 while its neighbours keep v.
        weapon_texts_store(1, 0);
        EXPECT_EQ(word_get(weapon_slot(edit_image(), 1)->power), v);
        EXPECT_EQ(word_get(weapon_slot(edit_image(), 1)->ammo), 42);
        EXPECT_EQ(word_get(weapon_slot(edit_image(), 1)->consumption), v);
    }
}

}  // namespace
