// The information block against the simulated box on a real
// pseudo-terminal: the runner's read and write-back for each row's plan, the
// word family's erase-and-packet write, and the checks around a destructive
// step (readings, trim question, read differences, putting the copy back).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/testing/sim_host.h"
#include "sim/trace.h"

namespace inscribo {
namespace {

using testing::SimHost;
using testing::Requests;
using testing::HookedHost;
using Strings = std::vector<std::string>;
using Writes = std::vector<std::pair<uint32_t, uint8_t>>;

// Formats at least four lowercase hex digits, zero-padded, as the box's transcript shows numbers:
// 0x87F0 gives "87f0", 0x100 gives "0100", and 0x12345 keeps all five digits.
std::string Hex4(unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4.4x", value);
  return buf;
}

// The transcript line of one information read; ReadText(0x103F) is "$isp_read_if,103f#OK".
std::string ReadText(uint32_t address) { return "$isp_read_if," + Hex4(address) + "#OK"; }

// Each field is four hex digits, so WriteText(10000, 0x13, 0x3B) is
// "$isp_write_if,2710,0013,003b#OK".
std::string WriteText(uint32_t time, uint32_t address, uint8_t value) {
  return "$isp_write_if," + Hex4(time) + "," + Hex4(address) + "," + Hex4(value) + "#OK";
}

// Both ends are included, so Span(0xF9, 0x100) holds eight addresses; a first address above the
// last gives an empty list.
std::vector<uint32_t> Span(uint32_t first, uint32_t last) {
  std::vector<uint32_t> v;
  for (uint32_t a = first; a <= last; ++a) v.push_back(a);
  return v;
}

// `a` is taken by value, so the caller's vector is left as it was and the result is a followed by
// b.
std::vector<uint32_t> Join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Writes of consecutive values from `first`.
Writes Consecutive(uint32_t firstAddress, uint32_t lastAddress, uint8_t firstValue) {
  Writes w;
  for (uint32_t a = firstAddress; a <= lastAddress; ++a) {
    // The value wraps modulo 256; Consecutive(0x10, 0x15, 0x38) pairs 0x10 with 0x38 up to 0x15
    // with 0x3D, which are bytes 8-13 of Ascending(0x30).
    w.push_back({a, static_cast<uint8_t>(firstValue + (a - firstAddress))});
  }
  return w;
}

// The same joining for address-value pairs, used to chain a plan's ranges in the order they are
// sent.
Writes Join(Writes a, const Writes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Opens the port and enters ISP mode as an operation does, then forgets
// those requests so that a test sees only the step's own.
void EnterIsp(SimHost& host) {
  ASSERT_TRUE(host.OpenPort());
  ASSERT_TRUE(host.flash().EnterIsp());
  // The two requests are set-device and ISP entry; waiting until the box holds both keeps them out
  // of the transcript that is cleared next.
  ASSERT_TRUE(host.box().WaitForRequests(2, std::chrono::seconds(5)));
  // Only the transcript is cleared: request numbers given to the box's noReply option still count
  // from its start, which is why the tests add 2.
  host.box().clearTranscript();
}

// Ascending(0x30) is 0x30 through 0x3F, so byte k holds 0x30 + k and a value in a transcript names
// the index it came from.
std::array<uint8_t, 16> Ascending(uint8_t first) {
  std::array<uint8_t, 16> bytes;
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(first + i);
  return bytes;
}

// ------------------------------------------------------------ runner read

TEST(ReadInfoBlock, ReadsTheFirstAndLastEightBytesOfTheRowsBlock) {
  // Each case lists the addresses ReadInfoBlock must request, in order; the i-th request fills
  // infoBytes[i].
  struct Case {
    const char* device;
    std::vector<uint32_t> addresses;
  };
  const Case cases[] = {
      {"KORIN2.0", Span(0x08, 0x0F)},  // eight bytes into bytes 0-7
      {"TORVANE1.0", Join(Span(0x07, 0x0E), Span(0x08, 0x0F))},
      {"Wardline100", Join(Span(0xFF00, 0xFF07), Span(0xFFF8, 0xFFFF))},
      {"KORIN1.0 B", Join(Span(0x2000, 0x2007), Span(0x2038, 0x203F))},
      {"KoRIN220", Join(Span(0x00, 0x07), Span(0x18, 0x1F))},
      {"QZ3xxK", Join(Span(0x00, 0x07), Span(0x3FF8, 0x3FFF))},
      {"QZ3xxM", Join(Span(0x00, 0x07), Span(0xF9, 0x100))},
      {"ZEPH1.0", Span(0x00, 0x0F)},
      {"Velmaris400", Span(0x87F0, 0x87FF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    SimHost host(c.device);
    // Distinct per-address values, wrapping modulo 256: address 0x08 holds 0x3B, so a byte read
    // from the wrong address shows.
    auto value = [](uint32_t a) { return static_cast<uint8_t>(a * 7 + 3); };
    for (uint32_t a : c.addresses) ASSERT_TRUE(host.box().setInfoByte(a, value(a)));
    // 0xEE marks what the read leaves alone: KORIN2.0's eight-byte block fills only bytes 0-7, and
    // the loop stops once the address passes the block's end.
    host.flash().infoBytes.fill(0xEE);
    EnterIsp(host);

    EXPECT_TRUE(host.flash().ReadInfoBlock());
    Strings expected;
    std::array<uint8_t, 16> bytes;
    bytes.fill(0xEE);  // what the read does not reach keeps its content
    // Traced for TORVANE1.0, a nine-byte block 0x07-0x0F: after eight reads the address is reset
    // to end - 7 = 0x08, so 0x08-0x0E are read twice and byte 8 again holds the value of 0x08.
    for (size_t i = 0; i < c.addresses.size(); ++i) {
      expected.push_back(ReadText(c.addresses[i]));
      bytes[i] = value(c.addresses[i]);
    }
    EXPECT_EQ(Requests(host.box()), expected);
    EXPECT_EQ(host.flash().infoBytes, bytes);
    // The host's last status line is the text of the last request sent.
    EXPECT_EQ(host.statusLines().back(), expected.back());
    EXPECT_TRUE(host.messageTexts().empty());
    host.Port().ReleasePort();
  }
}

TEST(ReadInfoBlock, FailuresStopAtTheFailingRequest) {
  struct Case {
    std::set<uint64_t> noReply;
    std::map<std::string, uint8_t> status;
    std::map<std::string, size_t> shortReply;
    bool locked;
    // `requests` counts the step's own requests, the failing one included.
    size_t requests;
    const char* message;
  };
  const Case cases[] = {
      {{5}, {}, {}, false, 3, "cannot receive data!#18"},  // the third byte is lost
      {{}, {{"isp_read_if", 0x00}}, {}, false, 1, "fail response[0x0]"},
      {{}, {}, {}, true, 1, "fail response[0xFE]"},
      // A reply with its status and without the byte is no reading.
      {{}, {}, {{"isp_read_if", 3}}, false, 1, "fail response[0x89]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    sim::Options options;
    // noReply numbers count from the box's start, so {5} loses the third read, after set-device,
    // ISP entry and two answered reads.
    options.faults.noReply = c.noReply;
    options.faults.status = c.status;
    options.faults.shortReply = c.shortReply;
    // A locked box answers the first read with status 0xFE, which the message prints in hex.
    options.locked = c.locked;
    SimHost host("KoRIN2.4", options);
    EnterIsp(host);
    EXPECT_FALSE(host.flash().ReadInfoBlock());
    EXPECT_EQ(Requests(host.box()).size(), c.requests);
    // Exactly one message: the step shows it and returns at the first failure.
    EXPECT_EQ(host.messageTexts(), Strings{c.message});
    host.Port().ReleasePort();
  }
}

// ------------------------------------------------------------- write-back

TEST(WriteInfoBlock, EachRowsPresetAndWritePlan) {
  // Each case's writes are the expected requests in order, as address and value; optionBytes stays
  // empty unless a case sets it.
  struct Case {
    const char* device;
    Writes writes;
    std::optional<std::array<uint8_t, 11>> optionBytes = std::nullopt;
  };
  // Eleven distinct values, so each option write shows which read byte it carries.
  const std::array<uint8_t, 11> options{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5,
                                        0xA6, 0xA7, 0xA8, 0xA9, 0xAA};
  Writes optionWrites;
  // optionAddresses[i] receives option byte i, in the order the plan sends them ahead of the
  // block's own writes.
  for (size_t i = 0; i < options.size(); ++i) optionWrites.push_back({optionAddresses[i], options[i]});
  // The block held before the write-back: 0x30, 0x31, ... 0x3F.
  const Case cases[] = {
      // Row 2: its fixed bytes 8-15, each to its own address.
      {"KORIN2.0", {{0x08, 0xC7}, {0x09, 0x00}, {0x0A, 0x3F}, {0x0B, 0x09},
                    {0x0C, 0x00}, {0x0D, 0x7F}, {0x0E, 0x38}, {0x0F, 0x01}}},
      // Row 38: byte 7 := FF and its fixed bytes 8-15, by address.
      {"TORVANE1.0", {{0x07, 0xFF}, {0x08, 0x78}, {0x09, 0x00}, {0x0A, 0xC0}, {0x0B, 0xD4},
                      {0x0C, 0x01}, {0x0D, 0xFF}, {0x0E, 0xFF}, {0x0F, 0xFF}}},
      // Row 32: byte 0 := 00, in order.
      {"ZEPH1.0", Join({{0x00, 0x00}}, Consecutive(0x01, 0x0F, 0x31))},
      {"Wardline100",
       Join(Join(Consecutive(0xFF00, 0xFF03, 0x30), Consecutive(0xFF80, 0xFF87, 0x34)), Consecutive(0xFFFC, 0xFFFF, 0x3C))},
      {"Velmaris3.0", Join(Consecutive(0xFF00, 0xFF07, 0x30), Consecutive(0xFFF8, 0xFFFF, 0x38))},
      {"ZEPH120", Join(Consecutive(0x00, 0x07, 0x30), Consecutive(0x38, 0x3F, 0x38))},
      // Family 0x10 starts at 1.
      {"KORIN1.0 B", Join(Consecutive(0x0001, 0x0008, 0x30), Consecutive(0x2038, 0x203F, 0x38))},
      {"KoRIN220", Consecutive(0x00, 0x0F, 0x30)},
      // Family 0x20: the trim byte and its complement at 0x16 and 0x17.
      {"QZ3xxK", Join(Join(Consecutive(0x00, 0x07, 0x30), Consecutive(0x10, 0x15, 0x38)), {{0x16, 0x3E}, {0x17, 0xC1}})},
      // Family 0x21: option bytes never read are not written.
      {"QZ3xxM", Join(Join(Consecutive(0x00, 0x07, 0x30), Consecutive(0x10, 0x13, 0x38)), {{0x100, 0x3F}})},
      {"QZ3xxM",
       Join(optionWrites, Join(Join(Consecutive(0x00, 0x07, 0x30), Consecutive(0x10, 0x13, 0x38)), {{0x100, 0x3F}})),
       options},
      {"KoRIN2.4", Join(Consecutive(0x1000, 0x1007, 0x30), Consecutive(0x1038, 0x103F, 0x38))},
      // A nine-byte block, in order.
      {"KORIN1.1", Consecutive(0x07, 0x0F, 0x30)},
  };
  // Traced for KORIN1.0 B: family 0x10 starts at 1 and its block ends at 0x203F, more than 16
  // bytes on, so after 0x0001-0x0008 the address jumps from 9 to end - 7 = 0x2038, while the
  // values taken in order stay 0x30-0x3F.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.optionBytes ? " with option bytes" : ""));
    SimHost host(c.device);
    // Every expected write carries the row's own information program time.
    const uint32_t time = host.Device().infoProgramTime;
    host.flash().infoBytes = Ascending(0x30);
    // Cases without option bytes set nullopt, so a family 0x21 row then writes only its block.
    host.flash().optionBytes = c.optionBytes;
    EnterIsp(host);

    EXPECT_TRUE(host.flash().WriteInfoBlock());
    Strings expected;
    for (const auto& [address, value] : c.writes) expected.push_back(WriteText(time, address, value));
    EXPECT_EQ(Requests(host.box()), expected);
    for (const auto& [address, value] : c.writes) {
      // The box keeps each written value at its address; std::hex prints a failing address in hex.
      EXPECT_EQ(host.box().infoByte(address), value) << std::hex << address;
    }
    // The last status line is the text of the last write.
    EXPECT_EQ(host.statusLines().back(), expected.back());
    EXPECT_TRUE(host.messageTexts().empty());
    host.Port().ReleasePort();
  }
}

TEST(WriteInfoBlock, PresetsStayInTheBlock) {
  SimHost host("TORVANE1.0");
  host.flash().infoBytes = Ascending(0x30);
  EnterIsp(host);
  EXPECT_TRUE(host.flash().WriteInfoBlock());
  // ApplyPresets changes infoBytes itself, so after the write-back byte 7 is 0xFF and bytes 8-15
  // hold the row's fixed values, while bytes 0-6 keep 0x30-0x36.
  EXPECT_EQ(host.flash().infoBytes,
            (std::array<uint8_t, 16>{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0xFF, 0x78, 0x00,
                                     0xC0, 0xD4, 0x01, 0xFF, 0xFF, 0xFF}));
  host.Port().ReleasePort();
}

// A missing reply names the plan step; the write-back stops there.
TEST(WriteInfoBlock, MissingReplyNamesThePlanStep) {
  struct Case {
    const char* device;
    uint64_t lostRequest;  // 1 and 2 are set-device and ISP entry
    const char* message;
  };
  const Case cases[] = {
      {"Wardline100", 3, "cannot receive data!#19"},  {"Wardline100", 7, "cannot receive data!#20"},
      {"Wardline100", 15, "cannot receive data!#21"}, {"Velmaris3.0", 3, "cannot receive data!#22"},
      {"ZEPH120", 3, "cannot receive data!#23"},      {"ZEPH120", 11, "cannot receive data!#41"},
      {"QZ3xxK", 3, "cannot receive data!#23"},       {"QZ3xxK", 16, "cannot receive data!#23"},
      {"QZ3xxK", 17, "cannot receive data!#41"},      {"QZ3xxK", 18, "cannot receive data!#41"},
      {"QZ3xxM", 14, "cannot receive data!#23"},      {"QZ3xxM", 15, "cannot receive data!#41"},
      {"KoRIN220", 3, "cannot receive data!#23"},     {"KoRIN2.4", 3, "cannot receive data!#42"},
  };
  // Traced: Wardline100 losing request 7 loses its fifth write, the first to 0xFF80-0xFF87, hence
  // #20; request 15 is write 13, the first to 0xFFFC-0xFFFF, hence #21; QZ3xxM's 15 is write 13,
  // byte 15 to 0x100, hence #41.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.lostRequest));
    sim::Options options;
    options.faults.noReply = {c.lostRequest};
    SimHost host(c.device, options);
    EnterIsp(host);
    EXPECT_FALSE(host.flash().WriteInfoBlock());
    // The lost request is in the transcript too, so the step's count is the box's number minus
    // set-device and ISP entry.
    EXPECT_EQ(Requests(host.box()).size(), c.lostRequest - 2);
    EXPECT_EQ(host.messageTexts(), Strings{c.message});
    host.Port().ReleasePort();
  }
}

TEST(WriteInfoBlock, RefusedWriteNamesItsAddress) {
  struct Case {
    const char* device;
    uint8_t status;
    bool withOptionBytes;
    size_t requests;
    const char* message;
  };
  const Case cases[] = {
      {"KoRIN2.4", 0xFC, false, 1, "program time addr[0x1000] fail"},
      {"KoRIN2.4", 0xFD, false, 1, "address addr[0x1000] fail"},
      {"KORIN1.0 B", 0xFD, false, 1, "address addr[0x1] fail"},
      // Only the time-out of an option-byte write is judged.
      {"QZ3xxM", 0xFD, true, 12, "address addr[0x0] fail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    sim::Options options;
    // Every information write gets this status, so the first judged write decides the outcome.
    options.faults.status["isp_write_if"] = c.status;
    SimHost host(c.device, options);
    // Eleven zero option bytes put eleven unjudged writes ahead; their 0xFD is passed over, and
    // the twelfth request, to 0x00, is the first refused.
    if (c.withOptionBytes) host.flash().optionBytes = std::array<uint8_t, 11>{};
    EnterIsp(host);
    EXPECT_FALSE(host.flash().WriteInfoBlock());
    // KORIN1.0 B names address 0x1 because family 0x10 begins its plan at 1, whatever the row's
    // start.
    EXPECT_EQ(Requests(host.box()).size(), c.requests);
    EXPECT_EQ(host.messageTexts(), Strings{c.message});
    host.Port().ReleasePort();
  }
}

// The write of byte 15 to 0x100 reports its failures as address 0xF.
TEST(WriteInfoBlock, FamilyTwentyOneTrimByteFailureNamesAddressF) {
  // Each status line the runner shows reaches onStatus; the runner shows request texts there, as
  // the tests' last-status checks expect.
  HookedHost host("QZ3xxM");
  host.flash().infoBytes = Ascending(0x30);
  host.onStatus = [&host](const std::string& text) {
    // Without option bytes, writing byte 11 (0x3B) to 0x13 is the plan's twelfth write and the
    // last before the one to 0x100; 10000 is the program time this row's writes carry.
    if (text == WriteText(10000, 0x13, 0x3B)) {
      // Once that write is answered, the box refuses what follows.
      ASSERT_TRUE(host.box().WaitForRequests(2 + 12, std::chrono::seconds(5)));
      sim::Faults faults;
      faults.status["isp_write_if"] = 0xFD;
      host.box().setFaults(faults);
    }
  };
  EnterIsp(host);
  EXPECT_FALSE(host.flash().WriteInfoBlock());
  EXPECT_EQ(Requests(host.box()).back(), WriteText(10000, 0x100, 0x3F));
  // The message shows 0xF rather than 0x100, the shownAddress set after that write was added to
  // the plan.
  EXPECT_EQ(host.messageTexts(), Strings{"address addr[0xF] fail"});
  host.Port().ReleasePort();
}

// ------------------------------------------------- word family write-back

std::string PacketLine(uint32_t address, const std::vector<uint8_t>& data) {
  // Address and byte count each go as two bytes, high byte first; sixteen words give a count of
  // 0x0020, and an address above 0xFFFF keeps only its low 16 bits.
  std::string body{static_cast<char>(address >> 8), static_cast<char>(address),
                   static_cast<char>(data.size() >> 8), static_cast<char>(data.size())};
  body.append(data.begin(), data.end());
  // The body is escaped as the box's transcript escapes raw bytes.
  return "+$pf" + sim::EscapeForTrace(body) + "#OK";
}

// Each byte becomes a word sent 0xFF first, the same order WriteWordInfoBlock builds: 32 bytes for
// 16.
std::vector<uint8_t> InfoWords(const std::array<uint8_t, 16>& bytes) {
  std::vector<uint8_t> words;
  for (uint8_t b : bytes) {
    words.push_back(0xFF);
    words.push_back(b);
  }
  return words;
}

TEST(WriteWordInfoBlock, ErasesTheSectionAndSendsOnePacketOfSixteenWords) {
  SimHost host("Velmaris400");
  host.flash().infoBytes = Ascending(0x30);
  EnterIsp(host);
  EXPECT_TRUE(host.flash().WriteWordInfoBlock());
  // Power status 6 then 2 comes before the erase, the erase names the block's own range
  // 0x87f0-0x87ff, and the packet is one transcript line.
  EXPECT_EQ(Requests(host.box()),
            (Strings{"$set_status,0006#OK", "$set_status,0002#OK",
                     "$isp_erase_chip,87f0,87ff#OK", PacketLine(0x87F0, InfoWords(Ascending(0x30)))}));
  // Each word's second byte lands as the information byte; its first byte, at twice the word
  // address in the flash image, is 0xFF.
  for (uint32_t k = 0; k < 16; ++k) {
    EXPECT_EQ(host.box().infoByte(0x87F0 + k), 0x30 + k);
    EXPECT_EQ(host.box().flash()[2 * (0x87F0 + k)], 0xFF);
  }
  Strings lines = host.statusLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Info Erase "), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Erase Success!"), lines.end());
  EXPECT_EQ(lines.back(), "Info Write Success.... !! ");
  EXPECT_TRUE(host.messageTexts().empty());
  host.Port().ReleasePort();
}

// Even right after an "Erase Chip" of row 56, whose chip erase is a request
// for 0x0400-0x0401, the information erase asks for the block's own range
// and the chip's code stays.
TEST(WriteWordInfoBlock, InformationEraseIsNeverTheChipErase) {
  SimHost host("Velmaris700");
  // Code at word 0x1000, byte offset 2 * 0x1000 in the box's flash image, must survive the
  // information erase.
  const uint8_t code[2] = {0x12, 0x34};
  ASSERT_TRUE(host.box().setFlash(2 * 0x1000, code));
  host.flash().infoBytes = Ascending(0x50);
  // Setting the global chip-erase mode to 1 shows the step ignores it: the step passes its own
  // zero counter to EraseChipCmd.
  eraseChipMode = 1;
  EnterIsp(host);
  EXPECT_TRUE(host.flash().WriteWordInfoBlock());
  Strings requests = Requests(host.box());
  ASSERT_EQ(requests.size(), 4u);
  // 0x0400-0x040F is this row's information block of sixteen words.
  EXPECT_EQ(requests[2], "$isp_erase_chip,0400,040f#OK");
  EXPECT_EQ(eraseChipMode.load(), 1);
  EXPECT_EQ(host.box().flash()[2 * 0x1000], 0x12);
  EXPECT_EQ(host.box().infoByte(0x0400), 0x50);
  // The global outlives this test, so it is put back to 0 for the tests that follow.
  eraseChipMode = 0;
  host.Port().ReleasePort();
}

TEST(WriteWordInfoBlock, Failures) {
  struct Case {
    std::set<uint64_t> noReply;  // after set-device and ISP entry: 3, 4 power, 5 erase, 6 packet
    std::map<std::string, uint8_t> status;
    size_t requests;
    const char* message;
  };
  const Case cases[] = {
      {{5}, {}, 3, "Cannot erase information section"},
      {{}, {{"isp_erase_chip", 0x01}}, 3, "Cannot erase information section"},
      {{6}, {}, 4, "cannot receive data!#43"},
  };
  // Traced: losing request 5 drops the erase's reply after the two power requests, three in all;
  // an erase status 0x01 is not the row's erase-OK status; losing 6 drops the packet's reply,
  // hence #43.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    sim::Options options;
    options.faults.noReply = c.noReply;
    options.faults.status = c.status;
    SimHost host("Velmaris400", options);
    EnterIsp(host);
    EXPECT_FALSE(host.flash().WriteWordInfoBlock());
    EXPECT_EQ(Requests(host.box()).size(), c.requests);
    EXPECT_EQ(host.messageTexts(), Strings{c.message});
    host.Port().ReleasePort();
  }
}

// ------------------------------------------------------------ the checks

constexpr const char* kChip = "KoRIN2.4";  // block 0x1000-0x103F, pair at 0x103E/0x103F

TEST(FirstInfoCheck, ReadingsAndTheTrimQuestion) {
  struct Case {
    const char* name;
    bool infoBlank;
    std::vector<std::pair<uint32_t, uint8_t>> pair;  // trim bytes set on the chip
    std::set<uint64_t> noReply;
    int count;
    std::vector<MessageAnswer> answers;
    size_t reads;
    Strings messages;
    bool declined;
    bool lastReadOk;
  };
  // A blank block leaves the pair 0x103E/0x103F at FF, FF, which the question prints.
  const std::string bad = "Error: Ringcal Fail [FF, FF]\r\nContinue?";
  const Case cases[] = {
      {"bad pair, Yes: three readings, one question", true, {}, {}, 3,
       {MessageAnswer::Yes}, 48, {bad}, false, true},
      {"bad pair, No: declined after the first reading", true, {}, {}, 3,
       {MessageAnswer::No}, 16, {bad}, true, true},
      {"pair 00/FF is complementary", false, {{0x103E, 0x00}, {0x103F, 0xFF}}, {}, 3,
       {}, 48, {}, false, true},
      {"count 0 reads nothing", true, {}, {}, 0, {}, 0, {}, false, true},
      // A failed reading says nothing about the pair: no question.
      {"no reply to any reading", true, {}, {1, 2, 3}, 3, {}, 3,
       {"cannot receive data!#18", "cannot receive data!#18", "cannot receive data!#18"},
       false, false},
      {"only the last reading decides", false, {}, {1}, 2, {}, 17,
       {"cannot receive data!#18"}, false, true},
  };
  // Traces: with count 3 each reading is 16 reads, so Yes lets all three run (48) and asks once;
  // No declines after 16; lost replies 1, 2, 3 are each reading's first read, each shown and none
  // asked about; in the last case the first reading fails at once and the second's 16 reads make
  // 17.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Options options;
    options.infoBlank = c.infoBlank;
    SimHost host(kChip, options);
    for (const auto& [address, value] : c.pair) ASSERT_TRUE(host.box().setInfoByte(address, value));
    host.options().infoVerifyCount = c.count;
    host.ScriptAnswers(c.answers);
    EnterIsp(host);
    sim::Faults faults;  // counted from the box's start: set-device and ISP entry are 1, 2
    // The box counts from its start, so a check's n-th request is the box's n + 2.
    for (uint64_t n : c.noReply) faults.noReply.insert(n + 2);
    host.box().setFaults(faults);

    InfoCheckOutcome outcome = host.flash().FirstInfoCheck(200);
    EXPECT_EQ(outcome.declined, c.declined);
    EXPECT_EQ(outcome.lastReadOk, c.lastReadOk);
    EXPECT_EQ(Requests(host.box()).size(), c.reads);
    EXPECT_EQ(host.messageTexts(), c.messages);
    if (c.count > 0) {
      // Whenever a reading was asked for, the check leaves infoBackup equal to infoBytes.
      EXPECT_EQ(host.flash().infoBackup, host.flash().infoBytes);
    }
    host.Port().ReleasePort();
  }
}

// Each check has its own Yes: the second asks again after the first was
// answered Yes.
TEST(SecondInfoCheck, AsksItsOwnTrimQuestion) {
  sim::Options options;
  options.infoBlank = true;
  SimHost host(kChip, options);
  host.options().infoVerifyCount = 2;
  host.ScriptAnswers({MessageAnswer::Yes, MessageAnswer::Yes});
  EnterIsp(host);
  EXPECT_FALSE(host.flash().FirstInfoCheck(200).declined);
  InfoCheckOutcome second = host.flash().SecondInfoCheck();
  EXPECT_FALSE(second.declined);
  // Two checks of two readings, each of 16 reads, give 64 requests, and both questions are shown.
  EXPECT_EQ(Requests(host.box()).size(), 64u);
  EXPECT_EQ(host.messageTexts(), (Strings{"Error: Ringcal Fail [FF, FF]\r\nContinue?",
                                          "Error: Ringcal Fail [FF, FF]\r\nContinue?"}));
  host.Port().ReleasePort();
}

// A reading that differs from the one before it in the same check is shown
// (the bytes just read, then the bytes compared with); the check goes on.
TEST(InfoChecks, DifferentReadingsAreShown) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "second check" : "first check");
    HookedHost host(kChip);
    host.options().infoVerifyCount = 3;
    int lastReads = 0;
    // The first reading's last read is of 0x103F; right after it the box's byte at 0x1000 turns
    // 0x12, so reading 2 differs from reading 1 and reading 3 matches reading 2.
    host.onStatus = [&](const std::string& text) {
      if (text == ReadText(0x103F) && ++lastReads == 1) host.box().setInfoByte(0x1000, 0x12);
    };
    EnterIsp(host);
    InfoCheckOutcome outcome =
        second ? host.flash().SecondInfoCheck() : host.flash().FirstInfoCheck(200);
    EXPECT_FALSE(outcome.declined);
    // All three readings of 16 reads run; only the second differs from the one before it, so one
    // message, numbered 2 times.
    EXPECT_EQ(Requests(host.box()).size(), 48u);
    EXPECT_EQ(host.messageTexts(),
              Strings{"Info\r\n12 FF FF FF FF FF FF FF \r\nFF FF FF FF FF FF 7A 85 "
                      "\r\nInfo Backup\r\nFF FF FF FF FF FF FF FF \r\nFF FF FF FF FF FF 7A 85 "
                      "\r\n\r\n2 times: Read data is diferrent"});
    host.Port().ReleasePort();
  }
}

