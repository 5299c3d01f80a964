/*
 * Checks ElapsedText against a table of durations: truncation below a second, padding to three
 * digits, four digits just under an hour, whole hours dropped, and negative input shown as zero.
 */
#include "app/elapsed_time.h"

#include <gtest/gtest.h>

namespace inscribo {
namespace {

using namespace std::chrono;

TEST(ElapsedTextTest, ShowsMinutesAndSecondsAndDropsWholeHours) {
  struct Case {
    steady_clock::duration elapsed;
    const char* text;
  };
  const Case cases[] = {
      {milliseconds(0), "000 sec"},
      {milliseconds(999), "000 sec"},
      {seconds(7), "007 sec"},
      {minutes(2) + seconds(5), "125 sec"},
      {minutes(59) + seconds(59), "3599 sec"},
      {hours(1), "000 sec"},
      {hours(1) + minutes(2) + seconds(5), "125 sec"},
      {seconds(-3), "000 sec"},
  };
  for (const Case& c : cases) {
    // Streams the duration in milliseconds so that a failure names its row.
    EXPECT_EQ(ElapsedText(c.elapsed), c.text)
        << duration_cast<milliseconds>(c.elapsed).count() << " ms";
  }
}

}  // namespace
}  // namespace inscribo
