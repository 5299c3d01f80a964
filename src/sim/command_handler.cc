/*
 * Carries out one request from the tool on the shared BoxState and builds the reply frame for it.
 * ParseText splits text commands of the form "$keyword,args:data#OK", and HandleText dispatches
 * them by keyword. Framed packets program the chip through Program, and the R, U and E update
 * packets fill the loader's firmware image. HandleRequest first drops stray input and fragments,
 * then lets an injected refusal for the request's keyword replace the handling. The reading and
 * programming commands answer kFailed unless the target is in ISP power mode 2 or 9 and their
 * arguments parse, and answer kLocked on a locked chip before touching memory.
 */
#include "sim/command_handler.h"

#include <charconv>
#include <string_view>

#include "sim/reply_format.h"

namespace inscribo::sim {
namespace {

constexpr uint8_t kBlockWritten = 0x83;
constexpr uint8_t kFlashData = 0x84;
constexpr uint8_t kEepromWritten = 0x86;
constexpr uint8_t kEepromData = 0x87;
constexpr uint8_t kInfoWritten = 0x88;  // also: locked
constexpr uint8_t kInfoData = 0x89;
constexpr uint8_t kBankSwitched = 0x8D;
constexpr uint8_t kUpdateAccepted = 0x92;
constexpr uint8_t kCalibrated = 0xEC;
constexpr uint8_t kProgramTimeFail = 0xFC;
constexpr uint8_t kAddressFail = 0xFD;
constexpr uint8_t kLocked = 0xFE;
constexpr uint8_t kFailed = 0xFF;
constexpr uint8_t kAccepted = 0x00;   // standalone commands
// The SD code that selects the upper 64 KiB bank instead of setting a device code; it has the same
// value as the kBankSwitched reply byte.
constexpr uint32_t kBankSwitchCode = 0x8D;
constexpr uint32_t kMaxReadBytes = 256;  // keeps a reply well inside the tool's 1000-byte frame

// args and data are views into the raw request text, so a TextCommand must not outlive the string
// it was parsed from.
struct TextCommand {
  std::string keyword;
  std::vector<std::string_view> args;
  std::string_view data;
};

// "$kw,a,b:data#OK" or "+$kw...#OK" -> keyword, argument texts, data text.
TextCommand ParseText(std::string_view raw) {
  TextCommand cmd;
  // Assumes the frame ends in the three characters "#OK". The colon is split off before the
  // commas, so the data may itself contain commas. For example, "$isp_program_eeprom,F800,2:12
  // 34#OK" gives the keyword isp_program_eeprom, the args F800 and 2, and the data "12 34".
  std::string_view body = raw.substr(0, raw.size() - 3);  // without "#OK"
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  if (!body.empty() && body[0] == '$') body.remove_prefix(1);
  const size_t colon = body.find(':');
  if (colon != std::string_view::npos) {
    cmd.data = body.substr(colon + 1);
    body = body.substr(0, colon);
  }
  size_t comma = body.find(',');
  cmd.keyword = std::string(body.substr(0, comma));
  // Each comma starts one more argument, so a trailing comma yields an empty argument, which Hex
  // later rejects.
  while (comma != std::string_view::npos) {
    body.remove_prefix(comma + 1);
    comma = body.find(',');
    cmd.args.push_back(body.substr(0, comma));
  }
  return cmd;
}

// Accepts 1 to maxDigits hex digits and nothing else. from_chars takes no sign or 0x prefix, and
// any leftover character invalidates the text; "0x10", for instance, stops after the 0. Eight
// digits always fit in 32 bits.
std::optional<uint32_t> Hex(std::string_view text, size_t maxDigits = 8) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Two hex digits per byte; blanks between bytes are allowed.
std::optional<std::vector<uint8_t>> HexBytes(std::string_view text, bool blanksAllowed) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < text.size()) {
    if (blanksAllowed && text[i] == ' ') {
      ++i;
      continue;
    }
    // A lone last digit parses through Hex but fails the length test, so an odd number of digits
    // is refused. A blank inside a pair, as in "1 2", fails Hex. Empty text yields an empty
    // vector, which the callers reject through their count checks.
    auto v = Hex(text.substr(i, 2), 2);
    if (!v || i + 2 > text.size()) return std::nullopt;
    out.push_back(static_cast<uint8_t>(*v));
    i += 2;
  }
  return out;
}

