/*
 * Checks ListModel's case-insensitive sorted insertion, the index bounds of Insert, Delete, Select
 * and Text, the wrap-around of both searches, and how the selection follows inserts and deletes.
 */
#include "ui/list_model.h"

#include <gtest/gtest.h>

namespace inscribo::ui {
namespace {

TEST(ListModelTest, SortedListKeepsCaseInsensitiveOrder) {
  ListModel m(/*sorted=*/true);
  // "KoRIN2.0" precedes "korin220" because '.' sorts below '2', and "Velma3" precedes "Velmaris5"
  // because '3' sorts below 'r'.
  for (const char* s : {"Velmaris5", "korin220", "KoRIN2.0", "QZ800", "alpha", "Velma3"}) {
    m.Add(s);
  }
  EXPECT_EQ(m.Items(), (std::vector<std::string>{"alpha", "KoRIN2.0", "korin220", "QZ800",
                                                  "Velma3", "Velmaris5"}));
  // Add returns where the entry went; equal entries keep their order.
  EXPECT_EQ(m.Add("QZ800"), 4);
  // The list now holds seven entries; "Beta" folds to b, between alpha and KoRIN2.0, so it lands
  // at 1.
  EXPECT_EQ(m.Add("Beta"), 1);
  // Inserting at a position does not sort, as the framework does.
  EXPECT_EQ(m.Insert(0, "zulu"), 0);
  EXPECT_EQ(m.Text(0), "zulu");
}

TEST(ListModelTest, UnsortedListKeepsInsertionOrder) {
  ListModel m;
  EXPECT_EQ(m.Add("P3000"), 0);
  EXPECT_EQ(m.Add("PQ3"), 1);
  EXPECT_EQ(m.Add("A"), 2);
  EXPECT_EQ(m.Insert(-1, "B"), 3);
  // 9 is beyond Count 3, and -2 is neither -1 nor in range, so both are refused and nothing is
  // added.
  EXPECT_EQ(m.Insert(9, "C"), kListError);
  EXPECT_EQ(m.Insert(-2, "C"), kListError);
  EXPECT_EQ(m.Count(), 4);
}

TEST(ListModelTest, SearchesWrapAroundAfterTheStartIndex) {
  ListModel m;
  for (const char* s : {"COM3", "com3", "COM30", "PQ3"}) m.Add(s);
  EXPECT_EQ(m.FindExact("com3"), 0);
  EXPECT_EQ(m.FindExact("COM3", 0), 1);
  EXPECT_EQ(m.FindExact("COM3", 1), 0);  // wraps around
  EXPECT_EQ(m.FindExact("COM"), kListError);
  // Starting after 1, the scan checks COM30 first, which begins with com3.
  EXPECT_EQ(m.FindPrefix("com3", 1), 2);
  EXPECT_EQ(m.FindPrefix("P"), 3);
  EXPECT_EQ(m.FindPrefix("X"), kListError);
  EXPECT_EQ(m.FindExact("COM3", 99), 0);  // a bad start searches from the top
  EXPECT_EQ(ListModel().FindExact("a"), kListError);
}

TEST(ListModelTest, SelectionFollowsChangesAndRefusesBadIndices) {
  ListModel m;
  for (const char* s : {"a", "b", "c"}) m.Add(s);
  EXPECT_EQ(m.Select(2), 2);
  m.Insert(0, "z");
  EXPECT_EQ(m.Selection(), 3);
  // Delete returns the remaining count; the selection drops from 3 to 2 so it still points at "c".
  EXPECT_EQ(m.Delete(0), 3);
  EXPECT_EQ(m.Selection(), 2);
  EXPECT_EQ(m.Delete(2), 2);
  EXPECT_EQ(m.Selection(), -1);
  EXPECT_EQ(m.Delete(5), kListError);
  m.Select(1);
  // The bad index also clears the earlier selection of 1.
  EXPECT_EQ(m.Select(7), kListError);
  EXPECT_EQ(m.Selection(), -1);
  EXPECT_EQ(m.Text(-1), "");
  EXPECT_EQ(m.Text(100), "");
  m.Select(0);
  m.Reset();
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.Selection(), -1);
}

}  // namespace
}  // namespace inscribo::ui
