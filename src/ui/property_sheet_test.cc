// A settings-like dialog hosting a property sheet, on the headless backend.
#include "ui/property_sheet.h"

#include <gtest/gtest.h>

#include "ui/headless_backend.h"
#include "ui/headless_driver.h"

namespace inscribo::ui {
namespace {

using namespace std::chrono_literals;

// Each page template reuses kErase and kCount; every page is its own dialog, so the test reaches
// one page's controls through that page.
constexpr int kPlaceholder = 1067;
constexpr int kErase = 1061;
constexpr int kCount = 1142;

DialogTemplate PageTemplate(int id, const char* caption, Size size) {
  DialogTemplate t;
  t.id = id;
  t.caption = caption;
  t.size = size;
  t.controls = {
      {kErase, ControlKind::kCheckBox, "Erase", {10, 10, 60, 10}},
      {kCount, ControlKind::kEdit, "3", {10, 30, 30, 12}},
  };
  return t;
}

class Page : public PropertyPage {
 public:
  Page(int id, const char* caption, Size size) : PropertyPage(PageTemplate(id, caption, size)) {}
  bool OnInitDialog() override {
    ++inits;
    // erase starts at 1, so a page's check box is ticked when its window is made.
    SetCheck(kErase, erase);
    return true;
  }
  bool OnSetActive() override {
    ++activations;
    return true;
  }
  bool OnKillActive() override {
    // Leaving moves the controls into the fields, or refuses.
    if (refuseLeave) return false;
    // Only here do the controls reach the fields, so the test reads erase and count after a tab
    // switch.
    erase = Check(kErase);
    count = Text(kCount);
    return true;
  }
  bool OnApply() override {
    ++applies;
    // The base handler clears the modified flag and returns true.
    return PropertyPage::OnApply();
  }
  int inits = 0, activations = 0, applies = 0;
  int erase = 1;
  std::string count;
  bool refuseLeave = false;
};

// A host with an OK button and a hidden group box that only marks where the sheet goes.
class SettingsLike : public Dialog {
 public:
  SettingsLike()
      : Dialog(DialogTemplate{135, "setting", {298, 182}, "", 9, 0,
                              {{kIdOk, ControlKind::kPushButton, "OK", {240, 160, 50, 14},
                                kDefaultButton},
                               {kPlaceholder, ControlKind::kGroupBox, "Static", {10, 10, 280, 140},
                                kHidden}}}),
        config(136, "config", {200, 120}),
        user(137, "user define", {260, 100}),
        versions(226, "Versions", {100, 140}) {
    sheet.AddPage(config);
    sheet.AddPage(user);
    sheet.AddPage(versions);
  }
  bool OnInitDialog() override {
    Rect r = ControlRect(kPlaceholder);
    // The group box's client rectangle starts at 20,20, so the sheet's corner is 13,13.
    created = sheet.Create(*this, {r.x - 7, r.y - 7});
    return true;
  }
  void OnOK() override {
    if (sheet.Apply()) EndDialog(kIdOk);
  }

  PropertySheet sheet;
  Page config, user, versions;
  bool created = false;
};

class PropertySheetTest : public ::testing::Test {
 protected:
  // Every test runs on the headless backend, set up before the test body.
  void SetUp() override { UseHeadlessBackend(); }
};

TEST_F(PropertySheetTest, PagesAreMadeOnFirstShowAndKeepTheirValues) {
  SettingsLike d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  headless::Sync();
  RunOnWindowThreadAndWait([&] {
    EXPECT_TRUE(d.created);
    // 10,10 dialog units are 20,20 pixels; the sheet sits 7 pixels up-left
    // and is as large as the largest page (260 x 140 units) with its frame.
    EXPECT_EQ(d.sheet.Bounds(), (Rect{13, 13, 528, 312}));
    EXPECT_EQ(d.sheet.ActiveIndex(), 0);
    EXPECT_EQ(d.config.inits, 1);
    EXPECT_EQ(d.user.inits, 0);
  });
  EXPECT_EQ(headless::TabsOf(d, d.sheet),
            (std::vector<std::string>{"config", "user define", "Versions"}));
  EXPECT_EQ(d.config.Check(kErase), 1);
  // Unticking and typing change only the controls; the fields keep their old values until page 0
  // is left.
  EXPECT_TRUE(headless::Tick(d.config, kErase, false));
  EXPECT_TRUE(headless::Type(d.config, kCount, "7"));
  EXPECT_TRUE(headless::SelectTab(d, d.sheet, 1));
  // Leaving page 0 runs its OnKillActive, and coming back is its second OnSetActive.
  EXPECT_TRUE(headless::SelectTab(d, d.sheet, 0));
  RunOnWindowThreadAndWait([&] {
    EXPECT_EQ(d.config.erase, 0);
    EXPECT_EQ(d.config.count, "7");
    EXPECT_EQ(d.config.inits, 1);  // made once, kept while the sheet lives
    EXPECT_EQ(d.user.inits, 1);
    EXPECT_EQ(d.config.activations, 2);
  });
  // The edit still shows 7 because the page's window was kept across the switch.
  EXPECT_EQ(d.config.Text(kCount), "7");
  // Index 3 is past the three pages, so the sheet refuses it.
  EXPECT_FALSE(headless::SelectTab(d, d.sheet, 3));
}

TEST_F(PropertySheetTest, APageMayRefuseToBeLeftAndApplyAsksTheMadePages) {
  SettingsLike d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // The flag is set on the window thread, where the handlers read it.
  RunOnWindowThreadAndWait([&] { d.config.refuseLeave = true; });
  // OnKillActive refuses, so page 0 stays shown and the versions page's window is never made.
  EXPECT_FALSE(headless::SelectTab(d, d.sheet, 2));
  RunOnWindowThreadAndWait([&] {
    EXPECT_EQ(d.sheet.ActiveIndex(), 0);
    EXPECT_EQ(d.versions.inits, 0);
    d.config.refuseLeave = false;
  });
  EXPECT_TRUE(headless::SelectTab(d, d.sheet, 2));
  // OK runs Apply: the shown versions page is asked to leave, then config and versions, the two
  // made pages, apply.
  EXPECT_TRUE(headless::Press(d, kIdOk));
  EXPECT_EQ(run.Wait(2000ms), kIdOk);
  EXPECT_EQ(d.config.applies, 1);
  EXPECT_EQ(d.versions.applies, 1);
  EXPECT_EQ(d.user.applies, 0);  // never shown, never made
  // Once the modal run ends, the sheet is gone and has released its page windows.
  EXPECT_FALSE(d.config.HasWindow());
  EXPECT_FALSE(d.sheet.Exists());
}

}  // namespace
}  // namespace inscribo::ui
