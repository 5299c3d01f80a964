// The file commands of the main window through the scripted responder:
// Open, Reload, New, Save, the recent-path list, the readers' messages and
// the checksum texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "app/main_window_fixture.h"
#include "image/image_layout.h"
#include "image/memory_image.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

// One Intel HEX data record.
std::string HexRecord(uint16_t address, const std::vector<uint8_t>& data) {
  char text[16];
  std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(data.size()), address);
  std::string record = text;
  // The checksum covers the length, both address bytes and each data byte; the record type 00 adds
  // nothing.
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
  for (uint8_t b : data) {
    std::snprintf(text, sizeof text, "%02X", b);
    record += text;
    sum += b;
  }
  // Two's complement of the low byte; the outer mask turns a zero sum into 00 rather than 100. For
  // address 0 and {0x02, 0x55}: 2 + 0 + 0 + 0x02 + 0x55 = 0x59, giving A7.
  std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
  return record + text;
}

std::string HexFile(uint16_t address, const std::vector<uint8_t>& data) {
  // The Intel HEX end-of-file record follows the single data record.
  return HexRecord(address, data) + ":00000001FF\n";
}

// The checksum text of the 0x2000-byte range of row 0 (blank 0xFF) with
// `data` at `address`.
std::string ChecksumOf(uint16_t address, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> image(0x2000, 0xFF);
  // Precondition: address plus data size must stay within 0x2000, as std::copy does not check the
  // bounds.
  std::copy(data.begin(), data.end(), image.begin() + address);
  return ChecksumText(ByteChecksum(image.data(), static_cast<uint32_t>(image.size())));
}

class FileCommandsTest : public MainWindowTest {
 protected:
  // Presses Open and answers the file dialog with `path`.
  void Open(const std::string& path) {
    // The answer is queued before the press, since the press opens the file dialog that takes it.
    responder->AnswerNextFile(path);
    ASSERT_TRUE(hd::Press(*window, kOpen));
  }
};

TEST_F(FileCommandsTest, OpenLoadsTheFileAndTheChecksumFieldsFollowEachLoad) {
  Start();
  const std::vector<uint8_t> a(16, 0x00);
  const std::vector<uint8_t> b = {0x02, 0x01, 0x02, 0x03};
  const std::string fileA = MakeFile("a.hex", HexFile(0, a));
  const std::string fileB = MakeFile("b.hex", HexFile(0x10, b));

  Open(fileA);
  // Polls until the checksum field shows a's checksum before reading the other fields.
  ASSERT_TRUE(WaitText(kChecksum, ChecksumOf(0, a)));
  // After the first load the old field holds the same checksum, without the "Old : " prefix.
  EXPECT_EQ(Text(kOldChecksum), ChecksumOf(0, a) + "  ");
  EXPECT_EQ(hd::StyleOf(*window, kOldChecksum).text, ui::Rgb(255, 0, 0));
  EXPECT_EQ(Text(kResult), "LOAD");
  EXPECT_EQ(window->FilePath(), fileA);
  // imageEnd is the last loaded address: 16 bytes from 0 end at 0x0F.
  EXPECT_EQ(window->Image().imageEnd, 0x0Fu);
  EXPECT_EQ(window->ViewCopy()[0], 0x00);
  // Bytes past the loaded data keep the blank value 0xFF.
  EXPECT_EQ(window->ViewCopy()[16], 0xFF);
  ASSERT_EQ(responder->Files().size(), 1u);
  const ui::FileDialogRequest request = responder->Files()[0];
  EXPECT_FALSE(request.save);
  // Open uses the one-extension filter, unlike the two-extension Save filter checked further down.
  EXPECT_EQ(request.filter, "hex Files(*.hex)|*.hex|All Files(*.*)|*.*||");
  EXPECT_EQ(request.filterIndex, 0);
  EXPECT_TRUE(request.hideReadOnly);
  // The opened path is written to the settings file as recent entry 0.
  EXPECT_NE(SettingsText().find("m_FullFilePath0=" + fileA), std::string::npos);

  Open(fileB);
  ASSERT_TRUE(WaitText(kChecksum, ChecksumOf(0x10, b)));
  // The second load moves the previous checksum into the old field with the "Old : " prefix; it
  // stays red here, while the Reload below draws an equal one in black.
  EXPECT_EQ(Text(kOldChecksum), "Old : " + ChecksumOf(0, a) + "  ");
  EXPECT_EQ(hd::StyleOf(*window, kOldChecksum).text, ui::Rgb(255, 0, 0));
  // Four bytes from 0x10 end at 0x13.
  EXPECT_EQ(window->Image().imageEnd, 0x13u);

  // Reload reads recent entry 0 again: the checksum stays, drawn in black.
  ASSERT_TRUE(hd::Press(*window, kReload));
  ASSERT_TRUE(WaitText(kOldChecksum, "Old : " + ChecksumOf(0x10, b) + "  "));
  EXPECT_EQ(hd::StyleOf(*window, kOldChecksum).text, ui::Rgb(0, 0, 0));
  Finish();
  // None of the loads raised a message box.
  EXPECT_TRUE(responder->Boxes().empty());
}

