/*
 * Implements the two listing commands. RunDevices writes a header and one tab-separated line for
 * each catalogue row. RunPorts first clears stale simulator registrations, then prints
 * DescribePorts either as tab-separated text or as one JSON array built from JsonObject values.
 * Both return kExitFailed when the output stream has failed.
 */
#include "cli/device_commands.h"

#include "cli/json_text.h"
#include "device/device_catalogue.h"
#include "link/port_details.h"
#include "sim/port_registration.h"

namespace inscribo::cli {

int RunDevices(const Invocation& call) {
  std::ostream& out = call.out;
  // The column order here must stay in step with the field order written below.
  out << "rowNumber\tdeviceId\tfamilyCode\tname\tflashSize\teepromSize\tchecksumEnd\t"
         "packetSize\teraseTimeoutMs\teraseOkStatus\tinfoStart\tinfoSpare\tinfoEnd\t"
         "infoProgramTime\tlockArgs\tlockValue\tfiveVolt\tspareA\tspareB\trestoreInfo\t"
         "ringCal\tspareC\thighSpeedWrite\n";
  for (int i = 0; i < device::count(); ++i) {
    const DeviceRecord& r = device::row(i);
    // unsigned{} makes these fields print as decimal numbers even if they are character-width
    // types.
    out << r.rowNumber << '\t' << r.deviceId << '\t' << unsigned{r.familyCode} << '\t'
        << r.name << '\t' << r.flashSize << '\t' << r.eepromSize << '\t' << r.checksumEnd
        << '\t' << unsigned{r.packetSize} << '\t' << r.eraseTimeoutMs << '\t'
        << unsigned{r.eraseOkStatus} << '\t' << r.infoStart << '\t' << r.infoSpare << '\t'
        << r.infoEnd << '\t' << r.infoProgramTime << '\t' << r.lockArgs << '\t'
        << r.lockValue << '\t' << r.fiveVolt << '\t' << r.spareA << '\t' << r.spareB << '\t'
        << r.restoreInfo << '\t' << r.ringCal << '\t' << r.spareC << '\t'
        << r.highSpeedWrite << '\n';
  }
  // The stream's state is checked once, at the end, so any failed write in the table gives
  // kExitFailed.
  return out ? kExitOk : kExitFailed;
}

int RunPorts(const Invocation& call) {
  // Links left by simulators that were killed would list nothing; they go.
  sim::PortRegistration::RemoveStale(sim::PortRegistration::Directory());
  const std::vector<PortDetails> ports = DescribePorts();
  if (call.line.Has("--json")) {
    std::vector<std::string> objects;
    for (const PortDetails& port : ports) {
      // Empty text means unknown and is passed as nothing rather than as an empty string.
      const auto optional = [](const std::string& text) {
        return text.empty() ? std::nullopt : std::optional<std::string>(text);
      };
      JsonObject json;
      json.String("path", port.path)
          .MaybeString("byId", optional(port.byId))
          .MaybeString("usbId", optional(port.usbId))
          .MaybeString("product", optional(port.product))
          .MaybeString("manufacturer", optional(port.manufacturer));
      // A positive pid marks a simulator; for every other port the field is written as an explicit
      // null.
      if (port.simulatorPid > 0) {
        json.Integer("simulatorPid", port.simulatorPid);
      } else {
        json.Null("simulatorPid");
      }
      objects.push_back(json.Text());
    }
    call.out << JsonArray(objects) << '\n';
  } else {
    const auto field = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
    for (const PortDetails& port : ports) {
      std::string product = port.product;
      if (port.simulatorPid > 0) {
        // For a simulator the product text is replaced by its pid. Otherwise a manufacturer "X"
        // and a product "Y" show as "X Y", and "X" alone when the product is empty.
        product = "simulated box (pavlix-sim pid " + std::to_string(port.simulatorPid) + ")";
      } else if (!port.manufacturer.empty()) {
        product = product.empty() ? port.manufacturer : port.manufacturer + " " + product;
      }
      call.out << port.path << '\t' << field(port.byId) << '\t' << field(port.usbId) << '\t'
               << field(product) << '\n';
    }
  }
  // Flushing before the check lets a failed write that was still buffered show up in the status.
  return call.out.flush() ? kExitOk : kExitFailed;
}

}  // namespace inscribo::cli
