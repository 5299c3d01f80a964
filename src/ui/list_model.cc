/*
 * Keeps a list or combo box's entries in a vector, plus a selection index that Insert and Delete
 * shift so it stays on the same entry. Add finds a sorted box's place by binary search with
 * Compare, then goes through Insert like any other entry. Both finds share Search, one wrapping
 * linear scan that takes a predicate.
 */
#include "ui/list_model.h"

#include <algorithm>
#include <cctype>

namespace inscribo::ui {
namespace {

// The cast stops chars above 127 from reaching std::tolower as negative values, which it does not
// accept.
int Fold(char c) { return std::tolower(static_cast<unsigned char>(c)); }

}  // namespace

// Example: "KoRIN2.0" against "korin220" folds equal through "korin2", then '.' is below '2', so
// -1; when one string is a prefix of the other, the shorter sorts first.
int ListModel::Compare(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    int d = Fold(a[i]) - Fold(b[i]);
    if (d != 0) return d < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int ListModel::Add(std::string text) {
  size_t at = items_.size();
  if (sorted_) {
    // After every entry that does not sort after it: equal entries keep the
    // order in which they were added.
    auto it = std::upper_bound(items_.begin(), items_.end(), text,
                               [](const std::string& t, const std::string& item) {
                                 // upper_bound stops at the first entry that sorts strictly after
                                 // the text, so a new "QZ800" goes after an existing "QZ800".
                                 return Compare(t, item) < 0;
                               });
    at = static_cast<size_t>(it - items_.begin());
  }
  return Insert(static_cast<int>(at), std::move(text));
}

int ListModel::Insert(int index, std::string text) {
  if (index == -1) index = Count();
  if (index < 0 || index > Count()) return kListError;
  items_.insert(items_.begin() + index, std::move(text));
  // An entry inserted at or before the selected one pushes the selection down: selected 2, Insert
  // at 0 gives 3; -1 stays, being below any valid index.
  if (selection_ >= index) ++selection_;
  return index;
}

int ListModel::Delete(int index) {
  if (index < 0 || index >= Count()) return kListError;
  items_.erase(items_.begin() + index);
  if (selection_ == index) {
    selection_ = -1;
  } else if (selection_ > index) {
    --selection_;
  }
  return Count();
}

void ListModel::Reset() {
  items_.clear();
  selection_ = -1;
}

std::string ListModel::Text(int index) const {
  if (index < 0 || index >= Count()) return {};
  return items_[static_cast<size_t>(index)];
}

int ListModel::Select(int index) {
  if (index < -1 || index >= Count()) {
    selection_ = -1;
    return kListError;
  }
  selection_ = index;
  return index;
}

template <typename Pred>
int ListModel::Search(int startAfter, Pred pred) const {
  int n = Count();
  if (n == 0) return kListError;
  // Starting at startAfter + 1 and stepping modulo n checks every entry once, with startAfter
  // itself last; a start of n-1 wraps to 0, and an out-of-range start begins at 0.
  int start = (startAfter < -1 || startAfter >= n) ? 0 : startAfter + 1;
  for (int k = 0; k < n; ++k) {
    int i = (start + k) % n;
    if (pred(items_[static_cast<size_t>(i)])) return i;
  }
  return kListError;
}

int ListModel::FindExact(std::string_view text, int startAfter) const {
  return Search(startAfter, [&](const std::string& item) { return Compare(item, text) == 0; });
}

int ListModel::FindPrefix(std::string_view prefix, int startAfter) const {
  return Search(startAfter, [&](const std::string& item) {
    // Entries shorter than the prefix never match; longer ones are compared on their first
    // prefix.size() characters only.
    return item.size() >= prefix.size() &&
           Compare(std::string_view(item).substr(0, prefix.size()), prefix) == 0;
  });
}

}  // namespace inscribo::ui
