// Worker threads, timers and modal questions on the headless backend.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "ui/dialog.h"
#include "ui/headless_backend.h"
#include "ui/headless_driver.h"
#include "ui/scripted_responder.h"

namespace inscribo::ui {
namespace {

using namespace std::chrono_literals;

// Control ids shared by the template and the tests: the edit that workers write and read, and the
// button whose command runs `onGo`.
constexpr int kStatus = 1172;
constexpr int kGo = 1030;

// Four controls: an edit, a Go button, OK flagged as the default button (so `Enter` presses it)
// and Cancel. `id` becomes the template id, which is how `FindOpenDialog` and `WaitForDialog` tell
// one open dialog from another.
DialogTemplate Small(int id = 300) {
  DialogTemplate t;
  t.id = id;
  t.caption = "small";
  t.size = {100, 60};
  t.controls = {
      {kStatus, ControlKind::kEdit, "", {5, 5, 90, 12}},
      {kGo, ControlKind::kPushButton, "&Go", {5, 20, 40, 14}},
      {kIdOk, ControlKind::kPushButton, "OK", {50, 40, 40, 14}, kDefaultButton},
      {kIdCancel, ControlKind::kPushButton, "Cancel", {5, 40, 40, 14}},
  };
  return t;
}

// Records on which thread each handler runs, together with the timer ids and posted messages it
// received, so tests can check order and thread.
class ThreadedDialog : public Dialog {
 public:
  explicit ThreadedDialog(Dialog* parent = nullptr, int id = 300) : Dialog(Small(id), parent) {}

  // Runs once the window exists, on the window thread; every later handler compares its own thread
  // with the one recorded here.
  bool OnInitDialog() override {
    windowThread = std::this_thread::get_id();
    return true;
  }
  // `onWindowThread` stays true only while every call so far came from the window thread. Timer 7
  // kills itself on its third firing, so a correct backend delivers exactly three sevens however
  // short the period.
  void OnTimer(int id) override {
    std::lock_guard<std::mutex> lock(mutex);
    timerIds.push_back(id);
    onWindowThread = onWindowThread && std::this_thread::get_id() == windowThread;
    if (id == 7 && ++sevens == 3) KillTimer(7);
  }
  // Keeps posted message values in arrival order, so the worker test can check the order in which
  // the window thread received them.
  int OnMessage(int message) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back(message);
    onWindowThread = onWindowThread && std::this_thread::get_id() == windowThread;
    return 0;
  }
  // `onGo` runs before the base handler, which ends the dialog on OK and Cancel, as the tests that
  // press those buttons expect.
  void OnCommand(int id, int code) override {
    if (id == kGo && onGo) onGo();
    Dialog::OnCommand(id, code);
  }
  // Counts under the mutex because the window thread may be appending while a test thread polls.
  size_t TimerCount(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<size_t>(std::count(timerIds.begin(), timerIds.end(), id));
  }

  std::thread::id windowThread;
  std::mutex mutex;
  std::vector<int> timerIds;  // guarded by mutex
  std::vector<int> messages;  // guarded by mutex
  bool onWindowThread = true;  // guarded by mutex
  int sevens = 0;              // window thread only
  std::function<void()> onGo;  // set before the dialog opens
};

// A dialog whose life the test ends by hand, as the destructor of a class
// derived from it would.
class LifeProbe : public ThreadedDialog {
 public:
  using ThreadedDialog::ThreadedDialog;
  // `End` and `Queue` expose the protected `EndLife` and `RunOnWindow` to the tests. `LifeEnding`
  // counts its calls so a test can see that ending a life twice reaches it once.
  void End() { EndLife(); }
  void Queue(std::function<void()> task) { RunOnWindow(std::move(task)); }
  void LifeEnding() override { ++lifeEndings; }
  std::atomic<int> lifeEndings{0};
};

// Each test runs on the headless backend with a scripted responder answering message boxes and
// file dialogs. `TearDown` releases any held box first, so a worker still blocked in one can
// return before the responder is removed.
class HeadlessThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = &UseHeadlessBackend();
    responder = std::make_shared<ScriptedResponder>();
    backend->SetResponder(responder);
  }
  void TearDown() override {
    responder->Release();
    backend->SetResponder(nullptr);
  }
  HeadlessBackend* backend = nullptr;
  std::shared_ptr<ScriptedResponder> responder;
};

