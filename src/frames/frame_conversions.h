#pragma once
// Frame conversions through a graph of "cells": elementary conversions
// between two named frames, each computed by a function that returns a
// rotation series (applied from the cell's from-frame to its to-frame) and
// translation offsets. A conversion between any two frames finds the chain
// of fewest cells (among chains of equal length, the one using the fewest
// cells marked truncated, then the lowest cell positions), caches the chain
// and applies the cells in turn.
//
// Sense: every conversion gives M (and offset o) with r_to = M r_from + o.
// A cell's own offsets are composed with the rotations along the chain
// (o = M_k o_prev + o_k; a cell used backwards contributes -M_k^T o_k), so a
// chain of translating cells is exact. Rates are per second: a cell function
// gives angular rates in rad/s and velocity offsets in length units per
// second.
//
// The cell table (at most 20 cells, positions 1..20 in insertion order) and
// the cache of chains belong to one FrameConversions object; the eight
// built-in cells are registered on its first conversion. The cache is
// cleared whenever a cell is added or removed, so a cached chain never uses
// a cell position that has come to mean another cell.
//
// Error-heap subnames: addCellConversion "adcc", removeCellConversion
// "rmcc", initCellConversions "incc", findCell "fice", frameConversion
// "frco", deleteConversionCache "dlfc", deleteCellSequence "dlcs",
// convertFramePosition "rfcp", convertFrameVelocity "rfcv", convertFramePV
// "fcpv". Errors: 3017 a 21st cell, 3019 no chain joins the frames (also a
// frame to itself without a cell from it to itself), 12 a sequence element
// with direction 0, 16 a length or time unit that is not > 0; and whatever a
// cell function raises (the Earth-orientation lookup).
//
// Not thread-safe: an object keeps its cache and scratch series; give each
// thread its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/core/vec3.h"
#include "kesta/frames/rotation_series.h"
#include "kesta/time/time_scales.h"

namespace kesta {

class RunContext;

class ErrorHeap;
class EarthOrientationTables;

// A frame: centre body code, a spare code ignored in comparisons, the frame
// code and a name of at most 20 characters. Frames are the same frame when
// centre and code are equal.
struct FrameId {
  std::int32_t centre = 3;
  std::int32_t spare = 0;
  std::int32_t code = 0;
  std::string name;
};
bool sameFrame(const FrameId& a, const FrameId& b) noexcept;

// Codes of the built-in frames (centre 3, the Earth).
enum class FrameCode : std::int32_t {
  J2000 = 1,               // mean equator and equinox of J2000.0
  WGS84 = 2,               // Earth-fixed
  TEMEofDate = 303,        // true equator, mean equinox of date (SGP4 output)
  CelestTrueOfDate = 304,  // true equator and equinox of date
  MeanOfDate = 305,        // mean equator and equinox of date
  TerreTrueOfDate = 306,   // Earth-fixed before polar motion (true equator, Greenwich)
  GCRF = 321,
  ITRF = 323,
};
// The built-in frame of a code, with its name ("J2000", "WGS84",
// "TEMEofDate", "CelestTrueOfDate", "MeanOfDate", "TerreTrueOfDate", "GCRF",
// "ITRF").
FrameId builtinFrame(FrameCode code);

// What a cell function may use: the error heap and the Earth-orientation
// tables of the run.
struct CellContext {
  ErrorHeap& heap;
  EarthOrientationTables& tables;
};

// A cell's conversion: appends its rotations to `series` (which arrives
// empty) and sets the offsets (arriving zero) of r_to = M r_from + o. Raises
// on the context's heap and returns on failure.
using CellFunction = std::function<void(const CellContext& context, const TimeScales& time,
                                        RotationSeries& series, Vec3& positionOffset,
                                        Vec3& velocityOffset)>;

struct CellConversion {
  FrameId from;
  FrameId to;
  std::string name;  // at most 50 characters
  CellFunction convert;
  // A cell computed from a truncated series (the built-in J2000 -> WGS84
  // cell with its 20 nutation terms): the chain search avoids it when a
  // chain of as few cells exists without it.
  bool truncated = false;
};

// One step of a chain: a cell position (1-based) and the direction in which
// it is used (+1 from -> to, -1 to -> from).
struct CellStep {
  int cell = 0;
  int direction = 0;
};

class FrameConversions {
 public:
  static constexpr std::size_t kMaxCells = 20;
  static constexpr std::size_t kFrameNameWidth = 20;
  static constexpr std::size_t kCellNameWidth = 50;