// A missing argument and an unparsable one both give nullopt, so handlers cannot tell them apart.
std::optional<uint32_t> Arg(const TextCommand& cmd, size_t i) {
  return i < cmd.args.size() ? Hex(cmd.args[i]) : std::nullopt;
}

bool InIsp(const BoxState& s) { return s.powerMode == 2 || s.powerMode == 9; }

// The lock command is an information write whose first three arguments
// are the row's lock fields.
bool IsLockCommand(const DeviceRecord& row, uint32_t a, uint32_t b, uint32_t value) {
  // lockArgs holds two hex fields separated by a comma. Without the comma, or with either field
  // unparsable, no request ever counts as the lock command.
  std::string_view lock = row.lockArgs;
  const size_t comma = lock.find(',');
  auto first = Hex(lock.substr(0, comma));
  auto second = comma == std::string_view::npos ? std::nullopt : Hex(lock.substr(comma + 1));
  return first && second && *first == a && *second == b && value == row.lockValue;
}

std::string ReadMemory(BoxState& s, const TextCommand& cmd, bool eepromCommand) {
  Chip& chip = s.chip;
  auto address = Arg(cmd, 0);
  auto count = Arg(cmd, 1);
  // Mode and argument problems answer kFailed before the lock is even checked.
  if (!InIsp(s) || !address || !count) return StatusReply(kFailed);
  if (chip.locked()) return StatusReply(kLocked);
  // Counts are in words on word-organised chips, so the limit is 256 bytes or 128 words. A count
  // of 0 is refused.
  const uint32_t width = chip.wordFamily() ? 2 : 1;
  if (*count == 0 || *count > kMaxReadBytes / width) return StatusReply(kFailed);
  if (eepromCommand && chip.wordFamily()) return StatusReply(kFailed);
  std::vector<uint8_t> data;
  if (!chip.Read(*address, *count, &data)) return StatusReply(kFailed);
  // On byte chips, any read starting at or above flashSize is tagged as EEPROM data even when it
  // was sent as a flash read.
  const bool eepromArea = !chip.wordFamily() && *address >= chip.row().flashSize;
  return DataReply(eepromCommand || eepromArea ? kEepromData : kFlashData, data);
}

std::string Erase(BoxState& s, const TextCommand& cmd) {
  Chip& chip = s.chip;
  const DeviceRecord& row = chip.row();
  if (!InIsp(s)) return StatusReply(kFailed);
  // With no arguments the whole device is erased, from 0x1000 on word chips and from 0 otherwise,
  // up to deviceEnd() - 1 inclusive. With arguments, both bounds are required and first must not
  // exceed last. No lock check applies here, so erasing works on a locked chip.
  const uint32_t deviceFirst = chip.wordFamily() ? 0x1000 : 0;
  uint32_t first = deviceFirst;
  uint32_t last = row.deviceEnd() - 1;
  if (!cmd.args.empty()) {
    auto a = Arg(cmd, 0);
    auto b = Arg(cmd, 1);
    if (!a || !b || *a > *b) return StatusReply(kAddressFail);
    first = *a;
    last = *b;
  }
  // The word-organised chip with its information block at 0x0400 is erased
  // whole by a request for 0x0400-0x0401.
  if (chip.wordFamily() && row.infoStart == 0x0400 && first == 0x0400 && last == 0x0401) {
    chip.EraseAll();
  } else {
    chip.Erase(first, last);
  }
  // The success status comes from the row rather than from a fixed constant.
  return StatusReply(row.eraseOkStatus);
}

