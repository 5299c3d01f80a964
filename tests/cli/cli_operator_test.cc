// inscribo-cli operating the main window against simulated boxes: the real
// program, a pavlix-sim program on a pseudo-terminal (or the box the
// program starts itself with --port sim), real files in a temporary
// directory that is also the current directory (so PN_LOG lands there), the
// settings file there and the temporary directory for the settings copy
// there too.
//
// The tables give, for each command in each situation, the exit status, the
// last line on standard output and the reason on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
using testing::ChildProgram;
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
    ::unsetenv("INSCRIBO_PORT");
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

  static std::vector<std::string> CliLine(std::vector<std::string> args) {
    args.insert(args.begin(), INSCRIBO_CLI_PATH);
    return args;
  }
  ProgramRun Cli(std::vector<std::string> args, std::chrono::milliseconds deadline = 30s,
                 const std::optional<Interrupt>& interrupt = std::nullopt) {
    ProgramRun run = RunProgram(CliLine(std::move(args)), deadline, interrupt);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << "ended by a signal: nothing may abort";
    return run;
  }

  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  std::string WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(File(name), std::ios::binary) << text;
    return File(name);
  }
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
    if (!std::filesystem::exists(dir_ / "PN_LOG")) return lines;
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
  // The example image with the byte at 0x0010 changed (its record's
  // checksum mended, so that only the data differs).
  std::string ChangedExample() const {
    std::string text = Read(example_);
    const std::string from = ":1000100041";
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    text.replace(at, from.size(), ":1000100042");
    const size_t end = text.find('\n', at);
    const size_t sumAt = (text[end - 1] == '\r' ? end - 3 : end - 2);
    const unsigned sum = std::stoul(text.substr(sumAt, 2), nullptr, 16);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", (sum + 0xFF) & 0xFF);
    text.replace(sumAt, 2, hex);
    return WriteFile("changed.hex", text);
  }
  // A process id that no longer runs (a child that has ended).
  static pid_t DeadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }

  // Runs the command line, sends `signal` once standard error shows `when`,
  // and collects the end.
  ProgramRun Interrupted(std::vector<std::string> args, const std::string& when, int signal) {
    ChildProgram child(CliLine(std::move(args)));
    EXPECT_TRUE(child.WaitForError(when, 20s)) << when;
    child.Signal(signal);
    ProgramRun run = child.Finish(20s);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0) << "ended by a signal: nothing may abort";
    return run;
  }

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string lastLine;  // a regular expression for the verdict line
    std::string err;       // text standard error holds
  };
  void RunTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      const ProgramRun run = Cli(c.args);
      std::string line;
      for (const std::string& a : c.args) line += a + " ";
      SCOPED_TRACE(line);
      EXPECT_EQ(run.exitStatus, c.status) << run.err;
      EXPECT_TRUE(std::regex_match(LastLine(run.out), std::regex(c.lastLine))) << run.out;
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
      // PASS exactly when the exit status is 0.
      EXPECT_EQ(LastLine(run.out).rfind("PASS ", 0) == 0, run.exitStatus == 0);
    }
  }

  static constexpr const char* kVariables[] = {"INSCRIBO_SETTINGS", "XDG_RUNTIME_DIR", "TMPDIR",
                                               "INSCRIBO_PORT"};
  std::vector<std::optional<std::string>> saved_;
  const std::string example_ = std::string(INSCRIBO_EXAMPLES_DIR) + "/qz3xxk-test-pattern.hex";
  std::filesystem::path dir_;
  std::filesystem::path previous_;
  std::string settings_;
  std::unique_ptr<BackgroundProgram> box_;
};

