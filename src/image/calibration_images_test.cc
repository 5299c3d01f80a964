/*
 * Tests the calibration table and the two loaders against files in a temporary directory served by
 * a ResourceStore. Byte mode reads Intel HEX without clearing or showing, and word mode reads
 * S-records and asks to show. An unknown code or absent resource changes nothing, and an external
 * file is read as bytes even for the word family. The resource directory comes from an environment
 * variable or from the program's location.
 */
#include "image/calibration_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "image/image_test_util.h"

namespace inscribo {
namespace {

using testing::ImageFor;
using testing::TempDir;

TEST(CalibrationImages, TableByCode) {
  EXPECT_EQ(FindCalibrationImage(0), nullptr);
  EXPECT_EQ(FindCalibrationImage(19), nullptr);
  struct Case {
    int code, resourceId;
    CalibrationFormat format;
    const char* filter;
  };
  const Case cases[] = {
      {1, 182, CalibrationFormat::kIntelHex,
       "QZ3.x Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
      {5, 212, CalibrationFormat::kWordSRecord,
       "QZ500 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
      {10, 217, CalibrationFormat::kWordSRecord,
       "QZ700 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
      {14, 188, CalibrationFormat::kIntelHex,
       "QZ300 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
      {15, 190, CalibrationFormat::kIntelHex,
       "QZ300 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
      {18, 230, CalibrationFormat::kIntelHex,
       "QZ800 Ringcal hex File(*.hex)|*.hex|All Files(*.*)|*.*||"},
  };
  for (const Case& c : cases) {
    const CalibrationImage* image = FindCalibrationImage(c.code);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->code, c.code);
    EXPECT_EQ(image->resourceId, c.resourceId);
    EXPECT_EQ(image->format, c.format);
    EXPECT_STREQ(image->filter, c.filter);
  }
  int words = 0;
  // Counts the word-format entries over all 18 codes: 5, 6, 7, 8 and 10.
  for (int code = 1; code <= 18; ++code) {
    words += FindCalibrationImage(code)->format == CalibrationFormat::kWordSRecord;
  }
  EXPECT_EQ(words, 5);
}

TEST(ReadImageResource, ByteModeReadsIntelHexIntoTheDestinationWithoutShowing) {
  TempDir dir;
  // The expectations show the first record storing 0x11 and 0x22 at 0x10 and 0x11, so imageEnd is
  // 0x11. The record after the end record never reaches the buffer.
  dir.Write("182.hex", ":020010001122BB\r\n:00000001FF\r\n:01002000FFE0\r\n");
  const ResourceStore store(dir.path());
  auto image = ImageFor(14);  // Velmaris3.0
  image->m_Image[0] = 0x02;   // the operator's image: not cleared
  const LoadResult r = ReadImageResource(*image, store, 1, image->m_Image);
  EXPECT_FALSE(r.showImage || r.showChecksum);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(image->imageEnd, 0x11u);
  EXPECT_EQ(image->m_Image[0x00], 0x02);
  EXPECT_EQ(image->m_Image[0x10], 0x11);
  EXPECT_EQ(image->m_Image[0x11], 0x22);
  EXPECT_EQ(image->m_Image[0x20], 0xFF);  // after the end record: not read
}

TEST(ReadImageResource, WordModeReadsSRecordsAndAsksToShow) {
  TempDir dir;
  // These are two data records at word addresses 0x1000 and 0x1001 with no end record. Both are
  // still stored, and imageEnd is the higher word address, 0x1001.
  dir.Write("212.hex", "S0030000FC\r\nS10510000203E5\r\nS10510010405E0\r\n");  // no end
  const ResourceStore store(dir.path());
  auto image = ImageFor(48);  // Velmaris500
  const LoadResult r = ReadImageResource(*image, store, 5, image->m_WordImageBytes);
  EXPECT_TRUE(r.showImage && r.showChecksum);
  EXPECT_EQ(image->imageEnd, 0x1001u);
  EXPECT_EQ(image->m_WordImage[0x1001], 0x0405u);
}

TEST(ReadImageResource, MissingEmptyOrUnknownLoadsNothing) {
  TempDir dir;
  dir.Write("183.hex", "");
  const ResourceStore store(dir.path());
  // Codes 0 and 19 are outside the table, resource 183 of code 2 is empty, and resource 189 of
  // code 3 was never written. Each case must leave imageEnd and the buffer as they were.
  for (int code : {0, 2, 3, 19}) {
    auto image = ImageFor(6);
    image->imageEnd = 0x55;
    const LoadResult r = ReadImageResource(*image, store, code, image->m_Image);
    EXPECT_FALSE(r.showImage);
    EXPECT_EQ(image->imageEnd, 0x55u) << code;
    EXPECT_EQ(image->m_Image[0], 0xFF);
  }
}

TEST(ReadCalibrationFile, ReadsIntelHexBytesEvenForTheWordFamily) {
  TempDir dir;
  const std::string path = dir.Write("cal.hex", ":0220000012347A\r\n:00000001FF\r\n");
  auto image = ImageFor(23);
  // The word family's byte buffer is the destination, and the file is read into it byte by byte.
  LoadResult r = ReadCalibrationFile(*image, path, image->m_WordImageBytes);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(image->imageEnd, 0x2001u);
  EXPECT_EQ(image->m_WordImageBytes[0x2000], 0x12);
  EXPECT_EQ(image->m_WordImageBytes[0x2001], 0x34);
  EXPECT_EQ(image->m_WordImage[0x1000], 0xFFFFu);  // the word values are not updated

  image->imageEnd = 0x77;
  // A failed open returns before imageEnd is written, so the 0x77 set just above survives.
  r = ReadCalibrationFile(*image, dir.File("missing.hex"), image->m_WordImageBytes);
  EXPECT_EQ(r.message, "File Open Error");
  EXPECT_EQ(image->imageEnd, 0x77u);
}

TEST(ResourceStore, EnvironmentOverridesTheBuiltInDirectory) {
  TempDir dir;
  dir.Write("230.hex", ":00000001FF\r\n");
  ::unsetenv("INSCRIBO_RESOURCES");
  // Unset and empty both fall back to the given directory.
  EXPECT_EQ(ResourceStore::FromEnvironment("/fallback").directory(), "/fallback");
  ::setenv("INSCRIBO_RESOURCES", "", 1);
  EXPECT_EQ(ResourceStore::FromEnvironment("/fallback").directory(), "/fallback");
  ::setenv("INSCRIBO_RESOURCES", dir.path().c_str(), 1);
  const ResourceStore store = ResourceStore::FromEnvironment("/fallback");
  ::unsetenv("INSCRIBO_RESOURCES");
  // The variable is removed before these checks so later tests see no override. The store keeps
  // the directory it was built with.
  EXPECT_EQ(store.directory(), dir.path());
  EXPECT_EQ(store.Find(230), ":00000001FF\r\n");
  // Resource 231 was never written to the directory, so it is absent.
  EXPECT_EQ(store.Find(231), std::nullopt);
  EXPECT_NE(std::strlen(ResourceStore::BuiltInDirectory()), 0u);
}

TEST(ResourceStore, TheInstalledDirectoryIsBesideTheProgram) {
  // The directory is share/inscribo/hex under the parent of the program's bin directory.
  EXPECT_EQ(ResourceStore::InstalledBeside("/usr/bin/inscribo"), "/usr/share/inscribo/hex");
  EXPECT_EQ(ResourceStore::InstalledBeside("/opt/x/bin/inscribo-cli"),
            "/opt/x/share/inscribo/hex");
}

}  // namespace
}  // namespace inscribo