TEST_F(HeadlessThreadsTest, TimersFireOnTheWindowThreadWithTheirIds) {
  ThreadedDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // Periods of 10 and 5 ms; both timers run on the same window thread.
  d.SetTimer(5, 10);
  d.SetTimer(7, 5);  // the handler kills it after three
  ASSERT_TRUE(headless::WaitFor([&] { return d.TimerCount(5) >= 3; }, 2000ms));
  EXPECT_TRUE(headless::WaitFor([&] { return d.TimerCount(7) >= 3; }, 2000ms));
  // `Sync` after the kill lets any firing already queued run before the count is taken, so `fives`
  // is final.
  d.KillTimer(5);
  headless::Sync();
  size_t fives = d.TimerCount(5);
  // Nothing more arrives for either id (checked over a few periods of the
  // loop handling other work).
  for (int i = 0; i < 5; ++i) {
    // Each posted message makes the loop handle other work, and `Sync` waits for it, giving a late
    // timer several chances to show up.
    d.PostMessage(i);
    headless::Sync();
  }
  EXPECT_EQ(d.TimerCount(7), 3u);
  EXPECT_EQ(d.TimerCount(5), fives);
  // Locked because the window thread writes the flag under the same mutex.
  std::lock_guard<std::mutex> lock(d.mutex);
  EXPECT_TRUE(d.onWindowThread);
}

TEST_F(HeadlessThreadsTest, WorkerCallsArriveInOrderOnTheWindowThread) {
  ThreadedDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  std::string lastSeen;
  // 200 setter/post pairs from one thread; the setters are queued, not run in the worker.
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) {
      d.SetText(kStatus, std::to_string(i));
      d.PostMessage(i);
    }
    lastSeen = d.Text(kStatus);  // a getter waits behind the queued setters
  });
  worker.join();
  EXPECT_EQ(lastSeen, "199");
  // Posted messages are delivered after the worker returns, so the test waits until all 200 have
  // been seen before checking their order.
  ASSERT_TRUE(headless::WaitFor(
      [&] {
        std::lock_guard<std::mutex> lock(d.mutex);
        return d.messages.size() == 200;
      },
      2000ms));
  std::lock_guard<std::mutex> lock(d.mutex);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(d.messages[static_cast<size_t>(i)], i);
  EXPECT_TRUE(d.onWindowThread);
}

TEST_F(HeadlessThreadsTest, MessageBoxFromAWorkerBlocksItUntilAnswered) {
  ThreadedDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // `Hold` keeps shown boxes open until `Release`, and `AnswerNextBox` scripts the answer the
  // first box gets.
  responder->Hold();
  responder->AnswerNextBox(MessageResult::kNo);
  std::atomic<bool> answered{false};
  MessageResult result = MessageResult::kOk;
  std::thread worker([&] {
    result = d.MessageBox("cannot receive data!#38", MessageButtons::kYesNo);
    answered = true;
  });
  ASSERT_TRUE(responder->WaitForBoxes(1, 2000ms));
  // While the box is open the window keeps handling events.
  d.SetTimer(1, 5);
  EXPECT_TRUE(headless::WaitFor([&] { return d.TimerCount(1) >= 2; }, 2000ms));
  d.SetText(kStatus, "still alive");
  EXPECT_EQ(d.Text(kStatus), "still alive");
  EXPECT_FALSE(answered);
  responder->Release();
  worker.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(result, MessageResult::kNo);
}