// Lines that cannot work are refused before any port is opened: a port
// that does not exist would make them exit 3 otherwise.
TEST_F(CliOperator, RefusedBeforeAnyPortIsOpened) {
  const std::string noPort = File("ttyUSB9");
  const std::string fifo = File("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // An extended-address record the reader would ignore; its checksum is
  // wrong too.
  const std::string odd = WriteFile("odd.hex", ":020000040001F8\n" + Read(example_));
  const std::vector<Case> cases = {
      {{"blank", "-d", "QZ3xxK"}, 2, "FAIL blank not started: no port given: .*",
       "'inscribo-cli ports' lists the ports\n"},
      {{"write", "-p", noPort, "-d", "QZ3xxJ", example_}, 2,
       "FAIL write not started: unknown device \"QZ3xxJ\" \\(did you mean 'QZ3xxK'\\?\\).*",
       "inscribo-cli: unknown device \"QZ3xxJ\" (did you mean 'QZ3xxK'?)"},
      {{"write", "-p", noPort, "-d", "QZ3xxK", File("missing.hex")}, 2,
       "FAIL write not started: the image file .*missing.hex was not loaded: No such file or "
       "directory",
       "File Open Error#2 : " + File("missing.hex") + "\n"},
      {{"blank", "-p", noPort, "--settings", File("none.ini")}, 2,
       "FAIL blank not started: the settings file .*none.ini does not exist", "does not exist\n"},
      {{"blank", "-p", noPort, "--settings", fifo}, 2,
       "FAIL blank not started: cannot read the settings file .*fifo.ini: not a regular file",
       "fifo.ini: not a regular file\n"},
      {{"read", "-p", noPort, "-d", "QZ3xxK", "--start", "0x200", "--end", "0x100", "o.hex"}, 2,
       "FAIL read not started: read: --start 0x0200 is not below --end 0x0100", ""},
      {{"read", "-p", noPort, "-d", "QZ3xxK", "--end", "0x4001", "o.hex"}, 2,
       "FAIL read not started: read: --end 0x4001 lies beyond QZ3xxK \\(0x0000 up to 0x4000\\)", ""},
      {{"read", "-p", noPort, "-d", "Velmaris400", "--start", "0x800", "o"}, 2,
       "FAIL read not started: read: --start 0x0800 lies outside Velmaris400 \\(0x1000 up to "
       "0x3000\\)", ""},
      {{"read", "-p", noPort, "-d", "QZ3xxK", File("no/dir/out")}, 2,
       "FAIL read not started: cannot write .*no/dir/out.hex: no such directory", ""},
      {{"verify", "-p", noPort, "-d", "QZ3xxK", "--expect-checksum", "1234", example_}, 2,
       "FAIL verify not started: the image's checksum is 0xE3C2, not the expected 0x1234; "
       "nothing was sent", ""},
      {{"write", "-p", noPort, "-d", "QZ3xxK", "--strict", odd}, 2,
       "FAIL write not started: --strict: .*odd.hex is refused for the warnings above",
       "warning: " + odd + ": extended-address record ignored (its data is taken at 16-bit "
       "addresses) on 1 line (first: line 1)\n"},
      {{"lock", "-p", noPort, "-d", "Velmaris3.2", "--yes"}, 2,
       "FAIL lock not started: \"Lock\" is not available for Velmaris3.2", ""},
      {{"blank", "-p", noPort, "-d", "QZ3xxK", "--5v"}, 2,
       "FAIL blank not started: QZ3xxK is not offered 5 V .*", ""},
  };
  RunTable(cases);
  EXPECT_TRUE(LogLines().empty() || LastLogLine().find("EXECUTE") != std::string::npos)
      << "no operation ran";
  EXPECT_TRUE(std::filesystem::is_empty(File("tmp"))) << "every settings copy is removed";
}

// A port that cannot be opened exits 3 and says why: the window's fixed
// text and the port with the reason on a second line.
TEST_F(CliOperator, PortTroubleSaysWhy) {
  const std::string port = StartBox({"--device", "QZ3xxK"});
  const int held = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const std::string plain = WriteFile("plain", "not a port");
  const std::vector<Case> cases = {
      {{"blank", "-p", File("ttyUSB9"), "-d", "QZ3xxK"}, 3,
       "FAIL blank not started: .*ttyUSB9: no such device",
       "The initialization of COM port was failed!!!\n" + File("ttyUSB9") + ": no such device\n"},
      {{"blank", "-p", plain, "-d", "QZ3xxK"}, 3, "FAIL blank not started: .*plain: not a serial port",
       plain + ": not a serial port\n"},
      {{"blank", "-p", port, "-d", "QZ3xxK"}, 3,
       "FAIL blank not started: .*: in use by another program \\(pid " + std::to_string(getpid()) +
           "\\)",
       port + ": in use by another program (pid " + std::to_string(getpid()) + ")\n"},
  };
  RunTable(cases);
  ::close(held);
  // INSCRIBO_PORT names the port when --port is not given.
  ::setenv("INSCRIBO_PORT", File("ttyACM7").c_str(), 1);
  RunTable({{{"blank", "-d", "QZ3xxK"}, 3, "FAIL blank not started: .*ttyACM7: no such device", ""}});
  ::setenv("INSCRIBO_PORT", port.c_str(), 1);
  RunTable({{{"blank", "-d", "QZ3xxK"}, 0, "PASS blank \\(Blank\\) \\d\\d\\d sec", ""}});
}

TEST_F(CliOperator, OperationsEndWithTheirVerdict) {
  const auto started = std::chrono::steady_clock::now();
  const std::vector<Case> cases = {
      {{"write", "-p", "sim", "-d", "qz3xxk", example_}, 0, "PASS write \\(Write\\) \\d\\d\\d sec",
       "Write code success !\n"},
      // The box refuses the device: the window shows FAIL, and so does the line.
      {{"write", "-p", "sim", "-d", "QZ3xxK", "--sim-arg=--status=SD=55", example_}, 1,
       "FAIL write \\(.*\\) \\d\\d\\d sec", "set device fail[55]\n"},
      {{"erase", "-p", "sim", "-d", "59"}, 1,
       "FAIL erase not started: the question was answered No",
       "Erase Button Click, Do you want Erase? [Y/n] no (no terminal to ask; --yes answers Yes)\n"},
      {{"auto", "-p", "sim", "-d", "QZ3xxK", "--steps", "erase,blank,write,verify",
        "--sim-arg=--no-reply=1", example_},
       1, "FAIL auto \\(FAIL\\) \\d\\d\\d sec", "ERROR : Check the Pavlix\n"},
      {{"run-target", "-p", "sim", "-d", "QZ3xxK"}, 0, "PASS run-target \\(Run\\) \\d\\d\\d sec",
       "run target\n"},
  };
  RunTable(cases);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][EXECUTE][]");
  const std::vector<std::string> log = LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "[QZ3xxK][WRITE:true][" + example_ + "]"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "[QZ3xxK][AUTO :fail][" + example_ + "]"), log.end());
}

