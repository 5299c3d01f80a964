#include "link/port_access.h"

#include <chrono>
#include <utility>

namespace inscribo {

PortAccess::PortAccess(MessageSink showMessage, ReplySlot& slot, uint32_t timeoutDivisor)
    : showMessage_(std::move(showMessage)),
      slot_(slot),
      timeoutDivisor_(timeoutDivisor == 0 ? 1 : timeoutDivisor),
      channel_(slot) {}

void PortAccess::SetNoticeSink(CSerialChannel::NoticeSink sink) {
  channel_.SetNoticeSink(std::move(sink));
}

bool PortAccess::EnsurePortOpen(std::string_view portChoice, uint32_t lineRate) {
  std::string failure(kSelectPortMessage);
  {
    std::lock_guard<std::mutex> lock(openMutex_);
    if (portOpen.load() == 1) return true;
    if (!portChoice.empty()) {
      if (channel_.Open(portChoice, lineRate)) {
        portOpen.store(1);
        return true;
      }
      // The fixed text first, as operators know it; the reason on its own line.
      failure = std::string(kPortFailedMessage) + "\n" + std::string(portChoice) + ": " +
                channel_.OpenFailure();
    }
  }
  // Shown unlocked: the box waits for the operator, and the operation thread
  // must be able to release the port meanwhile.
  if (showMessage_) showMessage_(failure);
  return false;
}

void PortAccess::ReleasePort() {
  std::lock_guard<std::mutex> lock(openMutex_);
  channel_.Close();
  portOpen.store(0);
}

void PortAccess::SendText(std::string_view text) {
  if (portOpen.load() != 1) return;
  // Write failures show up as the caller's reply time-out.
  for (char c : text) channel_.WriteBytes(&c, 1);
}

void PortAccess::WriteRaw(const void* bytes, size_t count) {
  if (portOpen.load() != 1 || count == 0) return;
  channel_.WriteBytes(bytes, count);
}

void PortAccess::ResetReply() { channel_.ResetReception(); }

ReplyState PortAccess::AwaitReply(uint32_t timeoutMs) {
  return slot_.AwaitReply(std::chrono::milliseconds(timeoutMs / timeoutDivisor_));
}

}  // namespace inscribo
