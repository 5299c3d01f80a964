// The keys of the settings file, their defaults, and the option flags of the
// main window read from them. Everything that names a settings key lives
// here, so the window, the settings dialog and the command line agree.
//
// LoadOptions reads the file (see settings_file.h for its threads and
// failures); the rest is constant data and pure functions, safe from any
// thread.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/settings_file.h"

namespace inscribo {

// Recent image files: "m_FullFilePath0" .. "m_FullFilePath4".
inline constexpr int kRecentPathCount = 5;
std::string RecentPathKey(int index);

inline constexpr std::string_view kKeyDeviceBox = "DeviceBox";  // catalogue name
inline constexpr std::string_view kDefaultDeviceBox = "";       // row 0 is then used
inline constexpr std::string_view kKeyComPortBox = "ComPortBox";  // index in the port list
inline constexpr int kDefaultComPortBox = 100;                    // no selection
inline constexpr std::string_view kKeyBaudRate = "BaudRate";  // programmer-model tag
inline constexpr std::string_view kDefaultBaudRate = "P3000";  // the model at start-up

// The option keys, in the order LoadOptions reads them.
inline constexpr std::string_view kKeyErase = "Erase";
inline constexpr std::string_view kKeyBlank = "Blank";
inline constexpr std::string_view kKeyWrite = "Write";
inline constexpr std::string_view kKeyVerify = "Verify";
inline constexpr std::string_view kKeyLock = "Lock";
inline constexpr std::string_view kKeyHexAutoReload = "mHexAutoReload";
inline constexpr std::string_view kKeyHighSpeedWrite = "mHighSpeedWrite";
inline constexpr std::string_view kKeyRingcalCheck = "RingcalCheck";
inline constexpr std::string_view kKeyExternalRingcal = "ExternalRingcal";
inline constexpr std::string_view kKeyInfoVerify = "InfoVerify";
inline constexpr std::string_view kKeyStrInfoVerify = "StrInfoVerify";
inline constexpr std::string_view kKeyRingcalCount = "m_RingcalCount";
inline constexpr std::string_view kKeyHexFormatCheck = "mHexFormatCheck";
inline constexpr int kDefaultInfoVerifyCount = 3;  // "StrInfoVerify"
inline constexpr int kDefaultRingcalCount = 1;     // "m_RingcalCount"

// The option flags (0 or 1 as stored; any other stored number is kept as
// read) and the two counts, named by their keys, with their defaults.
struct Options {
  int Erase = 1;
  int Blank = 0;
  int Write = 1;
  int Verify = 0;
  int Lock = 0;
  int mHexAutoReload = 0;
  int mHighSpeedWrite = 0;
  int RingcalCheck = 0;
  int ExternalRingcal = 0;
  int InfoVerify = 0;
  // The InfoVerify count and the ring-calibration count, as decimal text.
  std::string StrInfoVerify = std::to_string(kDefaultInfoVerifyCount);
  std::string m_RingcalCount = std::to_string(kDefaultRingcalCount);
  int mHexFormatCheck = 0;
};

// Reads every option key in the order above. The two counts are read as
// integers and given back as decimal text: "07" comes back as "7", "abc" as
// "0".
Options LoadOptions(const SettingsFile& settings);

// One of the nine "Config Option" labels of the main window.
struct OptionLabel {
  int controlId;
  std::string text;  // the word, followed by "." when the option is on
};

// The labels in control order 1177, 1179 .. 1186: Erase, Write, Blank,
// Verify, IFVerify (InfoVerify), Lock, Reload (mHexAutoReload), Speed
// (mHighSpeedWrite), Format (mHexFormatCheck). An option counts as on when
// it is not 0.
std::array<OptionLabel, 9> OptionLabels(const Options& options);

}  // namespace inscribo