// A box that keeps its chip (pavlix-sim --state) serves a write in one run
// and a verify in the next, standalone or started by the command line.
TEST_F(CliOperator, WriteThenVerifyOnAKeptChip) {
  const std::string state = File("chip.state");
  std::string port = StartBox({"--device", "QZ3xxK", "--state", state});
  ProgramRun run = Cli({"write", "-p", port, "-d", "QZ3xxK", "--verify", example_});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(std::regex_match(LastLine(run.out), std::regex(R"(PASS write\+verify \(PASS\) \d\d\d sec)")))
      << run.out;
  // One line per step with its result; the blocks are not listed.
  EXPECT_EQ(run.err.find("inscribo-cli: using QZ3xxK (row 59), P3000 at 57600 bit/s, port " + port +
                         ", 3.3 V, file " + example_ + " checksum 0xE3C2\n"),
            0u)
      << run.err;
  EXPECT_NE(run.err.find("Write code success !\n"), std::string::npos);
  EXPECT_NE(run.err.find("Verify success !\n"), std::string::npos);
  EXPECT_EQ(run.err.find("Address[0x0040]"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(" Read HEX : 0x0020"), std::string::npos) << run.err;
  const std::vector<std::string> log = LogLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "[QZ3xxK][WRITE:true][" + example_ + "]");
  EXPECT_EQ(log.back(), "[QZ3xxK][VERIFY:pass][" + example_ + "]");
  EXPECT_EQ(box_->Stop(), 0);

  // The next run of the box has the chip as the write left it.
  port = StartBox({"--device", "QZ3xxK", "--state", state});
  run = Cli({"verify", "-p", port, "-d", "QZ3xxK", "-q", example_});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.err, "") << "--quiet: errors only";
  const std::string changed = ChangedExample();
  run = Cli({"verify", "-p", port, "-d", "QZ3xxK", changed});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(std::regex_match(LastLine(run.out), std::regex(R"(FAIL verify \(FAIL\) \d\d\d sec)")));
  EXPECT_NE(run.err.find("verify fail at address = 0x10 \nMangaer data = 0x42\nTarget data = 0x41\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][VERIFY:fail][" + changed + "]");
  EXPECT_EQ(box_->Stop(), 0);

  // The same chip through --port sim.
  run = Cli({"verify", "-p", "sim", "-d", "QZ3xxK", "--sim-arg", "--state", "--sim-arg", state,
             "--verbose", example_});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find(" Read HEX : 0x0020\n"), std::string::npos) << "--verbose: every block";
  // A damaged state is a clear refusal, not a crash.
  WriteFile("chip.state", "PXSIMST1 damaged");
  run = Cli({"verify", "-p", "sim", "-d", "QZ3xxK", "--sim-arg=--state=" + state, example_});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("the simulated box could not be started: state file " + state +
                         ": damaged (its check sum does not match)\n"),
            std::string::npos)
      << run.err;
}

