/*
 * Tests CliResponder through its public calls. A RunOutput writes into string streams so each test
 * can compare the exact standard-error text, the returned result and the recorded boxes. Lambdas
 * stand in for the terminal callback, recording what they were asked and returning a fixed answer,
 * or blocking on the interrupt descriptor to test Ctrl-C from a second thread.
 */
#include "cli/cli_responder.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace inscribo::cli {
namespace {

// Builds a Yes/No question with the given default button, the form the window uses for Erase and
// Lock.
ui::MessageBoxRequest Question(const std::string& text, ui::MessageResult defaultButton) {
  ui::MessageBoxRequest request;
  request.text = text;
  request.buttons = ui::MessageButtons::kYesNo;
  request.defaultButton = defaultButton;
  return request;
}


TEST(CliResponder, QuestionsAreAnsweredByTheOptionsTheTerminalOrNo) {
  struct Case {
    AnswerPolicy policy;
    bool terminal;                     // a terminal to ask
    std::optional<bool> terminalSays;  // its answer; nothing: no answer came
    ui::MessageResult defaultButton;
    ui::MessageResult expected;
    std::string err;
  };
  // The expected text shows the default button in brackets for answers from the options and from
  // no terminal. Answers typed on the terminal print nothing.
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
       "Lock? [y/N] no (no answer came)\n"},
  };
  // Each case gets fresh streams and a new responder, so no record or interrupt carries over
  // between cases.
  for (const Case& c : cases) {
    std::ostringstream out, err;
    RunOutput output(out, err, ProgressStyle::kNone, Verbosity::kNormal);
    std::vector<std::string> asked;
    TerminalQuestion terminal;
    if (c.terminal) {
      // Captures the case by reference; it records each question text and returns the case's fixed
      // answer.
      terminal = [&](const std::string& text, int) {
        asked.push_back(text);
        return c.terminalSays;
      };
    }
    CliResponder responder(output, c.policy, terminal);
    EXPECT_EQ(responder.AnswerMessageBox(Question("Lock? ", c.defaultButton)), c.expected);
    EXPECT_EQ(err.str(), c.err);
    // The terminal is consulted only under kAsk with a terminal present; --yes and --no never
    // reach it.
    const bool askedTerminal = c.policy == AnswerPolicy::kAsk && c.terminal;
    ASSERT_EQ(asked.size(), askedTerminal ? 1u : 0u);
    if (askedTerminal) {
      EXPECT_EQ(asked[0], "Lock? ");
    }
    const std::vector<CliResponder::Box> boxes = responder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].question);
    EXPECT_EQ(boxes[0].yes, c.expected == ui::MessageResult::kYes);
    // After the answer returns the asking count is back to zero, whichever way the question was
    // answered.
    EXPECT_FALSE(responder.Asking());
  }
}

// Ctrl-C while a question waits on the terminal answers it No at once, and
// every later question too, whatever --yes says.
TEST(CliResponder, AnInterruptAnswersNo) {
  std::ostringstream out, err;
  RunOutput output(out, err, ProgressStyle::kNone, Verbosity::kNormal);
  std::atomic<bool> waiting{false};
  // Blocks up to 10 s for the interrupt. If none comes it returns Yes, which fails the test
  // visibly instead of hanging it.
  TerminalQuestion terminal = [&](const std::string&, int interruptFd) -> std::optional<bool> {
    waiting = true;
    pollfd wake{interruptFd, POLLIN, 0};
    if (::poll(&wake, 1, 10000) != 1) return true;  // no interrupt came: a Yes the test sees
    return std::nullopt;
  };
  CliResponder responder(output, AnswerPolicy::kAsk, terminal);
  // Waits until the question is really pending, so Interrupt hits a running terminal read and not
  // the early check.
  std::thread interrupter([&] {
    while (!waiting) std::this_thread::yield();
    responder.Interrupt();
  });
  EXPECT_EQ(responder.AnswerMessageBox(Question("Erase? ", ui::MessageResult::kYes)),
            ui::MessageResult::kNo);
  interrupter.join();
  // A second responder with --yes and no terminal, interrupted before its question: the interrupt
  // still wins over the policy.
  CliResponder yes(output, AnswerPolicy::kYes, {});
  yes.Interrupt();
  EXPECT_EQ(yes.AnswerMessageBox(Question("Lock? ", ui::MessageResult::kNo)),
            ui::MessageResult::kNo);
  // Both lines show "[y/N]": Erase because a missing answer is reported with a No default, Lock
  // because its default button is No.
  EXPECT_EQ(err.str(), "Erase? [y/N] no (interrupted)\nLock? [y/N] no (interrupted)\n");
}

TEST(CliResponder, MessagesAreShownAndAnsweredOk) {
  std::ostringstream out, err;
  RunOutput output(out, err, ProgressStyle::kNone, Verbosity::kNormal);
  CliResponder responder(output, AnswerPolicy::kNo, {});
  ui::MessageBoxRequest box;
  box.text = "The initialization of COM port was failed!!!";
  EXPECT_EQ(responder.AnswerMessageBox(box), ui::MessageResult::kOk);
  // The default button is kOk, so the --no report shows "[Y/n]" while the answer is still Cancel.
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
  RunOutput output(out, err, ProgressStyle::kNone, Verbosity::kNormal);
  CliResponder responder(output, AnswerPolicy::kAsk, {});
  responder.AnswerNextFile("/tmp/a.hex");
  responder.AnswerNextFile("/tmp/b.hex");
  ui::FileDialogRequest request;
  EXPECT_EQ(responder.AnswerFileDialog(request), "/tmp/a.hex");
  // Switching to a save request changes nothing; the queue is served in order regardless of the
  // dialog's kind.
  request.save = true;
  EXPECT_EQ(responder.AnswerFileDialog(request), "/tmp/b.hex");
  EXPECT_EQ(responder.AnswerFileDialog(request), std::nullopt);
}

}  // namespace
}  // namespace inscribo::cli
