/*
 * Turns the simulator's argument list into an Options value and holds the fixed table of
 * programmer models. ParseOptions walks the arguments once, accepting "--opt VALUE" and
 * "--opt=VALUE", checks each value's form and range, and returns at the first problem with only an
 * error message, so a partly parsed Options never reaches the caller. --help and --version end the
 * walk at once. UsageText is the matching help text and has to be kept in step with the parser by
 * hand.
 */
#include "sim/options.h"

#include <charconv>

#include "device/device_catalogue.h"

namespace inscribo::sim {
namespace {

// Tag, line rate and whether the model keeps a stand-alone parameter block; FindModel searches in
// this order, and only PQ3 is marked stand-alone.
constexpr ModelInfo kModels[] = {
    {"P3000", 57600, false}, {"PQ1", 500000, false}, {"PQ2", 250000, false},
    {"PQ3", 125000, true},   {"PY", 250000, false},
};

// Succeeds only when the whole text is digits of `base`: empty text, a sign, a trailing character
// ("12x" stops at 'x') or a value beyond uint64_t all fail.
bool ParseUnsigned(const std::string& text, int base, uint64_t* value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// Keeps the box version to printable ASCII; '#' is refused because the text becomes the reply to
// the version query, and replies close with "#OK".
bool PrintableWithoutHash(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E || c == '#') return false;
  }
  return true;
}

}  // namespace

// Compares the whole tag exactly, so "pq3" finds nothing; returns a copy of the table entry.
std::optional<ModelInfo> FindModel(const std::string& tag) {
  for (const ModelInfo& m : kModels) {
    if (tag == m.tag) return m;
  }
  return std::nullopt;
}

