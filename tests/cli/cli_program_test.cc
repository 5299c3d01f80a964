// inscribo-cli as a program: exact output lines and exit statuses of the
// catalogue and image-file commands on real files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "run_program.h"

namespace inscribo {
namespace {

using testing::ProgramRun;
using testing::RunProgram;

class CliProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "inscribo-cli-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so after success `pattern` holds
    // the path of the directory it made. The ASSERT stops the test before any file is written if
    // the directory could not be made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload is used so a removal that fails leaves TearDown quietly instead of
    // throwing.
    std::filesystem::remove_all(dir_, ec);
  }

  ProgramRun Cli(std::vector<std::string> args) {
    // The program path is put in front as argv[0]. `args` is taken by value, so the caller's
    // vector is left unchanged.
    args.insert(args.begin(), INSCRIBO_CLI_PATH);
    ProgramRun run = RunProgram(args);
    // EXPECT rather than ASSERT, so a run that timed out marks the test failed but is still
    // returned for the other checks.
    EXPECT_FALSE(run.timedOut);
    return run;
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    // The temporary stream is flushed and closed at the end of this statement, so the whole text
    // is on disk before the program runs. Binary mode keeps "\r\n" exactly as given.
    std::ofstream(File(name), std::ios::binary) << text;
    return File(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration. A file that cannot
    // be opened reads as an empty string.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Splits text on `end`, which must close every line. "a\nb\n" gives {"a","b"}, while "a\nb"
  // gives {"a"} and fails the EXPECT below because start stops at 2, not 3.
  static std::vector<std::string> Lines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    size_t start = 0;
    // `start` skips the whole terminator, so a two-character "\r\n" end splits cleanly with no
    // stray '\r'.
    for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size()) {
      lines.push_back(text.substr(start, at - start));
    }
    EXPECT_EQ(start, text.size()) << "text does not end with a line end";
    return lines;
  }

  const std::string example_ = std::string(INSCRIBO_EXAMPLES_DIR) + "/qz3xxk-test-pattern.hex";
  std::filesystem::path dir_;
};

// The catalogue is a header line plus rows numbered 0 to 70, each row printed as tab-separated
// fields in header order.
TEST_F(CliProgram, DevicesListsTheCatalogueInTableOrder) {
  const ProgramRun run = Cli({"devices"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out, "\n");
  // ASSERT, not EXPECT, because lines[71] is read below and needs all 72 lines present.
  ASSERT_EQ(lines.size(), 72u);
  EXPECT_EQ(lines[0],
            "rowNumber\tdeviceId\tfamilyCode\tname\tflashSize\teepromSize\tchecksumEnd\t"
            "packetSize\teraseTimeoutMs\teraseOkStatus\tinfoStart\tinfoSpare\tinfoEnd\t"
            "infoProgramTime\tlockArgs\tlockValue\tfiveVolt\tspareA\tspareB\trestoreInfo\t"
            "ringCal\tspareC\thighSpeedWrite");
  EXPECT_EQ(lines[1],
            "0\t0\t16\tKORIN1.0 B\t8192\t0\t0\t32\t8000\t138\t8192\t0\t8255\t10000\t"
            "2710,2000\t252\t1\t1\t1\t0\t1\t1\t0");
  EXPECT_EQ(lines[49],
            "48\t48\t22\tVelmaris500\t19968\t2048\t0\t16\t8000\t138\t22512\t0\t22527\t"
            "10000\t57F0,57F1\t65532\t0\t1\t1\t0\t1\t1\t0");
  EXPECT_EQ(lines[71],
            "70\t70\t24\tKoRIN222\t2048\t0\t4096\t32\t8000\t138\t0\t0\t31\t10000\t"
            "2710,0000\t1\t1\t0\t0\t0\t0\t0\t0");
}

TEST_F(CliProgram, ChecksumOfTheExampleImage) {
  const ProgramRun run = Cli({"checksum", "--device", "QZ3xxK", example_});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "checksum 0xE3C2\nimageEnd 0x17F\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CliProgram, ChecksumOfAWordFile) {
  // A .DM file of S-records with one data record at 0x1000, between a header and an end record.
  const std::string dm = Write("w.DM", "S0030000FC\r\nS10510001234A4\r\nS9030000FC\r\n");
  const ProgramRun run = Cli({"checksum", "--device=Velmaris400", dm});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "checksum 0xEDCB\nimageEnd 0x1000\n");
}

