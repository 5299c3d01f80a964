// Auto through the main window against the simulated box: the production
// chain in one pass of the box, as the operator starts it with the "&Auto"
// button and the options of the settings file.
#include <gtest/gtest.h>

#include "window_box_fixture.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

// QZ3xxK: 16 KiB flash, 64-byte packets, erase status 0x8A.
constexpr char kDevice[] = "QZ3xxK";
// Settings text with erase, write and verify on, and blank check and lock off.
constexpr char kEraseWriteVerify[] =
    "Erase=1\nWrite=1\nVerify=1\nBlank=0\nLock=0\nmHexAutoReload=1\n";

class AutoWindowTest : public WindowBoxTest {
 protected:
  // Data in 0x0000-0x00BF and 0x0200-0x023F; the erased gap between them is
  // neither programmed nor read back.
  std::vector<uint8_t> MakeImage() {
    // The 16 KiB image starts erased at 0xFF. 0xC0 bytes from 0x0000 make three 64-byte packets,
    // and 0x40 bytes at 0x0200 make one.
    std::vector<uint8_t> image(0x4000, 0xFF);
    const std::vector<uint8_t> pattern = PatternBytes(0x4000, 3);
    std::copy(pattern.begin(), pattern.begin() + 0xC0, image.begin());
    std::copy(pattern.begin() + 0x200, pattern.begin() + 0x240, image.begin() + 0x200);
    return image;
  }
  // The caller keeps at + n within image.
  std::vector<uint8_t> Slice(const std::vector<uint8_t>& image, uint32_t at, uint32_t n) {
    return std::vector<uint8_t>(image.begin() + at, image.begin() + at + n);
  }
};

TEST_F(AutoWindowTest, EraseWriteVerifyRunsInOnePassOfTheBoxAndPasses) {
  const std::vector<uint8_t> image = MakeImage();
  StartWithBox(kDevice, kEraseWriteVerify, {}, MakeImageFile("auto.hex", image));
  // Non-erased bytes at 0x3000 lie outside the file's data, so the flash equalling image
  // afterwards shows the erase reached them.
  ASSERT_TRUE(box->setFlash(0x3000, std::vector<uint8_t>(16, 0x55)));  // old contents
  PortOpenCounter opens(box->portPath());
  ASSERT_TRUE(opens.ok());

  RunOperation(kAuto);

  // Set device, ISP entry (status 2), erase of 0000-3fff and four packets come first. Then verify
  // reads only the written ranges in 0x10-byte steps: 0xC0/0x10 = 12 reads, then 0x40/0x10 = 4.
  // Last comes power off (status 6).
  const std::vector<std::string> expected = {
      "> $SD,00a0#OK",
      "> $set_status,0002#OK",
      "> $isp_erase_chip,0000,3fff#OK",
      PacketLine(0x0000, Slice(image, 0x0000, 64)),
      PacketLine(0x0040, Slice(image, 0x0040, 64)),
      PacketLine(0x0080, Slice(image, 0x0080, 64)),
      PacketLine(0x0200, Slice(image, 0x0200, 64)),
      "> $isp_read_flash,0000,0010#OK", "> $isp_read_flash,0010,0010#OK",
      "> $isp_read_flash,0020,0010#OK", "> $isp_read_flash,0030,0010#OK",
      "> $isp_read_flash,0040,0010#OK", "> $isp_read_flash,0050,0010#OK",
      "> $isp_read_flash,0060,0010#OK", "> $isp_read_flash,0070,0010#OK",
      "> $isp_read_flash,0080,0010#OK", "> $isp_read_flash,0090,0010#OK",
      "> $isp_read_flash,00a0,0010#OK", "> $isp_read_flash,00b0,0010#OK",
      "> $isp_read_flash,0200,0010#OK", "> $isp_read_flash,0210,0010#OK",
      "> $isp_read_flash,0220,0010#OK", "> $isp_read_flash,0230,0010#OK",
      "> $set_status,0006#OK",
  };
  EXPECT_EQ(Requests(), expected);
  EXPECT_EQ(opens.opens(), 1) << "the port is opened once for the whole chain";
  EXPECT_EQ(opens.closes(), 1);

  EXPECT_EQ(box->flash(), image) << "the chip was erased and holds the file's bytes";
  EXPECT_EQ(Text(kResult), "PASS");
  EXPECT_EQ(Text(kStatusLine).rfind("Target Power Off Success. [end time] - ", 0), 0u)
      << Text(kStatusLine);
  EXPECT_EQ(LastLogLine(), LogLine("AUTO :pass"));
  // The streamed text is evaluated only on failure, and then names the first box shown.
  EXPECT_TRUE(responder->Boxes().empty()) << responder->Boxes()[0].text;
  ExpectWindowAtRest();
  Finish();
}