TEST_F(FileCommandsTest, RecentPathsInsertDropTheSixthAndSwapOnChoice) {
  Start();
  // Deep directories make the list show the shortened "/ ... /" form.
  std::filesystem::create_directories(dir.File("boards/rev2/fw"));
  std::vector<std::string> files;
  for (int i = 0; i < 6; ++i) {
    // Each file holds one byte equal to its index, so ViewCopy()[0] tells which file is loaded.
    files.push_back(MakeFile("boards/rev2/fw/image" + std::to_string(i) + ".hex",
                             HexFile(0, {static_cast<uint8_t>(i)})));
  }
  for (int i = 0; i < 6; ++i) {
    Open(files[static_cast<size_t>(i)]);
    ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == files[static_cast<size_t>(i)] &&
                                          Text(kResult) == "LOAD"; }, 10s));
    // Clearing the result text lets the next wait see a fresh LOAD rather than the previous one.
    window->SetResultDisplay("");
  }
  hd::Sync();
  const std::vector<std::string> items = window->Items(kRecentList);
  // Six opens leave five entries: the list keeps at most five, newest first.
  ASSERT_EQ(items.size(), 5u);
  for (int n = 0; n < 5; ++n) {
    // Entry n is file 5 - n, in the list and in the settings key for n.
    EXPECT_EQ(items[static_cast<size_t>(n)],
              "/ ... /rev2/fw/image" + std::to_string(5 - n) + ".hex");
    EXPECT_NE(SettingsText().find(RecentPathKey(n) + "=" + files[static_cast<size_t>(5 - n)]),
              std::string::npos);
  }
  // files[0], opened first, appears nowhere in the settings text.
  EXPECT_EQ(SettingsText().find(files[0]), std::string::npos) << "the oldest fell off";

  // Choosing entry 2 loads it and swaps it with entry 0.
  ASSERT_TRUE(hd::ChooseIndex(*window, kRecentList, 2));
  ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == files[3] &&
                                        Text(kResult) == "LOAD"; }, 10s));
  // Before the choice the order was 5, 4, 3, 2, 1; entries 0 and 2 trade places and the rest stay.
  EXPECT_EQ(window->Items(kRecentList),
            (std::vector<std::string>{"/ ... /rev2/fw/image3.hex", "/ ... /rev2/fw/image4.hex",
                                      "/ ... /rev2/fw/image5.hex", "/ ... /rev2/fw/image2.hex",
                                      "/ ... /rev2/fw/image1.hex"}));
  EXPECT_EQ(window->ViewCopy()[0], 3);
  // The selection returns to entry 0, where the chosen path now is.
  EXPECT_EQ(window->CurSel(kRecentList), 0);
  // Opening a file already in the list swaps it to the top as well.
  Open(files[1]);
  ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == files[1]; }, 10s));
  hd::Sync();
  // image1 was at entry 4, so the swap moves image3, formerly at 0, into entry 4.
  EXPECT_EQ(window->Items(kRecentList)[0], "/ ... /rev2/fw/image1.hex");
  EXPECT_EQ(window->Items(kRecentList)[4], "/ ... /rev2/fw/image3.hex");
}

