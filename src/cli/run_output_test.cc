/*
 * Drives RunOutput into string streams and compares the exact text each verbosity and progress
 * style produces. WriteStory replays a write with one status text per block. The expected strings
 * show the collapsing rules: an extended text replaces its start, a loop's block texts vanish
 * behind the step's result, and the block before a message is kept.
 */
#include "cli/run_output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace inscribo::cli {
namespace {

// out stands for standard output, err for standard error.
struct Streams {
  std::ostringstream out, err;
};

// The status texts of a write as the window shows them, block by block.
void WriteStory(RunOutput& output) {
  output.Status("Send Protocol(SetDevice) to Pavlix...");
  output.Status("Send Protocol(SetDevice) to Pavlix... ==> SetDevice Success!");
  output.Status("ISP Mode 3.3V Enter Success. [end time] - 5:8:53");
  // Four texts of one shape that differ only in address digits; only the first Progress(1) changes
  // the position.
  for (const char* block : {"0000", "0040", "0080", "00C0"}) {
    output.Progress(1);
    output.Status("WRITE FLASH(0x40) : Address[0x" + std::string(block) + "]");
  }
  output.Status("Write code success !");
  output.Progress(0);
  output.Status("Target Power Off Success. [end time] - 5:8:54");
  output.EndOfOperation();
}

TEST(RunOutput, NormallyOneLinePerStepWithItsResult) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kNone, Verbosity::kNormal);
  WriteStory(output);
  // The first two texts merge into the extended one, the four WRITE FLASH texts drop out when
  // "Write code success !" arrives, and the last text comes out at EndOfOperation.
  EXPECT_EQ(s.err.str(),
            "Send Protocol(SetDevice) to Pavlix... ==> SetDevice Success!\n"
            "ISP Mode 3.3V Enter Success. [end time] - 5:8:53\n"
            "Write code success !\n"
            "Target Power Off Success. [end time] - 5:8:54\n");
}

TEST(RunOutput, VerboseShowsEveryStatusText) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kNone, Verbosity::kVerbose);
  WriteStory(output);
  output.Status("Target Power Off Success. [end time] - 5:8:54");  // unchanged: not again
  const std::string err = s.err.str();
  // WriteStory sends nine distinct texts, each shown once; the repeat just above adds no line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 9) << err;
  EXPECT_NE(err.find("WRITE FLASH(0x40) : Address[0x0040]\n"), std::string::npos);
}

// The block that led to a message comes with it; so does the last one of a
// loop that ends without a result line.
TEST(RunOutput, AMessageShowsTheBlockBeforeIt) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kNone, Verbosity::kNormal);
  output.Status(" Read HEX : 0x0000");
  output.Status(" Read HEX : 0x0010");
  // The pending " Read HEX : 0x0010" is shown first, and the "\r\n" inside the message becomes
  // "\n".
  output.Message("verify fail at address = 0x10 \r\nMangaer data = 0x42");
  output.Status(" Read HEX : 0x0020");
  output.Status(" Read HEX : 0x0030");
  // After the message nothing is pending, so 0x0020 starts a new step, 0x0030 replaces it, and
  // EndOfOperation shows 0x0030.
  output.EndOfOperation();
  EXPECT_EQ(s.err.str(),
            " Read HEX : 0x0010\n"
            "verify fail at address = 0x10 \nMangaer data = 0x42\n"
            " Read HEX : 0x0030\n");
}

