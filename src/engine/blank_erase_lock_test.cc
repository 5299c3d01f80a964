// Blank check, erase and lock against the simulated box on a real
// pseudo-terminal: the requests the box received, the status lines, message
// boxes, result display and log lines the operator sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/log_kind.h"
#include "engine/testing/sim_host.h"

namespace inscribo {
namespace {

using testing::LogEntry;
using testing::SimHost;
using testing::Requests;
using testing::CountStartingWith;
using Strings = std::vector<std::string>;

// Matches whole entries only, so a status line carrying a suffix such as " ==> Lock Success!" does
// not count as its bare request text.
bool Contains(const Strings& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// Every operation ends with the port released, busy cleared and one log line.
void ExpectEnded(SimHost& host, int kind, const std::string& result) {
  // portOpen reading 0 shows the port released on the failure paths as well as on a pass.
  EXPECT_EQ(host.Port().portOpen.load(), 0);
  EXPECT_EQ(host.Flags().busy.load(), 0);
  // Compares the whole log, so it fits a host that has run a single operation; tests that run
  // twice on one host check logLines().back() instead.
  EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kind, result}}));
}

// ---------------------------------------------------------------- blank check

TEST(BlankCheck, ErasedChipReadInSixteenByteBlocks) {
  SimHost host("QZ3xxK");  // 0x4000 bytes of flash, no data EEPROM
  ASSERT_TRUE(host.Run(Operation::Blank));

  Strings requests = Requests(host.box());
  // 0x4000 / 16 gives 1024 reads; the other three requests are set-device, ISP entry (status 0002)
  // and the power-off (0006).
  ASSERT_EQ(requests.size(), 1024u + 3u);
  EXPECT_EQ(requests[0], "$SD,00a0#OK");
  EXPECT_EQ(requests[1], "$set_status,0002#OK");
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_flash,"), 1024u);
  EXPECT_EQ(requests[2], "$isp_read_flash,0000,0010#OK");
  EXPECT_EQ(requests[3], "$isp_read_flash,0010,0010#OK");
  // The last read starts at 0x4000 - 0x10 = 0x3ff0, so no block runs past the end of flash.
  EXPECT_EQ(requests[1025], "$isp_read_flash,3ff0,0010#OK");
  EXPECT_EQ(requests[1026], "$set_status,0006#OK");

  Strings lines = host.statusLines();
  // Each request text also shows up as a status line, the last read's included.
  EXPECT_TRUE(Contains(lines, "$isp_read_flash,3ff0,0010#OK"));
  EXPECT_TRUE(Contains(lines, "Blank test success !"));
  // rfind at position 0 is a starts-with test, since the end-time text after the dash changes from
  // run to run.
  EXPECT_EQ(lines.back().rfind("Target Power Off Success. [end time] - ", 0), 0u);
  std::vector<int> progress = host.progress();
  // 1024 per-block values plus one final reset to 0.
  ASSERT_EQ(progress.size(), 1025u);
  EXPECT_EQ(progress[1023], 999);  // 0x3ff0 * 1000 / 0x4000
  // The loop never reports 1000 because each value comes from a block's start address; the bar is
  // then reset to 0.
  EXPECT_EQ(progress.back(), 0);
  EXPECT_TRUE(host.messageTexts().empty());
  EXPECT_TRUE(host.resultDisplays().empty());
  ExpectEnded(host, kLogBlank, "pass");
}

