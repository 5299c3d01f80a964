/*
 * Tests the simulated chip's memory rules one case at a time: programming that can only move bits
 * away from the row's erased value, erases over inclusive ranges, word-organised programming and
 * checksums, refused out-of-range accesses that leave memory untouched, whole-byte EEPROM
 * rewrites, and what an erase does to the lock and the information block. JudgeLikeTheTool
 * rebuilds the pass or fail verdict on the trim pair from the chip's byte and information views.
 * One test runs that verdict over every row of the device table, with the pair written once valid
 * and once invalid.
 */
#include "sim/chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace inscribo::sim {
namespace {

// Turns a device name into its row index by dereferencing the lookup result, so every name used
// here must be in the table.
int Row(const char* name) { return *device::findByName(name); }

TEST(ChipTest, ProgrammingOnlyClearsBitsOfAnErasedFFChip) {
  // Erased to 0xFF, programming ANDs: 0x0F & 0xF0 and 0xAA & 0x55 both give 0x00. An erase range
  // whose first and last are equal restores only that one byte.
  Chip chip(device::row(Row("QZ3xxK")));
  const uint8_t first[] = {0x0F, 0xAA};
  const uint8_t second[] = {0xF0, 0x55};
  ASSERT_TRUE(chip.Program(0x100, first));
  ASSERT_TRUE(chip.Program(0x100, second));  // no erase in between
  EXPECT_EQ(chip.bytes()[0x100], 0x00);
  EXPECT_EQ(chip.bytes()[0x101], 0x00);
  chip.Erase(0x100, 0x100);
  EXPECT_EQ(chip.bytes()[0x100], 0xFF);
  EXPECT_EQ(chip.bytes()[0x101], 0x00) << "outside the erased range";
}

TEST(ChipTest, ProgrammingOnlySetsBitsOfAnErased00Chip) {
  Chip chip(device::row(Row("KoRIN230")));  // erased value 0x00
  EXPECT_EQ(chip.bytes()[0], 0x00);
  const uint8_t first[] = {0xF0};
  const uint8_t second[] = {0x0F};
  ASSERT_TRUE(chip.Program(0, first));
  // On a chip erased to 0x00, programming ORs instead, so 0xF0 then 0x0F leaves 0xFF.
  ASSERT_TRUE(chip.Program(0, second));
  EXPECT_EQ(chip.bytes()[0], 0xFF);
  chip.Erase(0, 0x7FF);
  EXPECT_EQ(chip.bytes()[0], 0x00);
}

TEST(ChipTest, WordFamilyProgramsWordsHighByteFirst) {
  Chip chip(device::row(Row("Velmaris400")));
  const uint8_t words[] = {0x12, 0x34, 0xAB, 0xCD};
  ASSERT_TRUE(chip.Program(0x1000, words));
  std::vector<uint8_t> back;
  // The count is in words, so two words read back as the four programmed bytes, high byte first.
  ASSERT_TRUE(chip.Read(0x1000, 2, &back));
  EXPECT_EQ(back, std::vector<uint8_t>(words, words + 4));
  // One byte is not a whole word and is refused. The checksum below works out to 0xEDCB + 0x5432 =
  // 0x141FD, which is 0x41FD when kept to 16 bits.
  const uint8_t odd[] = {0x00};
  EXPECT_FALSE(chip.Program(0x1000, odd)) << "half a word";
  // Sum of (0xFFFF - word) over the two words.
  EXPECT_EQ(chip.WordChecksum(0x1001), static_cast<uint16_t>((0xFFFF - 0x1234) + (0xFFFF - 0xABCD)));
}

TEST(ChipTest, RefusesWritesOutsideTheDeviceAndChangesNothing) {
  Chip chip(device::row(Row("QZ3xxK")));  // 0x4000 bytes
  const uint8_t data[] = {0x00, 0x00};
  // The two bytes would cover 0x3FFF and 0x4000. The whole write is refused, so even the byte
  // inside the device keeps its erased 0xFF.
  EXPECT_FALSE(chip.Program(0x3FFF, data));
  EXPECT_EQ(chip.bytes()[0x3FFF], 0xFF);
  std::vector<uint8_t> out;
  EXPECT_FALSE(chip.Read(0x4000, 1, &out));
}

TEST(ChipTest, DataEepromBytesAreRewrittenWholeAndOnlyThere) {
  Chip chip(device::row(Row("KORIN2.0")));  // flash 0xF800, EEPROM 0x800
  const uint8_t zero[] = {0x00};
  const uint8_t five[] = {0x5A};
  ASSERT_TRUE(chip.WriteEeprom(0xF800, zero));
  // EEPROM writes replace the byte rather than only clearing bits, so 0x00 followed by 0x5A reads
  // back as 0x5A.
  ASSERT_TRUE(chip.WriteEeprom(0xF800, five));
  EXPECT_EQ(chip.bytes()[0xF800], 0x5A);
  EXPECT_FALSE(chip.WriteEeprom(0xF7FF, five)) << "flash is not EEPROM";
  EXPECT_FALSE(chip.WriteEeprom(0x10000, five));
}

TEST(ChipTest, EraseUnlocksAndWipesTheInformationBlockOnlyWhereTheToolRestoresIt) {
  Chip restoring(device::row(Row("KORIN2.0")));
  Chip keeping(device::row(Row("QZ3xxK")));
  for (Chip* chip : {&restoring, &keeping}) {
    chip->setInfoByte(chip->row().infoStart, 0x12);
    chip->setLocked(true);
    // Both chips get an information byte and the lock set first, then an erase up to and including
    // the last device address.
    chip->Erase(0, chip->row().deviceEnd() - 1);
    EXPECT_FALSE(chip->locked());
  }
  uint8_t v = 0;
  // Both chips came out unlocked, but only one had its information byte wiped to 0xFF; the other
  // still holds 0x12.
  restoring.infoByte(restoring.row().infoStart, &v);
  EXPECT_EQ(v, 0xFF);
  keeping.infoByte(keeping.row().infoStart, &v);
  EXPECT_EQ(v, 0x12);
}

// The tool's information-page read, written out from its read plans, and
// its judgement of the trim pair: 2 pass, 3 fail, 1 no verdict.
int JudgeLikeTheTool(const Chip& chip) {
  const DeviceRecord& row = chip.row();
  const int id = row.deviceId;
  std::vector<uint8_t> b;
  auto info = [&](uint32_t a) {
    uint8_t v = 0;
    chip.infoByte(a, &v);
    return v;
  };
  if (device::isWordFamily(row)) {
    // On word-organised rows the check takes the second byte of each of the 16 words from
    // infoStart in the byte view, and passes only when bytes 14 and 15 form a strict pair.
    for (uint32_t i = 0; i < 16; ++i) b.push_back(chip.bytes()[2 * (row.infoStart + i) + 1]);
    return (b[14] != 0 && b[14] != 0xFF && b[15] != 0 && b[15] != 0xFF && b[14] + b[15] == 0xFF) ? 2 : 3;
  }
  const std::vector<int> exempt = {2, 7, 41, 50, 52, 59, 60, 61, 62, 64, 65, 67};
  // Rows outside the exempt list read a long range as its first eight and its last eight bytes;
  // the listed ids read every address in the range.
  const bool allowJump = std::find(exempt.begin(), exempt.end(), id) == exempt.end();
  auto range = [&](uint32_t first, uint32_t last) {
    for (uint32_t a = first; a <= last; ++a) {
      // Once eight bytes are held, a range ending at 15 or above jumps to last - 7. For
      // 0xFF00..0xFFFF this reads 0xFF00..0xFF07 and then 0xFFF8..0xFFFF, so b[14] and b[15] come
      // from 0xFFFE and 0xFFFF. The jump can fire only while exactly eight bytes are held.
      if (allowJump && last >= 15 && b.size() == 8) a = last - 7;
      b.push_back(info(a));
    }
  };
  if (id == 41) {
    range(row.infoStart, 0xFF03);
    range(0xFF80, 0xFF87);
    range(0xFFFC, 0xFFFF);
  } else if (id == 52 || id == 61) {
    range(0x00, 0x07);
    range(0x38, 0x3F);
  } else if (row.familyCode == 0x10) {
    range(0x2000, 0x2007);
    range(0x2030, 0x203F);
  } else if (row.familyCode == 0x20) {
    range(0x00, 0x07);
    range(0x10, 0x16);
    const uint32_t last = (id == 59 || id == 62) ? 0x3FFF : 0x7FFF;
    range(last, last);
  } else if (row.familyCode == 0x21) {
    range(0x00, 0x07);
    range(0x10, 0x17);
    // Puts the high nibble of 0x17's byte together with the low nibble of 0x16's byte in b[14],
    // then drops b[15], so the read of 0x100 becomes the new b[15].
    b[14] = static_cast<uint8_t>((b[15] & 0xF0) | (b[14] & 0x0F));
    b.resize(15);
    range(0x100, 0x100);
  } else if (row.familyCode == 0x18) {
    range(0x00, 0x16);
  } else {
    range(row.infoStart, row.infoEnd);
  }
  // A strict pair has neither byte equal to 0 or 0xFF and sums to exactly 0xFF, for example 0x6B
  // and 0x94. The plain sum check also accepts 0x00 with 0xFF.
  auto strict = [&](int i, int j) {
    return b[i] != 0 && b[i] != 0xFF && b[j] != 0 && b[j] != 0xFF && b[i] + b[j] == 0xFF;
  };
  auto sum = [&](int i, int j) { return b[i] + b[j] == 0xFF; };
  bool pass = false;
  if (id == 32) {
    pass = strict(8, 9);
  } else if (row.familyCode == 0x17) {
    pass = strict(10, 11);
  } else if (row.familyCode == 0x10) {
    pass = strict(14, 15) && b[13] == b[15];
  } else if (id == 59 || id == 62 || id == 65 || id == 67) {
    pass = sum(2, 3);
  } else if (id == 60 || id == 64) {
    pass = sum(0, 1);
  } else if (id == 50) {
    pass = sum(4, 5);
  } else if (row.familyCode == 0x06 || row.familyCode == 0x01) {
    // These families get no verdict at all.
    return 1;
  } else {
    // Ids 52 and 61 pass whatever their bytes hold.
    pass = sum(14, 15) || id == 52 || id == 61;
  }
  return pass ? 2 : 3;
}

TEST(ChipTest, AWrittenTrimPairPassesTheToolsCheckOnEveryCalibratedRow) {
  for (int i = 0; i < device::count(); ++i) {
    const DeviceRecord& row = device::row(i);
    SCOPED_TRACE(row.name);
    Chip good(row);
    // For each row, the same trim value goes onto two fresh chips: written valid on one and
    // invalid on the other.
    good.WriteTrim(0x6B, true);
    Chip bad(row);
    bad.WriteTrim(0x6B, false);
    EXPECT_TRUE(good.trimValid());
    EXPECT_FALSE(bad.trimValid());
    const int verdict = JudgeLikeTheTool(good);
    if (row.familyCode == 0x06 || row.familyCode == 0x01) {
      EXPECT_EQ(verdict, 1);
      continue;
    }
    EXPECT_EQ(verdict, 2);
    // Rows 52 and 61 always pass the check, so only the other rows are required to fail the
    // invalid pair.
    if (row.deviceId != 52 && row.deviceId != 61) {
      EXPECT_EQ(JudgeLikeTheTool(bad), 3);
    }
    // Bytes 14 and 15 of the tool's plain eight-plus-eight read.
    uint8_t b14 = 0, b15 = 0;
    good.infoByte(row.infoEnd - 1, &b14);
    good.infoByte(row.infoEnd, &b15);
    if (!device::isWordFamily(row)) {
      EXPECT_EQ(b14 + b15, 0xFF);
    }
  }
}

TEST(ChipTest, InformationEraseClearsTheRowsRangeOnly) {
  Chip chip(device::row(Row("KoRIN400")));  // information 0xFF00..0xFFFF
  chip.WriteTrim(0x40, true);
  // 0xFEFF lies just below the information range, so EraseInfo must keep it while clearing the
  // trim pair.
  chip.setInfoByte(0xFEFF, 0x11);
  chip.EraseInfo();
  EXPECT_FALSE(chip.trimValid());
  uint8_t v = 0;
  chip.infoByte(0xFEFF, &v);
  EXPECT_EQ(v, 0x11);
}

}  // namespace
}  // namespace inscribo::sim
