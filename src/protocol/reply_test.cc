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

}  // namespace
}  // namespace inscribo
