// The information-block checks around a destructive step: read the block
// several times before it (keeping a copy), warn when the ring-oscillator
// trim pair is not complementary, read it again afterwards and put the copy
// back when it changed.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/flash_thread.h"

namespace inscribo {
namespace {

// Each byte as "%X ", a line break after the eighth.
std::string Dump(const std::array<uint8_t, 16>& bytes) {
  std::string text;
  char buf[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%X ", static_cast<unsigned>(bytes[i]));
    text += buf;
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

}  // namespace

bool CFlashThread::TrimQuestion(bool& answeredYes) {
  if (answeredYes || infoBytes[14] + infoBytes[15] == 0xFF) return true;
  char text[64];
  std::snprintf(text, sizeof text, "Error: Ringcal Fail [%X, %X]\r\nContinue?",
                static_cast<unsigned>(infoBytes[14]), static_cast<unsigned>(infoBytes[15]));
  if (host_.ShowMessage(text, MessageButtons::YesNoDefaultYes) != MessageAnswer::Yes) return false;
  answeredYes = true;
  return true;
}

// The trim pair is judged only on bytes that were just read: after a failed
// read `infoBytes` holds whatever an earlier read left, which says nothing
// about this chip.
InfoCheckOutcome CFlashThread::FirstInfoCheck(int pauseMs) {
  const int n = ReadCount(host_);
  InfoCheckOutcome outcome;
  bool answeredYes = false;
  bool previousOk = false;
  for (int i = 1; i <= n; ++i) {
    const bool ok = ReadInfoBlock();
    if (ok && previousOk && infoBytes != infoBackup) {
      ShowReadDifference(host_, infoBytes, infoBackup, i);
    }
    infoBackup = infoBytes;
    outcome.lastReadOk = ok;
    previousOk = ok;
    if (pauseMs > 0) host_.Pause(std::chrono::milliseconds(pauseMs));
    if (ok && !TrimQuestion(answeredYes)) {
      outcome.declined = true;
      return outcome;
    }
  }
  return outcome;
}

InfoCheckOutcome CFlashThread::SecondInfoCheck() {
  const int n = ReadCount(host_);
  InfoCheckOutcome outcome;
  std::array<uint8_t, 16> readCopy;
  readCopy.fill(0xFF);
  bool answeredYes = false;
  bool previousOk = false;
  for (int i = 1; i <= n; ++i) {
    const bool ok = ReadInfoBlock();
    if (ok && previousOk && infoBytes != readCopy) {
      ShowReadDifference(host_, infoBytes, readCopy, i);
    }
    readCopy = infoBytes;
    outcome.lastReadOk = ok;
    previousOk = ok;
    host_.Pause(std::chrono::milliseconds(200));
    if (ok && !TrimQuestion(answeredYes)) {
      outcome.declined = true;
      return outcome;
    }
  }
  return outcome;
}

// Bytes 1 to 15 decide whether the block changed; byte 0 is not compared.
bool CFlashThread::RestoreInfo(bool writeBack) {
  if (std::equal(infoBackup.begin() + 1, infoBackup.end(), infoBytes.begin() + 1)) return true;
  infoBytes = infoBackup;
  return writeBack ? WriteInfoBlock() : true;
}

}  // namespace inscribo
