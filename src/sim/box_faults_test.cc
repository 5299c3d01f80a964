// Faults the simulated box shows on purpose, seen from the tool's side.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "sim/box.h"
#include "sim/test_client.h"

namespace inscribo::sim {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct Running {
  explicit Running(Options options) : box(std::move(options)) {
    std::string error;
    started = box.Start(&error);
    EXPECT_TRUE(started) << error;
    if (started) {
      EXPECT_TRUE(port.Open(box.portPath(), box.lineRate()));
    }
  }
  Box box;
  TestPort port;
  bool started = false;
};

Options Qz(Faults faults = {}) {
  Options o;
  o.deviceIndex = *device::findByName("QZ3xxK");
  o.model = "PQ3";
  o.faults = std::move(faults);
  return o;
}

TEST(BoxFaultsTest, TheNthRequestIsLostAndNotCarriedOut) {
  Faults f;
  f.noReply = {2};
  Running r(Qz(f));
  EXPECT_EQ(r.port.Exchange("$SD,00a0#OK"), "$A0:#OK");
  ASSERT_TRUE(r.port.Send("$set_status,0002#OK"));
  ASSERT_TRUE(r.box.WaitForRequests(2, milliseconds(3000)));
  EXPECT_EQ(r.port.ReadFor(milliseconds(0)), "");
  EXPECT_EQ(r.box.powerMode(), 6);
  EXPECT_EQ(r.port.Exchange("$set_status,0002#OK"), "$00:201#OK");
}

TEST(BoxFaultsTest, AnInjectedStatusRefusesEveryRequestWithThatKeyword) {
  Faults f;
  f.status = {{"pf", 0xFD}, {"isp_read_flash", 0xFE}, {"iap_read", 0x5A}, {"SD", 0x95}};
  Running r(Qz(f));
  EXPECT_EQ(r.port.Exchange("$SD,00a0#OK"), "$95:#OK");
  EXPECT_EQ(r.port.Exchange("$set_status,0002#OK"), "$00:201#OK");
  const std::string packet("+$pf\x00\x00\x00\x01\x00#OK", 12);
  EXPECT_EQ(r.port.Exchange(packet), "$FD:#OK");
  EXPECT_EQ(r.box.flash()[0], 0xFF) << "a refused packet writes nothing";
  EXPECT_EQ(r.port.Exchange("$isp_read_flash,0000,0001#OK"), "$FE:#OK");
  EXPECT_EQ(r.port.Exchange("$isp_read_eeprom,0000,0001#OK"), "$87:FF#OK");
  EXPECT_EQ(r.port.Exchange("$iap_read,000d,0080#OK"), "5A#OK");

  // The set-status result byte, at the positions the tool judges.
  f.status = {{"set_status", 0x00}};
  r.box.setFaults(f);
  EXPECT_EQ(r.port.Exchange("$set_status,0009#OK"), "$00:900#OK");
  EXPECT_EQ(r.box.powerMode(), 2) << "a refused mode is not entered";
}

TEST(BoxFaultsTest, ALockedChipRefusesReadsAndWritesUntilErased) {
  Options o = Qz();
  o.locked = true;
  Running r(o);
  EXPECT_EQ(r.port.Exchange("$set_status,0002#OK"), "$00:201#OK");
  EXPECT_EQ(r.port.Exchange("$isp_read_flash,0000,0010#OK"), "$FE:#OK");
  EXPECT_EQ(r.port.Exchange("$isp_read_mask,3400#OK"), "$FE:#OK");
  EXPECT_EQ(r.port.Exchange("$isp_erase_chip,0000,3fff#OK"), "$8A:#OK");
  EXPECT_EQ(r.port.Exchange("$isp_read_flash,0000,0001#OK"), "$84:FF#OK");
}

TEST(BoxFaultsTest, SplitRepliesArriveInPiecesAndStillMakeOneFrame) {
  Faults f;
  f.split = true;
  Running r(Qz(f));
  // Long enough that its pieces must each wait their pause.
  const auto start = Clock::now();
  const std::string reply = r.port.Exchange("$xf_read,0000#OK");
  const auto took = Clock::now() - start;
  EXPECT_EQ(reply, std::string(256, 'F') + "#OK");
  EXPECT_GE(took, milliseconds(2 * (259 / 3)));
  EXPECT_EQ(r.port.Exchange("$SD,00a0#OK"), "$A0:#OK");
}

const std::string kNoiseBytes("\x00\r\n\xFF~", 5);  // never '$' or '#'

// The noise comes in the same write as the reply's end, so it is on the
// line before the tool can have its reply, let alone send a new request.
TEST(BoxFaultsTest, NoiseArrivesWithEveryReply) {
  Faults f;
  f.noise = true;
  Running r(Qz(f));
  for (const char* request : {"$SD,00a0#OK", "$set_status,0002#OK"}) {
    SCOPED_TRACE(request);
    ASSERT_NE(r.port.Exchange(request), "<no reply>");
    EXPECT_EQ(r.port.ReadFor(milliseconds(0)), kNoiseBytes);
  }
}

// Lead noise comes after the request arrived and before its reply: it
// leads the frame a receiver cuts.
TEST(BoxFaultsTest, LeadNoiseComesBeforeEveryReply) {
  Faults f;
  f.leadNoise = true;
  Running r(Qz(f));
  EXPECT_EQ(r.port.Exchange("$SD,00a0#OK"), kNoiseBytes + "$A0:#OK");
  EXPECT_EQ(r.port.Exchange("$set_status,0002#OK"), kNoiseBytes + "$00:201#OK");
}

// A short reply keeps the first N characters before "#OK"; the request is
// carried out all the same, and other keywords' replies stay whole.
TEST(BoxFaultsTest, ShortRepliesAreCutForTheirKeywordOnly) {
  Faults f;
  f.shortReply = {{"isp_read_flash", 3}, {"pf", 0}};
  Running r(Qz(f));
  EXPECT_EQ(r.port.Exchange("$set_status,0002#OK"), "$00:201#OK");
  EXPECT_EQ(r.port.Exchange("$isp_read_flash,0000,0002#OK"), "$84#OK");
  EXPECT_EQ(r.port.Exchange(std::string("+$pf\x00\x00\x00\x01\x5A#OK", 12)), "#OK");
  EXPECT_EQ(r.box.flash()[0], 0x5A) << "the packet was written";
  EXPECT_EQ(r.port.Exchange("$isp_read_eeprom,0000,0001#OK"), "$87:5A#OK");
  f.shortReply = {{"isp_read_flash", 100}};  // longer than the reply: whole
  r.box.setFaults(f);
  EXPECT_EQ(r.port.Exchange("$isp_read_flash,0000,0001#OK"), "$84:5A#OK");
}

// A delayed request is received (and counted) at once and answered after
// its pause.
TEST(BoxFaultsTest, ADelayedRequestIsAnsweredAfterItsPause) {
  Faults f;
  f.delay = {{2, 300}};
  Running r(Qz(f));
  EXPECT_EQ(r.port.Exchange("$SD,00a0#OK"), "$A0:#OK");
  const auto start = Clock::now();
  ASSERT_TRUE(r.port.Send("$set_status,0002#OK"));
  EXPECT_EQ(r.port.ReadFrame(milliseconds(3000)).value_or("<no reply>"), "$00:201#OK");
  EXPECT_GE(Clock::now() - start, milliseconds(300));
  EXPECT_EQ(r.box.requestCount(), 2u);
  EXPECT_EQ(r.port.Exchange("$SD,00a0#OK"), "$A0:#OK") << "the next request is not delayed";
}

TEST(BoxFaultsTest, HangUpAfterTheNthRequestClosesTheLine) {
  Faults f;
  f.hangupAfter = 2;
  Running r(Qz(f));
  const std::string path = r.box.portPath();
  EXPECT_EQ(r.port.Exchange("$SD,00a0#OK"), "$A0:#OK");
  EXPECT_EQ(r.port.Exchange("$set_status,0002#OK"), "$00:201#OK");
  EXPECT_TRUE(r.port.WaitForHangUp(milliseconds(3000)));
  ASSERT_TRUE(r.box.WaitForRequests(2, milliseconds(3000)));  // handled, hang-up included
  EXPECT_TRUE(r.box.hungUp());
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0) << "the port is gone, like an unplugged box";
}

