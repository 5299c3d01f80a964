// The hex view in the main window: placed over the view area in the
// window's colours, showing the image copy; the "ReadOnly" box; a typed byte
// reaching the image (both word forms for the word family), the checksum
// and Save; no edits while an operation runs; a copy shown from an
// operation thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "app/main_window_fixture.h"
#include "image/image_layout.h"
#include "image/memory_image.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

class HexViewWindowTest : public MainWindowTest {
 protected:
  hexview::CHexEditBase& View() { return window->HexView(); }
  void Type(const std::string& digits) {
    for (char c : digits) hd::Char(View(), static_cast<unsigned char>(c));
  }
  void OpenFile(const std::string& path) {
    responder->AnswerNextFile(path);
    ASSERT_TRUE(hd::Press(*window, kOpen));
    ASSERT_TRUE(WaitText(kResult, "LOAD"));
  }
  // The operator unticks "ReadOnly" and clicks into the view.
  void Unlock() {
    ASSERT_TRUE(hd::Tick(*window, kReadOnly, false));
    hd::Focus(View(), true);
  }
  std::vector<std::string> ViewTexts() {
    std::vector<std::string> texts;
    for (const ui::DrawCall& call : hd::Paint(View())) {
      if (call.kind == ui::DrawCall::kText) texts.push_back(call.text);
    }
    return texts;
  }
};

TEST_F(HexViewWindowTest, ShowsTheImageOverTheViewAreaInTheWindowsColours) {
  Start();
  OnWindow([&] {
    EXPECT_TRUE(View().Exists());
    EXPECT_EQ(View().Id(), kHexView);
    EXPECT_EQ(View().Bounds(), window->ControlRect(kViewArea));
    const hexview::HexColours& c = View().Colours();
    EXPECT_EQ(c.background, ui::Rgb(255, 255, 255));
    EXPECT_EQ(c.addressBackground, ui::Rgb(192, 192, 192));
    EXPECT_EQ(c.addressText, ui::Rgb(0, 0, 0));
    EXPECT_EQ(c.hexBackground, ui::Rgb(255, 255, 255));
    EXPECT_EQ(c.hexText, ui::Rgb(0, 0, 0));
    EXPECT_EQ(c.charactersBackground, ui::Rgb(192, 192, 192));
    EXPECT_EQ(c.charactersText, ui::Rgb(0, 0, 0));
    EXPECT_EQ(View().Layout().RowLength(), 16u);
    EXPECT_EQ(View().Length(), window->Image().deviceEnd());
    EXPECT_EQ(View().AddressingInUse().base, 0u);
    EXPECT_EQ(View().AddressingInUse().divisor, 1u);
  });
  EXPECT_EQ(window->Check(kReadOnly), 1);
  const auto texts = ViewTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "00000000");
  EXPECT_EQ(texts[1], "00000010");
}

TEST_F(HexViewWindowTest, ATypedByteReachesTheImageTheChecksumAndSave) {
  Start();
  OpenFile(MakeFile("in.hex", ":020000000255A7\n:00000001FF\n"));
  const std::string loaded = Text(kChecksum);
  // "ReadOnly" is ticked at start-up: the digits change nothing.
  hd::Focus(View(), true);
  Type("AB");
  EXPECT_EQ(window->Image().m_Image[0], 0x02);
  EXPECT_EQ(window->ViewCopy()[0], 0x02);

  Unlock();
  Type("AB");
  EXPECT_EQ(window->ViewCopy()[0], 0xAB);
  EXPECT_EQ(window->Image().m_Image[0], 0xAB);
  hd::Sync();
  // The checksum follows; the old field keeps the loaded one, now in red.
  EXPECT_EQ(Text(kChecksum), window->Image().ChecksumText());
  EXPECT_NE(Text(kChecksum), loaded);
  EXPECT_EQ(Text(kOldChecksum), loaded + "  ");
  EXPECT_EQ(hd::StyleOf(*window, kOldChecksum).text, ui::Rgb(255, 0, 0));
  // A byte past the loaded data raises imageEnd to it.
  OnWindow([&] { View().PlaceCaret(0x40, true); });
  Type("0");
  EXPECT_EQ(window->Image().imageEnd, 0x40u);

  responder->AnswerNextFile(dir.File("out.hex"));
  ASSERT_TRUE(hd::Press(*window, kSave));
  ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == dir.File("out.hex"); }, 10s));
  const std::string saved = ReadFileBytes(dir.File("out.hex"));
  EXPECT_EQ(saved.substr(0, 13), ":10000000AB55");
  Finish();
  EXPECT_TRUE(responder->Boxes().empty());
}

TEST_F(HexViewWindowTest, AWordFamilyEditLandsInBothWordForms) {
  WriteSettings("[CInscriboDlg]\nDeviceBox=Velmaris400\n");
  Start();
  OnWindow([&] {
    EXPECT_EQ(View().AddressingInUse().base, 0x1000u);
    EXPECT_EQ(View().AddressingInUse().divisor, 2u);
  });
  const auto texts = ViewTexts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "00001000");
  EXPECT_EQ(texts[1], "00001008");
  EXPECT_EQ(texts[2], "00001010");
  Unlock();
  // View byte 3 is the low byte of word 0x1001.
  OnWindow([&] { View().PlaceCaret(3, true); });
  Type("12");
  const MemoryImage& image = window->Image();
  EXPECT_EQ(image.m_WordImageBytes[2 * 0x1001], 0xFF);
  EXPECT_EQ(image.m_WordImageBytes[2 * 0x1001 + 1], 0x12);
  EXPECT_EQ(image.m_WordImage[0x1001], 0xFF12u);
  EXPECT_EQ(image.imageEnd, 0x1001u);
  // And its high byte.
  OnWindow([&] { View().PlaceCaret(2, true); });
  Type("34");
  EXPECT_EQ(image.m_WordImage[0x1001], 0x3412u);
  EXPECT_EQ(window->ViewCopy()[2], 0x34);
}

TEST_F(HexViewWindowTest, NoEditWhileAnOperationRuns) {
  Start();
  Unlock();
  window->Flags().busy = 1;
  Type("12");
  EXPECT_EQ(window->ViewCopy()[0], 0xFF);
  EXPECT_EQ(window->Image().m_Image[0], 0xFF);
  OnWindow([&] { EXPECT_EQ(View().CaretIndex(), 0u); });
  window->Flags().busy = 0;
  Type("12");
  EXPECT_EQ(window->ViewCopy()[0], 0x12);
}

TEST_F(HexViewWindowTest, ACopyShownFromAnOperationThreadReachesTheView) {
  Start();
  std::vector<uint8_t> read(0x100);
  for (size_t i = 0; i < read.size(); ++i) read[i] = static_cast<uint8_t>(i);
  std::thread worker([&] { window->ShowImage(0, read.data(), 0x100); });
  worker.join();
  EXPECT_EQ(window->ViewCopy(), read);
  ASSERT_TRUE(hd::WaitFor(
      [&] {
        bool shown = false;
        ui::RunOnWindowThreadAndWait([&] {
          shown = View().Length() == 0x100 &&
                  std::equal(read.begin(), read.end(), View().Buffer());
        });
        return shown;
      },
      10s));
  std::vector<uint8_t> back(0x200, 0xEE);
  EXPECT_EQ(window->TakeImageFromView(back.data(), back.size()), 0x100u);
  EXPECT_TRUE(std::equal(read.begin(), read.end(), back.begin()));
  EXPECT_EQ(back[0x100], 0xEE);
}

}  // namespace
}  // namespace inscribo::testing