// A Stop ends a check before its next request, however many readings are
// left (here 2147483647), and the check says it was stopped: the target is
// powered off and the port released at once.
TEST(InfoChecks, StopEndsTheReadingsBeforeTheNextRequest) {
  HookedHost host("QZ3xxK");
  // The largest int: only the Stop can end these readings.
  host.options().infoVerifyCount = 2147483647;
  int reads = 0;
  host.onStatus = [&](const std::string& text) {
    // The stop is set at the 20th read; QZ3xxK's reading is 16 reads starting at 0x00-0x07, so
    // that is byte 3 of the second reading.
    if (text.rfind("$isp_read_if,", 0) == 0 && ++reads == 20) host.Flags().stopRequest = 1;
  };
  EnterIsp(host);
  const InfoCheckOutcome outcome = host.flash().FirstInfoCheck(0);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(outcome.declined);
  const Strings requests = Requests(host.box());
  // The 20th read is answered and no 21st read follows: the 21st request is power status 6.
  ASSERT_EQ(requests.size(), 21u);
  EXPECT_EQ(requests[19], ReadText(0x0003)) << "the 20th request: byte 3 of the second reading";
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  // portOpen at 0 shows the check released the port itself.
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_TRUE(host.messageTexts().empty());
}

TEST(RestoreInfo, PutsTheCopyBackWhenBytesOneToFifteenDiffer) {
  struct Case {
    size_t changedByte;
    bool restored;
  };
  // A difference in byte 0 alone leaves the block as it is; a change in byte 1 or 15 brings the
  // whole copy back.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{15, true}}) {
    SCOPED_TRACE(c.changedByte);
    SimHost host(kChip);
    host.flash().infoBackup = Ascending(0x30);
    host.flash().infoBytes = Ascending(0x30);
    host.flash().infoBytes[c.changedByte] = 0x99;
    const std::array<uint8_t, 16> before = host.flash().infoBytes;
    EXPECT_TRUE(host.flash().RestoreInfo(false));  // memory only: nothing is sent
    EXPECT_EQ(host.flash().infoBytes, c.restored ? Ascending(0x30) : before);
    EXPECT_TRUE(Requests(host.box()).empty());
  }
}

}  // namespace
}  // namespace inscribo
