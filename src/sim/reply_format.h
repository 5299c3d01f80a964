// How the simulated box lays out its reply frames. Every frame ends with
// "#OK", so the tool's receiver completes it two characters after its last
// '#'. The positions are those the tool's decoders read:
//
//   status reply     "$" SS ":" "#OK"                 status SS at 1-2
//   data reply       "$" SS ":" D0 D1 ... "#OK"        data byte i at 4+2i
//   set-status reply "$00:" M RR "#OK"                 mode digit M at 4,
//                                                       result RR at 5-6
//   checksum reply   "$" CCCC "#OK"                    16-bit sum at 1-4
//   text reply       TEXT "#OK"                        version text before '#'
//   bare data reply  D0 D1 ... "#OK"                   byte j at 2j (parameter
//                                                       and image read-back)
//
// Hex digits are upper case. Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace inscribo::sim {

std::string StatusReply(uint8_t status);
std::string DataReply(uint8_t status, std::span<const uint8_t> data);
std::string ModeReply(int mode, uint8_t result);
std::string ChecksumReply(uint16_t sum);
std::string TextReply(std::string_view text);
std::string BareDataReply(std::span<const uint8_t> data);

void AppendHexByte(std::string* out, uint8_t value);

}  // namespace inscribo::sim
