// inscribo-cli operating the main window against simulated boxes: the real
// program, a pavlix-sim program on a pseudo-terminal (or the box the
// program starts itself with --port sim), real files in a temporary
// directory that is also the current directory (so PN_LOG lands there), the
// settings file there and the temporary directory for the settings copy
// there too.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>

#include "run_program.h"

namespace inscribo {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProgram;
using testing::Interrupt;
using testing::ProgramRun;
using testing::RunProgram;

class CliOperator : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "inscribo-cli-op-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::filesystem::current_path(dir_);
    settings_ = File("PNLOG/Pavlix_Manager.ini");
    std::filesystem::create_directories(dir_ / "PNLOG");
    std::filesystem::create_directories(dir_ / "tmp");
    ::setenv("INSCRIBO_SETTINGS", settings_.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ::setenv("TMPDIR", File("tmp").c_str(), 1);
  }
  void TearDown() override {
    box_.reset();
    std::filesystem::current_path(previous_);
    for (size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) ::setenv(kVariables[i], saved_[i]->c_str(), 1);
      else ::unsetenv(kVariables[i]);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Starts a pavlix-sim box beside the test; returns its port.
  std::string StartBox(std::vector<std::string> args) {
    args.insert(args.begin(), PAVLIX_SIM_PATH);
    box_ = std::make_unique<BackgroundProgram>(args);
    EXPECT_EQ(box_->firstLine().rfind("/dev/", 0), 0u) << box_->firstLine();
    return box_->firstLine();
  }

  ProgramRun Cli(std::vector<std::string> args, std::chrono::milliseconds deadline = 30s,
                 const std::optional<Interrupt>& interrupt = std::nullopt) {
    args.insert(args.begin(), INSCRIBO_CLI_PATH);
    ProgramRun run = RunProgram(args, deadline, interrupt);
    EXPECT_FALSE(run.timedOut);
    return run;
  }

  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1) {
      std::string line = text.substr(start, at - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  static std::string LastLine(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    return lines.empty() ? "" : lines.back();
  }
  // The day's log lines without their time field, empty lines left out.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "PN_LOG")) {
      for (const std::string& line : Lines(Read(entry.path().string()))) {
        if (line.empty()) continue;
        EXPECT_TRUE(std::regex_match(line.substr(0, 10), std::regex(R"(\[\d\d:\d\d:\d\d\])")))
            << line;
        lines.push_back(line.substr(10));
      }
    }
    return lines;
  }
  std::string LastLogLine() const {
    const std::vector<std::string> lines = LogLines();
    return lines.empty() ? "" : lines.back();
  }
  // The example image with the byte at 0x0010 changed.
  std::string ChangedExample() const {
    std::string text = Read(example_);
    const std::string from = ":1000100041";
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    // 0x41 -> 0x42 at 0x0010; the record's checksum byte drops by one.
    text.replace(at, from.size(), ":1000100042");
    const size_t end = text.find('\n', at);
    const size_t sumAt = (text[end - 1] == '\r' ? end - 3 : end - 2);
    const unsigned sum = std::stoul(text.substr(sumAt, 2), nullptr, 16);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", (sum + 0xFF) & 0xFF);
    text.replace(sumAt, 2, hex);
    const std::string path = File("changed.hex");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static constexpr const char* kVariables[] = {"INSCRIBO_SETTINGS", "XDG_RUNTIME_DIR", "TMPDIR"};
  std::vector<std::optional<std::string>> saved_;
  const std::string example_ = std::string(INSCRIBO_EXAMPLES_DIR) + "/qz3xxk-test-pattern.hex";
  std::filesystem::path dir_;
  std::filesystem::path previous_;
  std::string settings_;
  std::unique_ptr<BackgroundProgram> box_;
};

TEST_F(CliOperator, WriteThenVerifyPassAndAChangedImageFails) {
  const std::string port = StartBox({"--device", "QZ3xxK"});
  ProgramRun run = Cli({"write", "--port", port, "--device", "QZ3xxK", "--progress=lines",
                        example_});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  // The window names the write in its result display and reports its
  // success in the status line.
  EXPECT_TRUE(std::regex_match(LastLine(run.out), std::regex(R"(Write \d\d\d sec)")))
      << run.out;
  EXPECT_NE(run.err.find("Write code success !"), std::string::npos);
  // Progress lines, one per change, for other programs to read.
  const std::vector<std::string> out = Lines(run.out);
  ASSERT_GE(out.size(), 3u);
  int previous = -1;
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out[i], m, std::regex(R"(progress (\d+)/1000)"))) << out[i];
    EXPECT_NE(std::stoi(m[1]), previous);
    previous = std::stoi(m[1]);
  }
  EXPECT_NE(run.err.find("Send Protocol(SetDevice) to Pavlix... ==> SetDevice Success!\n"),
            std::string::npos);
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][WRITE:true][" + example_ + "]");

  run = Cli({"verify", "--port", port, "--device", "QZ3xxK", "--progress=none", example_});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(LastLine(run.out).substr(0, 5), "PASS ");
  EXPECT_EQ(Lines(run.out).size(), 1u);
  EXPECT_NE(run.err.find("Verify success !\n"), std::string::npos);
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][VERIFY:pass][" + example_ + "]");

  const std::string changed = ChangedExample();
  run = Cli({"verify", "--port", port, "--device", "QZ3xxK", changed});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(LastLine(run.out).substr(0, 5), "FAIL ");
  EXPECT_NE(run.err.find("verify fail at address = 0x10 \nMangaer data = 0x42\n"
                         "Target data = 0x41\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][VERIFY:fail][" + changed + "]");
}