TEST_F(FileCommandsTest, ReaderFailuresAreReportedAndLoseNothing) {
  Start();
  struct Case {
    std::string name;
    std::string text;  // empty: no file at all
    std::string message;
    std::string result;
    bool pathKept;
  };
  // Seventeen bytes from 0x1FF0 end at 0x2000, one past the allowed 0x1FFF.
  const std::string rangeFile = HexFile(0x1FF0, std::vector<uint8_t>(17, 0));
  // The missing file clears the path and sets no result. The DM-style file in the default device
  // gives FAIL without a box. The out-of-range file shows a box but LOAD, and keeps its path.
  const Case cases[] = {
      {"missing.hex", "", "File Open Error#2 : " + dir.File("missing.hex"), "", false},
      {"image.DM", "S10510000203E5\n", "", "FAIL", true},
      {"range.hex", rangeFile, "Adderss Range must fit to 0x0000~0x1FFF.", "LOAD", true},
  };
  // A running count, so each case waits for exactly its own message.
  size_t boxes = 0;
  for (const Case& c : cases) {
    const std::string path = c.text.empty() ? dir.File(c.name) : MakeFile(c.name, c.text);
    window->SetResultDisplay("");
    Open(path);
    if (!c.message.empty()) {
      ASSERT_TRUE(responder->WaitForBoxes(++boxes, 10s)) << c.name;
      EXPECT_EQ(responder->Boxes().back().text, c.message);
    }
    ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == (c.pathKept ? path : ""); }, 10s))
        << c.name;
    if (!c.result.empty()) {
      EXPECT_TRUE(WaitText(kResult, c.result)) << c.name;
    }
    hd::Sync();
    // Every case leaves the image empty and the view blank, even the range case that reports LOAD.
    EXPECT_EQ(window->Image().imageEnd, 0u) << c.name;
    EXPECT_EQ(window->ViewCopy(), std::vector<uint8_t>(0x2000, 0xFF)) << c.name;
  }
  Finish();
  // Two boxes in all: the missing file and the range error; the DM-style case adds none.
  EXPECT_EQ(responder->Boxes().size(), 2u);
}

TEST_F(FileCommandsTest, SaveWritesIntelHexRemembersThePathAndChecksItsKind) {
  Start();
  // Nothing loaded: Save refuses before any dialog.
  ASSERT_TRUE(hd::Press(*window, kSave));
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  EXPECT_EQ(responder->Boxes()[0].text, "No Data in Buffer.");
  EXPECT_TRUE(responder->Files().empty());

  const std::string source = MakeFile("in.hex", HexFile(0, {0x02, 0x55}));
  Open(source);
  ASSERT_TRUE(WaitText(kResult, "LOAD"));
  struct Case {
    std::string answer;   // as chosen in the save dialog
    std::string written;  // the file Save writes
    bool inappropriate;
  };
  // A name without an extension gets .hex and a .hex name is kept. A .dm name also gets .hex
  // appended, yet it still draws the inappropriate-file box.
  const Case cases[] = {
      {dir.File("out"), dir.File("out.hex"), false},
      {dir.File("copy.hex"), dir.File("copy.hex"), false},
      {dir.File("odd.dm"), dir.File("odd.dm.hex"), true},
  };
  // Starts at 1 to count the "No Data" box already shown.
  size_t boxes = 1;
  for (const Case& c : cases) {
    responder->AnswerNextFile(c.answer);
    ASSERT_TRUE(hd::Press(*window, kSave));
    ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == c.written; }, 10s)) << c.answer;
    if (c.inappropriate) {
      ASSERT_TRUE(responder->WaitForBoxes(++boxes, 10s));
      EXPECT_EQ(responder->Boxes().back().text, "Selected file is inappropriate. ");
    }
    // The written path, not the answer, becomes recent entry 0.
    ASSERT_TRUE(hd::WaitFor([&] { return window->Items(kRecentList)[0] ==
                                          ShortenPath(c.written); }, 10s));
    const std::string text = ReadFileBytes(c.written);
    // The whole image is written; the first 16-byte record carries 02 55 and then fourteen blank
    // FF. Its sum is 0x10 + 0x02 + 0x55 + 14 * 0xFF = 0xE59, low byte 0x59, so the checksum is A7.
    EXPECT_EQ(text.substr(0, 44), ":100000000255" + std::string(28, 'F') + "A7\n");
    // Each line is 1 + 2 + 4 + 2 + 32 + 2 characters plus a newline, 44 in all; ":00000001FF\n"
    // adds 12.
    EXPECT_EQ(text.size(), 512u * 44u + 12u);  // 0x2000 bytes in 512 records, then the end
  }
  const ui::FileDialogRequest save = responder->Files().back();
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.filter, "hex Files(*.ihex,*.hex)|*.ihex;*.hex|All Files(*.*)|*.*||");
  EXPECT_TRUE(save.overwritePrompt);
  // FileName keeps the name as answered, while FilePath carries the appended .hex.
  EXPECT_EQ(window->FileName(), "odd.dm");
  Finish();
  // Two boxes in all: No Data and the single inappropriate-file warning.
  EXPECT_EQ(responder->Boxes().size(), 2u);
}