TEST(RunOutput, MessagesQuestionsRemarksWarningsAndErrors) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kNone, Verbosity::kNormal);
  output.Message("Error: data is null \r\nLoad hex file");
  // defaultYes picks "[Y/n]" over "[y/N]"; the question's trailing space means none is added.
  output.Answered("Erase Button Click, Do you want Erase? ", true, true, "--yes", false);
  output.Answered("Lock Button Click, Do you want Lock? ", false, false, "no terminal to ask",
                  true);
  output.Remark("simulated box on /dev/pts/9");
  output.Warning("a.hex: the image holds no data");
  output.Error("the image file a.hex was not loaded");
  output.Result("PASS write (Write) 002 sec");
  EXPECT_EQ(s.err.str(),
            "Error: data is null \nLoad hex file\n"
            "Erase Button Click, Do you want Erase? [Y/n] yes (--yes)\n"
            "Lock Button Click, Do you want Lock? [y/N] no (no terminal to ask)\n"
            "inscribo-cli: simulated box on /dev/pts/9\n"
            "inscribo-cli: warning: a.hex: the image holds no data\n"
            "inscribo-cli: the image file a.hex was not loaded\n");
  // The verdict is the only line on standard output.
  EXPECT_EQ(s.out.str(), "PASS write (Write) 002 sec\n");
}

TEST(RunOutput, QuietKeepsWhatExplainsAFailure) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kNone, Verbosity::kQuiet);
  // WriteStory prints nothing here; of what follows, only the quietToo answer, the message and the
  // error survive.
  WriteStory(output);
  output.Remark("simulated box on /dev/pts/9");
  output.Warning("a.hex: the image holds no data");
  output.Answered("Erase? ", true, true, "--yes", false);
  output.Answered("Erase? ", true, false, "no terminal to ask", true);
  output.Message("cannot receive data!#1");
  output.Error("nothing was started");
  EXPECT_EQ(s.err.str(),
            "Erase? [Y/n] no (no terminal to ask)\n"
            "cannot receive data!#1\n"
            "inscribo-cli: nothing was started\n");
}

TEST(RunOutput, ProgressLinesOnePerChangeOnTheResultStream) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kLines, Verbosity::kNormal);
  // The repeated 0 and 15 print once, and 1001 clamps to 1000, equal to the previous call, so it
  // prints nothing.
  for (int position : {0, 0, 15, 15, 1000, 1001}) output.Progress(position);
  output.EndProgress();
  output.Progress(0);  // a new operation starts from nothing shown
  output.ResultsToErrorStream();  // standard output carries the image read
  output.Progress(7);
  // Data still writes to standard output after the switch; only progress and the verdict move.
  EXPECT_TRUE(output.Data(":00000001FF\n"));
  output.Result("PASS read (PASS) 000 sec");
  EXPECT_EQ(s.out.str(),
            "progress 0/1000\nprogress 15/1000\nprogress 1000/1000\nprogress 0/1000\n"
            ":00000001FF\n");
  EXPECT_EQ(s.err.str(), "progress 7/1000\nPASS read (PASS) 000 sec\n");
}

TEST(RunOutput, BarIsRedrawnOncePerPercentAroundOtherLinesAndClearedAtTheEnd) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kBar, Verbosity::kVerbose);
  output.Progress(500);
  output.Progress(505);  // the same percent: not drawn again
  output.Status("Verify success !");
  output.EndProgress();
  output.Result("PASS verify (PASS) 001 sec");
  const std::string bar50 = "\r[" + std::string(20, '#') + std::string(20, ' ') + "] 50 %";
  const std::string clear = "\r\033[K";
  // The bar is drawn at 50, cleared for the status line, redrawn, then cleared by EndProgress; the
  // verdict on standard output never touches it.
  EXPECT_EQ(s.err.str(), bar50 + clear + "Verify success !\n" + bar50 + clear);
  EXPECT_EQ(s.out.str(), "PASS verify (PASS) 001 sec\n");
}

TEST(RunOutput, ProgressStyleNames) {
  EXPECT_EQ(ParseProgressStyle("bar"), ProgressStyle::kBar);
  EXPECT_EQ(ParseProgressStyle("lines"), ProgressStyle::kLines);
  EXPECT_EQ(ParseProgressStyle("none"), ProgressStyle::kNone);
  // Names are case-sensitive, and an empty text is no style.
  EXPECT_FALSE(ParseProgressStyle("Bar"));
  EXPECT_FALSE(ParseProgressStyle(""));
}

}  // namespace
}  // namespace inscribo::cli
