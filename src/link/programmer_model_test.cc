/*
 * Checks SelectedProgrammerModel against an independent copy of the five-row table, so any change
 * to kProgrammerModels must be repeated in kExpected.
 */
#include "link/programmer_model.h"

#include <gtest/gtest.h>

namespace inscribo {
namespace {

struct Row {
  const char* tag;
  uint32_t rate;
  bool standalone;
  uint16_t firmwareId;
};

constexpr Row kExpected[] = {
    {"P3000", 57600, false, 0x0000}, {"PQ1", 500000, false, 0x0000},
    {"PQ2", 250000, false, 0x2407},  {"PQ3", 125000, true, 0x2408},
    {"PY", 250000, false, 0x2407},
};

// Compares every copied field of the selection with row `index`.
void ExpectRow(const SelectedProgrammerModel& m, int index) {
  EXPECT_EQ(m.index, index);
  EXPECT_EQ(m.tag, kExpected[index].tag);
  EXPECT_EQ(m.lineRate, kExpected[index].rate);
  EXPECT_EQ(m.standalone, kExpected[index].standalone);
  EXPECT_EQ(m.firmwareId, kExpected[index].firmwareId);
}

TEST(ProgrammerModelTest, StartsAtRowZeroAndHoldsTheFiveTags) {
  SelectedProgrammerModel m;
  ExpectRow(m, 0);
  for (int i = 0; i < kProgrammerModelCount; ++i) EXPECT_EQ(m.tags[i], kExpected[i].tag);
}

TEST(ProgrammerModelTest, SelectByIndexAndByTagGiveEachRow) {
  for (int i = 0; i < kProgrammerModelCount; ++i) {
    SelectedProgrammerModel byIndex;
    EXPECT_TRUE(byIndex.SelectByIndex(i));
    ExpectRow(byIndex, i);
    SelectedProgrammerModel byTag;
    EXPECT_TRUE(byTag.SelectByTag(kExpected[i].tag));
    ExpectRow(byTag, i);
  }
}

TEST(ProgrammerModelTest, UnknownChoicesLeaveThePreviousModelInForce) {
  SelectedProgrammerModel m;
  ASSERT_TRUE(m.SelectByTag("PQ3"));
  // 5 is one past the last row and -1 one below the first; none may replace the PQ3 selection.
  for (int index : {5, 6, -1, 1000}) {
    EXPECT_FALSE(m.SelectByIndex(index)) << index;
    ExpectRow(m, 3);
  }
  // Matching is exact and case-sensitive: lowercase, prefixes, longer tags, empty tags and padded
  // tags all fail, leaving row 3 in force.
  for (const char* tag : {"pq1", "PQ", "PQ10", "", " PY", "P3000 "}) {
    EXPECT_FALSE(m.SelectByTag(tag)) << tag;
    ExpectRow(m, 3);
  }
}

}  // namespace
}  // namespace inscribo
