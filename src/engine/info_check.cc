// The information-block checks around a destructive step: read the block
// several times before it (keeping a copy), warn when the ring-oscillator
// trim pair is not complementary, read it again afterwards and put the copy
// back when it changed.
#include <algorithm>
#include <string>

#include "engine/flash_thread.h"
#include "engine/text_format.h"

namespace inscribo {
namespace {

// Each byte as "%X ", a line break after the eighth.
std::string Dump(const std::array<uint8_t, 16>& bytes) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    text += Printf("%X ", static_cast<unsigned>(bytes[i]));
    if (i == 7) text += "\r\n";
  }
  return text;
}

// Shown when a reading of a check differs from the one before it; the check
// goes on, the operator sees that the block does not read back stably.
void ShowReadDifference(EngineHost& host, const std::array<uint8_t, 16>& read,
                        const std::array<uint8_t, 16>& previous, int readNumber) {
  std::string text = "Info\r\n" + Dump(read) + "\r\nInfo Backup\r\n" + Dump(previous) +
                     "\r\n\r\n" + std::to_string(readNumber) + " times: Read data is diferrent";
  host.ShowMessage(text, MessageButtons::Ok);
}

int ReadCount(EngineHost& host) {
  int count = host.Options().infoVerifyCount;
  return count > 0 ? count : 0;
}

// Reads the block `count` times, `pauseMs` apart, keeping each reading in
// `copy` and asking the trim question (once per check). The trim pair is
// judged only on bytes that were just read: after a failed read `infoBytes`
// holds whatever an earlier read left, which says nothing about this chip.
// A Stop ends the check before the next reading, however many are left.
InfoCheckOutcome RepeatInfoReads(CFlashThread& flash, int count, int pauseMs,
                                 std::array<uint8_t, 16>& copy) {
  InfoCheckOutcome outcome;
  bool answeredYes = false;
  bool previousOk = false;
  for (int i = 1; i <= count; ++i) {
    if (flash.EndIfStopped()) {
      outcome.stopped = true;
      return outcome;
    }
    const bool ok = flash.ReadInfoBlock();
    if (ok && previousOk && flash.infoBytes != copy) {
      ShowReadDifference(flash.host(), flash.infoBytes, copy, i);
    }
    copy = flash.infoBytes;
    outcome.lastReadOk = ok;
    previousOk = ok;
    if (pauseMs > 0) flash.host().Pause(std::chrono::milliseconds(pauseMs));
    if (ok && !flash.TrimQuestion(answeredYes)) {
      outcome.declined = true;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace

bool CFlashThread::TrimQuestion(bool& answeredYes) {
  if (answeredYes || infoBytes[14] + infoBytes[15] == 0xFF) return true;
  const std::string text = Printf("Error: Ringcal Fail [%X, %X]\r\nContinue?",
                                  static_cast<unsigned>(infoBytes[14]),
                                  static_cast<unsigned>(infoBytes[15]));
  if (host_.ShowMessage(text, MessageButtons::YesNoDefaultYes) != MessageAnswer::Yes) return false;
  answeredYes = true;
  return true;
}

// The first check keeps its readings in infoBackup, the copy put back after
// the destructive step.
InfoCheckOutcome CFlashThread::FirstInfoCheck(int pauseMs) {
  return RepeatInfoReads(*this, ReadCount(host_), pauseMs, infoBackup);
}

// The second check keeps its readings in a scratch copy of its own.
InfoCheckOutcome CFlashThread::SecondInfoCheck() {
  std::array<uint8_t, 16> readCopy;
  readCopy.fill(0xFF);
  return RepeatInfoReads(*this, ReadCount(host_), 200, readCopy);
}

// Bytes 1 to 15 decide whether the block changed; byte 0 is not compared.
bool CFlashThread::RestoreInfo(bool writeBack) {
  if (std::equal(infoBackup.begin() + 1, infoBackup.end(), infoBytes.begin() + 1)) return true;
  infoBytes = infoBackup;
  return writeBack ? WriteInfoBlock() : true;
}

}  // namespace inscribo
