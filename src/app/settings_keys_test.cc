/*
 * Checks LoadOptions and OptionLabels against an absent file and against a file that sets every
 * option key, and the names RecentPathKey builds. It shows that reading never creates the file and
 * that the counts pass through an integer reading. It also checks that each label carries its
 * control id in the window's order.
 */
#include "app/settings_keys.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace inscribo {
namespace {

using testing::TempDir;
using testing::WriteFileBytes;

// Collects only the label texts, in the control order OptionLabels returns.
std::vector<std::string> LabelTexts(const Options& options) {
  std::vector<std::string> texts;
  for (const OptionLabel& label : OptionLabels(options)) texts.push_back(label.text);
  return texts;
}

TEST(SettingsKeys, FirstRunGivesTheDefaults) {
  TempDir dir;
  SettingsFile settings(dir.File("Pavlix_Manager.ini"));
  const Options o = LoadOptions(settings);
  EXPECT_EQ(o.Erase, 1);
  EXPECT_EQ(o.Write, 1);
  // The nine flags that default to 0 are checked together through their sum.
  EXPECT_EQ(o.Blank + o.Verify + o.Lock + o.mHexAutoReload + o.mHighSpeedWrite +
                o.RingcalCheck + o.ExternalRingcal + o.InfoVerify + o.mHexFormatCheck,
            0);
  EXPECT_EQ(o.StrInfoVerify, "3");
  EXPECT_EQ(o.m_RingcalCount, "1");
  EXPECT_EQ(settings.ReadString(kKeyDeviceBox, kDefaultDeviceBox), "");
  EXPECT_EQ(settings.ReadInt(kKeyComPortBox, kDefaultComPortBox), 100);
  EXPECT_EQ(settings.ReadString(kKeyBaudRate, kDefaultBaudRate), "P3000");
  EXPECT_EQ(LabelTexts(o), (std::vector<std::string>{"Erase.", "Write.", "Blank", "Verify",
                                                      "IFVerify", "Lock", "Reload", "Speed",
                                                      "Format"}));
  // Loading options and reading the other keys leaves the directory empty.
  EXPECT_EQ(dir.Entries(), std::set<std::string>{});  // reading creates nothing
}

TEST(SettingsKeys, StoredOptionsAreReadUnderTheirKeys) {
  TempDir dir;
  SettingsFile settings(dir.File("s.ini"));
  // \r\n endings throughout, as the file on disk may carry them; every flag is set opposite to its
  // default.
  WriteFileBytes(settings.path(),
                 "[CInscriboDlg]\r\n"
                 "Erase=0\r\nBlank=1\r\nWrite=0\r\nVerify=1\r\nLock=1\r\n"
                 "mHexAutoReload=1\r\nmHighSpeedWrite=1\r\nRingcalCheck=1\r\n"
                 "ExternalRingcal=1\r\nInfoVerify=1\r\nStrInfoVerify=07\r\n"
                 "m_RingcalCount=abc\r\nmHexFormatCheck=1\r\n");
  const Options o = LoadOptions(settings);
  EXPECT_EQ(o.Erase, 0);
  EXPECT_EQ(o.Write, 0);
  for (int flag : {o.Blank, o.Verify, o.Lock, o.mHexAutoReload, o.mHighSpeedWrite,
                   o.RingcalCheck, o.ExternalRingcal, o.InfoVerify, o.mHexFormatCheck}) {
    EXPECT_EQ(flag, 1);
  }
  // The counts come back as the decimal text of their integer reading.
  EXPECT_EQ(o.StrInfoVerify, "7");
  // "abc" reads as 0, not as the default count 1.
  EXPECT_EQ(o.m_RingcalCount, "0");
  EXPECT_EQ(LabelTexts(o), (std::vector<std::string>{"Erase", "Write", "Blank.", "Verify.",
                                                      "IFVerify.", "Lock.", "Reload.",
                                                      "Speed.", "Format."}));
  std::vector<int> ids;
  for (const OptionLabel& label : OptionLabels(o)) ids.push_back(label.controlId);
  // The ids skip 1178: Erase is 1177 and the rest run 1179 to 1186.
  EXPECT_EQ(ids, (std::vector<int>{1177, 1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186}));
}

TEST(SettingsKeys, RecentPathKeys) {
  EXPECT_EQ(RecentPathKey(0), "m_FullFilePath0");
  EXPECT_EQ(RecentPathKey(4), "m_FullFilePath4");
}

}  // namespace
}  // namespace inscribo