// Every case must exit with status 2 and write nothing to stdout. A case with an empty expected
// message is the save failure, whose message is checked only by its start.
TEST_F(CliProgram, RefusedFilesExitWithTheReadersMessage) {
  const std::string dm = Write("w.DM", "S10510001234A4\r\n");
  // The data record sits at 0x4000, one past the QZ3xxK range named in the message.
  const std::string over = Write("over.hex", ":01400000FFC0\n:00000001FF\n");
  // The word record at 0x3000 lies past 0x2FFF, the end of the Velmaris400 range.
  const std::string wordOver = Write("over.DM", "S10530000203E5\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The two missing-file cases show that the Intel HEX reader adds the path to its open error,
  // while the .DM reader does not.
  const Case cases[] = {
      {{"checksum", "--device", "QZ3xxK", File("missing.hex")},
       "inscribo-cli: File Open Error#2 : " + File("missing.hex") + "\n"},
      {{"checksum", "--device", "Velmaris400", File("missing.DM")},
       "inscribo-cli: File Open Error#1\n"},
      {{"checksum", "--device", "QZ3xxK", over},
       "inscribo-cli: Adderss Range must fit to 0x0000~0x3FFF.\n"},
      {{"checksum", "--device", "Velmaris400", wordOver},
       "inscribo-cli: Adderss Range must fit to 0x1000~0x2FFF.\n"},
      {{"checksum", "--device", "QZ3xxK", dm},
       "inscribo-cli: FAIL: " + dm + " is named as a .DM file; QZ3xxK takes Intel HEX files\n"},
      {{"checksum", "--device", "Velmaris400", example_},
       "inscribo-cli: FAIL: " + example_ +
           " is named as an Intel HEX file; Velmaris400 takes .DM files\n"},
      {{"resave", "--device", "QZ3xxK", example_, File("no/dir/out.hex")}, ""},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Cli(c.args);
    // The last argument names the failing case in the test output.
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(run.exitStatus, 2) << "a file that cannot be read or written";
    EXPECT_EQ(run.out, "");
    if (!c.err.empty()) EXPECT_EQ(run.err, c.err);
    else EXPECT_EQ(run.err.rfind("inscribo-cli: File Save Error : " + c.args.back(), 0), 0u);
  }
}

TEST_F(CliProgram, FormatQuestionIsAWarningAndTheImageIsKept) {
  // The file is given to a device whose family asks the format question only when --format-check
  // is passed.
  const std::string bad = Write("bad.hex", ":01000000FF00\n:00000001FF\n");
  ProgramRun run = Cli({"checksum", "--device", "KORIN1.0 B", "--format-check", bad});
  EXPECT_EQ(run.exitStatus, 0);
  // The warning does not change the exit status, and the answer "No" keeps the loaded image, which
  // is then checksummed as usual.
  EXPECT_EQ(run.out, "checksum 0x0000\nimageEnd 0x0\n");
  EXPECT_EQ(run.err,
            "inscribo-cli: warning: Hex open Error!! \n(HexFormat is incorrect)\n\n"
            "Do yo want End? \n"
            "inscribo-cli: warning: answered No; the loaded image is kept\n");
  // Without the option, or for a family that is not asked, no warning.
  run = Cli({"checksum", "--device", "KORIN1.0 B", bad});
  EXPECT_EQ(run.err, "");
  // The same file under QZ3xxK with the option stays silent, which shows the question is asked for
  // some families only.
  run = Cli({"checksum", "--device", "QZ3xxK", "--format-check", bad});
  EXPECT_EQ(run.err, "");
}

// Each list is a usage fault: no command, an unknown command, no device, an unknown device, a
// missing output file, or an unknown option.
TEST_F(CliProgram, UsageErrorsExitWith2) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"bogus"},
           {"checksum", example_},
           {"checksum", "--device", "NoSuchChip", example_},
           {"resave", "--device", "QZ3xxK", example_},
           {"devices", "--nope"}}) {
    const ProgramRun run = Cli(args);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    // Comparing the bool with true lets `<< run.err` print the actual stderr when neither prefix
    // matches.
    EXPECT_EQ(run.err.rfind("inscribo-cli: ", 0) == 0 || run.err.rfind("Usage: ", 0) == 0, true)
        << run.err;
  }
  // A name one character short of a catalogue entry gets a suggestion in the error message.
  const ProgramRun unknown = Cli({"checksum", "--device", "Velmaris40", example_});
  EXPECT_EQ(unknown.err,
            "inscribo-cli: unknown device \"Velmaris40\" (did you mean 'Velmaris400'?); "
            "'inscribo-cli devices' lists them\n");
  const ProgramRun help = Cli({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("resave --device NAME IN OUT"), std::string::npos);
}