std::string WriteInfo(BoxState& s, const TextCommand& cmd) {
  Chip& chip = s.chip;
  auto time = Arg(cmd, 0);
  auto address = Arg(cmd, 1);
  auto value = Arg(cmd, 2);
  if (!InIsp(s) || !time || !address || !value) return StatusReply(kFailed);
  // The lock command is recognised before the lock and program-time checks. It therefore succeeds
  // on a chip that is already locked and never has to match infoProgramTime.
  if (IsLockCommand(chip.row(), *time, *address, *value)) {
    chip.setLocked(true);
    return StatusReply(kInfoWritten);
  }
  if (chip.locked()) return StatusReply(kLocked);
  // Ordinary information writes must carry the row's exact program time. A value above 0xFF, or an
  // address setInfoByte rejects, answers kAddressFail.
  if (*time != chip.row().infoProgramTime) return StatusReply(kProgramTimeFail);
  if (*value > 0xFF || !chip.setInfoByte(*address, static_cast<uint8_t>(*value))) {
    return StatusReply(kAddressFail);
  }
  return StatusReply(kInfoWritten);
}

std::string ReadInfo(BoxState& s, const TextCommand& cmd) {
  auto address = Arg(cmd, 0);
  if (!InIsp(s) || !address) return StatusReply(kFailed);
  if (s.chip.locked()) return StatusReply(kLocked);
  uint8_t value = 0;
  if (!s.chip.infoByte(*address, &value)) return StatusReply(kFailed);
  const uint8_t data[] = {value};
  return DataReply(kInfoData, data);
}

// The mask area is read a byte at a time through the chip's byte view;
// the byte itself is the reply's status.
std::string ReadMask(BoxState& s, const TextCommand& cmd) {
  auto address = Arg(cmd, 0);
  if (!InIsp(s) || !address) return StatusReply(kFailed);
  if (s.chip.locked()) return StatusReply(kLocked);
  const auto& bytes = s.chip.bytes();
  // The address indexes the chip's whole byte view.
  if (*address >= bytes.size()) return StatusReply(kFailed);
  return StatusReply(bytes[*address]);
}

std::string ProgramEeprom(BoxState& s, const TextCommand& cmd) {
  auto address = Arg(cmd, 0);
  auto count = Arg(cmd, 1);
  auto data = HexBytes(cmd.data, true);
  // The count must be nonzero and equal the number of bytes actually parsed from the data, blanks
  // ignored; for example, count 2 with "12 34".
  if (!InIsp(s) || !address || !count || !data || data->size() != *count || *count == 0) {
    return StatusReply(kFailed);
  }
  if (s.chip.locked()) return StatusReply(kLocked);
  if (!s.chip.WriteEeprom(*address, *data)) return StatusReply(kAddressFail);
  return StatusReply(kEepromWritten);
}

uint32_t PacketUnit(const BoxState& s, uint32_t address) {
  // Only byte-organised chips use the bank: with it selected, packet address 0x0200 lands at
  // 0x10200.
  return s.upperBank && !s.chip.wordFamily() ? address + 0x10000 : address;
}

// Row 58's chip takes a 16-byte option packet at 0xFEF0, above its flash,
// after every image; the box keeps those bytes in the information space.
constexpr int kOptionPacketRow = 58;
constexpr uint32_t kOptionPacketAddress = 0xFEF0;
constexpr size_t kOptionPacketSize = 16;

std::string Program(BoxState& s, uint32_t address, std::string_view data) {
  if (!InIsp(s)) return StatusReply(kFailed);
  if (s.chip.locked()) return StatusReply(kLocked);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  // The option packet must match the row, the lower bank, the address and the exact size. Its
  // bytes go to the information space without checking setInfoByte's results, and the reply is the
  // normal block status.
  if (s.chip.row().deviceId == kOptionPacketRow && !s.upperBank &&
      address == kOptionPacketAddress && data.size() == kOptionPacketSize) {
    for (size_t i = 0; i < data.size(); ++i) {
      s.chip.setInfoByte(address + static_cast<uint32_t>(i), bytes[i]);
    }
    return StatusReply(kBlockWritten);
  }
  // Any write the chip refuses, including one that runs past the device end, answers kAddressFail.
  if (!s.chip.Program(PacketUnit(s, address), {bytes, data.size()})) {
    return StatusReply(kAddressFail);
  }
  return StatusReply(kBlockWritten);
}

