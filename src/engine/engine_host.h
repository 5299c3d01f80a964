// What the operation threads need from the main window: its state (port,
// image, flags, options) and its services (status line, result display,
// progress bar, control enabling, message boxes, timers, the log, the hex
// view). The main window implements it; engine tests implement it with a
// recording fake.
//
// Threads: every member is called from the one operation thread that runs
// at a time (and the control services also from the window thread). An
// implementation carries control calls out on the window thread in the
// order they are made; `ShowMessage` blocks the calling thread until the
// operator answers. Nothing here may wait for the operation thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "device/device_catalogue.h"
#include "image/memory_image.h"
#include "link/port_access.h"

namespace inscribo {

enum class Operation;  // flash_thread.h

enum class MessageButtons { Ok, YesNoDefaultYes, YesNoDefaultNo };
enum class MessageAnswer { Ok, Yes, No };

// The option flags the operations read, as the main window holds them.
struct EngineOptions {
  int Erase = 1;
  int Blank = 0;
  int Write = 1;
  int Verify = 0;
  int Lock = 0;
  int InfoVerify = 0;
  int mHighSpeedWrite = 0;
  int infoVerifyCount = 3;  // "StrInfoVerify" read as a decimal number
};

// Flags shared between the window and the operation thread.
struct EngineFlags {
  std::atomic<int> busy{0};           // an operation thread runs
  // Stop was pressed. The window clears it once, before it starts an
  // operation; it then holds until the operation has ended.
  std::atomic<int> stopRequest{0};
  std::atomic<int> targetRunning{0};  // the target is powered for running
};

// Scopes of EnableControls.
inline constexpr int kScopeAll = 0;         // every command control, Stop included
inline constexpr int kScopeOperation = 1;   // the same without Stop
inline constexpr int kScopeRunTarget = 2;   // the same as 0 without Run Target

class EngineHost {
 public:
  virtual ~EngineHost() = default;

  // State owned by the main window.
  virtual PortAccess& Port() = 0;
  virtual MemoryImage& Image() = 0;
  virtual EngineFlags& Flags() = 0;
  virtual EngineOptions Options() = 0;
  // The selected catalogue row.
  virtual const DeviceRecord& Device() = 0;
  // The voltage to use: true for 5 V only when the operator chose "5v" and
  // the selected row may be powered at 5 V, so a 3.3 V chip is never given
  // 5 V.
  virtual bool UseFiveVolt() = 0;
  // The read range texts (hexadecimal, "0x" prefix allowed).
  virtual std::string ReadRangeStart() = 0;
  virtual std::string ReadRangeEnd() = 0;

  // Controls of the main window.
  virtual void SetStatusLine(const std::string& text) = 0;
  virtual std::string StatusLine() = 0;
  virtual void SetResultDisplay(const std::string& text) = 0;
  virtual void SetProgress(int position) = 0;  // 0..1000
  virtual void EnableControls(bool enable, int scope) = 0;
  virtual MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) = 0;

  // Elapsed-time display (timer 5) and the refresh of bound controls (timer 1).
  virtual void StartElapsed() = 0;
  virtual void StopElapsed() = 0;
  virtual void StartRefresh() = 0;
  virtual void StopRefresh() = 0;

  virtual void WriteLogLine(int kind, std::string_view result) = 0;

  // The hex view: hand it a copy of part of the image (`units` bytes, or
  // words in word mode), take its bytes back (at most `byteCount`, at most
  // what it holds; returns the count copied), and show the image checksum.
  virtual void ShowImage(uint32_t firstAddress, const uint8_t* source, uint32_t units) = 0;
  virtual size_t TakeImageFromView(uint8_t* destination, size_t byteCount) = 0;
  virtual void ShowChecksum() = 0;

  // The pauses the box needs between some requests.
  virtual void Pause(std::chrono::milliseconds duration) = 0;

  // The operation thread's first act (`op` starts running) and its last (the
  // operation has ended and the runner takes the next one). Default: nothing.
  virtual void OperationThreadStarted(Operation op) { (void)op; }
  virtual void OperationThreadEnded(Operation op) { (void)op; }
};

}  // namespace inscribo
