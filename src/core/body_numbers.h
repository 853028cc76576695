#pragma once
// Body numbers of the planetary ephemerides, the body models and the force
// models. They are the numbers of JPL's development ephemerides (E. M.
// Standish, JPL IOM 312.F-98-048): the planets 1 to 9, the Moon 10, the Sun
// 11, the solar-system and Earth-Moon barycentres 12 and 13, and 14 and 15
// for the nutations and the lunar librations carried by the file.

#include <cstdint>

namespace kesta {

enum class Body : std::int32_t {
  kMercury = 1,
  kVenus = 2,
  kEarth = 3,
  kMars = 4,
  kJupiter = 5,
  kSaturn = 6,
  kUranus = 7,
  kNeptune = 8,
  kPluto = 9,
  kMoon = 10,
  kSun = 11,
  kSolarSystemBarycentre = 12,
  kEarthMoonBarycentre = 13,
  kNutations = 14,
  kLibrations = 15,
};

// The number of a body, for the interfaces that take plain numbers.
constexpr std::int32_t bodyNumber(Body body) noexcept { return static_cast<std::int32_t>(body); }

}  // namespace kesta