// Every row of the families that erase to 0x00 (rows 32, 46, 69 and 70 of
// them) expects 0x00 in its code area, as its chip erases to: a byte 0xFF
// there is not blank.
TEST(BlankCheck, CodeAreaErasedToZero) {
  for (const char* name : {"ZEPH1.0", "Tesmar1.0-RX", "KoRIN221", "KoRIN222"}) {
    SCOPED_TRACE(name);
    SimHost host(name);
    const uint32_t blocks = device::row(*device::findByName(name)).deviceEnd() / 16;
    ASSERT_TRUE(host.Run(Operation::Blank));
    EXPECT_TRUE(host.messageTexts().empty());
    // Every block of these four rows is read with the flash command, one request per 16 bytes of
    // deviceEnd, so none of them has a data-EEPROM area.
    EXPECT_EQ(CountStartingWith(Requests(host.box()), "$isp_read_flash,"), blocks);
    EXPECT_EQ(host.logLines(), (std::vector<LogEntry>{{kLogBlank, "pass"}}));

    const uint8_t erasedHigh[] = {0xFF};
    // 0x123 lies in the block at 0x120, and the message names the block's start address, not the
    // byte's.
    ASSERT_TRUE(host.box().setFlash(0x123, erasedHigh));
    ASSERT_TRUE(host.Run(Operation::Blank));
    EXPECT_EQ(host.messageTexts(),
              Strings{"blank fail at address[0x120] response[0x84] data[0xFF]."});
    // back() because the log now holds the lines of both runs.
    EXPECT_EQ(host.logLines().back(), (LogEntry{kLogBlank, "fail"}));
  }
}

// A reply too short for its 16 bytes is a failed read, however its missing
// bytes would decode: here they would read as 0x00, this row's erased value.
TEST(BlankCheck, AShortReplyIsAFailedReadNotAnErasedBlock) {
  // Truncates each flash-read reply to 3 or to 4 + 2*15 + 1 of the simulator's shortReply length;
  // both fall short of a whole 16-byte block.
  for (size_t keep : {size_t{3}, size_t{4 + 2 * 15 + 1}}) {
    SCOPED_TRACE(keep);
    sim::Options options;
    options.faults.shortReply["isp_read_flash"] = keep;
    SimHost host("ZEPH1.0", options);
    ASSERT_TRUE(host.Run(Operation::Blank));
    // The status still decodes as 0x84, the flash-data code, so only the length check turns this
    // into a read failure.
    EXPECT_EQ(host.messageTexts(), Strings{"read fail at address[0x0] response[0x84]."});
    // The step stops on the first block; no later block is requested.
    EXPECT_EQ(CountStartingWith(Requests(host.box()), "$isp_read_flash,"), 1u);
    ExpectEnded(host, kLogBlank, "fail");
  }
}

TEST(BlankCheck, ByteNotErasedFailsWithoutPowerOff) {
  SimHost host("QZ3xxK");
  const uint8_t data[] = {0x5A};
  // 0x2345 lies in block 0x2340, which is also the last request sent: reading stops at the failing
  // block.
  ASSERT_TRUE(host.box().setFlash(0x2345, data));
  ASSERT_TRUE(host.Run(Operation::Blank));

  EXPECT_EQ(host.messageTexts(),
            Strings{"blank fail at address[0x2340] response[0x84] data[0x5A]."});
  Strings requests = Requests(host.box());
  EXPECT_EQ(requests.back(), "$isp_read_flash,2340,0010#OK");
  // A blank failure sends no power-off request, since only a pass powers the target off; the port
  // is still released, as ExpectEnded checks.
  EXPECT_EQ(CountStartingWith(requests, "$set_status,0006"), 0u);
  EXPECT_FALSE(Contains(host.statusLines(), "Blank test success !"));
  EXPECT_EQ(host.progress().back(), 0);
  EXPECT_TRUE(host.resultDisplays().empty());
  ExpectEnded(host, kLogBlank, "fail");
}

// Row 2: 0x0000-0xF7FF is code, 0xF800-0xFFFF data EEPROM read with its own
// command and status.
TEST(BlankCheck, DataEepromAreaOfRowTwo) {
  SimHost host("KORIN2.0");
  ASSERT_TRUE(host.Run(Operation::Blank));
  Strings requests = Requests(host.box());
  // 0xF800 / 16 = 0xF80 code blocks, and 0x800 / 16 = 0x80 data-EEPROM blocks.
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_flash,"), 0xF80u);
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_eeprom,"), 0x80u);
  auto firstEeprom = std::find(requests.begin(), requests.end(), "$isp_read_eeprom,f800,0010#OK");
  ASSERT_NE(firstEeprom, requests.end());
  // The command switches exactly where the code area ends: the block just before 0xF800 is the
  // flash read of 0xf7f0.
  EXPECT_EQ(*(firstEeprom - 1), "$isp_read_flash,f7f0,0010#OK");
  // The last request is the power-off, so the one before it is the final data-EEPROM block.
  EXPECT_EQ(requests[requests.size() - 2], "$isp_read_eeprom,fff0,0010#OK");
  EXPECT_TRUE(host.messageTexts().empty());
  ExpectEnded(host, kLogBlank, "pass");
}

