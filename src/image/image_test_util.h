// Test helpers of the image library: an image for a catalogue row, and the
// shared temporary directory and file helpers. Tests only.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "image/memory_image.h"
#include "testing/temp_dir.h"

namespace inscribo::testing {

// A MemoryImage on the heap (it is large), reset for catalogue row `row`.
inline std::unique_ptr<MemoryImage> ImageFor(int row) {
  auto image = std::make_unique<MemoryImage>();
  image->ResetForDevice(device::row(row));
  return image;
}

}  // namespace inscribo::testing