TEST_F(AutoWindowTest, AMissingReplyMidWriteEndsTheChainWithNoLaterRequest) {
  const std::vector<uint8_t> image = MakeImage();
  sim::Faults faults;
  faults.noReply = {5};  // set-device, ISP entry, erase, packet 0x0000, then packet 0x0040
  StartWithBox(kDevice, kEraseWriteVerify, faults, MakeImageFile("auto.hex", image));

  RunOperation(kAuto);

  const std::vector<std::string> expected = {
      "> $SD,00a0#OK",
      "> $set_status,0002#OK",
      "> $isp_erase_chip,0000,3fff#OK",
      PacketLine(0x0000, Slice(image, 0x0000, 64)),
      PacketLine(0x0040, Slice(image, 0x0040, 64)),
  };
  // The unanswered fifth request is still recorded, so it ends the transcript.
  EXPECT_EQ(Requests(), expected) << "no further packet, no verify, no power-off";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"cannot receive data!#1"});
  EXPECT_EQ(Text(kResult), "FAIL");
  EXPECT_EQ(LastLogLine(), LogLine("AUTO :fail"));
  ExpectWindowAtRest();
  Finish();
}

TEST_F(AutoWindowTest, ABadTrimPairAnsweredNoFailsBeforeAnythingIsErased) {
  const std::vector<uint8_t> image = MakeImage();
  // InfoVerify options are added to the same chain, so the information block is checked before any
  // erase.
  StartWithBox(kDevice, std::string(kEraseWriteVerify) + "InfoVerify=1\nStrInfoVerify=3\n", {},
               MakeImageFile("auto.hex", image));
  // The plain information read takes bytes 14 and 15 from the block's last
  // two addresses: 0x12 + 0x34 is not 0xFF.
  const DeviceRecord& row = box->device();
  ASSERT_TRUE(box->setInfoByte(row.infoEnd - 1, 0x12));
  ASSERT_TRUE(box->setInfoByte(row.infoEnd, 0x34));
  const std::vector<uint8_t> old = PatternBytes(0x4000, 9);
  ASSERT_TRUE(box->setFlash(0, old));
  // Answering No to the Continue question ends the chain there.
  responder->AnswerNextBox(ui::MessageResult::kNo);

  RunOperation(kAuto);

  ASSERT_EQ(responder->Boxes().size(), 1u) << "asked once, then the chain ends";
  const ui::MessageBoxRequest question = responder->Boxes()[0];
  EXPECT_EQ(question.text, "Error: Ringcal Fail [12, 34]\r\nContinue?");
  EXPECT_EQ(question.buttons, ui::MessageButtons::kYesNo);

  const std::vector<std::string> requests = Requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0], "> $SD,00a0#OK");
  EXPECT_EQ(requests[1], "> $set_status,0002#OK");
  EXPECT_EQ(CountPrefix(requests, "> $isp_read_if,"), 16u) << "one reading of the block";
  EXPECT_EQ(CountPrefix(requests, "> $isp_erase"), 0u);
  EXPECT_EQ(CountPrefix(requests, "> +$pf"), 0u);
  EXPECT_EQ(CountPrefix(requests, "> $isp_write_if"), 0u);
  // Unlike the missing-reply case, this failure still powers off the target.
  EXPECT_EQ(requests.back(), "> $set_status,0006#OK") << "the target is switched off";
  // Flash and both information bytes are unchanged, since no erase or write request was sent.
  EXPECT_EQ(box->flash(), old) << "the chip keeps its contents";
  EXPECT_EQ(box->infoByte(row.infoEnd - 1), 0x12);
  EXPECT_EQ(box->infoByte(row.infoEnd), 0x34);

  EXPECT_EQ(Text(kResult), "FAIL");
  EXPECT_EQ(LastLogLine(), LogLine("AUTO :fail"));
  ExpectWindowAtRest();
  Finish();
}

}  // namespace
}  // namespace inscribo::testing
