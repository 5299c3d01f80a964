// "Did you mean ...?" for a mistyped command, option or device name: the
// known name nearest to what was typed, by edit distance without regard to
// case, when it is near enough to be a typo (at most a third of the word's
// length, and at least one edit).
//
// Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace inscribo::cli {

// Edits (insert, delete, replace one character, or swap two neighbours)
// that turn `a` into `b`, ASCII case ignored.
size_t EditDistance(std::string_view a, std::string_view b);

// The nearest of `names` to `word`; nothing when none is near enough. On a
// tie the first in `names` wins.
std::optional<std::string> NearestName(std::string_view word,
                                       std::span<const std::string_view> names);

// " (did you mean 'NAME'?)" for the nearest name, or empty.
std::string DidYouMean(std::string_view word, std::span<const std::string_view> names);

}  // namespace inscribo::cli
