#pragma once
#include <array>

namespace kesta {

// A 3-vector of doubles; the unit is carried by the variable's name.
using Vec3 = std::array<double, 3>;
// A 3x3 matrix, row-major: M[row][column].
using Mat3 = std::array<std::array<double, 3>, 3>;

}  // namespace kesta
