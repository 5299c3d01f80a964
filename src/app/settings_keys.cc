/*
 * Builds the recent-file key names and turns the settings file into the window's Options and their
 * nine labels. LoadOptions reads each key with the matching member of a default-built Options as
 * its fallback, so an absent file gives the struct's defaults. OptionLabels only looks at an
 * Options value.
 */
#include "app/settings_keys.h"

namespace inscribo {

std::string RecentPathKey(int index) {
  // The index is appended as given; keeping it within 0..4 (kRecentPathCount) is up to the caller.
  return "m_FullFilePath" + std::to_string(index);
}

Options LoadOptions(const SettingsFile& settings) {
  const Options defaults;
  Options o;
  o.Erase = settings.ReadInt(kKeyErase, defaults.Erase);
  o.Blank = settings.ReadInt(kKeyBlank, defaults.Blank);
  o.Write = settings.ReadInt(kKeyWrite, defaults.Write);
  o.Verify = settings.ReadInt(kKeyVerify, defaults.Verify);
  o.Lock = settings.ReadInt(kKeyLock, defaults.Lock);
  o.mHexAutoReload = settings.ReadInt(kKeyHexAutoReload, defaults.mHexAutoReload);
  o.mHighSpeedWrite = settings.ReadInt(kKeyHighSpeedWrite, defaults.mHighSpeedWrite);
  o.RingcalCheck = settings.ReadInt(kKeyRingcalCheck, defaults.RingcalCheck);
  o.ExternalRingcal = settings.ReadInt(kKeyExternalRingcal, defaults.ExternalRingcal);
  o.InfoVerify = settings.ReadInt(kKeyInfoVerify, defaults.InfoVerify);
  // Reading as an integer normalises the stored text: "07" becomes "7" and "abc" becomes "0".
  o.StrInfoVerify =
      std::to_string(settings.ReadInt(kKeyStrInfoVerify, kDefaultInfoVerifyCount));
  o.m_RingcalCount =
      std::to_string(settings.ReadInt(kKeyRingcalCount, kDefaultRingcalCount));
  o.mHexFormatCheck = settings.ReadInt(kKeyHexFormatCheck, defaults.mHexFormatCheck);
  return o;
}

std::array<OptionLabel, 9> OptionLabels(const Options& o) {
  auto label = [](int id, const char* word, int flag) {
    std::string text = word;
    // Any non-zero value, such as 2 or -1, counts as on and gets the dot.
    if (flag != 0) text += ".";
    return OptionLabel{id, text};
  };
  // Ordered by control id, so Write comes before Blank here, unlike in Options; there is no 1178.
  return {
      label(1177, "Erase", o.Erase),
      label(1179, "Write", o.Write),
      label(1180, "Blank", o.Blank),
      label(1181, "Verify", o.Verify),
      label(1182, "IFVerify", o.InfoVerify),
      label(1183, "Lock", o.Lock),
      label(1184, "Reload", o.mHexAutoReload),
      label(1185, "Speed", o.mHighSpeedWrite),
      label(1186, "Format", o.mHexFormatCheck),
  };
}

}  // namespace inscribo
