#include "cli/device_commands.h"

#include "device/device_catalogue.h"

namespace inscribo::cli {

int RunDevices(const Invocation& call) {
  std::ostream& out = call.out;
  out << "rowNumber\tdeviceId\tfamilyCode\tname\tflashSize\teepromSize\tchecksumEnd\t"
         "packetSize\teraseTimeoutMs\teraseOkStatus\tinfoStart\tinfoSpare\tinfoEnd\t"
         "infoProgramTime\tlockArgs\tlockValue\tfiveVolt\tspareA\tspareB\trestoreInfo\t"
         "ringCal\tspareC\thighSpeedWrite\n";
  for (int i = 0; i < device::count(); ++i) {
    const DeviceRecord& r = device::row(i);
    out << r.rowNumber << '\t' << r.deviceId << '\t' << unsigned{r.familyCode} << '\t'
        << r.name << '\t' << r.flashSize << '\t' << r.eepromSize << '\t' << r.checksumEnd
        << '\t' << unsigned{r.packetSize} << '\t' << r.eraseTimeoutMs << '\t'
        << unsigned{r.eraseOkStatus} << '\t' << r.infoStart << '\t' << r.infoSpare << '\t'
        << r.infoEnd << '\t' << r.infoProgramTime << '\t' << r.lockArgs << '\t'
        << r.lockValue << '\t' << r.fiveVolt << '\t' << r.spareA << '\t' << r.spareB << '\t'
        << r.restoreInfo << '\t' << r.ringCal << '\t' << r.spareC << '\t'
        << r.highSpeedWrite << '\n';
  }
  return out ? kExitOk : kExitFailed;
}

}  // namespace inscribo::cli