// The start-up log line names the device the run uses, and the operator's
// settings file is left exactly as it was.
TEST_F(CliOperator, TheRunUsesItsOwnChoicesAndLeavesTheSettingsAlone) {
  const std::string settings =
      "[CInscriboDlg]\r\nDeviceBox=KoRIN222\r\nBaudRate=PQ1\r\nErase=0\r\n"
      "m_FullFilePath0=/old/a.hex\r\n";
  std::ofstream(settings_, std::ios::binary) << settings;
  const ProgramRun run = Cli({"auto", "-p", "sim", "-d", "QZ3xxK", "-m", "p3000", "--steps",
                              "erase,blank,write,verify", "--yes", "--progress=lines", example_});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::string> log = LogLines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "[QZ3xxK][EXECUTE][/old/a.hex]");
  EXPECT_EQ(log[1], "[QZ3xxK][AUTO :pass][" + example_ + "]");
  EXPECT_NE(run.err.find(", P3000 at 57600 bit/s,"), std::string::npos);
  EXPECT_NE(run.err.find(" erase running... ==> Erase Success!\nBlank test success !\n"
                         "Write code success !\nVerify success !\n"),
            std::string::npos)
      << run.err;
  // Progress lines, one per change, then the verdict as the last line.
  const std::vector<std::string> out = Lines(run.out);
  ASSERT_GE(out.size(), 3u);
  for (size_t i = 0; i + 1 < out.size(); ++i) {
    ASSERT_TRUE(std::regex_match(out[i], std::regex(R"(progress \d+/1000)"))) << out[i];
  }
  EXPECT_EQ(out.back().rfind("PASS auto (PASS) ", 0), 0u);
  EXPECT_EQ(Read(settings_), settings);
  EXPECT_TRUE(std::filesystem::is_empty(File("tmp"))) << "the settings copy is removed";
}