std::string ProgramFlashText(BoxState& s, const TextCommand& cmd) {
  auto address = Arg(cmd, 0);
  auto count = Arg(cmd, 1);
  auto data = HexBytes(cmd.data, false);
  // The count is in words on word chips, so count 2 needs 8 hex digits there and 4 elsewhere. The
  // ISP and lock checks come later, inside Program.
  const uint32_t width = s.chip.wordFamily() ? 2 : 1;
  if (!address || !count || !data || *count == 0 || data->size() != *count * width) {
    return StatusReply(kFailed);
  }
  return Program(s, *address,
                 {reinterpret_cast<const char*>(data->data()), data->size()});
}

std::string Checksum(BoxState& s, const TextCommand& cmd) {
  auto last = Arg(cmd, 0);
  // Only word-organised chips answer the checksum; the argument is the last word address it
  // includes.
  if (!InIsp(s) || !last || !s.chip.wordFamily()) return StatusReply(kFailed);
  if (s.chip.locked()) return StatusReply(kLocked);
  return ChecksumReply(s.chip.WordChecksum(*last));
}

std::string Calibrate(BoxState& s, const std::string& keyword) {
  const DeviceRecord& row = s.chip.row();
  // The required keyword depends on the row's family code or its word organisation. A row whose
  // ringCal is not 1 refuses every calibration keyword.
  const char* expected = row.familyCode == 0x10           ? "ringcal_QZ20"
                         : device::isWordFamily(row) ? "ringcal_QZ500"
                                                          : "ringcal_QZ30";
  if (row.ringCal != 1 || keyword != expected) return StatusReply(kFailed);
  // Each calibration finds a slightly different trim value.
  const uint8_t value = static_cast<uint8_t>(0x60 + (s.calibrations % 0x20));
  ++s.calibrations;
  // While calibrationFailures is positive, each calibration writes an invalid pair and uses up one
  // failure, so a value of 2 makes the next two bad. The reply is kCalibrated either way.
  const bool valid = s.calibrationFailures <= 0;
  if (!valid) --s.calibrationFailures;
  s.chip.WriteTrim(value, valid);
  return StatusReply(kCalibrated);
}

std::string WriteParameters(BoxState& s, const TextCommand& cmd) {
  // Takes exactly one argument of 12 hex digits, which is six bytes, stored at parameter addresses
  // 0x80..0x85.
  if (cmd.args.size() != 1 || cmd.args[0].size() != 12) return StatusReply(kFailed);
  auto bytes = HexBytes(cmd.args[0], false);
  if (!bytes) return StatusReply(kFailed);
  for (size_t i = 0; i < bytes->size(); ++i) s.parameters[0x80 + i] = (*bytes)[i];
  return StatusReply(kAccepted);
}

std::string ReadParameter(BoxState& s, const TextCommand& cmd) {
  // The first argument must parse but its value is unused; the second indexes the 256-byte block.
  auto address = Arg(cmd, 1);
  if (!Arg(cmd, 0) || !address || *address >= s.parameters.size()) return StatusReply(kFailed);
  const uint8_t data[] = {s.parameters[*address]};
  return BareDataReply(data);
}

std::string WriteToBuffer(BoxState& s, const TextCommand& cmd) {
  auto offset = Arg(cmd, 0);
  auto bytes = cmd.args.size() == 2 ? HexBytes(cmd.args[1], false) : std::nullopt;
  // The fit test subtracts from the remaining room rather than adding to the offset, so a huge
  // offset cannot wrap. At offset 0x1F0 at most 16 bytes fit, and at offset 0x200 none do.
  if (!offset || !bytes || bytes->empty() || *offset > kTransferBufferSize ||
      bytes->size() > kTransferBufferSize - *offset) {
    return StatusReply(kFailed);
  }
  std::copy(bytes->begin(), bytes->end(), s.transferBuffer.begin() + *offset);
  return StatusReply(kAccepted);
}

std::string BufferToMemory(BoxState& s, const TextCommand& cmd) {
  auto block = Arg(cmd, 0);
  // The whole 512-byte buffer lands at block * 512, so blocks run from 0 to 127. The 64-bit
  // product keeps a huge block number from wrapping past the check.
  if (!block || (uint64_t{*block} + 1) * kTransferBufferSize > kStandaloneImageSize) {
    return StatusReply(kFailed);
  }
  std::copy(s.transferBuffer.begin(), s.transferBuffer.end(),
            s.standaloneImage.begin() + *block * kTransferBufferSize);
  return StatusReply(kAccepted);
}

