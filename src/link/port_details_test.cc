#include "link/port_details.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace inscribo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A small system tree: two USB serial ports, one with udev's by-id name and
// its USB device in sysfs, and a registered simulated box.
TEST(DescribePorts, ByIdNameUsbIdsAndSimulatedBoxes) {
  TempDir root;
  const fs::path dev = root.File("dev"), sys = root.File("sys"), reg = root.File("reg");
  fs::create_directories(dev / "serial" / "by-id");
  fs::create_directories(reg);
  root.Write("dev/ttyUSB0", "");
  root.Write("dev/ttyACM3", "");
  fs::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-Pavlix_Box_A1B2-if00-port0");
  const fs::path usb = sys / "devices" / "pci0000:00" / "usb1" / "1-2";
  fs::create_directories(usb / "1-2:1.0" / "ttyUSB0");
  root.Write("sys/devices/pci0000:00/usb1/1-2/idVendor", "0403\n");
  root.Write("sys/devices/pci0000:00/usb1/1-2/idProduct", "6001\n");
  root.Write("sys/devices/pci0000:00/usb1/1-2/product", "Pavlix Box\n");
  root.Write("sys/devices/pci0000:00/usb1/1-2/manufacturer", "Pavlix\n");
  // sysfs: class/tty/NAME/device leads to the USB interface, whose parent
  // is the USB device with its ids.
  fs::create_directories(sys / "class" / "tty" / "ttyUSB0");
  fs::create_symlink(usb / "1-2:1.0", sys / "class" / "tty" / "ttyUSB0" / "device");
  // The simulated box: a character device registered under this process.
  fs::create_symlink("/dev/null", reg / std::to_string(getpid()));

  PortDirectories dirs;
  dirs.dev = dev.string();
  dirs.sys = sys.string();
  dirs.byId = (dev / "serial" / "by-id").string();
  dirs.registry = reg.string();
  const std::vector<PortDetails> ports = DescribePorts(dirs);
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0].path, (dev / "ttyUSB0").string());
  EXPECT_EQ(ports[0].byId, (dev / "serial" / "by-id" / "usb-Pavlix_Box_A1B2-if00-port0").string());
  EXPECT_EQ(ports[0].usbId, "0403:6001");
  EXPECT_EQ(ports[0].product, "Pavlix Box");
  EXPECT_EQ(ports[0].manufacturer, "Pavlix");
  EXPECT_EQ(ports[0].simulatorPid, 0);
  EXPECT_EQ(ports[1].path, (dev / "ttyACM3").string());
  EXPECT_EQ(ports[1].byId, "");
  EXPECT_EQ(ports[1].usbId, "");
  EXPECT_EQ(ports[2].path, "/dev/null");
  EXPECT_EQ(ports[2].simulatorPid, getpid());
  EXPECT_EQ(ports[2].usbId, "");
}

}  // namespace
}  // namespace inscribo
