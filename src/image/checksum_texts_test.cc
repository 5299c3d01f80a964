/*
 * Walks three Shows. The first shows the checksum itself in red, a changed value names the old one
 * in red, and a repeat of the same value is drawn black.
 */
#include "image/checksum_texts.h"

#include <gtest/gtest.h>

namespace inscribo {
namespace {

TEST(ChecksumTexts, FirstLoadShowsCurrentThenOldNamesThePrevious) {
  ChecksumTexts texts;
  EXPECT_EQ(texts.oldFieldText(), "");

  texts.Show("0x1234");
  EXPECT_EQ(texts.current(), "0x1234");
  EXPECT_EQ(texts.oldFieldText(), "0x1234  ");
  EXPECT_FALSE(texts.oldFieldBlack());  // nothing before it: drawn red

  texts.Show("0xABCD");
  EXPECT_EQ(texts.current(), "0xABCD");
  EXPECT_EQ(texts.previous(), "0x1234");
  EXPECT_EQ(texts.oldFieldText(), "Old : 0x1234  ");
  EXPECT_FALSE(texts.oldFieldBlack());  // changed: red

  texts.Show("0xABCD");
  EXPECT_EQ(texts.oldFieldText(), "Old : 0xABCD  ");
  EXPECT_TRUE(texts.oldFieldBlack());  // unchanged: black
}

}  // namespace
}  // namespace inscribo