TEST_F(CliOperator, AutoWithALostReplyFailsWithinTheTimeOut) {
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run =
      Cli({"auto", "--port", "sim", "--device", "QZ3xxK", "--steps", "erase,blank,write,verify",
           "--sim-arg=--no-reply=1", example_});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_NE(run.err.find("ERROR : Check the Pavlix\n"), std::string::npos) << run.err;
  EXPECT_EQ(LastLine(run.out).substr(0, 5), "FAIL ");
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][AUTO :fail][" + example_ + "]");
}

TEST_F(CliOperator, AutoWithTheDemoStepsPassesAndLeavesTheSettingsAlone) {
  // The device comes from the operator's settings file, which the run
  // must leave exactly as it was, steps and recent list included.
  const std::string settings =
      "[CInscriboDlg]\r\nDeviceBox=QZ3xxK\r\nErase=0\r\nm_FullFilePath0=/old/a.hex\r\n";
  std::ofstream(settings_, std::ios::binary) << settings;
  const ProgramRun run = Cli({"auto", "--port", "sim", "--steps", "erase,blank,write,verify",
                              "--progress=none", example_});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(LastLine(run.out).substr(0, 5), "PASS ");
  EXPECT_NE(run.err.find(" erase running... ==> Erase Success!\n"), std::string::npos);
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][AUTO :pass][" + example_ + "]");
  EXPECT_EQ(Read(settings_), settings);
  EXPECT_TRUE(std::filesystem::is_empty(File("tmp"))) << "the settings copy is removed";
}

