/*
 * Tests RequestReader by feeding pieces and draining Next after each one. They check how packets,
 * texts, stray bytes, loader requests and incomplete input are cut, whatever the piece boundaries.
 */
#include "sim/request_reader.h"

#include <gtest/gtest.h>

namespace inscribo::sim {
namespace {

using Kind = Request::Kind;

// All pieces share one timestamp, so tests using this check only how bytes are cut, not timing.
std::vector<Request> FeedAll(RequestReader& reader, const std::vector<std::string>& pieces) {
  std::vector<Request> out;
  const auto now = Clock::now();
  for (const std::string& piece : pieces) {
    reader.Feed(piece, now);
    while (auto r = reader.Next()) out.push_back(*r);
  }
  return out;
}

TEST(RequestReaderTest, APacketIsCutByItsLengthSoHashInTheDataIsData) {
  // Header "+$pf", address 0x12 0x40, length 0x0004, then data "#OK#" and the closing "#OK": 8 + 4
  // + 3 = 15 bytes, where a search for "#OK" would cut right after the header.
  const std::string packet("+$pf\x12\x40\x00\x04#OK##OK", 15);
  RequestReader reader;
  // Fed one byte at a time, followed by a text command.
  std::vector<std::string> pieces;
  for (char c : packet) pieces.emplace_back(1, c);
  pieces.push_back("$get_version#OK");
  std::vector<Request> got = FeedAll(reader, pieces);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, Kind::kPacket);
  EXPECT_TRUE(got[0].wellFormed);
  EXPECT_EQ(got[0].address, 0x1240u);
  EXPECT_EQ(got[0].data, "#OK#");
  EXPECT_EQ(got[0].raw, packet);
  EXPECT_EQ(got[1].kind, Kind::kText);
  EXPECT_EQ(got[1].raw, "$get_version#OK");
}

TEST(RequestReaderTest, APacketWithoutItsClosingBytesIsMarkedBad) {
  RequestReader reader;
  // Length 1 makes the packet 12 bytes long, so "XYZ" sits where "#OK" belongs.
  std::vector<Request> got = FeedAll(reader, {std::string("+$pf\x00\x00\x00\x01\x55XYZ", 12)});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].wellFormed);
}

TEST(RequestReaderTest, TextsStrayBytesAndPlusCommands) {
  RequestReader reader;
  std::vector<Request> got =
      FeedAll(reader, {"xy$SD,00a0#OK+", "$qz3x_infor_erase#OK", "+", "$p", "q#OK"});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].kind, Kind::kStray);
  EXPECT_EQ(got[0].raw, "xy");
  EXPECT_EQ(got[1].raw, "$SD,00a0#OK");
  EXPECT_EQ(got[2].raw, "+$qz3x_infor_erase#OK");
  EXPECT_EQ(got[3].kind, Kind::kText);
  EXPECT_EQ(got[3].raw, "+$pq#OK");
}

TEST(RequestReaderTest, LoaderModeCutsUpdatePackets) {
  RequestReader reader;
  reader.setLoaderMode(true);
  // 21 bytes: 'U', address 0xEFF0, ':', sixteen data bytes that are all '#', and the closing '#'.
  std::string block = std::string("U\xEF\xF0:", 4) + std::string(16, '#') + "#";
  // The '?' is stray and comes out before the 'E' that follows it.
  std::vector<Request> got = FeedAll(reader, {std::string("R\x01\x00#", 4), block, "?E"});
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].kind, Kind::kUpdateBlank);
  EXPECT_EQ(got[0].address, 0x0100u);
  EXPECT_TRUE(got[0].wellFormed);
  EXPECT_EQ(got[1].kind, Kind::kUpdateData);
  EXPECT_EQ(got[1].address, 0xEFF0u);
  EXPECT_EQ(got[1].data, std::string(16, '#'));
  EXPECT_EQ(got[2].kind, Kind::kStray);
  EXPECT_EQ(got[3].kind, Kind::kUpdateEnd);
}

TEST(RequestReaderTest, AnIncompleteRequestIsHandedOutAfterTheIdleTime) {
  RequestReader reader;
  const auto t0 = Clock::now();
  reader.Feed("$isp_read_fl", t0);
  EXPECT_FALSE(reader.Next());
  // At 500 ms only half the idle time has passed; at exactly one second the fragment is due.
  EXPECT_FALSE(reader.TakeIdle(t0 + std::chrono::milliseconds(500), std::chrono::seconds(1)));
  EXPECT_EQ(reader.idleDeadline(std::chrono::seconds(1)), t0 + std::chrono::seconds(1));
  auto r = reader.TakeIdle(t0 + std::chrono::seconds(1), std::chrono::seconds(1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kind, Kind::kFragment);
  EXPECT_EQ(r->raw, "$isp_read_fl");
  // The next request is whole again.
  reader.Feed("$get_status#OK", t0);
  auto next = reader.Next();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->raw, "$get_status#OK");
}

TEST(RequestReaderTest, AnEndlessTextIsDroppedAtItsLimit) {
  RequestReader reader;
  std::vector<Request> got =
      FeedAll(reader, {"$" + std::string(RequestReader::kMaxText, 'a'), "$get_status#OK"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].kind, Kind::kFragment);
  EXPECT_EQ(got[1].raw, "$get_status#OK");
}

}  // namespace
}  // namespace inscribo::sim