// Builds an Intel HEX data record of sixteen 0xFF bytes at `address`, with a checksum equal to the
// two's complement of the byte sum. For 0x180 the sum is 0x10+0x01+0x80+0xFF0 = 0x1081; the low
// byte is 0x81, and 0x100-0x81 gives 0x7F.
std::string BlankRecord(unsigned address) {
  unsigned sum = 0x10 + (address >> 8) + (address & 0xFF) + 16 * 0xFF;
  // A record is 43 characters (1+2+4+2+32+2) plus the NUL, so 64 bytes is enough.
  char record[64];
  std::snprintf(record, sizeof record, ":10%04X00%s%02X", address, std::string(32, 'F').c_str(),
                (0x100 - (sum & 0xFF)) & 0xFF);
  return record;
}

TEST_F(CliProgram, ResaveWritesTheWholeDeviceRange) {
  const std::string out = File("out.hex");
  // Old contents are written first, so the test shows that resave replaces an existing file.
  Write("out.hex", "old contents");
  const ProgramRun run = Cli({"resave", "--device", "QZ3xxK", example_, out});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> example = Lines(Read(example_), "\n");
  const std::vector<std::string> lines = Lines(Read(out), "\n");
  ASSERT_EQ(example.size(), 25u);
  // 0x4000 bytes in 16-byte records give 0x400 data records, plus the end record.
  ASSERT_EQ(lines.size(), 0x400u + 1);
  // The example's first 24 lines are its data records for 0x000..0x17F; its 25th line is the end
  // record.
  for (size_t i = 0; i < 24; ++i) EXPECT_EQ(lines[i], example[i]);
  // Record index is address/16. ASSERT stops at the first mismatch instead of reporting up to a
  // thousand failures.
  for (unsigned a = 0x180; a < 0x4000; a += 16) ASSERT_EQ(lines[a / 16], BlankRecord(a));
  EXPECT_EQ(lines.back(), ":00000001FF");

  // The saved file loads back to the same checksum.
  const ProgramRun again = Cli({"checksum", "--device", "QZ3xxK", out});
  // The checksum is unchanged, while imageEnd now reaches the last address of the range because
  // the whole range was written.
  EXPECT_EQ(again.out, "checksum 0xE3C2\nimageEnd 0x3FFF\n");
}

// Each S1 record here holds one 16-bit word, so the 0x1000..0x2FFF range gives 0x2000 data
// records. The file also has the header, one more record and the S9 end record, for 0x2000+3
// lines.
TEST_F(CliProgram, ResaveOfAWordFile) {
  const std::string in = Write("in.DM", "S10510000203E5\r\nS10510011234A2\r\n");
  const std::string out = File("out.DM");
  const ProgramRun run = Cli({"resave", "--device", "Velmaris400", in, out});
  EXPECT_EQ(run.exitStatus, 0);
  const std::vector<std::string> lines = Lines(Read(out), "\r\n");
  ASSERT_EQ(lines.size(), 0x2000u + 3);
  EXPECT_EQ(lines[0], "S0030000FC");
  EXPECT_EQ(lines[1], "S10510000203E5");
  EXPECT_EQ(lines[2], "S10510011234A3");
  // Words missing from the input are written as FFFF.
  EXPECT_EQ(lines[3], "S1051002FFFFEA");
  EXPECT_EQ(lines[0x2001], "S1030800f4");
  EXPECT_EQ(lines[0x2002], "S9030000FC");
}

TEST_F(CliProgram, ResaveWithoutDataWritesNothing) {
  const std::string in = Write("empty.hex", ":00000001FF\n");
  const ProgramRun run = Cli({"resave", "--device", "QZ3xxK", in, File("out.hex")});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "inscribo-cli: warning: " + in + ": the image holds no data\n"
                     "inscribo-cli: No Data in Buffer.\n");
  // When there is no data, the output file is not created at all.
  EXPECT_FALSE(std::filesystem::exists(File("out.hex")));
}

// What the readers take quietly is named; --strict refuses it, and
// --expect-checksum refuses another checksum.
TEST_F(CliProgram, WarningsStrictAndTheExpectedChecksum) {
  const std::string text = Read(example_);
  // Cuts the example just before its end record, so the data stays but the end record is missing.
  const std::string odd = Write("odd.hex", text.substr(0, text.find(":00000001FF")));
  ProgramRun run = Cli({"checksum", "--device", "59", odd});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.out, "checksum 0xE3C2\nimageEnd 0x17F\n");
  EXPECT_EQ(run.err, "inscribo-cli: warning: " + odd + ": no end record: the file may be cut short\n");
  // The lower-case device name is accepted. --strict turns the missing-end warning into a refusal
  // with status 2 and no output.
  run = Cli({"checksum", "--device", "qz3xxk", "--strict", odd});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("inscribo-cli: --strict: " + odd + " is refused for its warnings\n"),
            std::string::npos);
  // The expected checksum is accepted with or without "0x" and in lower case.
  run = Cli({"checksum", "--device", "QZ3xxK", "--expect-checksum", "0xe3c2", example_});
  EXPECT_EQ(run.exitStatus, 0);
  run = Cli({"checksum", "--device", "QZ3xxK", "--expect-checksum", "E3C3", example_});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.err, "inscribo-cli: the checksum is 0xE3C2, not the expected 0xE3C3\n");
}

