#include "protocol/reply.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace inscribo {
namespace {

using namespace std::string_literals;

TEST(Reply, StatusAndDataPositions) {
  struct Case {
    std::string frame;
    uint8_t status;
  };
  const Case cases[] = {
      {"$95#OK", 0x95},
      {"$8a#OK", 0x8A},
      {"$FE#OK", 0xFE},
      {"$zz#OK", 0x00},   // not hex digits
      {"$9z#OK", 0x09},   // the first non-digit ends the number
      {"$#OK", 0x00},     // '#' is no digit
      {"$", 0x00},        // nothing at the status position
      {"", 0x00},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplyStatus(c.frame), c.status) << c.frame;

  std::string read = "$84:0102FF23#OK";
  EXPECT_EQ(ReplyStatus(read), 0x84);
  EXPECT_EQ(ReplyDataByte(read, 0), 0x01);
  EXPECT_EQ(ReplyDataByte(read, 1), 0x02);
  EXPECT_EQ(ReplyDataByte(read, 2), 0xFF);
  EXPECT_EQ(ReplyDataByte(read, 3), 0x23);
  EXPECT_EQ(ReplyDataByte(read, 4), 0x00);   // "#O"
  EXPECT_EQ(ReplyDataByte(read, 400), 0x00);  // past the frame
}

TEST(Reply, SetStatusResultAtFive) {
  EXPECT_EQ(ReplyHexAt("$00:001#OK", 5), 0x01);
  EXPECT_EQ(ReplyHexAt("$00:0000#OK", 5), 0x00);
  EXPECT_EQ(ReplyHexAt("$00:0A5#OK", 5), 0xA5);
}

TEST(Reply, TextStopsAtNulLikeTheAssemblerDelivers) {
  // The assembler hands over all 1000 bytes; what follows a NUL is not text.
  std::array<char, 1000> frame{};
  std::string s = "$84:01";
  std::copy(s.begin(), s.end(), frame.begin());
  frame[7] = '5';
  std::string_view view(frame.data(), frame.size());
  EXPECT_EQ(ReplyDataByte(view, 0), 0x01);
  EXPECT_EQ(ReplyDataByte(view, 1), 0x00);
}

TEST(Reply, VersionText) {
  EXPECT_EQ(ReplyText("PAVLIX V2.31#OK"), "PAVLIX V2.31");
  EXPECT_EQ(ReplyText("ABCDEFGHIJKLMNOPQRSTUVWXYZ#OK"), "ABCDEFGHIJKLMNOPQRSTUV");
  EXPECT_EQ(ReplyText("no hash at all"), "no hash at all");
  EXPECT_EQ(ReplyText("#OK"), "");
}

TEST(Reply, Checksum) {
  EXPECT_EQ(ReplyChecksum("$EDCB#OK"), 0xEDCB);
  EXPECT_EQ(ReplyChecksum("$$ 12ab#OK"), 0x12AB);
  EXPECT_EQ(ReplyChecksum("$12#OK"), 0x12);
  EXPECT_EQ(ReplyChecksum("$$$"), 0);
  EXPECT_EQ(ReplyChecksum(""), 0);
}

// A reply holds what its decoder reads only when every position the
// decoder reads is a hex digit before the frame's closing '#': a shorter
// or garbled reply is a failed one, however its positions would decode.
TEST(Reply, HoldsWhatItsDecoderReads) {
  struct Case {
    std::string frame;
    bool status;
    size_t dataHeld;  // the largest count ReplyHoldsData accepts (up to 4)
    bool checksum;
  };
  const Case cases[] = {
      {"$84:0102FF23#OK", true, 4, false},
      {"$84:0102FF2#OK", true, 3, false},  // one digit short of byte 3
      {"$84:#OK", true, 0, false},        // a status and no data
      {"$84#OK", true, 0, false},
      {"$8#OK", false, 0, false},         // half a status
      {"$#OK", false, 0, false},
      {"$zz:0102#OK", false, 0, false},   // garbled status
      {"$84:01zz03#OK", true, 1, false},  // garbled byte 1
      {"$EDCB#OK", true, 0, true},
      {"$$ 12ab#OK", false, 0, true},
      {"$12#OK", true, 0, false},         // a checksum of two digits
      {"$84:0102", true, 2, false},       // no closing '#': the whole text
      {"", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(ReplyHoldsStatus(c.frame), c.status);
    for (size_t n = 0; n <= 4; ++n) {
      EXPECT_EQ(ReplyHoldsData(c.frame, n), c.status && n <= c.dataHeld) << n;
    }
    EXPECT_EQ(ReplyHoldsChecksum(c.frame), c.checksum);
  }
  // The set-status result byte at 5-6.
  EXPECT_TRUE(ReplyHoldsHexAt("$00:201#OK", 5));
  EXPECT_FALSE(ReplyHoldsHexAt("$00:21#OK", 5));
  EXPECT_FALSE(ReplyHoldsHexAt("$00:2#OK", 5));
  // Digits after the closing '#' belong to no position.
  EXPECT_FALSE(ReplyHoldsData("$84:#AB", 1));
  // Bytes after the text's NUL are no part of it.
  const std::string nul = "$84:01\0" "02#OK"s;
  EXPECT_TRUE(ReplyHoldsData(nul, 1));
  EXPECT_FALSE(ReplyHoldsData(nul, 2));
}

}  // namespace
}  // namespace inscribo
