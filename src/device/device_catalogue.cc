/*
 * Holds the constant 71-row table of chip models and the small rules worked out from one row.
 * Callers reach a row by index through row(), by exact name through findByName(), or as the
 * operator's current choice through selected(), which reads the shared atomic index
 * selectedDevice. Each derived rule reads only one or two fields of the row it is given: family
 * code, name prefix, deviceId, packet size or checksum end. The callers that depend on these rules
 * therefore agree on them without testing the fields themselves. Nothing here writes to the table,
 * and no function keeps state between calls.
 */
#include "device/device_catalogue.h"

#include <string_view>

namespace inscribo {

// Columns: rowNumber, deviceId, familyCode, name, flashSize, eepromSize,
// checksumEnd, packetSize, eraseTimeoutMs, eraseOkStatus, infoStart,
// infoSpare, infoEnd, infoProgramTime, lockArgs, lockValue, fiveVolt, spareA,
// spareB, restoreInfo, ringCal, spareC, highSpeedWrite.
const DeviceRecord DeviceCatalogue[kDeviceCount] = {
    {0, 0, 0x10, "KORIN1.0 B", 0x2000, 0x0000, 0x0000, 32, 8000, 0x8A, 0x2000, 0, 0x203F, 10000, "2710,2000", 0xFC, 1, 1, 1, 0, 1, 1, 0},
    {1, 1, 0x00, "KORIN1.1", 0x1000, 0x0000, 0x0000, 32, 8000, 0x8A, 0x0007, 0, 0x000F, 199, "2710,2000", 0xFF, 1, 0, 0, 0, 0, 0, 0},
    {2, 2, 0x01, "KORIN2.0", 0xF800, 0x0800, 0x0000, 32, 8000, 0x82, 0x0008, 0, 0x000F, 199, "00c7,0000", 0xFF, 0, 1, 1, 1, 0, 1, 0},
    {3, 3, 0x02, "KORIN2.1", 0x1C00, 0x0400, 0x0000, 32, 8000, 0x8A, 0x2000, 0, 0x203F, 10000, "2710,2000", 0xFF, 1, 1, 1, 0, 0, 0, 0},
    {4, 4, 0x0E, "KoRIN2.2 A1", 0x1000, 0x0000, 0x0000, 32, 40000, 0x8A, 0x1000, 0, 0x103F, 10000, "0000,1001", 0xFE, 1, 0, 0, 0, 0, 0, 0},
    {5, 5, 0x0F, "KoRIN2.2 A0", 0x1000, 0x0000, 0x0000, 32, 40000, 0x8A, 0x1000, 0, 0x103F, 10000, "0000,1001", 0xFE, 1, 0, 0, 0, 0, 0, 0},
    {6, 6, 0x11, "KoRIN2.4", 0x1000, 0x0000, 0x0000, 32, 8000, 0x8A, 0x1000, 0, 0x103F, 10000, "2710,1000", 0xFE, 1, 0, 0, 0, 0, 0, 0},
    {7, 7, 0x06, "KoRIN3.0", 0xF800, 0x0800, 0x0000, 32, 8000, 0x82, 0x0007, 0, 0x000F, 199, "00c7,0000", 0x30, 0, 1, 1, 1, 0, 1, 0},
    {8, 8, 0x17, "KoRIN230", 0x0800, 0x0000, 0x1000, 32, 8000, 0x8A, 0x0000, 0, 0x000F, 10000, "2710,0000", 0x01, 1, 0, 0, 0, 1, 0, 0},
    {9, 9, 0x15, "KoRIN400", 0x8000, 0x0000, 0x0000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {10, 10, 0x15, "KoRIN5xx", 0x8000, 0x0000, 0x0000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {11, 11, 0x0E, "Velmaris1.0 A1", 0x1000, 0x0000, 0x0000, 32, 40000, 0x8A, 0x1000, 0, 0x103F, 10000, "0000,1001", 0xFE, 1, 0, 0, 0, 0, 0, 0},
    {12, 12, 0x0F, "Velmaris1.0 A0", 0x1000, 0x0000, 0x0000, 32, 40000, 0x8A, 0x1000, 0, 0x103F, 10000, "0000,1001", 0xFE, 1, 0, 0, 0, 0, 0, 0},
    {13, 13, 0x10, "Velmaris2.0", 0x2000, 0x0000, 0x0000, 32, 8000, 0x8A, 0x2000, 0, 0x203F, 10000, "2710,2000", 0xFC, 1, 1, 1, 0, 1, 1, 0},
    {14, 14, 0x12, "Velmaris3.0", 0x8000, 0x0000, 0x0000, 32, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {15, 15, 0x12, "Velmaris3.0NQ", 0x10000, 0x0000, 0x0000, 32, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {16, 16, 0x12, "Velmaris3.2", 0xFC00, 0x0400, 0x1FE0, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {17, 17, 0x11, "Velmaris3.2H", 0x1000, 0x0000, 0x0000, 32, 8000, 0x8A, 0x1000, 0, 0x103F, 10000, "2710,1000", 0xFC, 1, 0, 0, 0, 0, 1, 0},
    {18, 18, 0x12, "Velmaris3.4N", 0x8000, 0x0000, 0x7C00, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {19, 19, 0x15, "Velmaris330S", 0x8000, 0x0000, 0x0000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {20, 20, 0x15, "Velmaris370", 0x4000, 0x0000, 0x3000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {21, 21, 0x15, "Velmaris380", 0x5000, 0x0000, 0x4000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {22, 22, 0x15, "Velmaris390", 0x8000, 0x0000, 0x0000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {23, 23, 0x16, "Velmaris400", 0x2C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x87F0, 0, 0x87FF, 10000, "2710,FF00", 0xFC, 0, 1, 1, 0, 1, 1, 0},
    {24, 24, 0x16, "Velmaris410", 0x3C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x87F0, 0, 0x87FF, 10000, "2710,FF00", 0xFC, 0, 1, 1, 0, 1, 1, 0},
    {25, 25, 0x16, "Velmaris460", 0x7C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x87F0, 0, 0x87FF, 10000, "2710,FF00", 0xFC, 0, 1, 1, 0, 1, 1, 0},
    {26, 26, 0x15, "Velmaris350R", 0x4000, 0x0000, 0x2000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {27, 27, 0x15, "Velmaris380R", 0x4000, 0x0000, 0x0000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {28, 28, 0x16, "Velmaris400R", 0x2C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x87F0, 0, 0x87FF, 10000, "2710,FF00", 0xFC, 0, 1, 1, 0, 1, 1, 0},
    {29, 29, 0x16, "Velmaris460R", 0x7C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x87F0, 0, 0x87FF, 10000, "2710,FF00", 0xFC, 0, 1, 1, 0, 1, 1, 0},
    {30, 30, 0x12, "Dalvex200", 0xFC00, 0x0400, 0x0000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {31, 31, 0x10, "Ostrel100", 0x1C00, 0x0400, 0x0000, 32, 8000, 0x8A, 0x2000, 0, 0x203F, 10000, "2710,2000", 0xFC, 1, 1, 1, 0, 0, 0, 0},
    {32, 32, 0x08, "ZEPH1.0", 0x0400, 0x0000, 0x0000, 32, 8000, 0x8A, 0x0000, 0, 0x000F, 10000, "2710,0000", 0x07, 1, 0, 0, 0, 0, 0, 0},
    {33, 33, 0x00, "Harrowin2.0", 0x1000, 0x0000, 0x0000, 32, 8000, 0x8A, 0x0007, 0, 0x000F, 199, "2710,2000", 0xFF, 1, 0, 0, 0, 0, 0, 0},
    {34, 34, 0x17, "Harrowin3.0", 0x0800, 0x0000, 0x0800, 32, 8000, 0x8A, 0x0000, 0, 0x000F, 10000, "2710,0000", 0x01, 1, 0, 0, 0, 0, 0, 0},
    {35, 35, 0x0E, "Ferrolin110", 0x0400, 0x0000, 0x0000, 32, 40000, 0x8A, 0x1000, 0, 0x103F, 10000, "0000,1001", 0xFE, 1, 0, 0, 0, 0, 0, 0},
    {36, 36, 0x11, "Glimmet2xx", 0x1000, 0x0000, 0x0000, 32, 8000, 0x8A, 0x1000, 0, 0x103F, 10000, "2710,1000", 0xFE, 1, 0, 0, 0, 0, 1, 0},
    {37, 37, 0x15, "Lensari110", 0x4000, 0x0000, 0x0000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {38, 38, 0x0C, "TORVANE1.0", 0x10000, 0x0000, 0x0000, 32, 8000, 0x82, 0x0007, 0, 0x000F, 120, "2710,2000", 0xFC, 0, 0, 0, 1, 0, 0, 0},
    {39, 39, 0x14, "Orbelle1xx", 0x0400, 0x0000, 0x0000, 32, 8000, 0x8A, 0x2030, 0, 0x203F, 10000, "2710,2000", 0xFC, 1, 0, 0, 0, 0, 0, 0},
    {40, 40, 0x15, "Aethron110", 0x2000, 0x0000, 0x0000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 1, 1, 0, 1, 1, 1},
    {41, 41, 0x12, "Wardline100", 0xFC00, 0x0400, 0x0000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 0, 1, 1},
    {42, 42, 0x16, "HALDOR100", 0x7C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x87F0, 0, 0x87FF, 10000, "2710,FF00", 0xFC, 0, 1, 1, 0, 0, 0, 0},
    {43, 43, 0x16, "HALDOR110", 0x3C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x87F0, 0, 0x87FF, 10000, "2710,FF00", 0xFC, 0, 1, 1, 0, 0, 0, 0},
    {44, 44, 0x16, "HALDOR120", 0x1C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x87F0, 0, 0x87FF, 10000, "2710,FF00", 0xFC, 0, 1, 1, 0, 0, 0, 0},
    {45, 45, 0x10, "Phosphex100", 0x1C00, 0x0400, 0x0000, 32, 8000, 0x8A, 0x2000, 0, 0x203F, 10000, "2710,2000", 0xFC, 1, 1, 1, 0, 0, 1, 0},
    {46, 46, 0x08, "Tesmar1.0-RX", 0x0400, 0x0000, 0x0000, 32, 8000, 0x8A, 0x0000, 0, 0x000F, 10000, "2710,0000", 0x07, 1, 0, 0, 0, 0, 1, 0},
    {47, 47, 0x10, "Tesmar1.0-TX", 0x1C00, 0x0400, 0x0000, 32, 8000, 0x8A, 0x2000, 0, 0x203F, 10000, "2710,2000", 0xFC, 1, 1, 1, 0, 0, 1, 0},
    {48, 48, 0x16, "Velmaris500", 0x4E00, 0x0800, 0x0000, 16, 8000, 0x8A, 0x57F0, 0, 0x57FF, 10000, "57F0,57F1", 0xFFFC, 0, 1, 1, 0, 1, 1, 0},
    {49, 49, 0x16, "Velmaris510", 0x4800, 0x0800, 0x0000, 16, 8000, 0x8A, 0x57F0, 0, 0x57FF, 10000, "57F0,57F1", 0xFFFC, 0, 1, 1, 0, 1, 1, 0},
    {50, 50, 0x18, "KoRIN220", 0x2000, 0x0000, 0x1000, 32, 8000, 0x8A, 0x0000, 0, 0x001F, 10000, "2710,0000", 0x01, 1, 0, 0, 0, 0, 0, 0},
    {51, 51, 0x16, "HALDOR200", 0x4C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x57F0, 0, 0x57FF, 10000, "2710,8000", 0xFE, 0, 1, 1, 0, 1, 1, 0},
    {52, 52, 0x19, "ZEPH120", 0x1000, 0x0000, 0x0000, 32, 8000, 0x8A, 0x0000, 0, 0x003F, 10000, "2710,0001", 0xF0, 1, 0, 0, 0, 0, 0, 0},
    {53, 53, 0x15, "Velmaris320", 0x2400, 0x0000, 0x3000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {54, 54, 0x15, "Velmaris360L", 0x3400, 0x0000, 0x3000, 16, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 1},
    {55, 55, 0x16, "Velmaris600", 0x7C00, 0x0400, 0x0000, 16, 8000, 0x8A, 0x87F0, 0, 0x87FF, 10000, "2710,8000", 0xFE, 0, 1, 1, 0, 1, 1, 0},
    {56, 56, 0x16, "Velmaris700", 0x4400, 0x0000, 0x0000, 16, 8000, 0x8A, 0x0400, 0, 0x040F, 10000, "2710,8000", 0xFE, 0, 1, 1, 0, 1, 1, 0},
    {57, 57, 0x17, "Harrowin300", 0x0800, 0x0000, 0x0800, 32, 8000, 0x8A, 0x0000, 0, 0x000F, 10000, "2710,0000", 0x01, 1, 0, 0, 0, 0, 0, 0},
    {58, 58, 0x12, "Velmaris300S", 0x8000, 0x0000, 0x0000, 32, 8000, 0x8A, 0xFF00, 0, 0xFFFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {59, 59, 0x20, "QZ3xxK", 0x4000, 0x0000, 0x0000, 64, 8000, 0x8A, 0x0000, 0, 0x3FFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {60, 60, 0x20, "QZ3xxSB", 0x8000, 0x0000, 0x0000, 64, 8000, 0x8A, 0x0000, 0, 0x7FFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {61, 61, 0x19, "ZEPH130", 0x1000, 0x0000, 0x0000, 32, 8000, 0x8A, 0x0000, 0, 0x003F, 10000, "2710,0001", 0xF0, 1, 0, 0, 0, 0, 0, 0},
    {62, 62, 0x20, "QZ3xxH", 0x4000, 0x0000, 0x0000, 64, 8000, 0x8A, 0x0000, 0, 0x7FFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {63, 63, 0x16, "Brisa6", 0x4E00, 0x0800, 0x0000, 16, 8000, 0x8A, 0x57F0, 0, 0x57FF, 10000, "57F0,57F1", 0xFFFC, 0, 1, 1, 0, 1, 1, 0},
    {64, 64, 0x20, "QeL10", 0x8000, 0x0000, 0x0000, 64, 8000, 0x8A, 0x0000, 0, 0x7FFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {65, 65, 0x21, "QZ3xxM", 0x4000, 0x0000, 0x0000, 64, 8000, 0x8A, 0x0000, 0, 0x0100, 10000, "2710,0100", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {66, 66, 0x20, "Velmaris375L", 0x4000, 0x0000, 0x0000, 64, 8000, 0x8A, 0x0000, 0, 0x3FFF, 10000, "2710,FF00", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {67, 67, 0x21, "QZ800", 0x10000, 0x0000, 0x0000, 64, 8000, 0x8A, 0x0000, 0, 0x0100, 10000, "2710,0100", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {68, 68, 0x21, "QZ300LD", 0x4000, 0x0000, 0x0000, 64, 8000, 0x8A, 0x0000, 0, 0x0100, 10000, "2710,0100", 0xFC, 0, 0, 0, 0, 1, 1, 0},
    {69, 69, 0x18, "KoRIN221", 0x1000, 0x0000, 0x1000, 32, 8000, 0x8A, 0x0000, 0, 0x001F, 10000, "2710,0000", 0x01, 1, 0, 0, 0, 0, 0, 0},
    {70, 70, 0x18, "KoRIN222", 0x0800, 0x0000, 0x1000, 32, 8000, 0x8A, 0x0000, 0, 0x001F, 10000, "2710,0000", 0x01, 1, 0, 0, 0, 0, 0, 0},
};

// Starts at 0, so selected() returns "KORIN1.0 B" until something stores another index. The value
// must stay within 0..kDeviceCount-1, because selected() uses it as an array index with no range
// check.
std::atomic<int> selectedDevice{0};

namespace device {

// Returns the same constant that sizes the array, so a loop bounded by count() visits exactly the
// rows the initialiser supplies.
int count() { return kDeviceCount; }

// Does no bounds check, so the caller must keep index within 0..70. The returned reference points
// into the static constant table and stays valid for the whole run.
const DeviceRecord& row(int index) { return DeviceCatalogue[index]; }

// Scans the rows in table order and stops at the first whole-name match. Because every name in the
// table is unique, the first match is also the only one. For example, "QZ3xxK" gives 59, while
// "qz3xxk", "QZ3xx" and "QZ3xxK " all give nullopt.
std::optional<int> findByName(std::string_view name) {
  for (int i = 0; i < kDeviceCount; ++i) {
    // Comparing a string_view with a const char* views the C string and compares length and bytes.
    // The match is therefore exact and case-sensitive, and a prefix never matches.
    if (name == DeviceCatalogue[i].name) return i;
  }
  // Also reached for an empty name, since no row has an empty name.
  return std::nullopt;
}

// Reloads the index on every call, so a selection changed between operations is seen by the next
// call. The reference itself refers to the constant row, not to a copy.
const DeviceRecord& selected() { return DeviceCatalogue[selectedDevice.load()]; }

uint16_t setDeviceCode(const DeviceRecord& r) {
  // Adds 0x80 to the family byte. For example, KoRIN2.4 with family 0x11 gives 0x91, which the
  // Auto tests see sent as "$SD,0091". The largest family in the table, 0x21, gives 0xA1, so the
  // result never needs more than one byte.
  return static_cast<uint16_t>((r.familyCode & 0xFF) + 0x80);
}

// Exactly 14 rows have family 0x16, including the Velmaris400/410/460 group, the HALDOR rows and
// Brisa6. Callers use this rule to choose the word variants of blank check, write and verify.
bool isWordFamily(const DeviceRecord& r) { return r.familyCode == kWordFamily; }

bool lockAllowedByName(const DeviceRecord& r) {
  std::string_view name = r.name;
  // Every name that starts with "Velmaris" also starts with "Velma", so this prefix covers all
  // Velmaris rows.
  bool velma = name.starts_with("Velma");
  bool velmaris5 = name.starts_with("Velmaris5");
  // Neither prefix gives false == false, which allows the lock. Both prefixes, as in
  // "Velmaris500", give true == true, which also allows it. Only "Velma" without "Velmaris5", as
  // in "Velmaris400", gives true == false, which refuses it. The test is case-sensitive.
  return velma == velmaris5;
}

// Only family 0x19 is refused, which covers rows 52 and 61 (ZEPH120 and ZEPH130).
bool eraseAllowed(const DeviceRecord& r) { return r.familyCode != 0x19; }

uint8_t blankValue(const DeviceRecord& r) {
  // The choice depends on family alone. Families 0x08 (ZEPH1.0, Tesmar1.0-RX), 0x17 (KoRIN230,
  // Harrowin3.0, Harrowin300) and 0x18 (KoRIN220, KoRIN221, KoRIN222) give 0x00. Every other
  // family gives 0xFF.
  switch (r.familyCode) {
    case 0x08:
    case 0x17:
    case 0x18:
      return 0x00;
    default:
      return 0xFF;
  }
}

bool skipsErasedBlocks(const DeviceRecord& r) {
  // Rows 52 and 61 are matched by deviceId, not by family, although they are also exactly the
  // family-0x19 rows. Both erase to 0xFF, so without this exception they would skip erased blocks
  // like every other 0xFF row.
  const bool sentWhole = r.deviceId == 52 || r.deviceId == 61;
  // KoRIN230 erases to 0x00, so the result is false. ZEPH120 erases to 0xFF but is one of the
  // sent-whole rows, so it is also false. QZ3xxK gives true. A row that erases to 0x00 never
  // skips, because a block of 0xFF is data there.
  return blankValue(r) == 0xFF && !sentWhole;
}

int programPacketSize(const DeviceRecord& r, bool highSpeedOption) {
  // The 64-byte size needs both the option and the row's highSpeedWrite flag set to 1. For
  // example, KoRIN400 has packetSize 16 and the flag set, so it gives 64 with the option and 16
  // without it. QZ3xxK already has 64, so it gives 64 either way.
  return (highSpeedOption && r.highSpeedWrite == 1) ? 64 : r.packetSize;
}

uint32_t checksumRangeEnd(const DeviceRecord& r) {
  // A zero checksumEnd falls back to flashSize + eepromSize. For example, Velmaris400 gives 0x2C00
  // + 0x400 = 0x3000, and KORIN2.0 gives 0xF800 + 0x800 = 0x10000. A nonzero value is returned as
  // stored and not compared with deviceEnd, so Velmaris3.4N gives 0x7C00.
  return r.checksumEnd != 0 ? r.checksumEnd : r.deviceEnd();
}

}  // namespace device
}  // namespace inscribo