TEST(BoxFaultsTest, WireTimeTakesTenBitsPerByteAtTheLineRate) {
  Faults f;
  f.wireTime = true;
  Options o = Qz(f);
  o.model = "P3000";  // 57600 bit/s
  Running r(o);
  EXPECT_EQ(r.port.Exchange("$set_status,0002#OK"), "$00:201#OK");
  const auto start = Clock::now();
  const std::string request = "$isp_read_flash,0000,0100#OK";
  const std::string reply = r.port.Exchange(request);
  const auto took = Clock::now() - start;
  ASSERT_EQ(reply.size(), 4u + 512 + 3);
  // Request and reply bytes at 10 bits each: (28 + 519) * 10 / 57600 s.
  EXPECT_GE(took, std::chrono::microseconds((request.size() + reply.size()) * 10 * 1000000 / 57600));
}

TEST(BoxFaultsTest, FailedCalibrationsLeaveABadTrimPair) {
  Faults f;
  f.calibrationFailures = 1;
  Running r(Qz(f));
  EXPECT_EQ(r.port.Exchange("$ringcal_QZ30#OK"), "$EC:#OK");
  EXPECT_FALSE(r.box.trimValid());
  EXPECT_EQ(r.port.Exchange("$ringcal_QZ30#OK"), "$EC:#OK");
  EXPECT_TRUE(r.box.trimValid());
}

TEST(BoxFaultsTest, TheTraceHasOneLinePerRequestAndReplyInOrder) {
  Options o = Qz();
  o.traceFile = ::testing::TempDir() + "box_faults_trace.txt";
  {
    Running r(o);
    EXPECT_EQ(r.port.Exchange("$set_status,0002#OK"), "$00:201#OK");
    EXPECT_EQ(r.port.Exchange(std::string("+$pf\x12\x40\x00\x03#\\\x7F#OK", 14)), "$83:#OK");
    ASSERT_TRUE(r.port.Send("zz"));  // stray bytes, then an incomplete request
    ASSERT_TRUE(r.port.Send("$isp_re"));
    EXPECT_EQ(r.port.ReadFor(milliseconds(1500)), "");  // the box gives it up after a second
    EXPECT_EQ(r.port.Exchange("$isp_mtp_upgrade#OK$get_version#OK"), "PAVLIX-SIM V1.00#OK");
    const std::vector<std::string> expected = {
        "> $set_status,0002#OK",
        "< $00:201#OK",
        "> +$pf\\x12@\\x00\\x03#\\x5C\\x7F#OK",
        "< $83:#OK",
        "> zz",
        "> $isp_re",
        "> $isp_mtp_upgrade#OK",
        "> $get_version#OK",
        "< PAVLIX-SIM V1.00#OK",
    };
    EXPECT_EQ(r.box.transcript(), expected);
    r.box.Stop();
    std::ifstream in(o.traceFile);
    std::stringstream text;
    text << in.rdbuf();
    std::string joined;
    for (const std::string& line : expected) joined += line + "\n";
    EXPECT_EQ(text.str(), joined);
  }
  std::remove(o.traceFile.c_str());
}

}  // namespace
}  // namespace inscribo::sim
