/*
 * Checks MemoryImage resets, views and checksums per device row. Byte rows must fill with their
 * family's blank and offer a read range from 0. The word row must refill only from word 0x1000
 * upward, leaving the byte image and the low words alone. The checksum table ties each expected
 * text to its range sum, and each image is created on the heap because of its size.
 */
#include "image/memory_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "image/image_test_util.h"

namespace inscribo {
namespace {

using testing::ImageFor;

// True when every byte in [begin, end) equals value; an empty range gives true.
bool AllBytes(const uint8_t* begin, const uint8_t* end, uint8_t value) {
  return std::all_of(begin, end, [&](uint8_t b) { return b == value; });
}

TEST(MemoryImageReset, FillsByteImageWithFamilyBlankAndSetsReadRange) {
  struct Case {
    int row;
    uint8_t fill;
    const char* rangeEnd;
  };
  const Case cases[] = {
      {32, 0x00, "0x400"},   // ZEPH1.0, family 0x08
      {8, 0x00, "0x800"},    // KoRIN230, family 0x17
      {50, 0x00, "0x2000"},  // KoRIN220, family 0x18
      {0, 0xFF, "0x2000"},   // KORIN1.0 B, family 0x10
      {2, 0xFF, "0x10000"},  // KORIN2.0, flash + EEPROM
      {59, 0xFF, "0x4000"},  // QZ3xxK, family 0x20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(device::row(c.row).name);
    // Created on the heap, since the embedded arrays are far too large for a stack frame.
    auto image = std::make_unique<MemoryImage>();
    // Dirties the byte image and imageEnd first, so the checks below prove the reset overwrote
    // both.
    image->m_Image.fill(0x5A);
    image->imageEnd = 0x123;
    image->ResetForDevice(device::row(c.row));
    EXPECT_FALSE(image->wordMode);
    EXPECT_EQ(image->imageEnd, 0u);
    EXPECT_TRUE(AllBytes(image->m_Image.data(), image->m_Image.data() + kImageBytes, c.fill));
    EXPECT_EQ(image->readRangeStart(), "0x0000");
    EXPECT_EQ(image->readRangeEnd(), c.rangeEnd);
    const ImageView view = image->View();
    EXPECT_EQ(view.firstAddress, 0u);
    EXPECT_EQ(view.source, image->m_Image.data());
    EXPECT_EQ(view.byteCount, device::row(c.row).deviceEnd());
  }
}

TEST(MemoryImageReset, WordResetFillsFromWord0x1000AndKeepsTheRest) {
  auto image = std::make_unique<MemoryImage>();
  image->m_Image.fill(0x11);
  // Word 0x0FFF lies below the refilled range and must keep 0x1234, while words 0x1000 and 0xFFFF
  // must be refilled.
  image->StoreWord(0x0FFF, 0x1234);
  image->StoreWord(0x1000, 0x0000);
  image->StoreWord(0xFFFF, 0x0000);
  image->ResetForDevice(device::row(23));  // Velmaris400, end 0x3000

  EXPECT_TRUE(image->wordMode);
  EXPECT_EQ(image->m_WordImage[0x0FFF], 0x1234u);
  EXPECT_EQ(image->m_WordImageBytes[0x1FFE], 0x12);
  EXPECT_EQ(image->m_WordImageBytes[0x1FFF], 0x34);
  // The first device word, the last device word and the last array word all take the blank.
  for (uint32_t w : {0x1000u, 0x2FFFu, 0xFFFFu}) {
    EXPECT_EQ(image->m_WordImage[w], 0xFFFFu) << std::hex << w;
    EXPECT_EQ(image->m_WordImageBytes[2 * w], 0xFF);
    EXPECT_EQ(image->m_WordImageBytes[2 * w + 1], 0xFF);
  }
  // The byte image is independent of the word image.
  EXPECT_TRUE(AllBytes(image->m_Image.data(), image->m_Image.data() + kImageBytes, 0x11));
  EXPECT_EQ(image->readRangeStart(), "0x1000");
  EXPECT_EQ(image->readRangeEnd(), "0x3000");

  const ImageView view = image->View();
  EXPECT_EQ(view.firstAddress, 0x1000u);
  // 2 × 0x1000 bytes in, which is the first byte of word 0x1000.
  EXPECT_EQ(view.source, image->m_WordImageBytes.data() + 0x2000);
  EXPECT_EQ(view.unitCount, 0x2000u);
  EXPECT_EQ(view.byteCount, 0x4000u);

  // A byte device's reset leaves the word image alone.
  image->ResetForDevice(device::row(0));
  EXPECT_FALSE(image->wordMode);
  EXPECT_EQ(image->m_WordImage[0x0FFF], 0x1234u);
}

TEST(MemoryImageChecksum, SumsBytesOrWordsOverTheChecksumRange) {
  struct Case {
    const char* what;
    int row;
    void (*change)(MemoryImage&);
    const char* text;
  };
  // One 0x00 among 0xFF bytes swaps a 0xFF00 term for 0xFFFF, adding 0xFF. One 0xFF among 0x00
  // bytes does the reverse: 0xF000 - 0xFF = 0xEF01. One word 0x1234 among 0xFFFF words gives
  // 0xFFFF - 0x1234 = 0xEDCB.
  const Case cases[] = {
      {"0x2000 bytes of 0xFF", 0, [](MemoryImage&) {}, "0x0000"},
      {"0x1000 bytes of 0x00", 69, [](MemoryImage&) {}, "0xF000"},
      {"one byte 0x00 among 0xFF", 0, [](MemoryImage& m) { m.m_Image[0x1FFF] = 0x00; },
       "0x00FF"},
      {"byte past the checksum range ignored", 0,
       [](MemoryImage& m) { m.m_Image[0x2000] = 0x00; }, "0x0000"},
      // KoRIN230 ends at 0x800 but sums to 0x1000: fill bytes past the device
      // end count too.
      {"checksum end beyond device end", 8, [](MemoryImage&) {}, "0xF000"},
      {"byte past device end inside checksum range", 8,
       [](MemoryImage& m) { m.m_Image[0x0900] = 0xFF; }, "0xEF01"},
      // Velmaris3.2 sums only to its checksum end 0x1FE0: 0x1FE0 x 0xFF00.
      {"checksum end below device end", 16,
       [](MemoryImage& m) { m.m_Image[0x1FE0] = 0x00; }, "0x2000"},
      {"words 0x1000..0x2FFF of 0xFFFF", 23, [](MemoryImage&) {}, "0x0000"},
      {"one word 0x1234", 23, [](MemoryImage& m) { m.StoreWord(0x1000, 0x1234); }, "0xEDCB"},
      {"words below 0x1000 ignored", 23, [](MemoryImage& m) { m.StoreWord(0x0FFF, 0); },
       "0x0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto image = ImageFor(c.row);
    c.change(*image);
    EXPECT_EQ(image->ChecksumText(), c.text);
  }
}

TEST(MemoryImageChecksum, FreeFunctionsWrapModulo0x10000) {
  const uint8_t bytes[] = {0x00, 0x01, 0xFF};
  EXPECT_EQ(ByteChecksum(bytes, 3), 0xFEFD);  // 0xFFFF + 0xFFFE + 0xFF00
  const uint32_t words[] = {0x0000, 0x0001};
  // 0xFFFF + 0xFFFE = 0x1FFFD, whose low half is 0xFFFD.
  EXPECT_EQ(WordChecksum(words, 2), 0xFFFD);
  EXPECT_EQ(ChecksumText(0x00AB), "0x00AB");
}

TEST(MemoryImageWords, RebuildWordsFromBytesMatchesStoredBytes) {
  auto image = ImageFor(23);
  // Bytes 0x2000 and 0x2001 form word 0x1000, high byte first.
  image->m_WordImageBytes[0x2000] = 0xAB;
  image->m_WordImageBytes[0x2001] = 0xCD;
  image->RebuildWordsFromBytes();
  EXPECT_EQ(image->m_WordImage[0x1000], 0xABCDu);
  // The next word is expected to stay 0xFFFF, so the rebuild changes only the word whose bytes
  // were edited.
  EXPECT_EQ(image->m_WordImage[0x1001], 0xFFFFu);
}

}  // namespace
}  // namespace inscribo
