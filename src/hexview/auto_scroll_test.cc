// Automatic scrolling while dragging past the text area: its speed from the
// pointer's distance, and the ticks between two scrolled rows.
#include "hexview/auto_scroll.h"

#include <gtest/gtest.h>

namespace inscribo::hexview {
namespace {

// Rows scrolled in `ticks` timer periods with the pointer `distance` away.
int RowsIn(int ticks, int distance) {
  AutoScroll scroll;
  EXPECT_TRUE(scroll.Start(+1, distance, {10, 200}));
  int rows = 0;
  for (int i = 0; i < ticks; ++i) rows += scroll.Tick() ? 1 : 0;
  return rows;
}

TEST(AutoScrollTest, FartherOutScrollsFaster) {
  struct Case {
    int distance, reload;
  } const cases[] = {{1, 7}, {4, 7}, {5, 6}, {14, 5}, {25, 2}, {29, 2}, {30, 1}, {40, 1}, {500, 1}};
  for (const Case& c : cases) EXPECT_EQ(AutoScroll::ReloadFor(c.distance), c.reload) << c.distance;
  // 40 pixels out: a row every 2 periods; 3 pixels out: every 8.
  EXPECT_EQ(RowsIn(80, 40), 40);
  EXPECT_EQ(RowsIn(80, 3), 10);
}

TEST(AutoScrollTest, StartsOnceTakesNewSpeedsAndStops) {
  AutoScroll scroll;
  EXPECT_FALSE(scroll.Tick());  // not running
  EXPECT_TRUE(scroll.Start(-1, 3, {5, -3}));
  EXPECT_TRUE(scroll.Running());
  EXPECT_EQ(scroll.Direction(), -1);
  // Already running: no second timer; the pointer and speed are the new ones.
  EXPECT_FALSE(scroll.Start(+1, 40, {5, 300}));
  EXPECT_EQ(scroll.Direction(), +1);
  EXPECT_EQ(scroll.Pointer(), (ui::Point{5, 300}));
  int ticks = 0;
  while (!scroll.Tick()) ++ticks;
  EXPECT_EQ(ticks, 7);  // the countdown set at the start runs out first
  EXPECT_FALSE(scroll.Tick());
  EXPECT_TRUE(scroll.Tick());  // then every 2 periods
  scroll.Follow({0, 50});
  EXPECT_EQ(scroll.Pointer(), (ui::Point{0, 50}));
  EXPECT_TRUE(scroll.Stop());
  EXPECT_FALSE(scroll.Stop());
  EXPECT_FALSE(scroll.Tick());
}

}  // namespace
}  // namespace inscribo::hexview
