/*
 * Checks the catalogue table and its derived rules with GoogleTest. Some tests walk every row for
 * invariants: row numbering, unique names and a round trip through findByName. Others compare a
 * handful of complete rows field by field, or count values over the whole table so that a cell
 * shifted anywhere changes a total. The derived-rule test traces each rule by name, and the
 * erased-value test holds one expectation per row in row order, so adding or reordering a row
 * means editing that list. The last test writes the shared selectedDevice and leaves it at 0.
 */
#include "device/device_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace inscribo {
namespace {

// Besides numbering, this test checks that infoSpare is 0 in every row.
TEST(DeviceCatalogue, RowsAreNumberedAndNamedUniquely) {
  ASSERT_EQ(device::count(), 71);
  std::set<std::string> names;
  for (int i = 0; i < device::count(); ++i) {
    const DeviceRecord& r = device::row(i);
    EXPECT_EQ(r.rowNumber, i);
    EXPECT_EQ(r.deviceId, i);
    EXPECT_EQ(r.infoSpare, 0u);
    // insert() reports false in .second when the name was already present, and the streamed name
    // identifies the duplicate.
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    // Compares an optional<int> with an int through optional's operator==. This holds only when
    // the optional is engaged and equal, so a lookup that finds nothing also fails here.
    EXPECT_EQ(device::findByName(r.name), i);
  }
}

// A few complete rows, one per kind of row, field by field.
TEST(DeviceCatalogue, SelectedRowsHoldEveryField) {
  // Omits rowNumber, deviceId and infoSpare, which the first test covers for every row.
  struct Want {
    int row;
    uint8_t family;
    const char* name;
    uint32_t flash, eeprom, checksumEnd;
    int packet;
    uint32_t eraseTimeout;
    uint8_t eraseOk;
    uint32_t infoStart, infoEnd, infoTime;
    const char* lockArgs;
    uint32_t lockValue;
    // This order differs from the table's column order. For example, row 0's trailing "1, 0, 1, 0,
    // 1, 1, 1" means fiveVolt 1, restore 0, ring 1, highSpeed 0, then all three spares 1.
    int fiveVolt, restore, ring, highSpeed, spareA, spareB, spareC;
  };
  // The rows cover the erase status 0x82 (rows 2 and 38), the 40000 ms erase time-out (row 5), a
  // nonzero checksumEnd (rows 16 and 70), the word family with lockValue 0xFFFC (row 48) and
  // 64-byte packets (rows 59 and 65).
  const Want rows[] = {
      {0, 0x10, "KORIN1.0 B", 0x2000, 0, 0, 32, 8000, 0x8A, 0x2000, 0x203F, 10000,
       "2710,2000", 0xFC, 1, 0, 1, 0, 1, 1, 1},
      {2, 0x01, "KORIN2.0", 0xF800, 0x800, 0, 32, 8000, 0x82, 0x0008, 0x000F, 199,
       "00c7,0000", 0xFF, 0, 1, 0, 0, 1, 1, 1},
      {5, 0x0F, "KoRIN2.2 A0", 0x1000, 0, 0, 32, 40000, 0x8A, 0x1000, 0x103F, 10000,
       "0000,1001", 0xFE, 1, 0, 0, 0, 0, 0, 0},
      {16, 0x12, "Velmaris3.2", 0xFC00, 0x400, 0x1FE0, 16, 8000, 0x8A, 0xFF00, 0xFFFF,
       10000, "2710,FF00", 0xFC, 0, 0, 1, 1, 0, 0, 1},
      {38, 0x0C, "TORVANE1.0", 0x10000, 0, 0, 32, 8000, 0x82, 0x0007, 0x000F, 120,
       "2710,2000", 0xFC, 0, 1, 0, 0, 0, 0, 0},
      {48, 0x16, "Velmaris500", 0x4E00, 0x800, 0, 16, 8000, 0x8A, 0x57F0, 0x57FF, 10000,
       "57F0,57F1", 0xFFFC, 0, 0, 1, 0, 1, 1, 1},
      {59, 0x20, "QZ3xxK", 0x4000, 0, 0, 64, 8000, 0x8A, 0x0000, 0x3FFF, 10000,
       "2710,FF00", 0xFC, 0, 0, 1, 0, 0, 0, 1},
      {65, 0x21, "QZ3xxM", 0x4000, 0, 0, 64, 8000, 0x8A, 0x0000, 0x0100, 10000,
       "2710,0100", 0xFC, 0, 0, 1, 0, 0, 0, 1},
      {70, 0x18, "KoRIN222", 0x0800, 0, 0x1000, 32, 8000, 0x8A, 0x0000, 0x001F, 10000,
       "2710,0000", 0x01, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const Want& w : rows) {
    // Names the row in every failure reported inside this loop pass.
    SCOPED_TRACE(w.name);
    const DeviceRecord& r = device::row(w.row);
    EXPECT_EQ(r.familyCode, w.family);
    EXPECT_STREQ(r.name, w.name);
    EXPECT_EQ(r.flashSize, w.flash);
    EXPECT_EQ(r.eepromSize, w.eeprom);
    EXPECT_EQ(r.checksumEnd, w.checksumEnd);
    // packetSize is a uint8_t and is promoted for comparison with the int expectation.
    EXPECT_EQ(r.packetSize, w.packet);
    EXPECT_EQ(r.eraseTimeoutMs, w.eraseTimeout);
    EXPECT_EQ(r.eraseOkStatus, w.eraseOk);
    EXPECT_EQ(r.infoStart, w.infoStart);
    EXPECT_EQ(r.infoEnd, w.infoEnd);
    EXPECT_EQ(r.infoProgramTime, w.infoTime);
    EXPECT_STREQ(r.lockArgs, w.lockArgs);
    EXPECT_EQ(r.lockValue, w.lockValue);
    EXPECT_EQ(r.fiveVolt, w.fiveVolt);
    EXPECT_EQ(r.restoreInfo, w.restore);
    EXPECT_EQ(r.ringCal, w.ring);
    EXPECT_EQ(r.highSpeedWrite, w.highSpeed);
    EXPECT_EQ(r.spareA, w.spareA);
    EXPECT_EQ(r.spareB, w.spareB);
    EXPECT_EQ(r.spareC, w.spareC);
  }
}

// Values a chip depends on, counted over the whole table so that a slipped
// cell anywhere shows up.
TEST(DeviceCatalogue, TableWideCounts) {
  // Each comparison adds 0 or 1, so every counter is the number of rows meeting its condition.
  int slowErase = 0, status82 = 0, restore = 0, word = 0, packet16 = 0, packet64 = 0;
  for (int i = 0; i < device::count(); ++i) {
    const DeviceRecord& r = device::row(i);
    slowErase += r.eraseTimeoutMs == 40000;
    status82 += r.eraseOkStatus == 0x82;
    restore += r.restoreInfo;
    word += device::isWordFamily(r);
    packet16 += r.packetSize == 16;
    packet64 += r.packetSize == 64;
    // Several rows reach 0x10000 exactly: KORIN2.0 with 0xF800 + 0x800, and TORVANE1.0,
    // Velmaris3.0NQ and QZ800 with 0x10000 bytes of flash.
    EXPECT_LE(r.deviceEnd(), 0x10000u) << r.name;
  }
  EXPECT_EQ(slowErase, 5);  // rows 4, 5, 11, 12, 35
  EXPECT_EQ(status82, 3);   // rows 2, 7, 38
  // Rows 2, 7 and 38.
  EXPECT_EQ(restore, 3);
  // Rows 23–25, 28, 29, 42–44, 48, 49, 51, 55, 56 and 63.
  EXPECT_EQ(word, 14);
  EXPECT_EQ(packet16, 30);
  // Rows 59, 60 and 62–68.
  EXPECT_EQ(packet64, 8);
}

TEST(DeviceCatalogue, FindByNameIsExact) {
  EXPECT_EQ(device::findByName("QZ3xxK"), 59);
  EXPECT_EQ(device::findByName("KORIN1.0 B"), 0);
  // Each string misses in a different way: empty, different case, a trailing space, a strict
  // prefix, and "Velmaris", which is a prefix of many names.
  for (const char* miss : {"", "qz3xxk", "QZ3xxK ", "QZ3xx", "Velmaris"}) {
    EXPECT_FALSE(device::findByName(miss).has_value()) << miss;
  }
}

TEST(DeviceCatalogue, DerivedRules) {
  struct Case {
    const char* name;
    uint16_t setDevice;
    bool word, lock, erase;
    uint8_t blank;
    int packet, packetHighSpeed;
    uint32_t checksumEnd;
  };
  // The setDevice column is the family plus 0x80. The checksumEnd column traces the fallback:
  // Velmaris500 gives 0x4E00 + 0x800 = 0x5600, while Velmaris3.4N keeps its own 0x7C00. Only
  // Velmaris3.4N and KoRIN400 change packet size with the option.
  const Case cases[] = {
      {"QZ3xxK", 0x00A0, false, true, true, 0xFF, 64, 64, 0x4000},
      {"Velmaris400", 0x0096, true, false, true, 0xFF, 16, 16, 0x3000},
      {"KORIN1.0 B", 0x0090, false, true, true, 0xFF, 32, 32, 0x2000},
      {"KORIN2.0", 0x0081, false, true, true, 0xFF, 32, 32, 0x10000},
      {"KoRIN230", 0x0097, false, true, true, 0x00, 32, 32, 0x1000},
      {"ZEPH1.0", 0x0088, false, true, true, 0x00, 32, 32, 0x0400},
      {"KoRIN220", 0x0098, false, true, true, 0x00, 32, 32, 0x1000},
      {"Velmaris3.0", 0x0092, false, false, true, 0xFF, 32, 32, 0x8000},
      {"Velmaris3.4N", 0x0092, false, false, true, 0xFF, 16, 64, 0x7C00},
      {"Velmaris500", 0x0096, true, true, true, 0xFF, 16, 16, 0x5600},
      {"Velmaris510", 0x0096, true, true, true, 0xFF, 16, 16, 0x5000},
      {"Velmaris375L", 0x00A0, false, false, true, 0xFF, 64, 64, 0x4000},
      {"QeL10", 0x00A0, false, true, true, 0xFF, 64, 64, 0x8000},
      {"Brisa6", 0x0096, true, true, true, 0xFF, 16, 16, 0x5600},
      {"ZEPH120", 0x0099, false, true, false, 0xFF, 32, 32, 0x1000},
      {"ZEPH130", 0x0099, false, true, false, 0xFF, 32, 32, 0x1000},
      {"KoRIN400", 0x0095, false, true, true, 0xFF, 16, 64, 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto index = device::findByName(c.name);
    // An ASSERT failure returns from the whole test, so no later case runs after a missing name.
    ASSERT_TRUE(index.has_value());
    const DeviceRecord& r = device::row(*index);
    EXPECT_EQ(device::setDeviceCode(r), c.setDevice);
    EXPECT_EQ(device::isWordFamily(r), c.word);
    EXPECT_EQ(device::lockAllowedByName(r), c.lock);
    EXPECT_EQ(device::eraseAllowed(r), c.erase);
    EXPECT_EQ(device::blankValue(r), c.blank);
    EXPECT_EQ(device::programPacketSize(r, false), c.packet);
    EXPECT_EQ(device::programPacketSize(r, true), c.packetHighSpeed);
    EXPECT_EQ(device::checksumRangeEnd(r), c.checksumEnd);
  }
}

// The erased value of every row, and whether Write and Verify pass over a
// block holding only it: one table over the whole catalogue, so that the
// writer, Verify, the blank check and the simulated chip, which all ask
// these, agree on every row.
TEST(DeviceCatalogue, ErasedValueOfEveryRow) {
  struct Case {
    const char* name;
    uint8_t erased;
    bool skipsErasedBlocks;
  };
  // Sized kDeviceCount, so a list one entry short leaves a null name in the last element, and
  // EXPECT_STREQ then fails for that row.
  const Case cases[kDeviceCount] = {
      {"KORIN1.0 B", 0xFF, true},
      {"KORIN1.1", 0xFF, true},
      {"KORIN2.0", 0xFF, true},
      {"KORIN2.1", 0xFF, true},
      {"KoRIN2.2 A1", 0xFF, true},
      {"KoRIN2.2 A0", 0xFF, true},
      {"KoRIN2.4", 0xFF, true},
      {"KoRIN3.0", 0xFF, true},
      {"KoRIN230", 0x00, false},
      {"KoRIN400", 0xFF, true},
      {"KoRIN5xx", 0xFF, true},
      {"Velmaris1.0 A1", 0xFF, true},
      {"Velmaris1.0 A0", 0xFF, true},
      {"Velmaris2.0", 0xFF, true},
      {"Velmaris3.0", 0xFF, true},
      {"Velmaris3.0NQ", 0xFF, true},
      {"Velmaris3.2", 0xFF, true},
      {"Velmaris3.2H", 0xFF, true},
      {"Velmaris3.4N", 0xFF, true},
      {"Velmaris330S", 0xFF, true},
      {"Velmaris370", 0xFF, true},
      {"Velmaris380", 0xFF, true},
      {"Velmaris390", 0xFF, true},
      {"Velmaris400", 0xFF, true},
      {"Velmaris410", 0xFF, true},
      {"Velmaris460", 0xFF, true},
      {"Velmaris350R", 0xFF, true},
      {"Velmaris380R", 0xFF, true},
      {"Velmaris400R", 0xFF, true},
      {"Velmaris460R", 0xFF, true},
      {"Dalvex200", 0xFF, true},
      {"Ostrel100", 0xFF, true},
      {"ZEPH1.0", 0x00, false},
      {"Harrowin2.0", 0xFF, true},
      {"Harrowin3.0", 0x00, false},
      {"Ferrolin110", 0xFF, true},
      {"Glimmet2xx", 0xFF, true},
      {"Lensari110", 0xFF, true},
      {"TORVANE1.0", 0xFF, true},
      {"Orbelle1xx", 0xFF, true},
      {"Aethron110", 0xFF, true},
      {"Wardline100", 0xFF, true},
      {"HALDOR100", 0xFF, true},
      {"HALDOR110", 0xFF, true},
      {"HALDOR120", 0xFF, true},
      {"Phosphex100", 0xFF, true},
      {"Tesmar1.0-RX", 0x00, false},
      {"Tesmar1.0-TX", 0xFF, true},
      {"Velmaris500", 0xFF, true},
      {"Velmaris510", 0xFF, true},
      {"KoRIN220", 0x00, false},
      {"HALDOR200", 0xFF, true},
      {"ZEPH120", 0xFF, false},
      {"Velmaris320", 0xFF, true},
      {"Velmaris360L", 0xFF, true},
      {"Velmaris600", 0xFF, true},
      {"Velmaris700", 0xFF, true},
      {"Harrowin300", 0x00, false},
      {"Velmaris300S", 0xFF, true},
      {"QZ3xxK", 0xFF, true},
      {"QZ3xxSB", 0xFF, true},
      {"ZEPH130", 0xFF, false},
      {"QZ3xxH", 0xFF, true},
      {"Brisa6", 0xFF, true},
      {"QeL10", 0xFF, true},
      {"QZ3xxM", 0xFF, true},
      {"Velmaris375L", 0xFF, true},
      {"QZ800", 0xFF, true},
      {"QZ300LD", 0xFF, true},
      {"KoRIN221", 0x00, false},
      {"KoRIN222", 0x00, false},
  };
  for (int i = 0; i < device::count(); ++i) {
    const DeviceRecord& r = device::row(i);
    const Case& c = cases[i];
    SCOPED_TRACE(r.name);
    // Checking the name first ties each expectation to its row, so a reordered table shows up as a
    // name mismatch rather than as a wrong erased value.
    EXPECT_STREQ(r.name, c.name);
    EXPECT_EQ(device::blankValue(r), c.erased);
    EXPECT_EQ(device::skipsErasedBlocks(r), c.skipsErasedBlocks);
    // One value covers the whole chip: no row that erases to 0x00 has a
    // data-EEPROM area, which erases to 0xFF.
    if (c.erased == 0x00) {
      // This check backs the header's claim that one erased value covers both flash and data
      // EEPROM.
      EXPECT_EQ(r.eepromSize, 0u);
    }
  }
}

TEST(DeviceCatalogue, LockIsDisabledOnlyForVelmarisRowsOutsideTheFiveHundreds) {
  for (int i = 0; i < device::count(); ++i) {
    std::string name = device::row(i).name;
    // rfind(prefix, 0) == 0 tests for a prefix, restating the rule without the starts_with calls
    // that lockAllowedByName uses.
    bool want = name.rfind("Velma", 0) != 0 || name.rfind("Velmaris5", 0) == 0;
    EXPECT_EQ(device::lockAllowedByName(device::row(i)), want) << name;
  }
  // Rows 59–68 mix QZ, QeL, ZEPH, Brisa and Velmaris names, so only row 66 ("Velmaris375L") is
  // expected to be refused in this range.
  for (int i = 59; i <= 68; ++i) {
    bool velmaris = std::string(device::row(i).name).rfind("Velmaris", 0) == 0;
    EXPECT_EQ(device::lockAllowedByName(device::row(i)), !velmaris) << i;
  }
}

TEST(DeviceCatalogue, SelectedFollowsSelectedDevice) {
  // Writes the process-wide atomic. Setting it back to 0 at the end restores its initial value for
  // any later test in the same binary.
  selectedDevice = 59;
  EXPECT_STREQ(device::selected().name, "QZ3xxK");
  selectedDevice = 0;
  EXPECT_STREQ(device::selected().name, "KORIN1.0 B");
}

}  // namespace
}  // namespace inscribo
