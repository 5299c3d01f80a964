#include "cli/cli_responder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace inscribo::cli {
namespace {

ui::MessageBoxRequest Question(const std::string& text, ui::MessageResult defaultButton) {
  ui::MessageBoxRequest request;
  request.text = text;
  request.buttons = ui::MessageButtons::kYesNo;
  request.defaultButton = defaultButton;
  return request;
}

struct Asked {
  std::string text;
  bool defaultYes;
};

TEST(CliResponder, QuestionsAreAnsweredByTheOptionsTheTerminalOrNo) {
  struct Case {
    AnswerPolicy policy;
    bool terminal;                     // a terminal to ask
    std::optional<bool> terminalSays;  // its answer; nothing: no answer came
    ui::MessageResult defaultButton;
    ui::MessageResult expected;
    std::string err;
  };
  const Case cases[] = {
      {AnswerPolicy::kYes, true, false, ui::MessageResult::kNo, ui::MessageResult::kYes,
       "Lock? [y/N] yes (--yes)\n"},
      {AnswerPolicy::kNo, true, true, ui::MessageResult::kYes, ui::MessageResult::kNo,
       "Lock? [Y/n] no (--no)\n"},
      // Never a silent Yes: without a terminal the default Yes is not taken.
      {AnswerPolicy::kAsk, false, std::nullopt, ui::MessageResult::kYes, ui::MessageResult::kNo,
       "Lock? [Y/n] no (no terminal to ask; --yes answers Yes)\n"},
      {AnswerPolicy::kAsk, true, true, ui::MessageResult::kNo, ui::MessageResult::kYes, ""},
      {AnswerPolicy::kAsk, true, false, ui::MessageResult::kYes, ui::MessageResult::kNo, ""},
      {AnswerPolicy::kAsk, true, std::nullopt, ui::MessageResult::kYes, ui::MessageResult::kNo,
       "Lock? [Y/n] no (no answer came)\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    RunOutput output(out, err, ProgressStyle::kNone, false);
    std::vector<Asked> asked;
    TerminalQuestion terminal;
    if (c.terminal) {
      terminal = [&](const std::string& text, bool defaultYes) {
        asked.push_back({text, defaultYes});
        return c.terminalSays;
      };
    }
    CliResponder responder(output, c.policy, terminal);
    EXPECT_EQ(responder.AnswerMessageBox(Question("Lock? ", c.defaultButton)), c.expected);
    EXPECT_EQ(err.str(), c.err);
    const bool askedTerminal = c.policy == AnswerPolicy::kAsk && c.terminal;
    ASSERT_EQ(asked.size(), askedTerminal ? 1u : 0u);
    if (askedTerminal) {
      EXPECT_EQ(asked[0].text, "Lock? ");
      EXPECT_EQ(asked[0].defaultYes, c.defaultButton == ui::MessageResult::kYes);
    }
    const std::vector<CliResponder::Box> boxes = responder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].question);
    EXPECT_EQ(boxes[0].yes, c.expected == ui::MessageResult::kYes);
    EXPECT_FALSE(responder.Asking());
  }
}

TEST(CliResponder, MessagesAreShownAndAnsweredOk) {
  std::ostringstream out, err;
  RunOutput output(out, err, ProgressStyle::kNone, false);
  CliResponder responder(output, AnswerPolicy::kNo, {});
  ui::MessageBoxRequest box;
  box.text = "The initialization of COM port was failed!!!";
  EXPECT_EQ(responder.AnswerMessageBox(box), ui::MessageResult::kOk);
  ui::MessageBoxRequest okCancel = Question("Go on?", ui::MessageResult::kOk);
  okCancel.buttons = ui::MessageButtons::kOkCancel;
  EXPECT_EQ(responder.AnswerMessageBox(okCancel), ui::MessageResult::kCancel);
  EXPECT_EQ(err.str(),
            "The initialization of COM port was failed!!!\nGo on? [Y/n] no (--no)\n");
  const std::vector<CliResponder::Box> boxes = responder.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "The initialization of COM port was failed!!!");
  EXPECT_FALSE(boxes[0].question);
}

TEST(CliResponder, FileDialogsTakeTheQueuedPathsThenCancel) {
  std::ostringstream out, err;
  RunOutput output(out, err, ProgressStyle::kNone, false);
  CliResponder responder(output, AnswerPolicy::kAsk, {});
  responder.AnswerNextFile("/tmp/a.hex");
  responder.AnswerNextFile("/tmp/b.hex");
  ui::FileDialogRequest request;
  EXPECT_EQ(responder.AnswerFileDialog(request), "/tmp/a.hex");
  request.save = true;
  EXPECT_EQ(responder.AnswerFileDialog(request), "/tmp/b.hex");
  EXPECT_EQ(responder.AnswerFileDialog(request), std::nullopt);
}

}  // namespace
}  // namespace inscribo::cli
