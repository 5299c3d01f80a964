// Why a serial port could not be opened, in words an operator can act on:
// "permission denied: add yourself to the dialout group, or install a udev
// rule", "no such device", "in use by another program (pid N)", "not a
// serial port", or the system's own text for anything else.
//
// The holder of a port in use is found where the system says who holds it:
// the kernel's table of file locks (/proc/locks, for the lock this tool and
// other flock users take) and the UUCP lock files other serial programs
// leave in /run/lock or /var/lock ("LCK..ttyUSB0" holding a process id).
//
// Stateless; safe from any thread. The readers of system files take their
// paths as parameters so that tests can hand them their own texts.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace inscribo {

inline constexpr char kPermissionDeniedReason[] =
    "permission denied: add yourself to the dialout group, or install a udev rule";
inline constexpr char kNoSuchDeviceReason[] = "no such device";
inline constexpr char kNotASerialPortReason[] = "not a serial port";

// "in use by another program", with " (pid N)" when `holder` is known.
std::string InUseReason(std::optional<pid_t> holder);

// The reason for `error` (an errno value) met while opening the port at
// `path`: the texts above for permission, a missing device and a file that
// is no terminal; "in use by another program" (with the holder's pid when
// one is found) for a port held exclusively; strerror otherwise.
std::string PortFailureReason(int error, const std::string& path);

// The process that holds a flock on the file with device `deviceMajor`:
// `deviceMinor` and inode `inode`, read from the text of /proc/locks.
std::optional<pid_t> FlockHolderIn(std::string_view procLocks, unsigned deviceMajor,
                                   unsigned deviceMinor, unsigned long inode);

// The live process named in the UUCP lock file of the port called
// `deviceName` ("ttyUSB0") in `lockDir`: "LCK..ttyUSB0" holding the pid as
// decimal text (or as a binary int, as old programs write it).
std::optional<pid_t> UucpLockHolder(const std::string& lockDir, const std::string& deviceName);

// The process that holds the port at `path`, from the kernel's lock table
// and then the UUCP lock files.
std::optional<pid_t> PortHolder(const std::string& path);

}  // namespace inscribo
