/*
 * Tests the kept-chip format and its files: a round trip for two catalogue rows, rejection of
 * damaged or foreign state without touching the target chip, and file-level failures. A final test
 * checks that a Box restores what an earlier Box saved on Stop.
 */
#include "sim/state_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "device/device_catalogue.h"
#include "sim/box.h"
#include "testing/temp_dir.h"

namespace inscribo::sim {
namespace {

using inscribo::testing::ReadFileBytes;
using inscribo::testing::TempDir;
using inscribo::testing::WriteFileBytes;

// Takes a name the catalogue holds; the index found is dereferenced directly.
const DeviceRecord& Row(const char* name) { return device::row(*device::findByName(name)); }

TEST(ChipState, RoundTripKeepsMemoryInformationAndLock) {
  for (const char* name : {"QZ3xxK", "Velmaris400"}) {
    Chip chip(Row(name));
    const uint8_t data[] = {0x12, 0x34, 0x56, 0x78};
    ASSERT_TRUE(chip.Program(0x1000, data));
    ASSERT_TRUE(chip.setInfoByte(Row(name).infoStart, 0x5A));
    chip.setLocked(true);
    const std::string encoded = EncodeChipState(chip);

    Chip again(Row(name));
    std::string error;
    ASSERT_TRUE(DecodeChipState(encoded, again, &error)) << error;
    EXPECT_EQ(again.bytes(), chip.bytes()) << name;
    EXPECT_EQ(again.infoSpace(), chip.infoSpace()) << name;
    EXPECT_TRUE(again.locked());
    // Re-encoding the restored chip gives the same bytes, so no field is lost or changed on the
    // way.
    EXPECT_EQ(EncodeChipState(again), encoded);
  }
}

TEST(ChipState, DamageIsReportedAndNothingIsTaken) {
  Chip chip(Row("QZ3xxK"));
  const std::string good = EncodeChipState(chip);
  std::string flipped = good;
  // One flipped bit at byte 100 must be caught by the CRC, which is checked before any field is
  // read.
  flipped[100] = static_cast<char>(flipped[100] ^ 0x01);
  struct Case {
    std::string bytes;
    std::string error;
  };
  // An empty input fails the magic check. A file one byte short still starts right, but its last
  // four bytes no longer hold the CRC. A Velmaris400 state has a valid CRC and fails only on its
  // row.
  const Case cases[] = {
      {"", "not a pavlix-sim state file"},
      {"PXSIMST2" + good.substr(8), "not a pavlix-sim state file"},
      {flipped, "damaged (its check sum does not match)"},
      {good.substr(0, good.size() - 1), "damaged (its check sum does not match)"},
      {EncodeChipState(Chip(Row("Velmaris400"))),
       "holds a chip of row " + std::to_string(Row("Velmaris400").deviceId) + ", not QZ3xxK (row " +
           std::to_string(Row("QZ3xxK").deviceId) + ")"},
  };
  for (const Case& c : cases) {
    Chip target(Row("QZ3xxK"));
    const uint8_t mark[] = {0x00};
    // Byte 0 is marked before each decode, so the last check can see that a failed decode left the
    // chip as it was.
    ASSERT_TRUE(target.Program(0, mark));
    std::string error;
    EXPECT_FALSE(DecodeChipState(c.bytes, target, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(target.bytes()[0], 0x00) << "the chip stays as it was";
  }
}

TEST(ChipState, FilesMissingDamagedOrNotRegular) {
  TempDir dir;
  Chip chip(Row("QZ3xxK"));
  std::string error;
  EXPECT_EQ(LoadChipState(dir.File("none.bin"), chip, &error), StateLoad::kMissing);
  // This text begins with the right magic, so it passes that check and fails on the CRC.
  WriteFileBytes(dir.File("bad.bin"), "PXSIMST1 and then nothing useful");
  EXPECT_EQ(LoadChipState(dir.File("bad.bin"), chip, &error), StateLoad::kFailed);
  EXPECT_EQ(error, "state file " + dir.File("bad.bin") + ": damaged (its check sum does not match)");
  // A FIFO is rejected by its stat, before any open.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(LoadChipState(dir.File("fifo"), chip, &error), StateLoad::kFailed);
  EXPECT_EQ(error, "state file " + dir.File("fifo") + ": not a regular file");
  // Because the directory is missing, the temporary file cannot be created, and ENOENT's text
  // becomes the message.
  EXPECT_FALSE(SaveChipState(dir.File("no/dir/s.bin"), EncodeChipState(chip), &error));
  EXPECT_EQ(error, "state file " + dir.File("no/dir/s.bin") + ": No such file or directory");
  ASSERT_TRUE(SaveChipState(dir.File("s.bin"), EncodeChipState(chip), &error)) << error;
  EXPECT_EQ(dir.Entries(), (std::set<std::string>{"bad.bin", "fifo", "s.bin"}))
      << "no temporary file is left";
}

// A box with a kept chip comes back with what the last one left.
TEST(ChipState, ABoxKeepsItsChipAcrossRuns) {
  TempDir dir;
  Options options;
  options.deviceIndex = *device::findByName("QZ3xxK");
  options.stateFile = dir.File("chip.state");
  std::string error;
  {
    Box box(options);
    ASSERT_TRUE(box.Start(&error)) << error;
    const uint8_t data[] = {0xA5, 0x5A};
    ASSERT_TRUE(box.setFlash(0x10, data));
    box.setLocked(true);
    box.Stop();
    EXPECT_EQ(box.stateError(), "");
  }
  // A load file is named as well, yet the flash checks below find the kept chip's bytes.
  options.loadFile = dir.File("not-used.hex");  // a kept chip is not preloaded
  Box again(options);
  ASSERT_TRUE(again.Start(&error)) << error;
  EXPECT_EQ(again.flash()[0x10], 0xA5);
  EXPECT_EQ(again.flash()[0x11], 0x5A);
  EXPECT_TRUE(again.locked());
  again.Stop();

  // Cut to 50 bytes, the state still starts with the magic but fails its CRC, and Start reports
  // that failure.
  WriteFileBytes(options.stateFile, ReadFileBytes(options.stateFile).substr(0, 50));
  Box damaged(options);
  EXPECT_FALSE(damaged.Start(&error));
  EXPECT_EQ(error, "state file " + options.stateFile + ": damaged (its check sum does not match)");
}

}  // namespace
}  // namespace inscribo::sim
