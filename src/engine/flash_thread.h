// CFlashThread: the operation runner. Every chip operation (blank check,
// erase, lock, write, verify, read, the Auto sequence, run and stop target,
// mask read) runs on a worker thread of its own, started by the main
// window's command handlers after their checks, and reports through the
// EngineHost: status line, result display, progress, control enabling,
// message boxes and one log line at its end.
//
// Ownership: the main window owns one CFlashThread for the whole run and
// the host it is given must outlive it. At most one operation thread runs at
// a time (the host's `busy` flag, checked by the handlers); Start refuses
// while the previous thread is still running. The destructor (and Join)
// waits for a running operation to end: the window asks it to stop first
// (stopRequest) and keeps handling events meanwhile, since operations call
// back into the window.
//
// Steps return a success flag. A step that fails reports itself (status
// line, message box) where it happens; a missing reply is reported as
// "cannot receive data!#N" with the request's number, and a reply that does
// not hold what its decoder reads (too short, garbled) is a failed reply,
// never data.
//
// Stop: the window clears `stopRequest` once, before it starts an
// operation, and nothing here clears it. Every step asks `EndIfStopped`
// before each request it sends (the power-off excepted), so a Stop pressed
// at any moment, during the set-up, the information checks or the erase as
// well as between blocks, ends the operation as failed.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "engine/engine_host.h"
#include "protocol/isp_command.h"

namespace inscribo {

// The chip-erase flag: 1 after Erase Chip, 0 after Erase; the erase reads it
// and the special erase text of row 56 clears it. Process-wide.
extern std::atomic<int> eraseChipMode;

enum class Operation {
  Blank,
  Erase,
  Lock,
  Write,
  Verify,
  Read,
  Auto,
  RunTarget,
  StopTarget,
  MaskRead,
};

// Where the option bytes of family 0x21 chips live in the information space,
// in the order in which they are read and written.
inline constexpr std::array<uint32_t, 11> optionAddresses{0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                                          0x26, 0x27, 0x30, 0x31, 0x32};

// Outcome of an information-block check around a destructive step.
struct InfoCheckOutcome {
  bool declined = false;    // the operator answered No to the trim question
  bool lastReadOk = true;   // success of the last read (true when none ran)
  bool stopped = false;     // Stop ended the check before its readings were done
};

class CFlashThread {
 public:
  explicit CFlashThread(EngineHost& host);
  ~CFlashThread();
  CFlashThread(const CFlashThread&) = delete;
  CFlashThread& operator=(const CFlashThread&) = delete;

  // Starts `op` on a new thread and returns at once. False when an earlier
  // operation thread is still running.
  bool Start(Operation op);
  // True while an operation thread runs.
  bool Running() const;
  // Waits until the running operation thread (if any) has ended.
  void Join();
  // Waits at most `timeout` for the running operation to end; true when
  // none runs any more.
  bool WaitIdle(std::chrono::milliseconds timeout);

  // ---- Device set-up and target control ----
  bool SetDevice();
  bool SetDeviceBank2();
  bool SetStatus(unsigned mode);
  // 9 for 5 V, else 2.
  unsigned IspEntryMode();
  // 8 for 5 V, else 7.
  unsigned RunMode();
  // SetDevice, then SetStatus(IspEntryMode()).
  bool EnterIsp();
  // Kills the refresh timer and sets the progress bar to 0.
  void FinishStep();
  // True when Stop was pressed: the step asking must then send nothing more
  // and fail. The first to see it ends the target's session: the target is
  // powered off (while the port is still open), the port released and the
  // step's progress ended. A load of an atomic flag otherwise.
  bool EndIfStopped();

  // ---- Write ----
  bool WriteImage();
  bool WriteFlat();
  bool WriteBanked();
  bool WriteWords();
  bool ProgramEepromByte(uint32_t address, uint8_t value);
  // The framed packet: "+$pf", address and length bytes, the data (one write
  // per byte when `bytewise`, else one write), progress and status line,
  // then ResetReply, "#OK" and AwaitReply(timeoutMs). Returns the wait's end.
  ReplyState SendPacket(uint32_t address, std::span<const uint8_t> data, bool bytewise,
                        int progress, unsigned blockUnits, uint32_t timeoutMs);

  // ---- Verify and read-back ----
  bool VerifyBytes();
  bool VerifyWords();
  bool ReadImageBytes();
  bool ReadImageWords();
  bool ReadMask();

  // ---- Blank check, erase and lock ----
  bool BlankBytes();
  bool BlankWords();
  bool EraseChip();
  bool LockChip();

  // ---- Auto sequence ----
  bool AutoSequence();

  // ---- Information block ----
  bool ReadInfoBlock();
  bool WriteInfoBlock();
  bool WriteWordInfoBlock();
  InfoCheckOutcome FirstInfoCheck(int pauseMs);
  InfoCheckOutcome SecondInfoCheck();
  // Puts infoBackup back into infoBytes when bytes 1..15 differ; with
  // `writeBack` then writes the block to the chip. False only when that
  // write-back failed.
  bool RestoreInfo(bool writeBack);
  // The one-time trim-pair question; false when answered No.
  bool TrimQuestion(bool& answeredYes);

  std::array<uint8_t, 16> infoBytes{};
  std::array<uint8_t, 16> infoBackup{};
  std::atomic<int> autoRunning{0};
  // The option bytes of family 0x21 chips, read from `optionAddresses` by
  // the information page's WRITE and written back before the block; empty
  // until read, and then the write-back leaves the chip's option bytes alone.
  std::optional<std::array<uint8_t, 11>> optionBytes;

  // One request: ResetReply, send `text`, show it in the status line when
  // `show`, AwaitReply. True when a frame came; it is then in frame(). The
  // caller has asked EndIfStopped first.
  bool Request(const std::string& text, uint32_t timeoutMs, bool show = false);
  // After a wait that ended Received: copies the slot's frame into frame().
  void TakeFrame();

  EngineHost& host() { return host_; }
  const CIspCommand& command() const { return command_; }
  // The last reply frame that `Request` received: its own characters only,
  // so that nothing left over from an earlier, longer frame can stand in for
  // characters a short reply lacks.
  std::string_view frame() const { return frame_; }

 private:
  // Thread bodies, one per operation.
  void BlankThread();
  void EraseThread();
  void LockThread();
  void WriteThread();
  void VerifyThread();
  void ReadThread();
  void AutoThread();
  void RunTargetThread();
  void StopTargetThread();
  void MaskReadThread();


  EngineHost& host_;
  CIspCommand command_;
  mutable std::mutex threadMutex_;  // guards thread_ and running_
  std::condition_variable idle_;    // signalled when an operation thread ends
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::string frame_;
};

}  // namespace inscribo
