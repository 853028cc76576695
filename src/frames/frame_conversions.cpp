// The cell table, the chain search with its cache, and the conversion of
// positions and velocities along a chain.

#include "kesta/frames/frame_conversions.h"

#include <array>
#include <cstdio>

#include "kesta/context/run_context.h"
#include "kesta/core/error_heap.h"
#include "kesta/frames/cell_conversions.h"
#include "kesta/time/leap_eop.h"

namespace kesta {

namespace {

// Keeps at most `width` characters; shorter text is returned whole, because substr clamps the
// count to the length.
std::string cut(std::string_view text, std::size_t width) { return std::string(text.substr(0, width)); }

// Componentwise helpers for the offset and rate algebra in frameConversion.
Vec3 add(const Vec3& a, const Vec3& b) noexcept { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 negate(const Vec3& a) noexcept { return {-a[0], -a[1], -a[2]}; }
Mat3 addMatrices(const Mat3& a, const Mat3& b) noexcept {
  Mat3 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a[i][j] + b[i][j];
  return m;
}

}  // namespace

// Identity is the centre and the code only; the name plays no part, so two FrameIds with different
// names but equal centre and code name the same frame in every lookup below.
bool sameFrame(const FrameId& a, const FrameId& b) noexcept { return a.centre == b.centre && a.code == b.code; }

// A code outside the switch keeps an empty name; the name only labels output, since matching goes
// through sameFrame.
FrameId builtinFrame(FrameCode code) {
  const char* name = "";
  switch (code) {
    case FrameCode::J2000: name = "J2000"; break;
    case FrameCode::WGS84: name = "WGS84"; break;
    case FrameCode::TEMEofDate: name = "TEMEofDate"; break;
    case FrameCode::CelestTrueOfDate: name = "CelestTrueOfDate"; break;
    case FrameCode::MeanOfDate: name = "MeanOfDate"; break;
    case FrameCode::TerreTrueOfDate: name = "TerreTrueOfDate"; break;
    case FrameCode::GCRF: name = "GCRF"; break;
    case FrameCode::ITRF: name = "ITRF"; break;
  }
  return FrameId{3, 0, static_cast<std::int32_t>(code), name};
}

// Reserving kMaxCells up front means the vector does not reallocate while cells are added up to
// the limit that addCellConversion enforces.
FrameConversions::FrameConversions(ErrorHeap& heap, EarthOrientationTables& tables)
    : heap_(&heap), tables_(&tables) {
  cells_.reserve(kMaxCells);
}

FrameConversions::FrameConversions(RunContext& context)
    : FrameConversions(context.errorHeap(), context.earthOrientation()) {}

// A cell with the same from and to as an existing one is warned about and dropped, so the first
// one stays; the opposite pair (to, from) is not treated as a duplicate. Names are stored cut to
// kFrameNameWidth and kCellNameWidth.
void FrameConversions::addCellConversion(const FrameId& from, const FrameId& to, std::string_view name,
                                         CellFunction convert, bool truncated) {
  heap_->checkIn("adcc");
  if (cells_.size() >= kMaxCells) {
    heap_->raiseError(errc::kTooManyCellConversions, "adcc");
    return;
  }
  for (const CellConversion& c : cells_) {
    if (sameFrame(c.from, from) && sameFrame(c.to, to)) {
      heap_->printWarning("The cell conversion to be added already exists and it will be ignored.", "adcc");
      heap_->checkOut("adcc");
      return;
    }
  }
  FrameId f = from;
  FrameId t = to;
  f.name = cut(f.name, kFrameNameWidth);
  t.name = cut(t.name, kFrameNameWidth);
  cells_.push_back(
      CellConversion{std::move(f), std::move(t), cut(name, kCellNameWidth), std::move(convert), truncated});
  deleteConversionCache();  // positions of cached chains stay valid, but a new cell may give other chains
  heap_->checkOut("adcc");
}

// Only the first match is erased; addCellConversion refuses duplicates, so there is at most one.
// The cells after it move down one position.
void FrameConversions::removeCellConversion(const FrameId& from, const FrameId& to) {
  heap_->checkIn("rmcc");
  for (auto it = cells_.begin(); it != cells_.end(); ++it) {
    if (sameFrame(it->from, from) && sameFrame(it->to, to)) {
      cells_.erase(it);
      // Cached chains hold cell positions, which now mean other cells.
      deleteConversionCache();
      heap_->checkOut("rmcc");
      return;
    }
  }
  heap_->printWarning("Removing an inexistent cell is attempted and will be ignored.", "rmcc");
  heap_->checkOut("rmcc");
}

// Registers the built-in cells in a fixed order; frameConversion calls it on its first use.
void FrameConversions::initCellConversions() {
  heap_->checkIn("incc");
  struct Builtin {
    FrameCode from, to;
    void (*convert)(const CellContext&, const TimeScales&, RotationSeries&, Vec3&, Vec3&);
    bool truncated;
  };
  // Positions 1 to 8 follow this order, not the fc numbering, and searchChain breaks ties by
  // position, so reordering rows can change the chosen chains.
  static constexpr Builtin kBuiltins[] = {
      {FrameCode::J2000, FrameCode::WGS84, &cellJ2000ToWgs84, true},  // 20 nutation terms
      {FrameCode::J2000, FrameCode::CelestTrueOfDate, &cellJ2000ToTrueOfDate, false},
      {FrameCode::MeanOfDate, FrameCode::CelestTrueOfDate, &cellMeanToTrueOfDate, false},
      {FrameCode::TerreTrueOfDate, FrameCode::WGS84, &cellPolarMotion, false},
      {FrameCode::J2000, FrameCode::TEMEofDate, &cellJ2000ToTeme, false},
      {FrameCode::TEMEofDate, FrameCode::WGS84, &cellTemeToWgs84, false},
      {FrameCode::ITRF, FrameCode::GCRF, &cellItrfToGcrf, false},
      {FrameCode::GCRF, FrameCode::J2000, &cellFrameBias, false},
  };
  // Set before the loop, so a failure partway through does not make the next frameConversion
  // register the table again.
  registered_ = true;
  for (const Builtin& b : kBuiltins) {
    const FrameId from = builtinFrame(b.from);
    const FrameId to = builtinFrame(b.to);
    // The cell name joins the two frame names, e.g. conv_J2000toWGS84, cut afterwards to
    // kCellNameWidth.
    addCellConversion(from, to, "conv_" + from.name + "to" + to.name, b.convert, b.truncated);
    // A pending error, such as too many cells, stops the registration at once.
    if (heap_->pending()) return;
  }
  heap_->checkOut("incc");
}

// Removes every cached chain; later requests search again against the current cell table.
void FrameConversions::deleteConversionCache() {
  heap_->checkIn("dlfc");
  cache_.clear();
  heap_->checkOut("dlfc");
}

bool FrameConversions::searchChain(const FrameId& from, const FrameId& to) {
  // Breadth-first over the frames the cells name, layer by layer, so the
  // chain found has the fewest cells. Among chains of that length the one
  // through the fewest truncated cells is kept (a frame reached again in the
  // same layer takes the new way only when it is strictly better); further
  // ties keep the way found first, frames in order of first appearance in
  // the cell table and cells in position order, +1 before -1. The chain
  // depends only on the cell table.
  constexpr std::size_t kMaxFrames = 2 * kMaxCells;
  struct Node {
    const FrameId* frame = nullptr;
    int cells = -1;     // chain length from `from`; -1 while unreached
    int truncated = 0;  // truncated cells on that chain
    CellStep via{};     // the last step of the chain
  };
  // The nodes point at FrameIds inside cells_ and are used only during this call.
  std::array<Node, kMaxFrames> nodes{};
  std::size_t count = 0;
  // Linear search; kMaxFrames serves as the not-found value.
  const auto indexOf = [&](const FrameId& frame) -> std::size_t {
    for (std::size_t i = 0; i < count; ++i) {
      if (sameFrame(*nodes[i].frame, frame)) return i;
    }
    return kMaxFrames;
  };
  // Frames are numbered in order of first appearance, from-end before to-end, which fixes the
  // order in which a layer is expanded.
  for (const CellConversion& c : cells_) {
    for (const FrameId* end : {&c.from, &c.to}) {
      if (indexOf(*end) == kMaxFrames && count < kMaxFrames) nodes[count++].frame = end;
    }
  }
  // A frame that no cell names cannot be reached.
  const std::size_t source = indexOf(from);
  const std::size_t target = indexOf(to);
  std::vector<CellStep>& chain = searchChain_;
  chain.clear();
  // A frame joins itself only by a cell of its own, which findChain takes.
  if (source == kMaxFrames || target == kMaxFrames || source == target) return false;
  nodes[source].cells = 0;
  // Worked example with the built-in table, WGS84 to GCRF: layer 1 reaches J2000 through cell 1
  // backwards (truncated), plus TerreTrueOfDate and TEMEofDate. Layer 2 reaches GCRF from J2000
  // through cell 8 backwards. The result is {1,-1},{8,-1}, even though WGS84 <- TEME <- J2000 <-
  // GCRF avoids the truncated cell, because fewer cells wins first.
  for (int layer = 0; nodes[target].cells < 0; ++layer) {
    bool reachedAny = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (nodes[i].cells != layer) continue;
      for (int direction : {+1, -1}) {
        for (std::size_t k = 0; k < cells_.size(); ++k) {
          const CellConversion& c = cells_[k];
          const FrameId& nearEnd = direction > 0 ? c.from : c.to;
          const FrameId& farEnd = direction > 0 ? c.to : c.from;
          if (!sameFrame(nearEnd, *nodes[i].frame)) continue;
          Node& next = nodes[indexOf(farEnd)];
          const int truncated = nodes[i].truncated + (c.truncated ? 1 : 0);
          if (next.cells < 0 || (next.cells == layer + 1 && truncated < next.truncated)) {
            next.cells = layer + 1;
            next.truncated = truncated;
            // The cell is stored 1-based; +1 walks the cell from its from-end to its to-end, -1
            // the opposite way.
            next.via = CellStep{static_cast<int>(k) + 1, direction};
            reachedAny = true;
          }
        }
      }
    }
    if (!reachedAny) return false;
  }
  // The chain is rebuilt backwards from the target: each step's near end gives the previous frame,
  // so the slots fill from last to first.
  chain.resize(static_cast<std::size_t>(nodes[target].cells));
  std::size_t at = target;
  for (std::size_t n = chain.size(); n-- > 0;) {
    const CellStep step = nodes[at].via;
    chain[n] = step;
    const CellConversion& c = cells_[static_cast<std::size_t>(step.cell - 1)];
    at = indexOf(step.direction > 0 ? c.from : c.to);
  }
  return true;
}

// A cached chain matches in either orientation. reversed = true means the stored steps lead from
// `to` to `from`, and frameConversion then inverts the whole product. A cache hit raises nothing
// and skips checkIn.
const std::vector<CellStep>* FrameConversions::findChain(const FrameId& from, const FrameId& to,
                                                          bool& reversed) {
  for (const CacheEntry& e : cache_) {
    if (sameFrame(e.first, from) && sameFrame(e.second, to)) {
      reversed = false;
      return &e.steps;
    }
    if (sameFrame(e.first, to) && sameFrame(e.second, from)) {
      reversed = true;
      return &e.steps;
    }
  }
  heap_->checkIn("fice");
  std::vector<CellStep> steps;
  reversed = false;
  // A single cell joining the two frames, in either orientation, is taken as a one-step +1 chain.
  // A backward match is expressed by reversed, not by the step's direction. A cell from a frame to
  // itself is found only here.
  for (std::size_t k = 0; k < cells_.size() && steps.empty(); ++k) {
    if (sameFrame(cells_[k].from, from) && sameFrame(cells_[k].to, to)) {
      steps.push_back(CellStep{static_cast<int>(k) + 1, +1});
    } else if (sameFrame(cells_[k].from, to) && sameFrame(cells_[k].to, from)) {
      steps.push_back(CellStep{static_cast<int>(k) + 1, +1});
      reversed = true;
    }
  }
  if (steps.empty()) {
    if (!searchChain(from, to)) {
      heap_->raiseError(errc::kNoFrameConversionChain, "fice");
      return nullptr;
    }
    // Chains from the search always run from `from` to `to`, with -1 steps where cells are walked
    // backwards, so reversed stays false.
    steps = searchChain_;
  }
  // The entry is stored in the orientation of its steps, so a later request the other way round
  // hits it with reversed = true.
  cache_.push_back(reversed ? CacheEntry{to, from, std::move(steps)} : CacheEntry{from, to, std::move(steps)});
  heap_->checkOut("fice");
  return &cache_.back().steps;
}

// Builds M and o with x_to = M x_from + o, and when asked their time derivatives. Every cell is
// evaluated at the same epoch, and the cells are composed in chain order.
bool FrameConversions::frameConversion(const TimeScales& time, const FrameId& from, const FrameId& to, Mat3& m,
                                       Vec3& positionOffset, Mat3* mDot, Vec3* velocityOffset) {
  heap_->checkIn("frco");
  if (!registered_) {
    initCellConversions();
    if (heap_->pending()) return false;
  }
  bool reversed = false;
  const std::vector<CellStep>* steps = findChain(from, to, reversed);
  if (steps == nullptr) return false;

  // Without rate outputs, only rotationMatrix is used and the rate matrices stay zero.
  const bool wantRate = mDot != nullptr || velocityOffset != nullptr;
  const CellContext context{*heap_, *tables_};
  Mat3 total = identityMatrix();
  Mat3 totalDot{};
  Vec3 offset{};
  Vec3 offsetDot{};
  for (const CellStep& step : *steps) {
    // findChain and searchChain only produce +1 or -1; a 0 would mean the chain data is corrupt.
    if (step.direction == 0) {
      heap_->raiseError(errc::kUnreachableLogic, "frco");
      return false;
    }
    const CellConversion& cell = cells_[static_cast<std::size_t>(step.cell - 1)];
    // Cells append to the series, so the shared scratch buffer must be emptied before each cell.
    scratch_.clear();
    Vec3 o{};
    Vec3 ov{};
    cell.convert(context, time, scratch_, o, ov);
    if (heap_->pending()) return false;
    Mat3 mk;
    Mat3 mkDot{};
    const bool ok = wantRate ? rotationMatrixAndRate(*heap_, scratch_, mk, mkDot) : rotationMatrix(*heap_, scratch_, mk);
    if (!ok) return false;
    if (step.direction < 0) {
      // x_prev = Mk^T (x - o): matrix Mk^T, offset -Mk^T o, and the rate of
      // -Mk^T o is -(dMk/dt)^T o - Mk^T ov.
      mk = transposeMatrix(mk);
      mkDot = transposeMatrix(mkDot);
      const Vec3 back = negate(multiplyMatrixVector(mk, o));
      ov = negate(add(multiplyMatrixVector(mkDot, o), multiplyMatrixVector(mk, ov)));
      o = back;
    }
    // x_k = Mk x_(k-1) + o_k composed with x_(k-1) = M x_0 + o.
    if (wantRate) {
      totalDot = addMatrices(multiplyMatrices(mkDot, total), multiplyMatrices(mk, totalDot));
      offsetDot = add(add(multiplyMatrixVector(mk, offsetDot), multiplyMatrixVector(mkDot, offset)), ov);
    }
    offset = add(multiplyMatrixVector(mk, offset), o);
    total = multiplyMatrices(mk, total);
  }
  if (reversed) {
    // x_0 = M^T x_n - M^T o.
    total = transposeMatrix(total);
    totalDot = transposeMatrix(totalDot);
    const Vec3 back = negate(multiplyMatrixVector(total, offset));
    offsetDot = negate(add(multiplyMatrixVector(totalDot, offset), multiplyMatrixVector(total, offsetDot)));
    offset = back;
  }
  m = total;
  positionOffset = offset;
  if (mDot != nullptr) *mDot = totalDot;
  if (velocityOffset != nullptr) *velocityOffset = offsetDot;
  heap_->checkOut("frco");
  return true;
}

// An absent unit passes; a present one must be positive. subname names the caller in the raised
// error.
bool FrameConversions::checkUnits(std::optional<double> lengthUnit, std::optional<double> timeUnit,
                                  const char* subname) {
  // !(x > 0) also refuses NaN.
  if ((lengthUnit && !(*lengthUnit > 0.0)) || (timeUnit && !(*timeUnit > 0.0))) {
    heap_->raiseError(errc::kInvalidArguments, subname);
    return false;
  }
  return true;
}

// r is taken in the caller's length unit; only the offset is rescaled. With lengthUnit 1000, an
// offset component of 5000 adds 5. The optional m and offset are returned unscaled.
bool FrameConversions::convertFramePosition(const TimeScales& time, const FrameId& from, const FrameId& to,
                                            const Vec3& r, Vec3& rOut, std::optional<double> lengthUnit, Mat3* m,
                                            Vec3* offset) {
  heap_->checkIn("rfcp");
  if (!checkUnits(lengthUnit, std::nullopt, "rfcp")) return false;
  Mat3 mm;
  Vec3 o;
  if (!frameConversion(time, from, to, mm, o)) return false;
  const double scale = lengthUnit ? 1.0 / *lengthUnit : 1.0;
  const Vec3 mr = multiplyMatrixVector(mm, r);
  rOut = {mr[0] + o[0] * scale, mr[1] + o[1] * scale, mr[2] + o[2] * scale};
  if (m != nullptr) *m = mm;
  if (offset != nullptr) *offset = o;
  heap_->checkOut("rfcp");
  return true;
}

// Runs the full position-velocity conversion and keeps only the velocity.
bool FrameConversions::convertFrameVelocity(const TimeScales& time, const FrameId& from, const FrameId& to,
                                            const Vec3& r, const Vec3& v, Vec3& vOut,
                                            std::optional<double> lengthUnit, std::optional<double> timeUnit) {
  heap_->checkIn("rfcv");
  Vec3 rOut;
  Vec3 out;
  if (!checkUnits(lengthUnit, timeUnit, "rfcv")) return false;
  if (!convertFramePV(time, from, to, r, v, rOut, out, lengthUnit, timeUnit)) return false;
  vOut = out;
  heap_->checkOut("rfcv");
  return true;
}

// The rates are per second, so timeUnit, taken as seconds per the caller's time unit, multiplies
// the rate terms. With timeUnit 60, Mdot r per second becomes per minute. The velocity offset is
// scaled by both k and 1/lengthUnit, while Mdot r needs no length scaling because r is already in
// the caller's units.
bool FrameConversions::convertFramePV(const TimeScales& time, const FrameId& from, const FrameId& to,
                                      const Vec3& r, const Vec3& v, Vec3& rOut, Vec3& vOut,
                                      std::optional<double> lengthUnit, std::optional<double> timeUnit) {
  heap_->checkIn("fcpv");
  if (!checkUnits(lengthUnit, timeUnit, "fcpv")) return false;
  Mat3 m;
  Mat3 mDot;
  Vec3 o;
  Vec3 ov;
  if (!frameConversion(time, from, to, m, o, &mDot, &ov)) return false;
  const double scale = lengthUnit ? 1.0 / *lengthUnit : 1.0;
  const double k = timeUnit ? *timeUnit : 1.0;
  const Vec3 mr = multiplyMatrixVector(m, r);
  const Vec3 mv = multiplyMatrixVector(m, v);
  const Vec3 dr = multiplyMatrixVector(mDot, r);
  rOut = {mr[0] + o[0] * scale, mr[1] + o[1] * scale, mr[2] + o[2] * scale};
  vOut = {mv[0] + k * dr[0] + k * ov[0] * scale, mv[1] + k * dr[1] + k * ov[1] * scale,
          mv[2] + k * dr[2] + k * ov[2] * scale};
  heap_->checkOut("fcpv");
  return true;
}

// One line per cell; the leading number is the 1-based position that CellStep.cell refers to.
void FrameConversions::printCells(std::ostream& out) const {
  char line[160];
  for (std::size_t k = 0; k < cells_.size(); ++k) {
    const CellConversion& c = cells_[k];
    std::snprintf(line, sizeof line, "%3d %-20s %5d %5d -> %-20s %5d %5d", static_cast<int>(k + 1),
                  c.from.name.c_str(), c.from.centre, c.from.code, c.to.name.c_str(), c.to.centre, c.to.code);
    out << line << '\n';
  }
}

// Each cached entry is followed by its steps as cell(direction); the WGS84 to GCRF chain traced in
// searchChain prints as "cells:  1(-1)  8(-1)".
void FrameConversions::printConversionCache(std::ostream& out) const {
  char line[160];
  int number = 0;
  for (const CacheEntry& e : cache_) {
    std::snprintf(line, sizeof line, " no %3d: %s (%d, %d) -> %s (%d, %d)", ++number, e.first.name.c_str(),
                  e.first.centre, e.first.code, e.second.name.c_str(), e.second.centre, e.second.code);
    out << line << '\n' << "    cells:";
    for (const CellStep& s : e.steps) {
      std::snprintf(line, sizeof line, " %2d(%+d)", s.cell, s.direction);
      out << line;
    }
    out << '\n';
  }
}

}  // namespace kesta
