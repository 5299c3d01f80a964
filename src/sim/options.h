// What a simulated box is: its programmer model, the chip behind it, and the
// faults it is told to show. Plain data, parsed from the command line of
// `pavlix-sim` or filled in by tests; copied into the Box that uses it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace inscribo::sim {

// One programmer model the box can be: its tag and its fixed line rate.
struct ModelInfo {
  const char* tag;
  uint32_t lineRate;
  bool standalone;  // keeps a parameter block and image for PC-less use
};

// The model with this exact tag (case-sensitive), if any.
std::optional<ModelInfo> FindModel(const std::string& tag);

// Faults the box shows on purpose. Requests are counted from 1 over the
// box's life; every complete request counts, answered or not.
struct Faults {
  std::set<uint64_t> noReply;  // these requests are lost: not carried out, no reply
  // Keyword -> status: every request with that keyword is refused with it.
  std::map<std::string, uint8_t> status;
  // Keyword -> N: every reply to a request with that keyword is cut to its
  // first N characters before its closing "#OK" (a reply too short for
  // what it must carry). The request is carried out.
  std::map<std::string, size_t> shortReply;
  // Request number -> milliseconds: that request is answered only after
  // the pause (a slow box; also holds an operation at a chosen request).
  std::map<uint64_t, uint32_t> delay;
  bool split = false;          // replies go out in small pieces with pauses
  // Stray bytes (never '$' or '#') sent with every reply, right after its
  // "#OK" in the same write, so they arrive before the tool can have sent
  // its next request. A receiver that starts each request from an empty
  // line drops them; one that keeps unassembled bytes queued across
  // requests lets them lead the next frame.
  bool noise = false;
  // Stray bytes (never '$' or '#') sent just before every reply, that is
  // after the request went out: they lead the reply frame, and a receiver
  // that does not start the reply at its '$' reads every position shifted.
  bool leadNoise = false;
  uint64_t hangupAfter = 0;    // after answering this request, hang up; 0: never
  bool wireTime = false;       // bytes take their time at the line rate
  int calibrationFailures = 0; // the first N calibrations leave a bad trim pair
};

struct Options {
  std::string model = "P3000";
  std::string version = "PAVLIX-SIM V1.00";
  int deviceIndex = 0;        // catalogue row of the simulated chip
  std::string loadFile;       // image preloaded into the chip; empty: erased chip
  bool locked = false;        // the chip starts read/write protected
  bool infoBlank = false;     // the information block starts erased (no trim pair)
  std::string traceFile;      // empty: no trace file
  // The chip kept between runs (state_file.h); empty: a fresh chip per run.
  std::string stateFile;
  Faults faults;
};

struct ParseResult {
  std::optional<Options> options;  // empty on error or --help
  std::string error;               // what was wrong; empty for --help, --version
  bool help = false;
  bool version = false;  // --version: print the program's version
};

// Parses the program's arguments (without argv[0]). Accepts "--opt VALUE"
// and "--opt=VALUE".
ParseResult ParseOptions(const std::vector<std::string>& args);

// The text `pavlix-sim --help` prints.
std::string UsageText();

}  // namespace inscribo::sim