TEST_F(CliOperator, EraseAsksAndWithoutATerminalTheAnswerIsNo) {
  const std::string port = StartBox({"--device", "QZ3xxK", "--load", example_});
  ProgramRun run = Cli({"erase", "--port", port, "--device", "QZ3xxK"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("Erase Button Click, Do you want Erase? [Y/n] no (no terminal to ask; "
                         "--yes answers Yes)\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(LastLogLine(), "[KORIN1.0 B][EXECUTE][]") << "no operation ran";

  // Nothing was erased: the chip still holds the image.
  run = Cli({"verify", "--port", port, "--device", "QZ3xxK", example_});
  EXPECT_EQ(run.exitStatus, 0) << run.err;

  run = Cli({"erase", "--port", port, "--device", "QZ3xxK", "--yes"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("Erase Button Click, Do you want Erase? [Y/n] yes (--yes)\n"),
            std::string::npos);
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][ERASE:pass][]");
  run = Cli({"blank", "--port", port, "--device", "QZ3xxK"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][BLANK:pass][]");
}

TEST_F(CliOperator, ReadSavesTheRangeAsSaveWritesIt) {
  const std::string port = StartBox({"--device", "QZ3xxK", "--load", example_});
  // A name without an extension gets ".hex", as the window's Save adds it.
  ProgramRun run = Cli({"read", "--port", port, "--device", "QZ3xxK", "--start", "0",
                        "--end", "0x180", "chip"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(LastLine(run.out).substr(0, 5), "PASS ");
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][READ :pass][]");
  // The same text as the example saved again over the whole device range.
  ASSERT_EQ(Cli({"resave", "--device", "QZ3xxK", example_, File("expected.hex")}).exitStatus,
            0);
  EXPECT_EQ(Read(File("chip.hex")), Read(File("expected.hex")));

  // Only the range asked for is read: the rest stays blank in the file.
  run = Cli({"read", "--port", port, "--device", "QZ3xxK", "--start=0", "--end=0x10",
             "part.hex"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> part = Lines(Read(File("part.hex")));
  ASSERT_GE(part.size(), 2u);
  EXPECT_EQ(part[0], Lines(Read(example_))[0]);
  EXPECT_EQ(part[1], ":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0");
}

TEST_F(CliOperator, TargetRunsUntilStopped) {
  const std::string port = StartBox({"--device", "QZ3xxK"});
  ProgramRun run = Cli({"run-target", "--port", port, "--device", "QZ3xxK"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(LastLine(run.out), "Run 000 sec");
  EXPECT_NE(run.err.find("run target\n"), std::string::npos);
  run = Cli({"stop-target", "--port", port, "--device", "QZ3xxK"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("stop target\nPower Off Success!\n"), std::string::npos) << run.err;
}

// The verdicts scripts rely on: a chip that was not shown to hold what was
// asked never exits 0. Each case is a fault of the simulated box that once
// ended in a PASS (or, for the noise, a good chip that failed).
TEST_F(CliOperator, VerdictsOfFaultyRepliesAndChips) {
  // ZEPH1.0 erases to 0x00. The chip holds 01..20 at 0x00-0x1F and its
  // erased 0x00 after; the image wants 0xFF at 0x20-0x3F.
  const std::string programmed = File("chip.hex");
  std::ofstream(programmed, std::ios::binary)
      << ":100000000102030405060708090A0B0C0D0E0F1068\r\n"
         ":100010001112131415161718191A1B1C1D1E1F2058\r\n:00000001FF\r\n";
  const std::string image = File("image.hex");
  std::ofstream(image, std::ios::binary)
      << ":100000000102030405060708090A0B0C0D0E0F1068\r\n"
         ":100010001112131415161718191A1B1C1D1E1F2058\r\n"
         ":10002000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE0\r\n"
         ":10003000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD0\r\n:00000001FF\r\n";
  // One word at 0x1000, inside the first block of Brisa6's verify.
  const std::string words = File("brisa.DM");
  std::ofstream(words, std::ios::binary) << "S0030000FC\r\nS10510001234A4\r\nS9030000FC\r\n";
  const std::string loaded = "--sim-arg=--load=" + programmed;

  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err;  // a text stderr holds
    std::string log;
  };
  const Case cases[] = {
      {"a locked word chip is compared, not passed over",
       {"verify", "--device", "Brisa6", "--sim-arg=--locked", words}, 1,
       "Verify FAIL, check connection\n", "[Brisa6][VERIFY:fail][" + words + "]"},
      {"0xFF is data on a chip that erases to 0x00",
       {"verify", "--device", "ZEPH1.0", loaded, image}, 1,
       "verify fail at address = 0x20 \nMangaer data = 0xFF\nTarget data = 0x0\n",
       "[ZEPH1.0][VERIFY:fail][" + image + "]"},
      {"a reply without its data is no blank block",
       {"blank", "--device", "ZEPH1.0", loaded, "--sim-arg", "--status", "--sim-arg",
        "isp_read_flash=84"},
       1, "read fail at address[0x0] response[0x84].\n", "[ZEPH1.0][BLANK:fail][]"},
      {"a reply cut short is no data to save",
       {"read", "--device", "ZEPH1.0", loaded, "--sim-arg=--short=isp_read_flash=3",
        File("out.hex")},
       1, "read fail at address[0x0],response[0x84]\n", "[ZEPH1.0][READ :fail][]"},
      {"noise before every reply leaves a good chip good",
       {"blank", "--device", "ZEPH1.0", "--sim-arg=--lead-noise"}, 0, "Blank test success !\n",
       "[ZEPH1.0][BLANK:pass][]"},
      {"noise after every reply leaves a good chip good",
       {"read", "--device", "ZEPH1.0", loaded, "--sim-arg=--noise", File("noisy.hex")}, 0,
       "image saved to " + File("noisy.hex"), "[ZEPH1.0][READ :pass][]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--port", "sim", "--progress=none"});
    const ProgramRun run = Cli(args);
    EXPECT_EQ(run.exitStatus, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(LastLogLine(), c.log);
  }
  EXPECT_FALSE(std::filesystem::exists(File("out.hex"))) << "a failed read saves nothing";
}

// Ctrl-C or SIGTERM presses Stop, and the Stop holds: during the
// information checks of a write (which then programs nothing), during
// checks that would read for hours, and during a read, which keeps nothing.
TEST_F(CliOperator, AnInterruptStopsTheOperationAndFailsIt) {
  struct Case {
    const char* name;
    const char* settings;
    std::vector<std::string> args;
    std::string when;  // the status text after which the interrupt comes
    int signal;
    std::string log;
  };
  const std::string out = File("stopped.hex");
  const Case cases[] = {
      {"write, during its information checks", "InfoVerify=1\r\nStrInfoVerify=100\r\n",
       {"write", example_}, "$isp_read_if,0000#OK\n", SIGTERM,
       "[QZ3xxK][WRITE:false][" + example_ + "]"},
      {"erase, during endless information checks",
       "InfoVerify=1\r\nStrInfoVerify=2147483647\r\n", {"erase", "--yes"},
       "$isp_read_if,3fff#OK\n", SIGINT, "[QZ3xxK][ERASE:fail][]"},
      {"read, midway", "", {"read", "--sim-arg=--wire-time", "--start=0", "--end=0x4000", out},
       "$isp_read_flash,0100,0010#OK\n", SIGTERM, "[QZ3xxK][READ :fail][]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(settings_, std::ios::binary) << "[CInscriboDlg]\r\n" << c.settings;
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, {"--port", "sim", "--device", "QZ3xxK", "--progress=none"});
    const ProgramRun run = Cli(args, 30s, Interrupt{c.when, c.signal});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("interrupted: pressing Stop"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("+$pf"), std::string::npos) << "nothing written";
    EXPECT_NE(LastLine(run.out).substr(0, 5), "PASS ") << run.out;
    const std::vector<std::string> log = LogLines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].rfind("[QZ3xxK][STOP][", 0), 0u) << log[log.size() - 2];
    EXPECT_EQ(log.back(), c.log);
  }
  EXPECT_FALSE(std::filesystem::exists(out)) << "a stopped read saves nothing";
}

TEST_F(CliOperator, UnusableDevicesFilesAndPortsExitWith2Or3) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a line stderr holds
  };
  const Case cases[] = {
      {{"write", "--port", "sim", "--device", "NoSuchChip", example_}, 2,
       "inscribo-cli: unknown device \"NoSuchChip\" (names are case-sensitive; "
       "'inscribo-cli devices' lists them)\n"},
      {{"blank", "--port", "sim", "--model", "PQ9"}, 2,
       "inscribo-cli: unknown programmer model \"PQ9\" (P3000, PQ1, PQ2, PQ3 or PY)\n"},
      {{"write", "--port", "sim", "--device", "QZ3xxK", File("missing.hex")}, 2,
       "File Open Error#2 : " + File("missing.hex") + "\n"},
      {{"lock", "--port", "sim", "--device", "Velmaris3.2", "--yes"}, 2,
       "inscribo-cli: \"Lock\" is not available for Velmaris3.2\n"},
      {{"blank", "--port", "sim", "--device", "QZ3xxK", "--5v"}, 2,
       "inscribo-cli: QZ3xxK is not offered 5 V (the \"5v\" choice is hidden for it)\n"},
      {{"write", "--port", File("no-such-port"), "--device", "QZ3xxK", example_}, 3,
       "The initialization of COM port was failed!!!\n"},
      {{"blank", "--device", "QZ3xxK"}, 3, "Please select a COM port\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Cli(c.args);
    SCOPED_TRACE(c.err);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "") << "no operation ran";
  }
  EXPECT_FALSE(std::filesystem::exists(settings_));
  EXPECT_TRUE(std::filesystem::is_empty(File("tmp")));
}

}  // namespace
}  // namespace inscribo