std::string ReadImageBlock(BoxState& s, const TextCommand& cmd) {
  constexpr uint32_t kBlock = 128;
  auto block = Arg(cmd, 0);
  // Blocks here are 128 bytes, so blocks 0 to 511 cover the same 64 KiB image.
  if (!block || (uint64_t{*block} + 1) * kBlock > kStandaloneImageSize) {
    return StatusReply(kFailed);
  }
  return BareDataReply({s.standaloneImage.data() + *block * kBlock, kBlock});
}

std::optional<std::string> HandleText(BoxState& s, const TextCommand& cmd) {
  const std::string& kw = cmd.keyword;
  Chip& chip = s.chip;
  const DeviceRecord& row = chip.row();
  if (kw == "SD") {
    auto code = Arg(cmd, 0);
    if (!code) return StatusReply(kFailed);
    // A bank switch needs code 0x8D, a byte chip and a device reaching 0x10000. Otherwise, even
    // code 0x8D falls through to selecting the lower bank and answering with the row's device
    // code.
    if (*code == kBankSwitchCode && !chip.wordFamily() && row.deviceEnd() >= 0x10000) {
      s.upperBank = true;
      return StatusReply(kBankSwitched);
    }
    s.upperBank = false;
    return StatusReply(static_cast<uint8_t>(device::setDeviceCode(row)));
  }
  if (kw == "set_status") {
    auto mode = Arg(cmd, 0);
    if (!mode) return StatusReply(kFailed);
    // Unknown modes leave powerMode unchanged and are answered with result 0 instead of 1.
    const bool known = *mode == 2 || *mode == 6 || *mode == 7 || *mode == 8 || *mode == 9;
    if (known) s.powerMode = static_cast<int>(*mode);
    return ModeReply(static_cast<int>(*mode), known ? 0x01 : 0x00);
  }
  if (kw == "isp_read_flash") return ReadMemory(s, cmd, false);
  if (kw == "isp_read_eeprom") return ReadMemory(s, cmd, true);
  if (kw == "isp_erase_chip") return Erase(s, cmd);
  if (kw == "isp_all_erase") {
    if (!InIsp(s)) return StatusReply(kFailed);
    chip.EraseAll();
    return StatusReply(row.eraseOkStatus);
  }
  if (kw == "isp_write_if") return WriteInfo(s, cmd);
  if (kw == "isp_read_if") return ReadInfo(s, cmd);
  if (kw == "isp_read_mask") return ReadMask(s, cmd);
  if (kw == "isp_program_eeprom") return ProgramEeprom(s, cmd);
  if (kw == "isp_program_flash") return ProgramFlashText(s, cmd);
  if (kw == "QZ400_CHECKSUM") return Checksum(s, cmd);
  // The MTP-upgrade and self-upgrade requests change state but are never answered.
  if (kw == "isp_mtp_upgrade") {
    ++s.mtpUpgrades;
    return std::nullopt;
  }
  if (kw == "self_upgrade") {
    s.loader = true;
    s.firmwareEnded = false;
    return std::nullopt;
  }
  if (kw == "get_version") return TextReply(s.version);
  // get_status needs no ISP mode; it reports the mode and the lock flag as two data bytes.
  if (kw == "get_status") {
    const uint8_t data[] = {static_cast<uint8_t>(s.powerMode), chip.locked() ? uint8_t{1} : uint8_t{0}};
    return DataReply(kAccepted, data);
  }
  if (kw == "isp_reset") return StatusReply(kAccepted);
  if (kw == "ringcal_QZ20" || kw == "ringcal_QZ30" || kw == "ringcal_QZ500") {
    return Calibrate(s, kw);
  }
  if (kw == "qz3x_infor_erase") {
    // Information erase is refused on word chips.
    if (!InIsp(s) || chip.wordFamily()) return StatusReply(kFailed);
    chip.EraseInfo();
    return StatusReply(row.eraseOkStatus);
  }
  if (kw == "qz3x_lock_erase") {
    if (!InIsp(s)) return StatusReply(kFailed);
    // Clears the lock without erasing any memory.
    chip.setLocked(false);
    return StatusReply(row.eraseOkStatus);
  }
  // These commands exist only on standalone models; on other models they fall through to kFailed.
  if (s.model.standalone) {
    if (kw == "iap_write_param") return WriteParameters(s, cmd);
    if (kw == "iap_read") return ReadParameter(s, cmd);
    if (kw == "xf_write2buf") return WriteToBuffer(s, cmd);
    if (kw == "xf_buf2mem") return BufferToMemory(s, cmd);
    if (kw == "xf_read") return ReadImageBlock(s, cmd);
  }
  return StatusReply(kFailed);  // a command this box does not know
}

