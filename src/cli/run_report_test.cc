/*
 * Checks the verdict line for started and unstarted runs, the JSON object with every field set and
 * with almost none, and how JsonString escapes text.
 */
#include "cli/run_report.h"

#include <gtest/gtest.h>

#include "cli/json_text.h"

namespace inscribo::cli {
namespace {

TEST(RunReport, TheVerdictLine) {
  RunReport report;
  report.operation = "write";
  report.started = true;
  report.exitStatus = 0;
  report.result = "Write";
  report.elapsedText = "001 sec";
  EXPECT_EQ(ReportLine(report), "PASS write (Write) 001 sec");
  // Only exitStatus decides PASS or FAIL; result is just shown in brackets.
  report.exitStatus = 1;
  report.result = "FAIL";
  EXPECT_EQ(ReportLine(report), "FAIL write (FAIL) 001 sec");
  // With an empty result the brackets are left out entirely.
  report.result.clear();
  EXPECT_EQ(ReportLine(report), "FAIL write 001 sec");
  report.started = false;
  report.reason = "the question was answered No";
  EXPECT_EQ(ReportLine(report), "FAIL write not started: the question was answered No");
}

TEST(RunReport, JsonHasEveryFieldNullWhereItDoesNotApply) {
  RunReport report;
  report.operation = "verify";
  report.exitStatus = 1;
  report.started = true;
  report.device = "QZ3xxK";
  report.model = "P3000";
  report.port = "/dev/pts/3";
  // The quotes in the path check escaping inside the object.
  report.file = "/tmp/a \"b\".hex";
  report.checksum = "0xE3C2";
  report.imageEnd = 383;
  report.elapsedSeconds = 1.234;
  report.result = "FAIL";
  report.logResult = "fail";
  report.messages = {"verify fail at address = 0x10 \nMangaer data = 0x42"};
  report.reason = "verify fail at address = 0x10 ";
  EXPECT_EQ(ReportJson(report),
            "{\"verdict\":\"FAIL\",\"operation\":\"verify\",\"exitStatus\":1,\"device\":\"QZ3xxK\","
            "\"model\":\"P3000\",\"port\":\"/dev/pts/3\",\"file\":\"/tmp/a \\\"b\\\".hex\","
            "\"checksum\":\"0xE3C2\",\"imageEnd\":383,\"elapsed\":1.23,\"result\":\"FAIL\","
            "\"logResult\":\"fail\",\"messages\":[\"verify fail at address = 0x10 \\nMangaer data "
            "= 0x42\"],\"reason\":\"verify fail at address = 0x10 \"}");
  // Only operation, exit status 2 and reason are set: every optional field is null, elapsed and
  // result are null because nothing started, and messages is an empty array.
  RunReport refused;
  refused.operation = "blank";
  refused.exitStatus = 2;
  refused.reason = "no port given";
  EXPECT_EQ(ReportJson(refused),
            "{\"verdict\":\"FAIL\",\"operation\":\"blank\",\"exitStatus\":2,\"device\":null,"
            "\"model\":null,\"port\":null,\"file\":null,\"checksum\":null,\"imageEnd\":null,"
            "\"elapsed\":null,\"result\":null,\"logResult\":null,\"messages\":[],"
            "\"reason\":\"no port given\"}");
}

TEST(JsonString, EscapesAndKeepsItValidUtf8) {
  EXPECT_EQ(JsonString("plain"), "\"plain\"");
  EXPECT_EQ(JsonString("a\"b\\c\r\n\t\x01\x7f"), "\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u007f\"");
  EXPECT_EQ(JsonString("\xea\xb5\xb4\xeb\xa6\xbc"), "\"\xea\xb5\xb4\xeb\xa6\xbc\"");  // Korean kept
  // Each invalid byte is replaced on its own, so two bad bytes give two replacement characters.
  EXPECT_EQ(JsonString("bad\xff\xc3"), "\"bad\\ufffd\\ufffd\"");
  EXPECT_EQ(JsonString("\xed\xa0\x80"), "\"\\ufffd\\ufffd\\ufffd\"");  // a lone surrogate
}

}  // namespace
}  // namespace inscribo::cli