// Every byte of a data-EEPROM block is judged, not only the first.
TEST(BlankCheck, DataEepromByteInsideBlockIsJudged) {
  SimHost host("KORIN2.0");
  const uint8_t data[] = {0x12};
  // setFlash reaches the data-EEPROM area too; 0xF80D is byte 13 of the block at 0xF800, so a
  // check of the first byte alone would let it pass.
  ASSERT_TRUE(host.box().setFlash(0xF80D, data));
  ASSERT_TRUE(host.Run(Operation::Blank));
  EXPECT_EQ(host.messageTexts(),
            Strings{"blank fail at address[0xF800] response[0x87] data[0x12]."});
  EXPECT_EQ(Requests(host.box()).back(), "$isp_read_eeprom,f800,0010#OK");
  ExpectEnded(host, kLogBlank, "fail");
}

TEST(BlankCheck, RepliesThatAreNotBlankData) {
  struct Case {
    const char* name;
    sim::Options options;
    std::string message;
    size_t requests;  // requests the box received
  };
  sim::Options locked;
  locked.locked = true;
  sim::Options failed;
  // Status 0xFF in place of the flash-data reply.
  failed.faults.status["isp_read_flash"] = 0xFF;
  sim::Options eepromStatus;  // data-EEPROM status for a code-area read
  // 0x87 is accepted only for a data-EEPROM read; on a code-area address it counts as a read
  // failure, not as a blank result.
  eepromStatus.faults.status["isp_read_flash"] = 0x87;
  sim::Options lost;
  // noReply counts requests from 1: the fifth is the third block read (0x20), after set-device,
  // ISP entry and two answered reads.
  lost.faults.noReply = {5};
  // The first three cases stop after set-device, ISP entry and the first read, with no power-off
  // request.
  const Case cases[] = {
      {"locked", locked, "read fail at address[0x0] response[0xfe] Locking.", 3},
      {"failed", failed, "read fail at address[0x0] response[0xFF].", 3},
      {"eeprom status", eepromStatus, "read fail at address[0x0] response[0x87].", 3},
      {"no reply", lost, "cannot receive data!#9", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimHost host("QZ3xxK", c.options);
    ASSERT_TRUE(host.Run(Operation::Blank));
    EXPECT_EQ(host.messageTexts(), Strings{c.message});
    EXPECT_EQ(Requests(host.box()).size(), c.requests);
    ExpectEnded(host, kLogBlank, "fail");
  }
}

TEST(BlankCheck, WordFamilyFromWord0x1000) {
  SimHost host("Velmaris500");  // 0x4E00 + 0x800 words
  ASSERT_TRUE(host.Run(Operation::Blank));
  Strings requests = Requests(host.box());
  EXPECT_EQ(requests[0], "$SD,0096#OK");
  // 0x4E00 + 0x800 = 0x5600 words, and reading starts at word 0x1000: (0x5600 - 0x1000) / 16 =
  // 1120 reads, the last at 0x55f0.
  EXPECT_EQ(requests[2], "$isp_read_flash,1000,0010#OK");
  EXPECT_EQ(CountStartingWith(requests, "$isp_read_flash,"), (0x5600u - 0x1000u) / 16u);
  EXPECT_EQ(requests[requests.size() - 2], "$isp_read_flash,55f0,0010#OK");
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  EXPECT_TRUE(Contains(host.statusLines(), "Blank test success !"));
  ExpectEnded(host, kLogBlank, "pass");
}

TEST(BlankCheck, WordFamilyLowByteNotErased) {
  SimHost host("Velmaris500");
  const uint8_t data[] = {0x12};
  // setFlash takes a byte address and each word takes two bytes, high first, so 2 * 0x2003 + 1 is
  // the low byte of word 0x2003.
  ASSERT_TRUE(host.box().setFlash(2 * 0x2003 + 1, data));  // low byte of word 0x2003
  ASSERT_TRUE(host.Run(Operation::Blank));
  // 0x2000 is the word at which the failing 16-word block starts.
  EXPECT_EQ(host.messageTexts(),
            Strings{"blank fail at address[0x2000] response[0x84] data[0x12]."});
  ExpectEnded(host, kLogBlank, "fail");
}

TEST(BlankCheck, StopPowersOffAndFails) {
  SimHost host("QZ3xxK");
  ASSERT_TRUE(host.OpenPort());
  ASSERT_TRUE(host.flash().Start(Operation::Blank));
  // Waiting for 12 requests puts the stop inside the read loop, after set-device, ISP entry and
  // ten reads.
  ASSERT_TRUE(host.box().WaitForRequests(12, std::chrono::seconds(10)));
  host.Flags().stopRequest = 1;
  // Waits for the operation thread to go idle and joins it before the results are read, so no
  // later request can slip in.
  ASSERT_TRUE(host.flash().WaitIdle(std::chrono::seconds(30)));
  host.flash().Join();

  Strings requests = Requests(host.box());
  EXPECT_LT(requests.size(), 1027u);
  // A stop, unlike a blank failure, powers the target off exactly once and shows no message box.
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  EXPECT_EQ(CountStartingWith(requests, "$set_status,0006"), 1u);
  EXPECT_TRUE(host.messageTexts().empty());
  EXPECT_EQ(host.progress().back(), 0);
  ExpectEnded(host, kLogBlank, "fail");
}

TEST(BlankCheck, FailedSetUpReadsNothing) {
  sim::Options options;
  // 0x91 refuses set-device: nothing more is sent, and the status line shows the code in hex.
  options.faults.status["SD"] = 0x91;
  SimHost host("QZ3xxK", options);
  ASSERT_TRUE(host.Run(Operation::Blank));
  EXPECT_EQ(Requests(host.box()), Strings{"$SD,00a0#OK"});
  EXPECT_EQ(host.statusLines().back(), "set device fail[91]");
  ExpectEnded(host, kLogBlank, "fail");
}

// ---------------------------------------------------------------------- erase

TEST(Erase, RequestsPerModel) {
  struct Case {
    const char* device;
    int chipMode;
    Strings requests;
    std::string lastStatusLine;  // before the power-off line
  };
  // The leading space belongs to the main erase's running line; the success suffix is appended to
  // that line.
  const std::string ok = " erase running... ==> Erase Success!";
  // KORIN2.0 erases up to ffff, its data-EEPROM area included, since the range ends at deviceEnd -
  // 1; Velmaris500 erases 0x8000-0x8400 first and then the words from 0x1000; Velmaris300S adds
  // the option area and therefore a second success suffix; chip mode 1 sends isp_all_erase only on
  // the QZ3xxM and QZ800 rows.
  const Case cases[] = {
      {"KORIN2.0", 0,
       {"$SD,0081#OK", "$set_status,0002#OK", "$isp_erase_chip,0000,ffff#OK",
        "$set_status,0006#OK"},
       ok},
      {"Velmaris500", 0,
       {"$SD,0096#OK", "$set_status,0002#OK", "$isp_erase_chip,8000,8400#OK",
        "$isp_erase_chip,1000,55ff#OK", "$set_status,0006#OK"},
       ok},
      {"Velmaris700", 1,
       {"$SD,0096#OK", "$set_status,0002#OK", "$isp_erase_chip,0400,0401#OK",
        "$set_status,0006#OK"},
       ok},
      {"Velmaris700", 0,
       {"$SD,0096#OK", "$set_status,0002#OK", "$isp_erase_chip,1000,43ff#OK",
        "$set_status,0006#OK"},
       ok},
      {"Velmaris300S", 0,
       {"$SD,0092#OK", "$set_status,0002#OK", "$isp_erase_chip,0000,7fff#OK",
        "$isp_erase_chip,fef0,feff#OK", "$set_status,0006#OK"},
       ok + " ==> Erase Success!"},
      {"QZ3xxM", 1,
       {"$SD,00a1#OK", "$set_status,0002#OK", "$isp_all_erase#OK", "$set_status,0006#OK"},
       ok},
      {"QZ3xxM", 0,
       {"$SD,00a1#OK", "$set_status,0002#OK", "$isp_erase_chip,0000,3fff#OK",
        "$set_status,0006#OK"},
       ok},
      {"QZ800", 1,
       {"$SD,00a1#OK", "$set_status,0002#OK", "$isp_all_erase#OK", "$set_status,0006#OK"},
       ok},
      {"QZ3xxK", 1,  // chip erase without a whole-chip command: the range erase
       {"$SD,00a0#OK", "$set_status,0002#OK", "$isp_erase_chip,0000,3fff#OK",
        "$set_status,0006#OK"},
       ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " chip mode " + std::to_string(c.chipMode));
    // eraseChipMode is shared state rather than a host setting; each case sets it because a run
    // can clear it (see SpecialChipEraseClearsTheFlag).
    eraseChipMode = c.chipMode;
    SimHost host(c.device);
    ASSERT_TRUE(host.Run(Operation::Erase));
    EXPECT_EQ(Requests(host.box()), c.requests);
    Strings lines = host.statusLines();
    ASSERT_GE(lines.size(), 2u);
    // The line before the power-off line; any pre-erase lines come earlier.
    EXPECT_EQ(lines[lines.size() - 2], c.lastStatusLine);
    EXPECT_EQ(lines.back().rfind("Target Power Off Success. [end time] - ", 0), 0u);
    EXPECT_TRUE(host.messageTexts().empty());
    EXPECT_TRUE(host.resultDisplays().empty());
    ExpectEnded(host, kLogErase, "pass");
  }
}

TEST(Erase, PreEraseShowsItsOwnLines) {
  eraseChipMode = 0;
  SimHost host("Velmaris500");
  ASSERT_TRUE(host.Run(Operation::Erase));
  Strings lines = host.statusLines();
  // The pre-erase's running line has no leading space, which tells it apart from the main erase's
  // " erase running...".
  auto running = std::find(lines.begin(), lines.end(), "erase running...");
  ASSERT_NE(running, lines.end());
  ASSERT_LT(running + 2, lines.end());
  EXPECT_EQ(*(running + 1), "Erase Success!");
  EXPECT_EQ(*(running + 2), " erase running...");
}

// The special text of row 56 clears the chip-erase flag; pressing Erase Chip
// again sets it anew and the same text goes out again.
TEST(Erase, SpecialChipEraseClearsTheFlag) {
  SimHost host("Velmaris700");
  // Both runs share one host; the transcript is cleared so that index 2 is the current run's erase
  // request.
  for (int run = 0; run < 2; ++run) {
    eraseChipMode = 1;
    host.box().clearTranscript();
    ASSERT_TRUE(host.Run(Operation::Erase));
    // The flag reads 0 after each run, so the second run's special text comes only from setting it
    // to 1 again.
    EXPECT_EQ(eraseChipMode.load(), 0);
    EXPECT_EQ(Requests(host.box())[2], "$isp_erase_chip,0400,0401#OK");
  }
}

TEST(Erase, ErasesTheChip) {
  eraseChipMode = 0;
  SimHost host("QZ3xxK");
  const uint8_t data[] = {0x11, 0x22, 0x33};
  ASSERT_TRUE(host.box().setFlash(0x100, data));
  ASSERT_TRUE(host.Run(Operation::Erase));
  std::vector<uint8_t> flash = host.box().flash();
  // Every flash byte reads 0xFF, not only the three written; the following blank check passes, so
  // this row's erased value is also 0xFF.
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t b) { return b == 0xFF; }));
  ASSERT_TRUE(host.Run(Operation::Blank));
  EXPECT_EQ(host.logLines().back(), (LogEntry{kLogBlank, "pass"}));
}