std::string UsageText() {
  return
      "usage: pavlix-sim [options]\n"
      "Serves a simulated Pavlix box on a pseudo-terminal and prints its port path.\n"
      "  --model TAG          P3000 (default), PQ1, PQ2, PQ3 or PY; the box answers\n"
      "                       only at that model's line rate\n"
      "  --box-version TEXT   reply to the version query (default \"PAVLIX-SIM V1.00\")\n"
      "  --device NAME        catalogue name (or row number) of the simulated chip\n"
      "  --load FILE          preload the chip: Intel HEX, or .DM word S-records for\n"
      "                       the word-organised family; the rest of the chip holds\n"
      "                       the row's erased value (0x00 or 0xFF)\n"
      "  --locked             the chip starts read/write protected\n"
      "  --info-blank         the information block starts erased (no trim pair)\n"
      "  --trace FILE         write every request and reply to FILE\n"
      "  --state FILE         keep the chip (memory, information block, lock) in FILE\n"
      "                       between runs: read at start when it exists (then\n"
      "                       --load, --locked and --info-blank are not used), written\n"
      "                       whole when the box has been idle a moment and at the end\n"
      "  --version            print the program's version and end\n"
      "  --help               print this text and end\n"
      "faults:\n"
      "  --no-reply N         lose the Nth request (repeatable)\n"
      "  --status CMD=HEX     refuse every CMD request with status HEX (repeatable;\n"
      "                       CMD is the keyword: SD, isp_read_flash, pf, R, U, ...)\n"
      "  --short CMD=N        cut every reply to a CMD request to its first N\n"
      "                       characters before \"#OK\" (repeatable)\n"
      "  --delay N=MS         answer the Nth request only after MS milliseconds\n"
      "                       (repeatable)\n"
      "  --split              send each reply in pieces with short pauses\n"
      "  --noise              send stray bytes (never '$' or '#') right after every\n"
      "                       reply, with it, before the next request can come\n"
      "  --lead-noise         send stray bytes (never '$' or '#') before every reply,\n"
      "                       after its request arrived\n"
      "  --hangup-after N     hang up the line after answering the Nth request\n"
      "  --wire-time          take as long as the bytes need at the line rate\n"
      "  --cal-fail N         the first N ring calibrations leave a bad trim pair\n";
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options opt;
  // Every error path returns the result with `options` left empty and only `error` set.
  auto fail = [&](std::string message) {
    result.error = std::move(message);
    return result;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    // Only arguments starting with "--" are split, and at the first '=': "--status=pf=fd" gives
    // the name "--status" and the value "pf=fd", while "-h" is never split.
    if (name.rfind("--", 0) == 0) {
      size_t eq = name.find('=');
      if (eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name = name.substr(0, eq);
      }
    }
    // An inline value wins; otherwise the next argument is consumed and `i` moved past it, even
    // when it looks like an option.
    auto value = [&](std::string* out) {
      if (inlineValue) {
        *out = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    // Flags refuse an inline value, so "--locked=1" is an error rather than a silent true.
    auto flag = [&](bool* out) {
      if (inlineValue) return false;
      *out = true;
      return true;
    };
    std::string v;
    // Returns at once with no options, ignoring any arguments after it.
    if (name == "--help" || name == "-h") {
      result.help = true;
      return result;
    } else if (name == "--version" && !inlineValue) {
      result.version = true;
      return result;
    } else if (name == "--model") {
      if (!value(&v)) return fail("--model needs a model tag");
      if (!FindModel(v)) return fail("unknown model \"" + v + "\" (P3000, PQ1, PQ2, PQ3, PY)");
      opt.model = v;
    } else if (name == "--box-version") {
      if (!value(&v)) return fail("--box-version needs a text");
      if (v.empty() || v.size() > 200 || !PrintableWithoutHash(v)) {
        return fail("--box-version must be 1 to 200 printable characters without '#'");
      }
      opt.version = v;
    } else if (name == "--device") {
      if (!value(&v)) return fail("--device needs a device name");
      uint64_t row = 0;
      // A catalogue name is tried first, then a decimal row number below kDeviceCount; anything
      // else is unknown.
      if (auto found = device::findByName(v)) {
        opt.deviceIndex = *found;
      } else if (ParseUnsigned(v, 10, &row) && row < static_cast<uint64_t>(kDeviceCount)) {
        opt.deviceIndex = static_cast<int>(row);
      } else {
        return fail("unknown device \"" + v + "\"");
      }
    } else if (name == "--load") {
      // An empty name such as "--load=" is refused, since an empty loadFile means no image at all.
      if (!value(&v) || v.empty()) return fail("--load needs a file name");
      opt.loadFile = v;
    } else if (name == "--trace") {
      if (!value(&v) || v.empty()) return fail("--trace needs a file name");
      opt.traceFile = v;
    } else if (name == "--state") {
      if (!value(&v) || v.empty()) return fail("--state needs a file name");
      opt.stateFile = v;
    } else if (name == "--no-reply" || name == "--hangup-after" || name == "--cal-fail") {
      uint64_t n = 0;
      // The three options share one check: a decimal number from 1 to 1000000000, which also fits
      // the int cast for --cal-fail.
      if (!value(&v) || !ParseUnsigned(v, 10, &n) || n == 0 || n > 1000000000) {
        return fail(name + " needs a request number from 1");
      }
      // Repeating --no-reply adds to a set, so duplicates collapse; repeating --hangup-after or
      // --cal-fail keeps the last value.
      if (name == "--no-reply") opt.faults.noReply.insert(n);
      if (name == "--hangup-after") opt.faults.hangupAfter = n;
      if (name == "--cal-fail") opt.faults.calibrationFailures = static_cast<int>(n);
    } else if (name == "--status") {
      if (!value(&v)) return fail("--status needs CMD=HEX");
      size_t eq = v.find('=');
      uint64_t status = 0;
      // The keyword must be non-empty and the status a hex byte: "SD=95" stores 0x95, while
      // "SD=100" is 0x100 and refused. A repeated keyword overwrites the earlier status.
      if (eq == std::string::npos || eq == 0 ||
          !ParseUnsigned(v.substr(eq + 1), 16, &status) || status > 0xFF) {
        return fail("--status needs CMD=HEX with a status from 00 to FF, not \"" + v + "\"");
      }
      opt.faults.status[v.substr(0, eq)] = static_cast<uint8_t>(status);
    } else if (name == "--short") {
      if (!value(&v)) return fail("--short needs CMD=N");
      size_t eq = v.find('=');
      uint64_t n = 0;
      // Unlike the request numbers, N may be 0 here, which leaves nothing before "#OK"; the top is
      // 1000.
      if (eq == std::string::npos || eq == 0 || !ParseUnsigned(v.substr(eq + 1), 10, &n) ||
          n > 1000) {
        return fail("--short needs CMD=N with N from 0 to 1000, not \"" + v + "\"");
      }
      opt.faults.shortReply[v.substr(0, eq)] = static_cast<size_t>(n);
    } else if (name == "--delay") {
      if (!value(&v)) return fail("--delay needs N=MS");
      size_t eq = v.find('=');
      uint64_t n = 0, ms = 0;
      // The request number before '=' must be 1 to 1000000000; the pause after it is at most
      // 600000 ms and may be 0, as in "5=0".
      if (eq == std::string::npos || !ParseUnsigned(v.substr(0, eq), 10, &n) || n == 0 ||
          n > 1000000000 || !ParseUnsigned(v.substr(eq + 1), 10, &ms) || ms > 600000) {
        return fail("--delay needs N=MS with a request number from 1 and at most 600000 ms, "
                    "not \"" + v + "\"");
      }
      opt.faults.delay[n] = static_cast<uint32_t>(ms);
    } else if (name == "--locked") {
      if (!flag(&opt.locked)) return fail("--locked takes no value");
    } else if (name == "--info-blank") {
      if (!flag(&opt.infoBlank)) return fail("--info-blank takes no value");
    } else if (name == "--split") {
      if (!flag(&opt.faults.split)) return fail("--split takes no value");
    } else if (name == "--noise") {
      if (!flag(&opt.faults.noise)) return fail("--noise takes no value");
    } else if (name == "--lead-noise") {
      if (!flag(&opt.faults.leadNoise)) return fail("--lead-noise takes no value");
    } else if (name == "--wire-time") {
      if (!flag(&opt.faults.wireTime)) return fail("--wire-time takes no value");
    } else {
      // Quotes the argument as given, inline value included, e.g. "--version=1.0".
      return fail("unknown option \"" + args[i] + "\"");
    }
  }
  // Options are handed out only after every argument has passed.
  result.options = opt;
  return result;
}

}  // namespace inscribo::sim