// Once the `ModalRun` is gone the dialog has no window. Calls from a worker then return at once
// instead of blocking: the setter is dropped, the getter yields an empty string and the box
// answers `kYes` without being shown.
TEST_F(HeadlessThreadsTest, CallsForAClosedDialogAreDroppedAndReleaseTheWorker) {
  ThreadedDialog d;
  {
    headless::ModalRun run(d);
    ASSERT_TRUE(run.WaitOpen(2000ms));
    headless::Press(d, kIdOk);
    ASSERT_EQ(run.Wait(2000ms), kIdOk);
  }
  std::thread worker([&] {
    d.SetText(kStatus, "x");
    EXPECT_EQ(d.Text(kStatus), "");
    EXPECT_EQ(d.MessageBox("no window", MessageButtons::kYesNo), MessageResult::kYes);
  });
  worker.join();
}

TEST_F(HeadlessThreadsTest, NothingReachesADialogOnceItsLifeHasEnded) {
  LifeProbe d;
  // A second dialog on the same window thread whose timer acts as a clock for the probe's stopped
  // timer.
  ThreadedDialog witness(nullptr, 301);
  ASSERT_TRUE(witness.Create());
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  d.SetTimer(5, 2);
  ASSERT_TRUE(headless::WaitFor([&] { return d.TimerCount(5) >= 1; }, 2000ms));
  // Ended on the window thread, as a destructor there would; the window is
  // still open, so its timer keeps running.
  ASSERT_TRUE(RunOnWindowThreadAndWait([&] { d.End(); }));
  EXPECT_EQ(d.lifeEndings.load(), 1);
  // After the life ends, the probe's count must stay at this value.
  const size_t timers = d.TimerCount(5);
  std::atomic<int> queuedRan{0};
  // Posts, queued tasks and boxes aimed at the ended dialog must all be dropped without blocking
  // the worker.
  std::thread worker([&] {
    d.PostMessage(9);
    d.Queue([&] { ++queuedRan; });
    // Neither box is shown; both answer as if declined.
    EXPECT_EQ(d.MessageBox("late", MessageButtons::kYesNo), MessageResult::kNo);
    EXPECT_EQ(d.OpenFileDialog({}), std::nullopt);
  });
  worker.join();
  // The witness's timer fires twice only after the probe's, four times as
  // frequent, was due several times.
  witness.SetTimer(1, 8);
  ASSERT_TRUE(headless::WaitFor([&] { return witness.TimerCount(1) >= 2; }, 2000ms));
  EXPECT_EQ(d.TimerCount(5), timers);
  EXPECT_EQ(queuedRan.load(), 0);
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    EXPECT_TRUE(d.messages.empty());
  }
  // Neither request reached the responder.
  EXPECT_TRUE(responder->Boxes().empty());
  EXPECT_TRUE(responder->Files().empty());
  // A second `End` must not run `LifeEnding` again.
  d.End();
  EXPECT_EQ(d.lifeEndings.load(), 1) << "a life ends once";
  // The window itself still exists, so the modal loop is ended on its thread with `kIdCancel`.
  ASSERT_TRUE(RunOnWindowThreadAndWait([&] { d.EndDialog(kIdCancel); }));
  EXPECT_EQ(run.Wait(2000ms), kIdCancel);
  // `DestroyWindow` completes on the window thread, so the test waits for it.
  witness.DestroyWindow();
  EXPECT_TRUE(headless::WaitFor([&] { return !witness.HasWindow(); }, 2000ms));
}

// `Ended` turns true as soon as `End` starts, yet `End` itself blocks until the `MessageBox` call
// that holds the dialog has returned. `LifeEnding` stays at zero until then.
TEST_F(HeadlessThreadsTest, EndingALifeElsewhereWaitsForWorkThatReachedTheDialog) {
  LifeProbe d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  responder->Hold();
  MessageResult answer = MessageResult::kCancel;
  std::thread asker([&] { answer = d.MessageBox("asked before", MessageButtons::kYesNo); });
  ASSERT_TRUE(responder->WaitForBoxes(1, 2000ms));
  // The box reached the dialog and is open: a life ended on another thread
  // (a destructor there) waits for it before anything of the dialog goes.
  std::atomic<bool> ended{false};
  std::thread ender([&] {
    d.End();
    ended = true;
  });
  const std::shared_ptr<Dialog::Life> life = d.LifeToken();
  ASSERT_TRUE(headless::WaitFor([&] { return life->Ended(); }, 2000ms));
  EXPECT_FALSE(ended.load());
  EXPECT_EQ(d.lifeEndings.load(), 0);
  responder->Release();
  asker.join();
  ender.join();
  EXPECT_TRUE(ended.load());
  EXPECT_EQ(d.lifeEndings.load(), 1);
  // No answer was scripted here, so the released box answers `kYes`.
  EXPECT_EQ(answer, MessageResult::kYes);
  ASSERT_TRUE(RunOnWindowThreadAndWait([&] { d.EndDialog(kIdCancel); }));
  EXPECT_EQ(run.Wait(2000ms), kIdCancel);
}

