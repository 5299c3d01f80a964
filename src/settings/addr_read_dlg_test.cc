// The Read range dialog on the headless backend: it shows the window's
// texts, hands back what was typed on OK (checked by nobody here), and
// leaves them alone on Cancel or Escape.
#include "settings/addr_read_dlg.h"

#include <gtest/gtest.h>

#include "ui/headless_backend.h"
#include "ui/headless_driver.h"

namespace inscribo {
namespace {

using namespace std::chrono_literals;
namespace hd = ui::headless;

// Each test starts from the range 0x0000..0x4000 on the headless backend, which SetUp selects
// before any dialog is built.
class AddrReadDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::UseHeadlessBackend(); }
  std::string start = "0x0000";
  std::string end = "0x4000";
};

// Checks the template alone, with no running dialog. There are exactly two static labels, in this
// order (the end label keeps its three spaces), edits at 1141 and 1150, and the two button texts.
TEST(AddrReadDlgTemplateTest, LabelsAndButtonsHaveTheirTexts) {
  const ui::DialogTemplate t = CAddrReadDlg::Template181();
  EXPECT_EQ(t.id, 181);
  EXPECT_EQ(t.caption, "Read");
  std::vector<std::string> labels;
  for (const ui::ControlTemplate& c : t.controls) {
    if (c.kind == ui::ControlKind::kStatic) labels.push_back(c.text);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Start Address", "End   Address"}));
  for (int id : {1141, 1150}) EXPECT_EQ(ui::FindControl(t, id)->kind, ui::ControlKind::kEdit) << id;
  EXPECT_EQ(ui::FindControl(t, ui::kIdOk)->text, "OK");
  EXPECT_EQ(ui::FindControl(t, ui::kIdCancel)->text, "Cancel");
}

// Each pass resets both strings, because OK in the previous pass overwrote them. The empty pair
// and the non-hex "end" show that the dialog hands back any text unchecked.
TEST_F(AddrReadDlgTest, ShowsTheRangeAndHandsBackWhatWasTypedOnOk) {
  struct Case {
    std::string start, end;
  };
  for (const Case& c : {Case{"0x0100", "0x01FF"}, Case{"", ""}, Case{"0x10", "end"}}) {
    start = "0x0000";
    end = "0x4000";
    CAddrReadDlg dlg(start, end);
    hd::ModalRun run(dlg);
    ASSERT_TRUE(run.WaitOpen(5s));
    EXPECT_EQ(hd::TextOf(dlg, CAddrReadDlg::kStartEdit), "0x0000");
    EXPECT_EQ(hd::TextOf(dlg, CAddrReadDlg::kEndEdit), "0x4000");
    EXPECT_EQ(dlg.Caption(), "Read");
    ASSERT_TRUE(hd::Type(dlg, CAddrReadDlg::kStartEdit, c.start));
    ASSERT_TRUE(hd::Type(dlg, CAddrReadDlg::kEndEdit, c.end));
    ASSERT_TRUE(hd::Enter(dlg));  // OK is the default button
    EXPECT_EQ(run.Wait(5s), ui::kIdOk);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

// Both ways of closing without OK return kIdCancel and leave the strings as the fixture set them,
// although the start edit was typed into first.
TEST_F(AddrReadDlgTest, CancelAndEscapeLeaveTheTextsUnchanged) {
  for (bool escape : {false, true}) {
    CAddrReadDlg dlg(start, end);
    hd::ModalRun run(dlg);
    ASSERT_TRUE(run.WaitOpen(5s));
    ASSERT_TRUE(hd::Type(dlg, CAddrReadDlg::kStartEdit, "0x1234"));
    ASSERT_TRUE(escape ? hd::Escape(dlg) : hd::Press(dlg, ui::kIdCancel));
    EXPECT_EQ(run.Wait(5s), ui::kIdCancel);
    EXPECT_EQ(start, "0x0000");
    EXPECT_EQ(end, "0x4000");
  }
}

}  // namespace
}  // namespace inscribo
