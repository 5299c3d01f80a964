#include "app/profile_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace inscribo {
namespace {

TEST(ProfileText, FindsValuesAsThePlatformReadsThem) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"[CInscriboDlg]\nErase=1\n", "CInscriboDlg", "Erase", "1"},
      // Section and key names without regard to case, blanks around them.
      {"[cinscribodlg]\r\nERASE=0\r\n", "CInscriboDlg", "Erase", "0"},
      {"  [ CInscriboDlg ]  \n  Erase  =  1  \n", "CInscriboDlg", "erase", "1"},
      // Matching quotes are removed once; unmatched ones stay.
      {"[S]\nk= \"a b\" \n", "S", "k", "a b"},
      {"[S]\nk='x'\n", "S", "k", "x"},
      {"[S]\nk=\"x'\n", "S", "k", "\"x'"},
      {"[S]\nk=\"\"\"\n", "S", "k", "\""},
      {"[S]\nk=\"\n", "S", "k", "\""},
      // Everything after the first "=" belongs to the value.
      {"[S]\nk=a=b ; c\n", "S", "k", "a=b ; c"},
      {"[S]\nk=\n", "S", "k", ""},
      // The last line needs no line end.
      {"[S]\nk=v", "S", "k", "v"},
      // The first section and the first key of a name count.
      {"[S]\nk=1\nk=2\n[S]\nk=3\n", "S", "k", "1"},
      {"[S]\nother=1\n[s]\nk=3\n", "S", "k", std::nullopt},
      // Missing section or key, keys in another section or before any.
      {"", "S", "k", std::nullopt},
      {"k=1\n[S]\n", "S", "k", std::nullopt},
      {"[T]\nk=1\n[S]\nj=2\n", "S", "k", std::nullopt},
      // Comments and lines without "=" are not keys; a header without "]"
      // starts no section.
      {"[S]\n;k=1\nk\n", "S", "k", std::nullopt},
      {"[S\nk=1\n", "S", "k", std::nullopt},
      {"[T]\n[S\nk=1\n", "S", "k", std::nullopt},
      // A byte-order mark before the first header.
      {"\xEF\xBB\xBF[S]\r\nk=7\r\n", "S", "k", "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindProfileValue(c.text, c.section, c.key), c.want)
        << "text: " << c.text;
  }
}

TEST(ProfileText, LongValuesAreCutToTheBuffer) {
  const std::string exact(1023, 'a');
  EXPECT_EQ(FindProfileValue("[S]\nk=" + exact + "\n", "S", "k"), exact);
  EXPECT_EQ(FindProfileValue("[S]\nk=" + exact + "bc\n", "S", "k"), exact);
  // The quotes go before the cut; trailing blanks never count.
  EXPECT_EQ(FindProfileValue("[S]\nk=\"" + exact + "\"   \n", "S", "k"), exact);
  // A two-byte character across the limit is dropped whole.
  const std::string split = std::string(1022, 'a') + "\xC3\xA9";
  EXPECT_EQ(FitProfileBuffer(split), std::string(1022, 'a'));
  EXPECT_EQ(FitProfileBuffer(std::string(1021, 'a') + "\xC3\xA9"),
            std::string(1021, 'a') + "\xC3\xA9");
}

TEST(ProfileText, IntegersReadAsThePlatformReadsThem) {
  struct Case {
    const char* text;
    int want;
  };
  const Case cases[] = {
      {"07", 7},      {"abc", 0},    {" 12x", 12},   {"-3", -3},
      {"+4", 4},      {"", 0},       {"1", 1},       {"0x10", 0},
      {"- 3", 0},     {"\t9", 9},    {"3.7", 3},     {"--1", 0},
      {"2147483647", INT_MAX},       {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},      {"-99999999999999999999", INT_MIN},
      {"99999999999999999999", INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseProfileInt(c.text), c.want) << "text: \"" << c.text << "\"";
  }
}

TEST(ProfileText, SettingAValueKeepsEveryOtherLine) {
  struct Case {
    const char* before;
    const char* key;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      // New file.
      {"", "Erase", "1", "[CInscriboDlg]\nErase=1\n"},
      // Existing key: the line is rewritten with its stored name and its own
      // line end; everything else, mixed line ends included, stays.
      {"; made by hand\r\n[Other]\nx = 1\r\n\r\n[cinscribodlg]\r\n  ERASE = 0\r\nLock=1\n",
       "Erase", "1",
       "; made by hand\r\n[Other]\nx = 1\r\n\r\n[cinscribodlg]\r\nERASE=1\r\nLock=1\n"},
      // New key: after the section's last non-blank line, before the blank
      // lines that separate it from the next section.
      {"[CInscriboDlg]\r\nErase=1\r\n\r\n[Other]\r\nx=1\r\n", "Lock", "0",
       "[CInscriboDlg]\r\nErase=1\r\nLock=0\r\n\r\n[Other]\r\nx=1\r\n"},
      {"[CInscriboDlg]\n; note\n\n", "Lock", "0",
       "[CInscriboDlg]\n; note\nLock=0\n\n"},
      {"[CInscriboDlg]\n[Other]\n", "Lock", "0", "[CInscriboDlg]\nLock=0\n[Other]\n"},
      // A last line without line end gets one before the new line.
      {"[CInscriboDlg]\nErase=1", "Lock", "0", "[CInscriboDlg]\nErase=1\nLock=0\n"},
      {"[CInscriboDlg]\nErase=1", "Erase", "0", "[CInscriboDlg]\nErase=0"},
      // New section: appended after a blank line, in the file's line ends.
      {"[Other]\r\nx=1\r\n", "Erase", "1",
       "[Other]\r\nx=1\r\n\r\n[CInscriboDlg]\r\nErase=1\r\n"},
      {"[Other]\nx=1", "Erase", "1", "[Other]\nx=1\n\n[CInscriboDlg]\nErase=1\n"},
      {"[Other]\n\n", "Erase", "1", "[Other]\n\n[CInscriboDlg]\nErase=1\n"},
      // Only the first of two equal keys changes.
      {"[CInscriboDlg]\nErase=1\nErase=1\n", "erase", "0",
       "[CInscriboDlg]\nErase=0\nErase=1\n"},
      // An empty value is a value.
      {"[CInscriboDlg]\nm_FullFilePath0=/a.hex\n", "m_FullFilePath0", "",
       "[CInscriboDlg]\nm_FullFilePath0=\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetProfileValue(c.before, "CInscriboDlg", c.key, c.value), c.after)
        << "before: " << c.before;
  }
}

TEST(ProfileText, EntriesThatWouldAddLinesAreNotStorable) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    bool storable;
  };
  const Case cases[] = {
      {"CInscriboDlg", "m_FullFilePath0", "/home/ann/a b=c.hex", true},
      {"CInscriboDlg", "m_FullFilePath0", "", true},
      {"CInscriboDlg", "m_FullFilePath0", "/tmp/x\nDeviceBox=evil", false},
      {"CInscriboDlg", "m_FullFilePath0", "/tmp/x\r", false},
      {"CInscriboDlg", "a=b", "1", false},
      {"CInscriboDlg", "", "1", false},
      {"CInscriboDlg", "  ", "1", false},
      {"CInscriboDlg", "[S]", "1", false},
      {"CInscriboDlg", ";k", "1", false},
      {"CInscriboDlg", "k\n", "1", false},
      {"a]b", "k", "1", false},
      {"", "k", "1", false},
      {"S\n", "k", "1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsStorableProfileEntry(c.section, c.key, c.value), c.storable)
        << c.section << " / " << c.key << " / " << c.value;
  }
}

}  // namespace
}  // namespace inscribo
