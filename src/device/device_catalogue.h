// The built-in catalogue of the 71 chip models the tool can program, and the
// rules derived from a catalogue row.
//
// The table is constant data initialised before main() and never modified;
// every function here is safe to call from any thread. `selectedDevice` is the
// one piece of shared state: the index of the row the operator chose. The
// window thread changes it only while no operation runs, and operation threads
// read it, so it is an atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace inscribo {

// One catalogue row, fields in the table's order. Per-model exceptions
// elsewhere test `deviceId` against fixed row numbers.
struct DeviceRecord {
  int32_t rowNumber;          // equals the row index; no operation reads it
  int32_t deviceId;           // model identifier, equals the row index
  uint8_t familyCode;         // 0x00..0x21; 0x16 is the word-organised family
  const char* name;           // display name, unique in the table
  uint32_t flashSize;         // bytes of flash from address 0
  uint32_t eepromSize;        // bytes of data EEPROM following the flash
  uint32_t checksumEnd;       // exclusive end of the checksum range; 0: device end
  uint8_t packetSize;         // data units per program packet: 16, 32 or 64
  uint32_t eraseTimeoutMs;    // reply time-out of an erase command
  uint8_t eraseOkStatus;      // reply status of a completed erase (0x8A or 0x82)
  uint32_t infoStart;         // first address of the information block
  uint32_t infoSpare;         // always 0; sent along, no effect
  uint32_t infoEnd;           // last address (inclusive) of the information block
  uint32_t infoProgramTime;   // first argument of every information write
  const char* lockArgs;       // "XXXX,XXXX": first two lock command arguments
  uint32_t lockValue;         // third lock command argument
  int32_t fiveVolt;           // 1: the chip may be powered at 5 V
  int32_t spareA;             // no effect
  int32_t spareB;             // no effect
  int32_t restoreInfo;        // 1: Erase, Write and Auto write the info block back
  int32_t ringCal;            // 1: ring-oscillator calibration is offered
  int32_t spareC;             // no effect
  int32_t highSpeedWrite;     // 1: "High Speed Write" makes packets 64 bytes

  uint32_t deviceEnd() const { return flashSize + eepromSize; }
};

inline constexpr int kDeviceCount = 71;
inline constexpr uint8_t kWordFamily = 0x16;

// The whole table in row order.
extern const DeviceRecord DeviceCatalogue[kDeviceCount];

// Index (0..70) of the selected row, shared by the whole program.
extern std::atomic<int> selectedDevice;

namespace device {

int count();
// The row at `index`; `index` must be 0..70.
const DeviceRecord& row(int index);
// Index of the row whose name equals `name` exactly, if any.
std::optional<int> findByName(std::string_view name);
const DeviceRecord& selected();

// familyCode + 0x80: the argument of the set-device command.
uint16_t setDeviceCode(const DeviceRecord& row);
bool isWordFamily(const DeviceRecord& row);
// Lock is allowed unless the name begins with "Velma" but not "Velmaris5".
bool lockAllowedByName(const DeviceRecord& row);
bool eraseAllowed(const DeviceRecord& row);
// The erased value of the row: what every byte of its flash and data
// EEPROM (for the word-organised family, both bytes of every word) holds
// after an erase. 0x00 for families 0x08, 0x17 and 0x18, else 0xFF. It is
// the one value the fill of a fresh image, the writer, Verify, the blank
// check and the simulated chip all use; the rows that erase to 0x00 have no
// data EEPROM, so one value covers both areas.
uint8_t blankValue(const DeviceRecord& row);
// Whether Write and Verify pass over a block that holds nothing but the
// erased value (there is nothing to program there on an erased chip, and
// nothing to compare): only rows that erase to 0xFF, except rows 52 and 61,
// whose chips are sent every block. Elsewhere a block of 0xFF is data, and
// Verify compares every block the writer sends.
bool skipsErasedBlocks(const DeviceRecord& row);
int programPacketSize(const DeviceRecord& row, bool highSpeedOption);
uint32_t checksumRangeEnd(const DeviceRecord& row);

}  // namespace device
}  // namespace inscribo
