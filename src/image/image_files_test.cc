/*
 * Checks the image file layer end to end. Each test writes file text into its own TempDir, loads
 * it into a MemoryImage reset for a catalogue row, and checks the LoadResult flags and the stored
 * bytes or words. The load tests cover Intel HEX and word S-record reading, refusals by file name
 * or by a failed open, the device-end range check, and the format question. That question is held
 * in a FormatWarningOnce, which several steps can share. The save tests compare the written files
 * with FormatIntelHexImage and FormatWordSRecordImage, and the last test saves an image and loads
 * it back.
 */
#include "image/image_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "image/intel_hex.h"
#include "image/image_test_util.h"
#include "image/word_srecord.h"

namespace inscribo {
namespace {

using testing::ImageFor;
using testing::ReadFileBytes;
using testing::TempDir;

// Catalogue row numbers passed to ImageFor and device::row; the trailing notes give the device
// properties the tests below depend on.
constexpr int kKorin10B = 0;     // byte device, family 0x10, end 0x2000
constexpr int kZeph10 = 32;      // family 0x08, blank 0x00, end 0x400
constexpr int kTorvane = 38;     // five-digit variant, end 0x10000
constexpr int kQz3xxK = 59;      // family 0x20, end 0x4000
constexpr int kVelmaris400 = 23; // word family, end 0x3000

// As the cases below show, the first flag lets open errors be reported ({false, false} is the
// silent start-up case) and the second turns on the check that byte 0 is 0x02.
const ImageLoadSettings kAfterStartUp{true, false};
const ImageLoadSettings kFormatCheck{true, true};

TEST(ReadIntelHexFile, LoadsAndAsksToShowImageAndChecksum) {
  TempDir dir;
  const std::string path = dir.Write(
      "a.hex", ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n");
  // The image is first filled with 0x77, so a 0x00 found past the record shows that the load
  // refilled the whole array with this family's blank before reading.
  auto image = ImageFor(kZeph10);
  image->m_Image.fill(0x77);
  FormatWarningOnce warning;
  const LoadResult r = ReadIntelHexFile(*image, path, kAfterStartUp, warning);
  EXPECT_TRUE(r.returnFlag);
  EXPECT_EQ(r.resultDisplay, "LOAD");
  EXPECT_EQ(r.message, "");
  EXPECT_TRUE(r.showImage);
  EXPECT_TRUE(r.showChecksum);
  EXPECT_FALSE(r.refreshForDevice || r.clearFilePath || r.askFormatQuestion);
  // imageEnd is the highest address written, address + count - 1: 0 + 16 - 1 = 0x0F.
  EXPECT_EQ(image->imageEnd, 0x0Fu);
  EXPECT_EQ(image->m_Image[0x0F], 0x0F);
  EXPECT_EQ(image->m_Image[0x10], 0x00);    // filled with the family's blank first
  EXPECT_EQ(image->m_Image[0x1FFFF], 0x00);
}

// Each case starts with byte 5 set to 0x42 and imageEnd set to 7 as markers. After a refusal the
// byte must be unchanged and imageEnd must be back to 0.
TEST(ReadIntelHexFile, RefusalsAndTheirMessages) {
  TempDir dir;
  const std::string dmNamed = dir.Write("image.DM", ":0100000002FD\n:00000001FF\n");
  // ".dm" in lower case and in the middle of the name is refused too, so the name test ignores
  // letter case and position.
  const std::string dmLower = dir.Write("image.dm.txt", ":0100000002FD\n:00000001FF\n");
  // A directory that carries a hex name fails to open and gives the same message as a missing
  // file.
  std::filesystem::create_directory(dir.File("folder.hex"));
  struct Case {
    const char* what;
    std::string path;
    ImageLoadSettings settings;
    bool returnFlag;
    std::string display;
    std::string message;
    bool clearPath;
  };
  // Open failures return true, clear the path and report the path only after start-up. Name
  // refusals return false with "FAIL" and keep the path.
  const Case cases[] = {
      {"missing file", dir.File("missing.hex"), kAfterStartUp, true, "",
       "File Open Error#2 : " + dir.File("missing.hex"), true},
      {"missing file during start-up is silent", dir.File("missing.hex"), {false, false},
       true, "", "", true},
      {"a directory cannot be opened", dir.File("folder.hex"), kAfterStartUp, true, "",
       "File Open Error#2 : " + dir.File("folder.hex"), true},
      {"empty path", "", kAfterStartUp, true, "", "File Open Error#2 : ", true},
      {".DM name", dmNamed, kAfterStartUp, false, "FAIL", "", false},
      {".dm anywhere in the name", dmLower, kAfterStartUp, false, "FAIL", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = ImageFor(kKorin10B);
    image->m_Image[5] = 0x42;
    image->imageEnd = 7;
    FormatWarningOnce warning;
    const LoadResult r = ReadIntelHexFile(*image, c.path, c.settings, warning);
    EXPECT_EQ(r.returnFlag, c.returnFlag);
    EXPECT_EQ(r.resultDisplay, c.display);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.clearFilePath, c.clearPath);
    EXPECT_FALSE(r.showImage);
    EXPECT_EQ(image->imageEnd, 0u);
    EXPECT_EQ(image->m_Image[5], 0x42);  // nothing read
  }
}

TEST(ReadIntelHexFile, RangeCheckAgainstDeviceEnd) {
  TempDir dir;
  // KORIN1.0 B ends at 0x2000: a record ending at 0x1FFF loads, one byte more
  // does not.
  const std::string fits = dir.Write("fits.hex", ":101FF00011111111111111111111111111111111E0\n");
  // Count 0x11 at 0x1FF0 reaches 0x2000, one byte past the device end.
  const std::string over = dir.Write("over.hex", ":111FF0001111111111111111111111111111111111CE\n");
  auto image = ImageFor(kKorin10B);
  FormatWarningOnce warning;
  LoadResult r = ReadIntelHexFile(*image, fits, kAfterStartUp, warning);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(image->imageEnd, 0x1FFFu);

  r = ReadIntelHexFile(*image, over, kAfterStartUp, warning);
  // A range refusal still reports LOAD and returns true, but it asks for a refresh for the device
  // instead of showing the image.
  EXPECT_TRUE(r.returnFlag);
  EXPECT_EQ(r.resultDisplay, "LOAD");
  EXPECT_EQ(r.message, "Adderss Range must fit to 0x0000~0x1FFF.");
  EXPECT_TRUE(r.refreshForDevice);
  EXPECT_FALSE(r.showImage);
  EXPECT_EQ(image->imageEnd, 0u);
  EXPECT_EQ(image->m_Image[0x1FF0], 0xFF);  // blanked again
}

TEST(ReadIntelHexFile, FiveDigitAddressBeyondTheImageIsReportedNotStored) {
  TempDir dir;
  std::string text;
  // The first 4096 records use the standard two-digit high address part. From the 4097th record
  // on, this device's reader takes three digits.
  for (int i = 0; i < 4096; ++i) text += ":0100000002FD\n";
  text += ":01FFF0000AB00\n:00000001FF\n";  // address 0xFFF00 + 0 in the 4097th record
  const std::string path = dir.Write("torvane.hex", text);
  auto image = ImageFor(kTorvane);
  FormatWarningOnce warning;
  const LoadResult r = ReadIntelHexFile(*image, path, kAfterStartUp, warning);
  // The byte lies past the image array and is not stored, but its address still counts toward the
  // highest address, so the range check refuses the file.
  EXPECT_EQ(r.message, "Adderss Range must fit to 0x0000~0xFFFF.");
  EXPECT_EQ(image->imageEnd, 0u);
}

// One FormatWarningOnce is shared by all the steps of a run. A bad byte 0 (0xFF here) asks the
// question only the first time. A load with the check off does not use up the question, but a load
// for an unlisted family does.
TEST(ReadIntelHexFile, FormatQuestionOncePerRunAndOnlyForListedFamilies) {
  TempDir dir;
  const std::string bad = dir.Write("bad.hex", ":01000000FF00\n:00000001FF\n");
  const std::string good = dir.Write("good.hex", ":0100000002FD\n:00000001FF\n");
  struct Step {
    int row;
    std::string path;
    ImageLoadSettings settings;
    bool ask;
  };
  struct Run {
    const char* what;
    std::vector<Step> steps;
  };
  const Run runs[] = {
      {"listed family asks once", {{kKorin10B, bad, kFormatCheck, true},
                                   {kKorin10B, bad, kFormatCheck, false}}},
      {"byte 0 = 0x02 passes", {{kKorin10B, good, kFormatCheck, false},
                                {kKorin10B, bad, kFormatCheck, true}}},
      {"check off", {{kKorin10B, bad, kAfterStartUp, false},
                     {kKorin10B, bad, kFormatCheck, true}}},
      {"unlisted family uses the warning up", {{kQz3xxK, bad, kFormatCheck, false},
                                               {kKorin10B, bad, kFormatCheck, false}}},
      {"family 0x18 asks", {{50, bad, kFormatCheck, true}}},
      {"family 0x15 asks", {{9, bad, kFormatCheck, true}}},
      {"family 0x08 does not", {{kZeph10, bad, kFormatCheck, false}}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.what);
    FormatWarningOnce warning;
    for (const Step& step : run.steps) {
      auto image = ImageFor(step.row);
      const LoadResult r = ReadIntelHexFile(*image, step.path, step.settings, warning);
      EXPECT_EQ(r.askFormatQuestion, step.ask);
      EXPECT_TRUE(r.showImage);  // the image is kept either way
    }
  }
}

TEST(ReadWordSRecordFile, LoadsRefusesAndChecksTheRange) {
  TempDir dir;
  // The data record holds word 0x0203 at word address 0x1000; the S0 and S9 records around it
  // store nothing.
  const std::string good = dir.Write("w.DM", "S0030000FC\r\nS10510000203E5\r\nS9030000FC\r\n");
  const std::string hexNamed = dir.Write("w.hex.DM", "S10510000203E5\r\n");
  const std::string over = dir.Write("over.DM", "S10530000203E5\r\n");
  // Word address 0x2FFF is the last one below this device's end of 0x3000, so the load passes. The
  // next file, at 0x3000, is refused.
  const std::string last = dir.Write("last.DM", "S1052FFF0203E5\r\n");
  FormatWarningOnce warning;

  auto image = ImageFor(kVelmaris400);
  LoadResult r = LoadCurrentFile(*image, device::row(kVelmaris400), good, kAfterStartUp,
                                 warning);
  EXPECT_TRUE(r.returnFlag);
  EXPECT_EQ(r.resultDisplay, "LOAD");
  EXPECT_TRUE(r.showImage && r.showChecksum);
  // For the word family, imageEnd is the highest word address that was stored.
  EXPECT_EQ(image->imageEnd, 0x1000u);
  EXPECT_EQ(image->m_WordImage[0x1000], 0x0203u);
  EXPECT_EQ(image->m_WordImage[0x1001], 0xFFFFu);  // not named: left blank

  r = LoadCurrentFile(*image, device::row(kVelmaris400), last, kAfterStartUp, warning);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(image->imageEnd, 0x2FFFu);

  r = LoadCurrentFile(*image, device::row(kVelmaris400), over, kAfterStartUp, warning);
  EXPECT_EQ(r.message, "Adderss Range must fit to 0x1000~0x2FFF.");
  EXPECT_TRUE(r.refreshForDevice);
  EXPECT_EQ(image->imageEnd, 0u);
  // After the refusal the word at 0x3000 reads kBlankWord again, because the refused load blanks
  // the image.
  EXPECT_EQ(image->m_WordImage[0x3000], 0xFFFFu);

  // The word reader refuses a name containing ".hex", just as the Intel HEX reader refuses ".DM".
  r = LoadCurrentFile(*image, device::row(kVelmaris400), hexNamed, kAfterStartUp, warning);
  EXPECT_FALSE(r.returnFlag);
  EXPECT_EQ(r.resultDisplay, "FAIL");

  r = LoadCurrentFile(*image, device::row(kVelmaris400), dir.File("gone.DM"), kAfterStartUp,
                      warning);
  EXPECT_TRUE(r.returnFlag);
  // A missing .DM file gives "File Open Error#1" with no path, unlike the Intel HEX "#2 : path"
  // form.
  EXPECT_EQ(r.message, "File Open Error#1");
  EXPECT_TRUE(r.clearFilePath);

  r = LoadCurrentFile(*image, device::row(kVelmaris400), dir.File("gone.DM"), {false, false},
                      warning);
  EXPECT_EQ(r.message, "");
}

// LoadCurrentFile picks the reader from the device row: the word family reads S-records and the
// other families read Intel HEX. wordMode follows the chosen device even when the load is refused
// for a wrong file name.
TEST(LoadCurrentFile, PicksTheReaderByDeviceFamily) {
  TempDir dir;
  const std::string dm = dir.Write("x.DM", "S10510000203E5\r\n");
  const std::string hex = dir.Write("x.hex", ":0100000002FD\n:00000001FF\n");
  auto image = std::make_unique<MemoryImage>();
  FormatWarningOnce warning;
  EXPECT_FALSE(LoadCurrentFile(*image, device::row(kQz3xxK), dm, kAfterStartUp, warning)
                   .returnFlag);
  EXPECT_FALSE(image->wordMode);
  EXPECT_FALSE(LoadCurrentFile(*image, device::row(kVelmaris400), hex, kAfterStartUp, warning)
                   .returnFlag);
  EXPECT_TRUE(image->wordMode);
  EXPECT_TRUE(LoadCurrentFile(*image, device::row(kQz3xxK), hex, kAfterStartUp, warning)
                  .showImage);
  EXPECT_EQ(image->m_Image[0], 0x02);
}

// The extension is added only when the chosen name does not already end with it, compared without
// regard to case. So "image.ihex" still gains ".hex", and a bare "hex" gains ".hex" because it
// lacks the dot.
TEST(SaveNameWithExtension, AppendsOnlyWhenMissingIgnoringCase) {
  struct Case {
    const char* chosen;
    const char* extension;
    const char* saved;
  };
  const Case cases[] = {
      {"image.hex", ".hex", "image.hex"},     {"image.HEX", ".hex", "image.HEX"},
      {"image", ".hex", "image.hex"},         {"image.ihex", ".hex", "image.ihex.hex"},
      {"image.hex.bak", ".hex", "image.hex.bak.hex"},
      {"image.DM", ".DM", "image.DM"},        {"image.dm", ".DM", "image.dm"},
      {"image", ".DM", "image.DM"},           {"hex", ".hex", "hex.hex"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveNameWithExtension(c.chosen, c.extension), c.saved) << c.chosen;
  }
}

TEST(SaveImageFile, WritesTheWholeDeviceRangeUnderTheSaveName) {
  TempDir dir;
  // imageEnd is only 1, yet the saved file covers the whole device range of 0x4000 bytes.
  auto bytes = ImageFor(kQz3xxK);
  bytes->m_Image[0] = 0x02;
  bytes->imageEnd = 1;
  SaveResult r = SaveImageFile(*bytes, dir.File("image.hex"));
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(r.filePath, dir.File("image.hex"));
  EXPECT_EQ(r.fileName, "image.hex");
  // filePath is the name with its extension added, while fileName is the last part of the name as
  // chosen ("chip", without ".DM").
  EXPECT_EQ(ReadFileBytes(r.filePath), FormatIntelHexImage(bytes->m_Image.data(), 0x4000));

  auto words = ImageFor(kVelmaris400);
  words->StoreWord(0x1000, 0x0203);
  words->imageEnd = 0x1000;
  r = SaveImageFile(*words, dir.File("chip"));
  EXPECT_TRUE(r.saved);
  EXPECT_EQ(r.filePath, dir.File("chip.DM"));
  EXPECT_EQ(r.fileName, "chip");
  // Word images are saved from their byte form, m_WordImageBytes, up to the device end of 0x3000.
  EXPECT_EQ(ReadFileBytes(r.filePath),
            FormatWordSRecordImage(words->m_WordImageBytes.data(), 0x3000));

  // Only the saved files are left in the directory: no temporary file.
  int entries = 0;
  // Two entries means only the two saved files remain in the directory.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2);
}

TEST(SaveImageFile, RefusesWithoutDataAndReportsWriteFailures) {
  TempDir dir;
  auto image = ImageFor(kQz3xxK);
  // With imageEnd 0 the buffer counts as empty, so the save is refused before any file is created.
  SaveResult r = SaveImageFile(*image, dir.File("empty.hex"));
  EXPECT_FALSE(r.saved);
  EXPECT_EQ(r.message, "No Data in Buffer.");
  EXPECT_FALSE(std::filesystem::exists(dir.File("empty.hex")));

  image->imageEnd = 0x10;
  r = SaveImageFile(*image, dir.File("no/such/dir/x.hex"));
  EXPECT_FALSE(r.saved);
  // rfind(prefix, 0) == 0 is a test that the message starts with the error text, the path and a
  // newline.
  EXPECT_EQ(r.message.rfind("File Save Error : " + dir.File("no/such/dir/x.hex") + "\n", 0),
            0u)
      << r.message;

  // A name that is a directory is not replaced, and nothing is left behind.
  std::filesystem::create_directory(dir.File("taken.hex"));
  r = SaveImageFile(*image, dir.File("taken.hex"));
  EXPECT_FALSE(r.saved);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.hex")));
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  // The only entry left is the directory itself.
  EXPECT_EQ(entries, 1);
}

TEST(SaveAndLoad, IntelHexRoundTripKeepsImageAndChecksum) {
  TempDir dir;
  auto image = ImageFor(kQz3xxK);
  // a ^ (a >> 8) gives bytes that change both within a record and from one record to the next, so
  // a record stored at the wrong place would show up in the comparison.
  for (uint32_t a = 0; a < 0x4000; ++a) image->m_Image[a] = static_cast<uint8_t>(a ^ (a >> 8));
  image->imageEnd = 0x3FFF;
  const SaveResult saved = SaveImageFile(*image, dir.File("round"));
  ASSERT_TRUE(saved.saved);
  auto back = std::make_unique<MemoryImage>();
  FormatWarningOnce warning;
  const LoadResult r =
      LoadCurrentFile(*back, device::row(kQz3xxK), saved.filePath, kAfterStartUp, warning);
  EXPECT_TRUE(r.showImage);
  // The saved file covers the whole device, so the reloaded imageEnd is the device's last address,
  // 0x3FFF.
  EXPECT_EQ(back->imageEnd, 0x3FFFu);
  EXPECT_EQ(back->m_Image, image->m_Image);
  EXPECT_EQ(back->ChecksumText(), image->ChecksumText());
}

}  // namespace
}  // namespace inscribo
