// The entries and the selection of a combo box or list box, with the
// behaviour the dialog framework gives them: a sorted box keeps its entries
// in case-insensitive order wherever they are added, searches compare without
// regard to case and wrap around from the entry after the start index, and an
// index out of range is refused with kListError rather than trusted.
//
// Both backends keep one ListModel per list control, so the two agree on
// every index. Not thread-safe: the window thread owns it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace inscribo::ui {

inline constexpr int kListError = -1;

class ListModel {
 public:
  explicit ListModel(bool sorted = false) : sorted_(sorted) {}

  bool sorted() const { return sorted_; }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::vector<std::string>& Items() const { return items_; }

  // Adds at the end, or at its sorted place; returns the index it got.
  int Add(std::string text);
  // Inserts at `index` (-1: at the end) without sorting, as the framework
  // does also for sorted boxes; returns the index or kListError.
  int Insert(int index, std::string text);
  // Removes entry `index`; returns the remaining count or kListError.
  int Delete(int index);
  void Reset();

  // The text of entry `index`, or empty for an index out of range.
  std::string Text(int index) const;

  int Selection() const { return selection_; }
  // Selects `index`; -1 clears the selection. An index out of range clears
  // it too and returns kListError; otherwise returns `index`.
  int Select(int index);

  // First entry equal to `text` (without regard to case), searching from the
  // entry after `startAfter` and wrapping around; -1 searches from the top.
  int FindExact(std::string_view text, int startAfter = -1) const;
  // As FindExact, for the first entry that begins with `prefix`.
  int FindPrefix(std::string_view prefix, int startAfter = -1) const;

  // Case-insensitive ordering used for sorted boxes.
  static int Compare(std::string_view a, std::string_view b);

 private:
  template <typename Pred>
  int Search(int startAfter, Pred pred) const;

  bool sorted_;
  std::vector<std::string> items_;
  int selection_ = -1;
};

}  // namespace inscribo::ui
