// Pictures of the GL tests compared pixel by pixel.
#pragma once
#include <QImage>

namespace testing_support {

// Pixels that differ between two pictures of one size (-1 when the sizes differ).
inline int differing_pixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace testing_support