TEST_F(FileCommandsTest, SaveNeverWeakensTheFileItReplaces) {
  Start();
  Open(MakeFile("in.hex", HexFile(0, {0x02, 0x55})));
  ASSERT_TRUE(WaitText(kResult, "LOAD"));
  const std::string team = MakeFile("team.hex", "old\n");
  // A group-readable mode, which the replaced file must keep.
  ASSERT_EQ(::chmod(team.c_str(), 0640), 0);
  std::filesystem::create_symlink("team.hex", dir.File("link.hex"));
  const std::string golden = MakeFile("golden.hex", "golden\n");
  // Read-only for everyone; the save below must refuse it even though its directory is writable.
  ASSERT_EQ(::chmod(golden.c_str(), 0444), 0);

  // Through the link: the link stays, its target gets the image and keeps
  // its permission bits.
  responder->AnswerNextFile(dir.File("link.hex"));
  ASSERT_TRUE(hd::Press(*window, kSave));
  ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == dir.File("link.hex"); }, 10s));
  hd::Sync();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.hex")));
  // The link's target now starts with the first image record.
  EXPECT_EQ(ReadFileBytes(team).substr(0, 13), ":100000000255");
  struct stat st;
  ASSERT_EQ(::stat(team.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A write-protected file is refused, and says why.
  responder->AnswerNextFile(golden);
  ASSERT_TRUE(hd::Press(*window, kSave));
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  EXPECT_EQ(responder->Boxes()[0].text,
            "File Save Error : " + golden + "\nthe file is write-protected");
  // The protected file's contents are unchanged.
  EXPECT_EQ(ReadFileBytes(golden), "golden\n");
  Finish();
}

TEST_F(FileCommandsTest, WordDeviceOpensAndSavesDmFilesWithoutTheRecentList) {
  // Choosing this device in the settings puts the window in word mode, with the DM filter.
  WriteSettings("[CInscriboDlg]\nDeviceBox=Velmaris400\n");
  Start();
  // A header, one data record at 0x1000 holding 02 03, and an end record, all with CRLF endings.
  const std::string source = MakeFile("prog.DM", "S0030000FC\r\nS10510000203E5\r\nS9030000FC\r\n");
  Open(source);
  ASSERT_TRUE(WaitText(kResult, "LOAD"));
  EXPECT_EQ(responder->Files()[0].filter, "DM Files(*.DM)|*.DM|All Files(*.*)|*.*||");
  EXPECT_EQ(window->Image().imageEnd, 0x1000u);
  // The record's two bytes are the first ones in the view.
  EXPECT_EQ(window->ViewCopy()[0], 0x02);
  EXPECT_EQ(window->ViewCopy()[1], 0x03);
  const std::vector<std::string> recentBefore = window->Items(kRecentList);

  responder->AnswerNextFile(dir.File("saved"));
  ASSERT_TRUE(hd::Press(*window, kSave));
  // The bare name "saved" gets the DM extension.
  ASSERT_TRUE(hd::WaitFor([&] { return window->FilePath() == dir.File("saved.DM"); }, 10s));
  const std::string text = ReadFileBytes(dir.File("saved.DM"));
  // The saved file reproduces the header and the data record, with CRLF endings.
  EXPECT_EQ(text.substr(0, 28), "S0030000FC\r\nS10510000203E5\r\n");
  EXPECT_EQ(responder->Files().back().filter, "DM Files(*.DM)|*.DM|All Files(*.*)|*.*||");
  hd::Sync();
  // The DM save leaves the recent list as it was, since only the Intel HEX branch of Save
  // registers the path.
  EXPECT_EQ(window->Items(kRecentList), recentBefore);
  Finish();
  EXPECT_TRUE(responder->Boxes().empty());
}

TEST_F(FileCommandsTest, NewBlanksTheImageAndKeepsTheFile) {
  Start();
  const std::string source = MakeFile("in.hex", HexFile(0, {0x02, 0x55}));
  Open(source);
  ASSERT_TRUE(WaitText(kResult, "LOAD"));
  ASSERT_TRUE(hd::Press(*window, kNew));
  // New blanks the view to 0xFF but leaves the file path.
  ASSERT_TRUE(hd::WaitFor([&] { return window->ViewCopy()[0] == 0xFF; }, 10s));
  EXPECT_EQ(window->Image().imageEnd, 0u);
  EXPECT_EQ(window->FilePath(), source);
  // With imageEnd back at 0, Save reports no data again.
  ASSERT_TRUE(hd::Press(*window, kSave));
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  EXPECT_EQ(responder->Boxes()[0].text, "No Data in Buffer.");
}

TEST_F(FileCommandsTest, FormatQuestionIsAskedOncePerRunAndNoKeepsTheImage) {
  // Turns on the HEX format check, which makes this file's load ask the question.
  WriteSettings("[CInscriboDlg]\nmHexFormatCheck=1\n");
  Start();
  const std::string bad = MakeFile("bad.hex", HexFile(0, {0xFF, 0x11}));
  // Answering No keeps the application running with the loaded image.
  responder->AnswerNextBox(ui::MessageResult::kNo);
  Open(bad);
  ASSERT_TRUE(responder->WaitForBoxes(1, 10s));
  const ui::MessageBoxRequest question = responder->Boxes()[0];
  EXPECT_EQ(question.text, "Hex open Error!! \n(HexFormat is incorrect)\n\nDo yo want End? ");
  EXPECT_EQ(question.buttons, ui::MessageButtons::kYesNo);
  // A second faulty load asks nothing.
  ASSERT_TRUE(hd::Press(*window, kReload));
  ASSERT_TRUE(hd::WaitFor([&] { return window->ViewCopy()[1] == 0x11 &&
                                        Text(kOldChecksum).rfind("Old : ", 0) == 0; }, 10s));
  // imageEnd 1 shows that both bytes were kept despite the format question.
  EXPECT_EQ(window->Image().imageEnd, 1u);
  Finish();
  EXPECT_EQ(responder->Boxes().size(), 1u);
}

TEST_F(FileCommandsTest, FormatQuestionAnsweredYesEndsTheApplication) {
  WriteSettings("[CInscriboDlg]\nmHexFormatCheck=1\n");
  Start();
  // Answering Yes makes ApplyLoadResult call OnCancel, so the run ends with the Cancel id.
  responder->AnswerNextBox(ui::MessageResult::kYes);
  Open(MakeFile("bad.hex", HexFile(0, {0xFF})));
  EXPECT_EQ(run->Wait(10s), ui::kIdCancel);
}

}  // namespace
}  // namespace inscribo::testing
