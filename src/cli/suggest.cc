/*
 * Finds the known name nearest to a mistyped word by case-insensitive optimal string alignment
 * distance, and turns it into a hint for an error message.
 */
#include "cli/suggest.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace inscribo::cli {
namespace {

char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

size_t EditDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment distance over three rows.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = Fold(a[i - 1]) == Fold(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // Swapping two neighbours costs one edit, taken from two rows back: "erase" against "earse"
      // gives 1, not 2.
      if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    before.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

std::optional<std::string> NearestName(std::string_view word,
                                       std::span<const std::string_view> names) {
  // A third of the length, at least 1: a 5-letter word allows 1 edit, a 9-letter word 3.
  const size_t limit = std::max<size_t>(1, word.size() / 3);
  std::optional<std::string> best;
  size_t bestDistance = limit + 1;
  for (std::string_view name : names) {
    const size_t distance = EditDistance(word, name);
    // Strict less-than keeps the first name on a tie, and starting at limit + 1 rejects anything
    // farther than limit.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = std::string(name);
    }
  }
  return best;
}

std::string DidYouMean(std::string_view word, std::span<const std::string_view> names) {
  const std::optional<std::string> nearest = NearestName(word, names);
  return nearest ? " (did you mean '" + *nearest + "'?)" : std::string();
}

}  // namespace inscribo::cli
