// The main window destroyed on another thread than its window thread, as
// the command line and these tests destroy it: once its destruction has
// started, no work queued for it runs, and a running operation has ended
// before any member it uses goes. Each test watches the moment the members
// of a class derived from the window start to go (a sentinel member, the
// first to be destroyed) and records what reaches the window from then on.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "window_box_fixture.h"

namespace inscribo::testing {
namespace {

using namespace main_id;

// What a window saw while it was destroyed; outlives it.
struct Teardown {
  std::mutex mutex;
  std::condition_variable changed;
  bool membersGoing = false;       // guarded by mutex
  bool reportedAfter = false;      // an operation thread reported since
  std::string checksumAtTeardown;  // the checksum shown as the members went
};

// What a test does as the members of its window start to go; the window's
// own part is whole then.
using AtTeardown = std::function<void(CInscriboDlg&)>;

// The last member of a window class: its destructor runs first of all the
// members', right after the class's destructor body.
class Sentinel {
 public:
  Sentinel(CInscriboDlg& window, Teardown& teardown, AtTeardown atTeardown)
      : window_(window), teardown_(teardown), atTeardown_(std::move(atTeardown)) {}
  ~Sentinel() {
    {
      std::lock_guard<std::mutex> lock(teardown_.mutex);
      teardown_.membersGoing = true;
    }
    atTeardown_(window_);
  }

 private:
  CInscriboDlg& window_;
  Teardown& teardown_;
  AtTeardown atTeardown_;
};

// The main window with a sentinel and an override the operation thread
// calls for every packet, as the command line's window has.
class ProbedWindow final : public CInscriboDlg {
 public:
  ProbedWindow(Environment environment, Teardown& teardown, AtTeardown atTeardown)
      : CInscriboDlg(std::move(environment)),
        teardown_(teardown),
        sentinel_(*this, teardown, std::move(atTeardown)) {}
  ~ProbedWindow() override { EndLife(); }

  void SetProgress(int position) override {
    {
      std::lock_guard<std::mutex> lock(teardown_.mutex);
      if (teardown_.membersGoing) teardown_.reportedAfter = true;
      teardown_.changed.notify_all();
    }
    CInscriboDlg::SetProgress(position);
  }

 private:
  Teardown& teardown_;
  Sentinel sentinel_;  // last: destroyed first
};

class WindowLifetimeTest : public WindowBoxTest {
 protected:
  void StartProbed(AtTeardown atTeardown) {
    CInscriboDlg::Environment env;
    env.listPorts = [this] { return ports; };
    env.clock = [] { return LocalTime{2024, 3, 15, 14, 3, 59}; };
    window = std::make_unique<ProbedWindow>(std::move(env), teardown, std::move(atTeardown));
    run = std::make_unique<hd::ModalRun>(*window);
    ASSERT_TRUE(run->WaitOpen(10s));
    ASSERT_TRUE(hd::WaitFor([this] { return window->Initialised(); }, 10s));
    hd::Sync();
  }

  // Ends the modal run at once, as the command line does when it gives up,
  // without waiting for an operation, and then destroys the window here.
  void CloseAndDestroy() {
    window->EndDialog(ui::kIdCancel);
    ASSERT_TRUE(run->Wait(10s).has_value());
    run.reset();
    window.reset();
  }

  Teardown teardown;
};

TEST_F(WindowLifetimeTest, ARunningWriteEndsBeforeTheWindowsMembersGo) {
  sim::Options options;
  options.deviceIndex = *device::findByName("QZ3xxK");
  options.faults.wireTime = true;  // the write lasts seconds
  box = std::make_unique<sim::Box>(options);
  std::string error;
  ASSERT_TRUE(box->Start(&error)) << error;
  ports = {box->portPath()};
  imagePath = MakeImageFile("full.hex", PatternBytes(0x4000, 5));
  WriteSettings("[CInscriboDlg]\nDeviceBox=QZ3xxK\nComPortBox=0\nm_FullFilePath0=" + imagePath +
                "\n");
  // As the members start to go, wait until the write reports once more or
  // has ended, whichever comes first.
  StartProbed([this](CInscriboDlg& dying) {
    std::unique_lock<std::mutex> lock(teardown.mutex);
    teardown.changed.wait_for(lock, 10s, [&] {
      return teardown.reportedAfter || !dying.Flash().Running();
    });
  });
  const size_t lines = LogLines().size();
  ASSERT_TRUE(hd::Press(*window, kWrite));
  ASSERT_TRUE(box->WaitForRequests(2 + 3, 30s)) << "set-up and three packets";

  CloseAndDestroy();
  EXPECT_FALSE(teardown.reportedAfter) << "the write reported after the members started to go";
  EXPECT_TRUE(teardown.membersGoing);
  // The write was asked to stop: it switched the target off and ended as
  // failed, without going on to the last packet.
  const std::vector<std::string> requests = Requests();
  EXPECT_EQ(requests.back(), "> $set_status,0006#OK");
  EXPECT_LT(CountPrefix(requests, "> +$pf"), 0x4000u / 64);
  ASSERT_GT(LogLines().size(), lines);
  EXPECT_EQ(LastLogLine(), "[14:03:59][QZ3xxK][WRITE:false][" + imagePath + "]");
}

TEST_F(WindowLifetimeTest, WorkQueuedForTheWindowDoesNotRunOnceItsDestructionStarted) {
  // The window thread is kept busy while the window is destroyed; as the
  // members start to go it is let go, and whatever was queued runs then.
  std::promise<void> letGo;
  std::shared_future<void> wait = letGo.get_future().share();
  StartProbed([this, &letGo](CInscriboDlg& dying) {
    letGo.set_value();
    hd::Sync();  // everything queued before has run or was dropped
    teardown.checksumAtTeardown = dying.Checksums().current();
  });
  std::string before = "unread";
  OnWindow([&] { before = window->Checksums().current(); });
  ASSERT_EQ(before, "");
  window->EndDialog(ui::kIdCancel);
  ASSERT_TRUE(run->Wait(10s).has_value());
  run.reset();

  ui::CurrentBackend()->Post([wait] { wait.wait(); });
  // An operation thread's last report, queued behind the busy window thread.
  std::thread worker([this] { window->ShowChecksum(); });
  worker.join();
  window.reset();
  EXPECT_TRUE(teardown.membersGoing);
  EXPECT_EQ(teardown.checksumAtTeardown, "") << "the queued checksum was shown after all";
}

}  // namespace
}  // namespace inscribo::testing
