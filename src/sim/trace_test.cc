/*
 * Checks the escaping rule on printable, control, high and backslash bytes, that Transcript lines
 * reach memory and file in order, and that a trace file that cannot be created yields an error
 * naming its path.
 */
#include "sim/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace inscribo::sim {
namespace {

TEST(TraceTest, PrintableBytesStandForThemselvesAndTheRestIsEscaped) {
  // The second case passes its length, 13, because the literal contains zero bytes that would cut
  // a plain C string short.
  const struct {
    std::string bytes;
    std::string line;
  } cases[] = {
      {"$SD,00a0#OK", "$SD,00a0#OK"},
      {std::string("+$pf\x00\x10\x00\x02#\\#OK", 13), "+$pf\\x00\\x10\\x00\\x02#\\x5C#OK"},
      {"\x7F\x80\xFF\r\n", "\\x7F\\x80\\xFF\\x0D\\x0A"},
      {" ~", " ~"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeForTrace(c.bytes), c.line);
}

TEST(TraceTest, LinesGoToMemoryAndFileInOrder) {
  const std::string path = ::testing::TempDir() + "trace_test.txt";
  {
    // The enclosing block ends before the file is read back, so the Transcript's destructor has
    // closed the file.
    Transcript t;
    std::string error;
    ASSERT_TRUE(t.OpenFile(path, &error)) << error;
    t.AddRequest("$get_version#OK");
    t.AddReply("V1#OK");
    EXPECT_EQ(t.lines(), (std::vector<std::string>{"> $get_version#OK", "< V1#OK"}));
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "> $get_version#OK\n< V1#OK\n");
  std::remove(path.c_str());
}

TEST(TraceTest, AnUncreatableFileIsReported) {
  Transcript t;
  std::string error;
  EXPECT_FALSE(t.OpenFile("/nonexistent-dir/trace.txt", &error));
  // Only the path is checked, since the system's error text varies.
  EXPECT_NE(error.find("/nonexistent-dir/trace.txt"), std::string::npos);
}

}  // namespace
}  // namespace inscribo::sim