TEST_F(HeadlessThreadsTest, RunOnWindowThreadFromAWorker) {
  ThreadedDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  std::thread::id ranOn;
  std::vector<int> order;
  std::thread worker([&] {
    // Calls queued from one thread run in order. The waiting call returns only after its task ran,
    // so 1 and 2 have run too, and `order` can be read after the join.
    RunOnWindowThread([&] { order.push_back(1); });
    RunOnWindowThread([&] { order.push_back(2); });
    EXPECT_TRUE(RunOnWindowThreadAndWait([&] {
      order.push_back(3);
      ranOn = std::this_thread::get_id();
    }));
  });
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ranOn, d.windowThread);
}

TEST_F(HeadlessThreadsTest, ChildDialogOpenedByAHandlerIsOperatedByTheResponder) {
  ThreadedDialog parent;
  std::atomic<int> childResult{0};
  // The child's `DoModal` runs inside the parent's command handler on the window thread, in a
  // nested loop.
  parent.onGo = [&] {
    ThreadedDialog child(&parent, 181);
    childResult = child.DoModal();
  };
  // The responder operates each dialog as it opens; only the child's template id is handled here.
  responder->OnDialogOpened([](Dialog& opened) {
    if (opened.Template().id == 181) {
      opened.SetText(kStatus, "0x1000");
      headless::Press(opened, kIdOk);
    }
  });
  headless::ModalRun run(parent);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // `Press` returns once the handler is queued. The child's result arrives later, so it is waited
  // for.
  ASSERT_TRUE(headless::Press(parent, kGo));
  EXPECT_TRUE(headless::WaitFor([&] { return childResult == kIdOk; }, 2000ms));
}

TEST_F(HeadlessThreadsTest, ChildDialogCanBeOperatedFromTheTestThread) {
  ThreadedDialog parent;
  std::atomic<int> childResult{0};
  parent.onGo = [&] {
    ThreadedDialog child(&parent, 187);
    childResult = child.DoModal();
  };
  headless::ModalRun run(parent);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  ASSERT_TRUE(headless::Press(parent, kGo));  // returns although the child runs
  // The child is found by its template id once the queued handler has opened it.
  auto child = headless::WaitForDialog(187, 2000ms);
  ASSERT_TRUE(child.has_value());
  EXPECT_TRUE(headless::Type(*child, kStatus, "typed"));
  EXPECT_EQ(headless::TextOf(*child, kStatus), "typed");
  // The parent keeps answering while the child is open.
  parent.SetText(kStatus, "parent");
  EXPECT_EQ(parent.Text(kStatus), "parent");
  EXPECT_TRUE(headless::Escape(*child));
  EXPECT_TRUE(headless::WaitFor([&] { return childResult == kIdCancel; }, 2000ms));
  // The handle outlives the child without harm.
  EXPECT_FALSE(headless::IsOpen(*child));
  // An action through a handle to a closed dialog reports failure.
  EXPECT_FALSE(headless::Press(*child, kIdOk));
}

