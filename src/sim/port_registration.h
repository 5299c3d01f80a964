// Registers a running simulator's port for the tool's port list: in the
// directory ${XDG_RUNTIME_DIR:-/tmp}/inscribo-ports a symbolic link named
// by the simulator's decimal process id points at the port path. The port
// list skips links whose process is gone.
//
// The directory is created with mode 0700. One that already exists is used
// only when it is a real directory (not a link) owned by this user and
// writable by nobody else, so that another user of a shared /tmp cannot
// plant or redirect ports. Registering first removes the stale links of
// simulators that were killed. Owned by the program's main thread.
#pragma once

#include <string>

namespace inscribo::sim {

class PortRegistration {
 public:
  PortRegistration() = default;
  ~PortRegistration();
  PortRegistration(const PortRegistration&) = delete;
  PortRegistration& operator=(const PortRegistration&) = delete;

  // The registration directory for the current environment.
  static std::string Directory();

  // Removes the links that simulators which have ended (killed before they
  // could remove their own) left in `directory`: links of this user named by
  // the id of a process that no longer exists. Only in a private directory
  // of this user, as Register uses it. Returns how many were removed.
  static int RemoveStale(const std::string& directory);

  // Links `portPath` under this process's id. False with a message when
  // the directory is unsafe or the link cannot be made.
  bool Register(const std::string& portPath, std::string* error);
  // Removes the link if it is still ours. Safe to call twice.
  void Unregister();
  const std::string& linkPath() const { return link_; }

 private:
  std::string link_;
  std::string target_;
};

}  // namespace inscribo::sim