std::optional<std::string> HandleUpdate(BoxState& s, const Request& r) {
  switch (r.kind) {
    case Request::Kind::kUpdateEnd:
      s.loader = false;
      s.firmwareEnded = true;
      return std::nullopt;
    case Request::Kind::kUpdateBlank:
      if (!r.wellFormed) return StatusReply(kFailed);
      // Blanks the 256-byte page holding the address, using only bits 8 to 15 of it. 0x1234 clears
      // 0x1200..0x12FF, and 0x1FF00 clears 0xFF00..0xFFFF, which ends exactly at the 64 KiB
      // firmware size.
      std::fill_n(s.firmware.begin() + (r.address & 0xFF00), 256, 0xFF);
      return StatusReply(kUpdateAccepted);
    case Request::Kind::kUpdateData:
      if (!r.wellFormed) return StatusReply(kFailed);
      std::copy(r.data.begin(), r.data.end(), s.firmware.begin() + r.address);
      return StatusReply(kUpdateAccepted);
    default:
      return std::nullopt;
  }
}

std::string Refusal(const Request& r, const std::string& keyword, uint8_t status,
                    BoxState& s) {
  if (keyword == "set_status") {
    // The mode is parsed again from the raw text and defaults to 0. A nonzero injected status
    // enters a known mode just as success would.
    const auto mode = Arg(ParseText(r.raw), 0).value_or(0);
    if (status != 0 && (mode == 2 || mode == 6 || mode == 7 || mode == 8 || mode == 9)) {
      s.powerMode = static_cast<int>(mode);
    }
    return ModeReply(static_cast<int>(mode), status);
  }
  const uint8_t data[] = {status};
  // These two commands reply with bare data, so the injected status is sent as their single data
  // byte.
  if (keyword == "iap_read" || keyword == "xf_read") return BareDataReply(data);
  return StatusReply(status);
}

}  // namespace

BoxState::BoxState(const DeviceRecord& row, ModelInfo m, std::string v)
    : chip(row), model(m), version(std::move(v)) {
  // Both blocks start as 0xFF, replacing their zero initialisers.
  parameters.fill(0xFF);
  transferBuffer.fill(0xFF);
}

std::string KeywordOf(const Request& r) {
  switch (r.kind) {
    case Request::Kind::kText: return ParseText(r.raw).keyword;
    case Request::Kind::kPacket: return "pf";
    case Request::Kind::kUpdateBlank: return "R";
    case Request::Kind::kUpdateData: return "U";
    case Request::Kind::kUpdateEnd: return "E";
    // Stray input and fragments get an empty keyword.
    default: return "";
  }
}

std::optional<std::string> HandleRequest(BoxState& s, const Request& r,
                                         const std::map<std::string, uint8_t>& refusals) {
  if (r.kind == Request::Kind::kStray || r.kind == Request::Kind::kFragment) return std::nullopt;
  const std::string keyword = KeywordOf(r);
  // The refusal lookup runs before any handling, so a refused request changes nothing except, for
  // set_status, the power mode.
  if (auto it = refusals.find(keyword); it != refusals.end()) {
    return Refusal(r, keyword, it->second, s);
  }
  switch (r.kind) {
    case Request::Kind::kText: return HandleText(s, ParseText(r.raw));
    case Request::Kind::kPacket:
      if (!r.wellFormed) return StatusReply(kFailed);
      return Program(s, r.address, r.data);
    default: return HandleUpdate(s, r);
  }
}

}  // namespace inscribo::sim
