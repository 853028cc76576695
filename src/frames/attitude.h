#pragma once
// Attitude series: one rotator (rotator.h) per epoch, filled by one of three
// pointing laws, converted between forms, and re-referenced from the J2000
// axes to the satellite's orbit frame (COCS).
//
// Pointing laws (calAtti):
//  1 Earth-oriented: body axes = orbit frame, rows -r^ (to the Earth's
//    centre), h^ x r^ (transverse, on the side of the motion) and -h^ (the
//    negative orbit normal, row 1 x row 2), with h = r x v. The third row is
//    -h^ so that the set is right-handed (determinant +1) and a quaternion
//    can hold it; coordinate_transform uses the same frame.
//  2 inertial: every epoch a copy of inertialAtti, in its own form.
//  3 Sun-oriented: x towards the Sun, y = (n^ x s^)/|n^ x s^| with n^ the
//    nadir, z = x x y, in the plane of Sun and nadir on the nadir side.
// Ephemeris arrays are n x 6 (satellite x, y, z, vx, vy, vz) and n x 3
// (Sun x, y, z), stored column by column, n = size / columns rows.
//
// Failures end the run with an error stop: the routine prints its message
// (one blank, then the text) on the caller's stream and throws ErrorStop,
// which main turns into a non-zero exit status. That covers missing
// arguments, an unknown mode or coordinate code, nEph beyond the epochs or
// beyond the rows of an array, and degenerate geometry (r = 0 or h = 0 in
// mode 1; r = 0, the Sun at the satellite or along the nadir in mode 3).

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "kesta/frames/rotator.h"
#include "kesta/time/epoch.h"

namespace kesta {

class FileUnitRegistry;

inline constexpr std::int32_t kAttitudeEarthOriented = 1;
inline constexpr std::int32_t kAttitudeInertial = 2;
inline constexpr std::int32_t kAttitudeSunOriented = 3;
inline constexpr std::int32_t kCoordinatesJ2000 = 1;
inline constexpr std::int32_t kCoordinatesCocs = 3;

// Operations in table order: ini_attitude, releaseAttitude, setAttiType,
// openOldFile, openReplaceFile, noOperation, calAtti, coordinate_transform.
class TYPE_ATTITUDE {
 public:
  std::int32_t unused = 0;
  std::int32_t mode = kAttitudeEarthOriented;
  std::int32_t coor = kCoordinatesJ2000;
  std::int32_t nEpochs = 0;
  std::int32_t attiType = kRotQuaternion;
  TYPE_T unusedEpoch{};
  std::vector<TYPE_T> epochs;
  TYPE_ROTATOR inertialAtti;
  std::vector<TYPE_ROTATOR> atti;  // atti[i - 1] is the attitude of epoch i

  virtual ~TYPE_ATTITUDE() = default;

  // Sets mode, nEpochs and attiType, copies the epochs (whatever their
  // number) and makes max(nEpochs, 0) default rotators, replacing any held
  // before. An attiType outside 1..4 prints " >_< warning@ini_attitude" and
  // " unknown attiType, attiType = <n>" and is stored as given.
  virtual void ini_attitude(std::int32_t newMode, std::int32_t newNEpochs, std::int32_t newAttiType,
                            std::span<const TYPE_T> newEpochs, std::ostream& out);
  virtual void releaseAttitude();
  // Converts every attitude to `newType` (setRotType) unless it is the
  // current attiType, then stores it.
  virtual void setAttiType(std::int32_t newType, std::ostream& out);
  // Open the named file ("old": it must exist; "replace": created or
  // emptied) on a unit of `units` and close it again; failures are left on
  // the registry's error heap.
  virtual void openOldFile(FileUnitRegistry& units, std::string_view name);
  virtual void openReplaceFile(FileUnitRegistry& units, std::string_view name);
  virtual void noOperation() {}
  // Fills atti[0 .. nEph-1] (mode 1, 3) or every epoch (mode 2).
  virtual void calAtti(std::optional<std::int32_t> nEph, std::optional<std::span<const double>> eph,
                       std::optional<std::span<const double>> sunEph, std::ostream& out);
  // Re-references every attitude from J2000 to COCS: C <- C M^T with M the
  // orbit frame of each epoch (eph: nEpochs x 6). Only J2000 -> COCS is
  // provided; toCoor outside 1..4 and any other pair end with an error
  // stop. Each rotator is converted from its own form.
  virtual void coordinate_transform(std::int32_t toCoor, std::optional<std::span<const double>> eph,
                                    std::ostream& out);
};

// The orbit-frame matrix (rows -r^, h^ x r^, -h^) of a position and velocity;
// an error stop when r or h is zero.
Dcm orbitFrameMatrix(const Vec3& r, const Vec3& v, std::ostream& out);

}  // namespace kesta