TEST(Erase, Refused) {
  struct Case {
    const char* device;
    uint8_t status;
    std::string line;
  };
  const Case cases[] = {
      {"QZ3xxK", 0x01, " erase running... ==> Auto Calibration fail!"},
      {"QZ3xxK", 0xFD, "erase fail[FD]"},
      // Row 2 completes an erase with 0x82; the other code is a refusal.
      {"KORIN2.0", 0x8A, "erase fail[8A]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.status));
    eraseChipMode = 0;
    sim::Options options;
    // The fault replaces the erase reply's status: 0x01 appends the calibration message to the
    // running line, any other code gives the bare "erase fail[..]" line in upper-case hex.
    options.faults.status["isp_erase_chip"] = c.status;
    SimHost host(c.device, options);
    ASSERT_TRUE(host.Run(Operation::Erase));
    EXPECT_EQ(host.statusLines().back(), c.line);
    EXPECT_EQ(CountStartingWith(Requests(host.box()), "$isp_erase_chip,"), 1u);
    // A refused erase sends no power-off; the failure shows in the status line and the FAIL
    // display, not in a message box.
    EXPECT_EQ(CountStartingWith(Requests(host.box()), "$set_status,0006"), 0u);
    EXPECT_TRUE(host.messageTexts().empty());
    EXPECT_EQ(host.resultDisplays(), Strings{"FAIL"});
    ExpectEnded(host, kLogErase, "fail");
  }
}

// A lost erase reply is waited for as long as the model's erase takes
// (time-outs run ten times faster here), and then reported by its number.
TEST(Erase, NoReplyWaitsTheModelsEraseTime) {
  struct Case {
    const char* device;
    uint64_t lostRequest;
    std::string message;
    std::chrono::milliseconds atLeast;
  };
  // Request 3 is the main erase for most rows, but for Velmaris500 it is the pre-erase, reported
  // as #13; for Velmaris300S request 4 is the option-area erase, sent after the main erase
  // succeeded.
  const Case cases[] = {
      {"KORIN2.0", 3, "cannot receive data!#14", std::chrono::milliseconds(800)},
      {"Ferrolin110", 3, "cannot receive data!#14", std::chrono::milliseconds(4000)},
      {"Velmaris500", 3, "cannot receive data!#13", std::chrono::milliseconds(800)},
      {"Velmaris300S", 4, "cannot receive data!#14", std::chrono::milliseconds(800)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    eraseChipMode = 0;
    sim::Options options;
    options.faults.noReply = {c.lostRequest};
    SimHost host(c.device, options);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(host.Run(Operation::Erase));
    // The lower bound on the wait shows the row's own erase time-out is used, longer for
    // Ferrolin110.
    EXPECT_GE(std::chrono::steady_clock::now() - start, c.atLeast);
    EXPECT_EQ(host.messageTexts(), Strings{c.message});
    // Nothing follows the lost reply, not even a power-off request.
    EXPECT_EQ(Requests(host.box()).size(), c.lostRequest);
    EXPECT_EQ(host.resultDisplays(), Strings{"FAIL"});
    ExpectEnded(host, kLogErase, "fail");
  }
}

TEST(Erase, FailedSetDevice) {
  sim::Options options;
  options.faults.noReply = {1};
  SimHost host("QZ3xxK", options);
  ASSERT_TRUE(host.Run(Operation::Erase));
  // A lost set-device reply produces this message box, and the erase never starts.
  EXPECT_EQ(host.messageTexts(), Strings{"ERROR : Check the Pavlix"});
  EXPECT_EQ(host.resultDisplays(), Strings{"FAIL"});
  ExpectEnded(host, kLogErase, "fail");
}

// Inside the Auto sequence the erase leaves the information checks to Auto.
TEST(Erase, NoInformationChecksWhileAutoRuns) {
  eraseChipMode = 0;
  SimHost host("QZ3xxK");
  host.options().InfoVerify = 1;
  // autoRunning is set on the flash thread itself; with it the erase skips the readings even
  // though InfoVerify asks for them.
  host.flash().autoRunning = 1;
  ASSERT_TRUE(host.Run(Operation::Erase));
  // No isp_read_if request at all: the four requests match a plain erase.
  EXPECT_EQ(Requests(host.box()),
            (Strings{"$SD,00a0#OK", "$set_status,0002#OK", "$isp_erase_chip,0000,3fff#OK",
                     "$set_status,0006#OK"}));
  ExpectEnded(host, kLogErase, "pass");
}

// With InfoVerify the block is read before and after the erase, and ISP mode
// is entered once for the readings and once more for the erase.
TEST(Erase, InformationChecksAroundTheErase) {
  eraseChipMode = 0;
  SimHost host("QZ3xxK");
  host.options().InfoVerify = 1;
  // Two scripted Yes answers, so a question raised by either reading lets the erase go on.
  host.ScriptAnswers({MessageAnswer::Yes, MessageAnswer::Yes});
  ASSERT_TRUE(host.Run(Operation::Erase));
  // Three readings of the 16-byte block before the erase, three after.
  Strings all = Requests(host.box());
  auto erase = std::find(all.begin(), all.end(), "$isp_erase_chip,0000,3fff#OK");
  ASSERT_NE(erase, all.end());
  EXPECT_EQ(CountStartingWith(Strings(all.begin(), erase), "$isp_read_if,"), 48u);
  EXPECT_EQ(CountStartingWith(Strings(erase, all.end()), "$isp_read_if,"), 48u);
  // Dropping the isp_read_if requests leaves the rest to compare in order: ISP entry twice, then
  // the erase, then the power-off.
  Strings requests;
  for (const std::string& r : all) {
    if (r.rfind("$isp_read_if,", 0) != 0) requests.push_back(r);
  }
  EXPECT_EQ(requests, (Strings{"$SD,00a0#OK", "$set_status,0002#OK", "$set_status,0002#OK",
                               "$isp_erase_chip,0000,3fff#OK", "$set_status,0006#OK"}));
  ExpectEnded(host, kLogErase, "pass");
}

// No to the trim question before the erase ends it: the chip is not erased.
TEST(Erase, DeclinedTrimQuestionKeepsTheChip) {
  eraseChipMode = 0;
  sim::Options options;
  options.infoBlank = true;  // trim pair reads 0xFF, 0xFF
  SimHost host("QZ3xxK", options);
  host.options().InfoVerify = 1;
  const uint8_t data[] = {0x42};
  ASSERT_TRUE(host.box().setFlash(0x10, data));
  ASSERT_TRUE(host.Run(Operation::Erase));  // unscripted: answered No
  // The blank trim pair raises this question before the erase; the No answer ends the step before
  // any erase request.
  EXPECT_EQ(host.messageTexts(), Strings{"Error: Ringcal Fail [FF, FF]\r\nContinue?"});
  EXPECT_EQ(CountStartingWith(Requests(host.box()), "$isp_erase_chip,"), 0u);
  // The byte written before the run survives, so the chip is left untouched.
  EXPECT_EQ(host.box().flash()[0x10], 0x42);
  EXPECT_EQ(host.resultDisplays(), Strings{"FAIL"});
  ExpectEnded(host, kLogErase, "fail");
}

// A row that keeps its information block writes it back before the readings.
TEST(Erase, RestoringRowWritesTheBlockFirst) {
  eraseChipMode = 0;
  SimHost host("KORIN2.0");
  host.options().InfoVerify = 1;
  host.ScriptAnswers({MessageAnswer::Yes, MessageAnswer::Yes});
  ASSERT_TRUE(host.Run(Operation::Erase));
  Strings requests = Requests(host.box());
  auto firstWrite = std::find_if(requests.begin(), requests.end(), [](const std::string& r) {
    return r.rfind("$isp_write_if,", 0) == 0;
  });
  auto firstRead = std::find_if(requests.begin(), requests.end(), [](const std::string& r) {
    return r.rfind("$isp_read_if,", 0) == 0;
  });
  auto erase = std::find(requests.begin(), requests.end(), "$isp_erase_chip,0000,ffff#OK");
  ASSERT_NE(firstWrite, requests.end());
  ASSERT_NE(erase, requests.end());
  EXPECT_EQ(requests[1], "$set_status,0002#OK");
  // The block is written before the first reading, and the readings come before the erase.
  EXPECT_LT(firstWrite, firstRead);
  EXPECT_LT(firstRead, erase);
  // The erase follows directly on the second ISP entry.
  EXPECT_EQ(*(erase - 1), "$set_status,0002#OK");
  EXPECT_EQ(requests.back(), "$set_status,0006#OK");
  ExpectEnded(host, kLogErase, "pass");
}

// ----------------------------------------------------------------------- lock

TEST(Lock, VerdictFollowsTheBoxsAnswer) {
  struct Case {
    const char* name;
    int status;  // -1: the box's own answer (0x88)
    Strings messages;
    std::string result;
  };
  // Both 0x88 and 0x00 count as locked; 0xFE, which on reads marks a locked chip, is an ordinary
  // refusal here, and 0xFD means an address failure here, unlike in the erase.
  const Case cases[] = {
      {"locked 0x88", -1, {}, "pass"},
      {"locked 0x00", 0x00, {}, "pass"},
      {"program time", 0xFC, {"program time addr[0x0000] fail"}, "fail"},
      {"address", 0xFD, {"address addr[0x0000] fail"}, "fail"},
      {"chip locked", 0xFE, {"lock fail[FE]"}, "fail"},
  };
  // QZ3xxK's lock request; it appears as a status line whatever the verdict, with the success
  // suffix only on a pass.
  const std::string lockText = "$isp_write_if,2710,FF00,00fc#OK";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Options options;
    if (c.status >= 0) options.faults.status["isp_write_if"] = static_cast<uint8_t>(c.status);
    SimHost host("QZ3xxK", options);
    ASSERT_TRUE(host.Run(Operation::Lock));
    // Every case ends with the power-off request, the failures included.
    EXPECT_EQ(Requests(host.box()),
              (Strings{"$SD,00a0#OK", "$set_status,0002#OK", lockText, "$set_status,0006#OK"}));
    EXPECT_EQ(host.messageTexts(), c.messages);
    EXPECT_TRUE(Contains(host.statusLines(), lockText));
    EXPECT_EQ(Contains(host.statusLines(), lockText + " ==> Lock Success!"), c.result == "pass");
    EXPECT_TRUE(host.resultDisplays().empty());
    // Progress may never have been reported; when it was, it ends at 0.
    EXPECT_EQ(host.progress().empty() ? 0 : host.progress().back(), 0);
    ExpectEnded(host, kLogLock, c.result);
  }
}

TEST(Lock, LocksTheSimulatedChip) {
  SimHost host("KORIN2.0");
  ASSERT_TRUE(host.Run(Operation::Lock));
  // The lock text depends on the row; KORIN2.0's carries other arguments than QZ3xxK's.
  EXPECT_EQ(Requests(host.box())[2], "$isp_write_if,00c7,0000,00ff#OK");
  EXPECT_TRUE(host.box().locked());
  ExpectEnded(host, kLogLock, "pass");
  // A locked chip fails the blank check.
  ASSERT_TRUE(host.Run(Operation::Blank));
  // The lock persists in the simulated box, so the blank check's first read gets 0xfe.
  EXPECT_EQ(host.messageTexts(),
            Strings{"read fail at address[0x0] response[0xfe] Locking."});
}

TEST(Lock, NoReply) {
  sim::Options options;
  // Request 3 is the lock request itself.
  options.faults.noReply = {3};
  SimHost host("QZ3xxK", options);
  ASSERT_TRUE(host.Run(Operation::Lock));
  EXPECT_EQ(host.messageTexts(), Strings{"cannot receive data!#10"});
  // Even without the box's answer the target is powered off before the port is released.
  EXPECT_EQ(Requests(host.box()).back(), "$set_status,0006#OK");
  ExpectEnded(host, kLogLock, "fail");
}

TEST(Lock, FailedSetUpSendsNoLock) {
  struct Case {
    const char* name;
    sim::Options options;
    Strings requests;
  };
  sim::Options noDevice;
  // A lost set-device reply ends the step with that single request and no power-off.
  noDevice.faults.noReply = {1};
  sim::Options refusedMode;
  // 0x00 refuses both set_status requests; after the refused ISP entry only the power-off goes
  // out, never the lock request.
  refusedMode.faults.status["set_status"] = 0x00;
  const Case cases[] = {
      {"set device", noDevice, {"$SD,00a0#OK"}},
      {"isp entry", refusedMode,
       {"$SD,00a0#OK", "$set_status,0002#OK", "$set_status,0006#OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimHost host("QZ3xxK", c.options);
    ASSERT_TRUE(host.Run(Operation::Lock));
    EXPECT_EQ(Requests(host.box()), c.requests);
    // Neither failed set-up leaves the simulated chip locked.
    EXPECT_FALSE(host.box().locked());
    ExpectEnded(host, kLogLock, "fail");
  }
}

}  // namespace
}  // namespace inscribo