// Each row shows an eight-digit offset, 16 bytes in hex, and those bytes as text, with '.' for
// bytes that are not printable.
TEST_F(CliProgram, DumpShowsTheRowsOfTheHexView) {
  ProgramRun run = Cli({"dump", "--device", "QZ3xxK", "--rows", "3", example_});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "00000000  02 49 4E 53 43 52 49 42 4F 20 54 45 53 54 20 50  .INSCRIBO TEST P\n"
            "00000010  41 54 54 45 52 4E 20 2D 20 4E 4F 54 20 46 49 52  ATTERN - NOT FIR\n"
            "00000020  4D 57 41 52 45 20 20 20 20 20 20 20 20 20 20 20  MWARE           \n");
  // Without --rows: the whole device range, 0x4000 bytes.
  run = Cli({"dump", "-d", "QZ3xxK", example_});
  EXPECT_EQ(run.exitStatus, 0);
  const std::vector<std::string> lines = Lines(run.out, "\n");
  // Without --rows the whole 0x4000-byte range is shown as 0x400 rows of 16 bytes.
  ASSERT_EQ(lines.size(), 0x400u);
  EXPECT_EQ(lines[4], "00000040  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  ................");
  EXPECT_EQ(lines.back(),
            "00003FF0  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF  ................");
}

// With no --device, the device comes from DeviceBox in the settings file. Offsets count words
// here: 16 bytes are 8 words, so the second row starts at 0x1008.
TEST_F(CliProgram, DumpOfAWordFileCountsWordsFromTheSettingsDevice) {
  const std::string dm = Write("w.DM", "S0030000FC\r\nS10510001234A4\r\nS9030000FC\r\n");
  const std::string settings = Write("Pavlix_Manager.ini", "[CInscriboDlg]\nDeviceBox=Velmaris400\n");
  const ProgramRun run = Cli({"dump", "--settings", settings, "--rows=2", dm});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "00001000  12 34 FF FF FF FF FF FF FF FF FF FF FF FF FF FF  .4..............\n"
            "00001008  FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF  ................\n");
}

// --rows must be a whole number of at least 1 with nothing after it.
TEST_F(CliProgram, DumpRefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {{"dump", "-d", "QZ3xxK", "--rows", "0", example_},
       "inscribo-cli: --rows takes a number of rows from 1, not \"0\"\n"},
      {{"dump", "-d", "QZ3xxK", "--rows", "-3", example_},
       "inscribo-cli: --rows takes a number of rows from 1, not \"-3\"\n"},
      {{"dump", "-d", "QZ3xxK", "--rows", "2x", example_},
       "inscribo-cli: --rows takes a number of rows from 1, not \"2x\"\n"},
      {{"dump", "-d", "QZ3xxK", File("missing.hex")},
       "inscribo-cli: File Open Error#2 : " + File("missing.hex") + "\n"},
      {{"dump", "--settings", File("none.ini"), example_}, ""},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Cli(c.args);
    // The next-to-last argument names each case in the failure output.
    SCOPED_TRACE(c.args[c.args.size() - 2]);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err);
    } else {
      // The message of a missing settings file is checked only for naming that file.
      EXPECT_NE(run.err.find(File("none.ini")), std::string::npos) << run.err;
    }
  }
}

// Every program answers --version with its name and the version, and ends.
TEST_F(CliProgram, VersionsOfThePrograms) {
  // The GUI program is added to the list only when the build defines its path.
  std::vector<std::pair<std::string, std::string>> programs = {
      {INSCRIBO_CLI_PATH, "inscribo-cli"}, {PAVLIX_SIM_PATH, "pavlix-sim"}};
#ifdef INSCRIBO_GUI_PATH
  programs.emplace_back(INSCRIBO_GUI_PATH, "inscribo");
#endif
  for (const auto& [path, name] : programs) {
    // An explicit 10-second limit is given for each run.
    const ProgramRun run = RunProgram({path, "--version"}, std::chrono::seconds(10));
    EXPECT_EQ(run.exitStatus, 0) << name;
    EXPECT_EQ(run.out, name + " " + INSCRIBO_VERSION + "\n");
    EXPECT_EQ(run.err, "");
    const ProgramRun help = RunProgram({path, "--help"}, std::chrono::seconds(10));
    EXPECT_EQ(help.exitStatus, 0) << name;
    // --help must succeed and mention --version.
    EXPECT_NE(help.out.find("--version"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace inscribo
