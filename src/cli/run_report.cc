/*
 * Formats a RunReport either as the verdict line or as a JSON object built by JsonObject, with its
 * fields in a fixed order.
 */
#include "cli/run_report.h"

#include "cli/json_text.h"

namespace inscribo::cli {

std::string ReportLine(const RunReport& report) {
  std::string line = report.pass() ? "PASS " : "FAIL ";
  line += report.operation;
  // A run that never started gives its reason in place of the result and the time, e.g. "FAIL
  // erase not started: the question was answered No".
  if (!report.started) {
    line += " not started";
    if (!report.reason.empty()) line += ": " + report.reason;
    return line;
  }
  if (!report.result.empty()) line += " (" + report.result + ")";
  if (!report.elapsedText.empty()) line += " " + report.elapsedText;
  return line;
}

std::string ReportJson(const RunReport& report) {
  JsonObject json;
  json.String("verdict", report.pass() ? "PASS" : "FAIL")
      .String("operation", report.operation)
      .Integer("exitStatus", report.exitStatus)
      .MaybeString("device", report.device)
      .MaybeString("model", report.model)
      .MaybeString("port", report.port)
      .MaybeString("file", report.file)
      .MaybeString("checksum", report.checksum);
  // These fields are written as null when they do not apply, so the object keeps the same keys
  // from run to run.
  if (report.imageEnd) {
    json.Integer("imageEnd", *report.imageEnd);
  } else {
    json.Null("imageEnd");
  }
  if (report.started) {
    // Two decimals: the test's 1.234 comes out as 1.23.
    json.Number("elapsed", report.elapsedSeconds, 2).String("result", report.result);
  } else {
    json.Null("elapsed").Null("result");
  }
  json.MaybeString("logResult", report.logResult).Strings("messages", report.messages);
  if (report.reason.empty()) {
    json.Null("reason");
  } else {
    json.String("reason", report.reason);
  }
  return json.Text();
}

}  // namespace inscribo::cli