TEST_F(CliOperator, JsonInsteadOfTheLastLine) {
  ProgramRun run = Cli({"write", "-p", "sim", "-d", "QZ3xxK", "--json", example_});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  ASSERT_EQ(Lines(run.out).size(), 1u) << run.out;
  const std::string json = run.out;
  for (const std::string& field :
       {std::string("{\"verdict\":\"PASS\",\"operation\":\"write\",\"exitStatus\":0,"
                    "\"device\":\"QZ3xxK\",\"model\":\"P3000\",\"port\":\"/dev/pts/"),
        "\"file\":\"" + example_ + "\",\"checksum\":\"0xE3C2\",\"imageEnd\":383,\"elapsed\":",
        std::string(",\"result\":\"Write\",\"logResult\":\"true\",\"messages\":[],\"reason\":null}\n")}) {
    EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
  }
  run = Cli({"erase", "-p", "sim", "-d", "QZ3xxK", "--no", "--json"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.out.find("\"verdict\":\"FAIL\",\"operation\":\"erase\",\"exitStatus\":1,"),
            std::string::npos);
  EXPECT_NE(run.out.find("\"elapsed\":null,\"result\":null,\"logResult\":null,\"messages\":"
                         "[\"Erase Button Click, Do you want Erase? \"],\"reason\":\"the question "
                         "was answered No\"}"),
            std::string::npos)
      << run.out;
}

TEST_F(CliOperator, ReadWritesHexBinaryOrStandardOutput) {
  const std::string port = StartBox({"--device", "QZ3xxK", "--load", example_});
  ASSERT_EQ(Cli({"resave", "--device", "QZ3xxK", example_, File("expected.hex")}).exitStatus, 0);
  // A name without ".hex" gets it, as the window's Save adds it.
  ProgramRun run = Cli({"read", "-p", port, "-d", "QZ3xxK", "chip.bin"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_TRUE(std::regex_match(LastLine(run.out), std::regex(R"(PASS read \(PASS\) \d\d\d sec)")));
  EXPECT_EQ(Read(File("chip.bin.hex")), Read(File("expected.hex")));
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][READ :pass][]");

  run = Cli({"read", "-p", port, "-d", "QZ3xxK", "--format", "bin", "chip.bin"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  const std::string bin = Read(File("chip.bin"));
  ASSERT_EQ(bin.size(), 0x4000u);
  EXPECT_EQ(static_cast<unsigned char>(bin[0]), 0x02);
  EXPECT_EQ(bin.substr(0x180), std::string(0x4000 - 0x180, '\xFF'));

  // "-": the image alone on standard output, the verdict on standard error.
  run = Cli({"read", "-p", port, "-d", "QZ3xxK", "--start", "0", "--end", "0x180", "-"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out, Read(File("expected.hex")));
  EXPECT_TRUE(std::regex_match(LastLine(run.err), std::regex(R"(PASS read \(PASS\) \d\d\d sec)")))
      << run.err;

  // A read that fails leaves the file it would have replaced as it was.
  const std::string good = WriteFile("good.hex", "the image of a good chip\n");
  box_.reset();
  run = Cli({"read", "-p", "sim", "-d", "QZ3xxK", "--sim-arg=--no-reply=6", "good.hex"});
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(LastLine(run.out).rfind("FAIL read ", 0), 0u) << run.out;
  EXPECT_EQ(Read(good), "the image of a good chip\n");
}

// Ctrl-C at a question answers it No: nothing starts, nothing aborts.
TEST_F(CliOperator, AnInterruptAtAQuestionAnswersNo) {
  ChildProgram erase(CliLine({"erase", "-p", "sim", "-d", "QZ3xxK"}), true);
  ASSERT_TRUE(erase.WaitForError("Do you want Erase? [y/N] ", 20s));
  const auto interrupted = std::chrono::steady_clock::now();
  erase.Signal(SIGINT);
  ProgramRun run = erase.Finish(20s);
  EXPECT_LT(std::chrono::steady_clock::now() - interrupted, 5s);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 1) << run.err;
  EXPECT_EQ(LastLine(run.out), "FAIL erase not started: interrupted: the question was answered No");
  EXPECT_NE(run.err.find("Do you want Erase? [y/N] no (interrupted)\n"), std::string::npos)
      << run.err;

  // On the terminal Enter answers No; "y" answers Yes.
  ChildProgram enter(CliLine({"erase", "-p", "sim", "-d", "QZ3xxK"}), true);
  ASSERT_TRUE(enter.WaitForError("[y/N] ", 20s));
  enter.Type("\n");
  run = enter.Finish(20s);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(LastLine(run.out), "FAIL erase not started: the question was answered No");
  ChildProgram yes(CliLine({"erase", "-p", "sim", "-d", "QZ3xxK"}), true);
  ASSERT_TRUE(yes.WaitForError("[y/N] ", 20s));
  yes.Type("y\n");
  run = yes.Finish(20s);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][ERASE:pass][]");
}

// Ctrl-C (or SIGTERM) while an operation runs presses Stop, and the run
// fails whatever the operation made of it; a second one ends it at once.
TEST_F(CliOperator, AnInterruptDuringAnOperationStopsItAndTheRunFails) {
  const std::string good = WriteFile("good.hex", "the image of a good chip\n");
  for (int signal : {SIGINT, SIGTERM}) {
    const ProgramRun run =
        Interrupted({"read", "-p", "sim", "-d", "QZ3xxK", "--sim-arg=--wire-time", "good.hex"},
                    "ISP Mode 3.3V Enter Success.", signal);
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(LastLine(run.out).rfind("FAIL read ", 0), 0u) << run.out;
    EXPECT_NE(run.err.find("interrupted: pressing Stop (interrupt again to end at once)\n"),
              std::string::npos);
    EXPECT_EQ(Read(good), "the image of a good chip\n");
  }
  ChildProgram twice(CliLine({"read", "-p", "sim", "-d", "QZ3xxK", "--sim-arg=--wire-time",
                              "--sim-arg=--no-reply=8", "good.hex"}));
  ASSERT_TRUE(twice.WaitForError("ISP Mode 3.3V Enter Success.", 20s));
  twice.Signal(SIGINT);
  ASSERT_TRUE(twice.WaitForError("pressing Stop", 20s));
  twice.Signal(SIGINT);
  const ProgramRun run = twice.Finish(20s);
  EXPECT_EQ(run.exitStatus, 130);
  EXPECT_EQ(LastLine(run.out), "FAIL read interrupted");
  EXPECT_EQ(Read(good), "the image of a good chip\n");
  EXPECT_TRUE(std::filesystem::is_empty(File("tmp"))) << "the settings copy is removed";
}

// The Stop holds: the request stays set until the operation ends, and a
// stopped read ends as failed.
TEST_F(CliOperator, AStoppedReadLogsFailAndTheWindowShowsIt) {
  const ProgramRun run =
      Interrupted({"read", "-p", "sim", "-d", "QZ3xxK", "--sim-arg=--wire-time", "out.hex"},
                  "ISP Mode 3.3V Enter Success.", SIGINT);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(std::regex_match(LastLine(run.out), std::regex(R"(FAIL read \(FAIL\) \d\d\d sec)")))
      << run.out;
  EXPECT_EQ(LastLogLine(), "[QZ3xxK][READ :fail][]");
  EXPECT_FALSE(std::filesystem::exists(File("out.hex")));
}

// A Stop during a write's set-up holds: the write ends as failed. (The
// flat writer never writes the result display, so it keeps "Write".)
TEST_F(CliOperator, AnInterruptDuringTheWritesSetUpHolds) {
  const ProgramRun run =
      Interrupted({"write", "-p", "sim", "-d", "QZ3xxK", "--sim-arg=--wire-time", example_},
                  "==> SetDevice Success!", SIGINT);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(std::regex_match(LastLine(run.out), std::regex(R"(FAIL write \(Write\) \d\d\d sec)")))
      << run.out;
  EXPECT_TRUE(std::regex_match(LastLogLine(), std::regex(R"(\[QZ3xxK\]\[WRITE:(false|fail)\]\[.*)")))
      << LastLogLine();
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
    args.insert(args.begin() + 1, {"--port", "sim", "--progress=none", "--verbose"});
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
    args.insert(args.begin() + 1,
                {"--port", "sim", "--device", "QZ3xxK", "--progress=none", "--verbose"});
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

// The port list names simulated boxes; what killed runs left behind is
// removed by the next run.
TEST_F(CliOperator, PortsAndWhatKilledRunsLeftBehind) {
  const std::string port = StartBox({"--device", "QZ3xxK"});
  const std::string registry = File("inscribo-ports");
  const std::string staleLink = registry + "/" + std::to_string(DeadPid());
  ASSERT_EQ(::symlink(port.c_str(), staleLink.c_str()), 0);
  const std::string staleCopy = File("tmp/inscribo-cli-" + std::to_string(DeadPid()) + "-Ab12Cd");
  std::filesystem::create_directories(staleCopy);
  WriteFile("tmp/inscribo-cli-" + std::to_string(DeadPid()) + "-Ab12Cd/Pavlix_Manager.ini", "");

  ProgramRun run = Cli({"ports"});
  EXPECT_EQ(run.exitStatus, 0);
  const std::string simLine = port + "\t-\t-\tsimulated box (pavlix-sim pid " +
                              std::to_string(box_->pid()) + ")";
  const std::vector<std::string> lines = Lines(run.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), simLine), lines.end()) << run.out;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(staleLink)));
  run = Cli({"ports", "--json"});
  EXPECT_NE(run.out.find("{\"path\":\"" + port + "\",\"byId\":null,\"usbId\":null,\"product\":null,"
                         "\"manufacturer\":null,\"simulatorPid\":" + std::to_string(box_->pid()) + "}"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.front(), '[');

  run = Cli({"blank", "-p", port, "-d", "QZ3xxK"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(staleCopy));
}

}  // namespace
}  // namespace inscribo