  // `heap` receives check-ins, warnings and errors; the built-in cells read
  // pole coordinates and UT1 - UTC from `tables`.
  FrameConversions(ErrorHeap& heap, EarthOrientationTables& tables);
  // The same over the error heap and Earth-orientation lookups of a run
  // context (which must outlive the conversions).
  explicit FrameConversions(RunContext& context);

  // Appends a cell (name cut to 50 characters), marked truncated when
  // `truncated` is set. Raises 3017 when 20 cells
  // are held; a cell with the same from and to (same orientation) already
  // held gives the warning "The cell conversion to be added already exists
  // and it will be ignored." and adds nothing. Clears the cache.
  void addCellConversion(const FrameId& from, const FrameId& to, std::string_view name, CellFunction convert,
                         bool truncated = false);
  // Removes the first cell with exactly this from and to and moves the later
  // cells up; warns "Removing an inexistent cell is attempted and will be
  // ignored." when there is none. Clears the cache.
  void removeCellConversion(const FrameId& from, const FrameId& to);
  // Registers the eight built-in cells (conv_J2000toWGS84 ...) at positions
  // 1..8 of an empty table and sets the registered flag. Cell 1 is marked
  // truncated.
  void initCellConversions();

  // M (and offset) of r_to = M r_from + o at `time`, with dM/dt (per second)
  // and the velocity offset when asked for. Returns false with the error
  // pending; outputs are then not written.
  bool frameConversion(const TimeScales& time, const FrameId& from, const FrameId& to, Mat3& m,
                       Vec3& positionOffset, Mat3* mDot = nullptr, Vec3* velocityOffset = nullptr);

  // r' = M r + o / lengthUnit. `m` and `offset` receive M and o when given.
  bool convertFramePosition(const TimeScales& time, const FrameId& from, const FrameId& to, const Vec3& r,
                            Vec3& rOut, std::optional<double> lengthUnit = std::nullopt, Mat3* m = nullptr,
                            Vec3* offset = nullptr);
  // v' = M v + k dM/dt r + k ov / lengthUnit, with k the time unit in
  // seconds (1 when absent): r in length units, v in length units per time
  // unit.
  bool convertFrameVelocity(const TimeScales& time, const FrameId& from, const FrameId& to, const Vec3& r,
                            const Vec3& v, Vec3& vOut, std::optional<double> lengthUnit = std::nullopt,
                            std::optional<double> timeUnit = std::nullopt);
  // Both of the above from one evaluation.
  bool convertFramePV(const TimeScales& time, const FrameId& from, const FrameId& to, const Vec3& r,
                      const Vec3& v, Vec3& rOut, Vec3& vOut, std::optional<double> lengthUnit = std::nullopt,
                      std::optional<double> timeUnit = std::nullopt);

  void deleteConversionCache();

  // One line per cell: position, from name, centre, code, to name, centre,
  // code ("  1 J2000                    3     1 -> WGS84                    3     2").
  void printCells(std::ostream& out) const;
  // One block per cache entry: " no   1: J2000 (3, 1) -> WGS84 (3, 2)" and
  // a line of its steps ("    cells:  1(+1)").
  void printConversionCache(std::ostream& out) const;

  // ---- inspection ----
  const std::vector<CellConversion>& cells() const noexcept { return cells_; }
  bool builtinsRegistered() const noexcept { return registered_; }
  struct CacheEntry {
    FrameId first;
    FrameId second;
    std::vector<CellStep> steps;
  };
  const std::vector<CacheEntry>& cache() const noexcept { return cache_; }
  ErrorHeap& heap() const noexcept { return *heap_; }
  EarthOrientationTables& tables() const noexcept { return *tables_; }

 private:
  // The chain for (from, to) and whether it runs backwards, from the cache,
  // a single cell or the search (which appends a cache entry). nullptr with
  // 3019 pending when there is none.
  const std::vector<CellStep>* findChain(const FrameId& from, const FrameId& to, bool& reversed);
  bool searchChain(const FrameId& from, const FrameId& to);
  bool checkUnits(std::optional<double> lengthUnit, std::optional<double> timeUnit, const char* subname);

  ErrorHeap* heap_;
  EarthOrientationTables* tables_;
  std::vector<CellConversion> cells_;
  bool registered_ = false;
  std::vector<CacheEntry> cache_;
  std::vector<CellStep> searchChain_;  // scratch of the search
  RotationSeries scratch_;             // scratch of one cell's series
};

}  // namespace kesta
