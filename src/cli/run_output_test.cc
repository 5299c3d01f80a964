#include "cli/run_output.h"

#include <gtest/gtest.h>

#include <sstream>

namespace inscribo::cli {
namespace {

struct Streams {
  std::ostringstream out, err;
};

TEST(RunOutput, StatusMessagesAndQuestionsGoToStandardError) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kNone, false);
  output.Status("Send Protocol(SetDevice) to Pavlix...");
  output.Status("Send Protocol(SetDevice) to Pavlix...");  // unchanged: not again
  output.Status("");
  output.Status("Write code success !");
  output.Message("Error: data is null \r\nLoad hex file");
  output.Answered("Erase Button Click, Do you want Erase? ", true, true, "--yes", false);
  output.Answered("Lock Button Click, Do you want Lock? ", false, false, "no terminal to ask",
                  true);
  output.Remark("simulated box on /dev/pts/9");
  output.Error("the image file a.hex was not loaded");
  output.Result("PASS 002 sec");
  EXPECT_EQ(s.err.str(),
            "Send Protocol(SetDevice) to Pavlix...\n"
            "Write code success !\n"
            "Error: data is null \nLoad hex file\n"
            "Erase Button Click, Do you want Erase? [Y/n] yes (--yes)\n"
            "Lock Button Click, Do you want Lock? [y/N] no (no terminal to ask)\n"
            "inscribo-cli: simulated box on /dev/pts/9\n"
            "inscribo-cli: the image file a.hex was not loaded\n");
  EXPECT_EQ(s.out.str(), "PASS 002 sec\n");
}

TEST(RunOutput, QuietKeepsWhatExplainsAFailure) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kNone, true);
  output.Status("erase running...");
  output.Remark("simulated box on /dev/pts/9");
  output.Answered("Erase? ", true, true, "--yes", false);
  output.Answered("Erase? ", true, false, "no terminal to ask", true);
  output.Message("cannot receive data!#1");
  output.Error("nothing was started");
  EXPECT_EQ(s.err.str(),
            "Erase? [Y/n] no (no terminal to ask)\n"
            "cannot receive data!#1\n"
            "inscribo-cli: nothing was started\n");
}

TEST(RunOutput, ProgressLinesOnePerChange) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kLines, false);
  for (int position : {0, 0, 15, 15, 1000, 1001}) output.Progress(position);
  output.EndProgress();
  output.Progress(0);  // a new operation starts from nothing shown
  EXPECT_EQ(s.out.str(),
            "progress 0/1000\nprogress 15/1000\nprogress 1000/1000\nprogress 0/1000\n");
  EXPECT_EQ(s.err.str(), "");
}

TEST(RunOutput, BarIsRedrawnAroundOtherLinesAndClearedAtTheEnd) {
  Streams s;
  RunOutput output(s.out, s.err, ProgressStyle::kBar, false);
  output.Progress(500);
  output.Status("Verify success !");
  output.EndProgress();
  output.Result("PASS 001 sec");
  const std::string bar = "\r[" + std::string(20, '#') + std::string(20, ' ') + "] 50.0 %";
  const std::string clear = "\r\033[K";
  EXPECT_EQ(s.err.str(), bar + clear + "Verify success !\n" + bar + clear);
  EXPECT_EQ(s.out.str(), "PASS 001 sec\n");
}

TEST(RunOutput, ProgressStyleNames) {
  EXPECT_EQ(ParseProgressStyle("bar"), ProgressStyle::kBar);
  EXPECT_EQ(ParseProgressStyle("lines"), ProgressStyle::kLines);
  EXPECT_EQ(ParseProgressStyle("none"), ProgressStyle::kNone);
  EXPECT_FALSE(ParseProgressStyle("Bar"));
  EXPECT_FALSE(ParseProgressStyle(""));
}

}  // namespace
}  // namespace inscribo::cli