TEST_F(HeadlessThreadsTest, DoModalFromAWorkerRunsOnTheWindowThread) {
  ThreadedDialog parent;
  headless::ModalRun run(parent);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  std::atomic<int> code{0};
  ThreadedDialog child(&parent, 190);
  // `DoModal` called from a worker opens the dialog on the shared window thread and blocks the
  // worker until it ends.
  std::thread worker([&] { code = child.DoModal(); });
  auto opened = headless::WaitForDialog(190, 2000ms);
  ASSERT_TRUE(opened.has_value());
  // `Enter` presses OK, the default button, so `DoModal` returns `kIdOk`.
  EXPECT_TRUE(headless::Enter(*opened));
  worker.join();
  EXPECT_EQ(code, kIdOk);
  EXPECT_EQ(child.windowThread, parent.windowThread);
}

TEST_F(HeadlessThreadsTest, ModelessWindowNeedsNoPumpingFromTheThreadThatMadeIt) {
  ThreadedDialog d;
  // A modeless window made from the test thread still lives on the window thread.
  ASSERT_TRUE(d.Create());
  EXPECT_TRUE(d.HasWindow());
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;  // guarded by mutex
  std::string seen;
  std::thread worker([&] {
    d.SetText(kStatus, "from the worker");
    seen = d.Text(kStatus);  // waits for the window thread
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    changed.notify_all();
  });
  {
    // This thread made the window but handles no events while it waits.
    std::unique_lock<std::mutex> lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 2000ms, [&] { return done; }));
  }
  // Releases the worker should the window wait for this thread after all.
  EXPECT_TRUE(headless::WaitFor(
      [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
      },
      2000ms));
  worker.join();
  EXPECT_EQ(seen, "from the worker");
  // Destruction finishes on the window thread, so the test waits until the window is gone.
  d.DestroyWindow();
  EXPECT_TRUE(headless::WaitFor([&] { return !d.HasWindow(); }, 2000ms));
}

TEST_F(HeadlessThreadsTest, DialogsOpenedAtOnceFromTwoThreadsShareTheWindowThread) {
  // Repeated to expose races when two modal runs start the window thread at the same moment. The
  // second dialog is ended first to check that the loops unwind out of order.
  for (int round = 0; round < 20; ++round) {
    ThreadedDialog first(nullptr, 300);
    ThreadedDialog second(nullptr, 301);
    headless::ModalRun runFirst(first);
    headless::ModalRun runSecond(second);
    ASSERT_TRUE(runFirst.WaitOpen(2000ms));
    ASSERT_TRUE(runSecond.WaitOpen(2000ms));
    EXPECT_TRUE(headless::Type(first, kStatus, "one"));
    EXPECT_TRUE(headless::Type(second, kStatus, "two"));
    EXPECT_EQ(headless::TextOf(first, kStatus), "one");
    EXPECT_EQ(headless::TextOf(second, kStatus), "two");
    second.EndDialog(kIdCancel);
    first.EndDialog(kIdOk);
    EXPECT_EQ(runSecond.Wait(2000ms), kIdCancel);
    EXPECT_EQ(runFirst.Wait(2000ms), kIdOk);
    EXPECT_EQ(first.windowThread, second.windowThread);
    // Every window runs on one thread that is not the thread which opened them.
    EXPECT_NE(first.windowThread, std::this_thread::get_id());
  }
}

TEST_F(HeadlessThreadsTest, TheWindowThreadLeavesProcessSignalsToTheProgram) {
  // A program that takes SIGTERM through a signal descriptor blocks it on
  // its own threads; the window thread must not take it instead, where its
  // default action would end the program.
  sigset_t usr2;
  sigemptyset(&usr2);
  sigaddset(&usr2, SIGUSR2);
  sigset_t before;
  // Blocked here before any `ModalRun`, so the window thread must not unblock it for itself
  // either.
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &usr2, &before), 0);
  ThreadedDialog d;
  headless::ModalRun run(d);
  ASSERT_TRUE(run.WaitOpen(2000ms));
  // The signal goes to the process. It stays pending until `sigtimedwait` takes it on this thread,
  // unless a thread with it unblocked gets it first, where the default action ends the program.
  ASSERT_EQ(kill(getpid(), SIGUSR2), 0);
  timespec timeout{2, 0};
  EXPECT_EQ(sigtimedwait(&usr2, nullptr, &timeout), SIGUSR2);
  // Restores this thread's mask for later tests.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
}  // namespace inscribo::ui
