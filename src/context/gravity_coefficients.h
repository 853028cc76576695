#pragma once
// The Earth's gravity-field coefficients: an immutable table of fully
// normalized C̄nm, S̄nm to degree and order 50, and the readers of the two
// coefficient-file layouts. The field evaluation that uses them is in
// forces/gravity.h.

#include <array>
#include <string>

namespace kesta {

// Highest degree (and order) held in a coefficient table.
inline constexpr int kGravityMaxDegree = 50;

// Fully normalized coefficients C̄nm, S̄nm for 0 <= m <= n <= 50. Entries
// not read from a file stay 0. Immutable once built; build one with
// load_gravity_model1 / load_gravity_model2, or start from the all-zero
// table and set entries (tests).
class GravityCoefficients {
 public:
  struct Pair {
    double C;
    double S;
  };
  // Number of (n, m) pairs held: degrees 0 … 50, orders 0 … n.
  static constexpr int kPairs = (kGravityMaxDegree + 1) * (kGravityMaxDegree + 2) / 2;

  // All coefficients zero.
  GravityCoefficients() = default;

  // C̄nm and S̄nm for 0 <= m <= n <= 50 (not checked in release builds).
  double C(int n, int m) const { return pairs_[index(n, m)].C; }
  double S(int n, int m) const { return pairs_[index(n, m)].S; }

  // Sets one pair, 0 <= m <= n <= 50; for building tables in code.
  void set(int n, int m, double cnm, double snm) { pairs_[index(n, m)] = {cnm, snm}; }

  // All pairs in the order (0,0), (1,0), (1,1), (2,0), …, that is (n, m) at
  // n(n + 1)/2 + m: the layout the field evaluation walks through.
  const Pair* pairs() const noexcept { return pairs_.data(); }

 private:
  static int index(int n, int m) { return n * (n + 1) / 2 + m; }
  std::array<Pair, kPairs> pairs_{};
};

// Reads a model-1 coefficient file: no header, 1323 records in the fixed
// order n = 2 … 50 and, within a degree, m = 0 … n. Each record is one
// line read free-format as four items n, m, C̄nm, S̄nm (further items on the
// line are ignored, blank lines skipped). The position of the record
// decides which (n, m) it fills, and the line's own n and m must agree with
// it. Degrees 0 and 1 stay 0.
// Throws DataFileError naming the file for a missing file, a file that ends
// early, and naming also the line for a line that is not four numbers or
// whose n m differ from the degree and order of its position.
GravityCoefficients load_gravity_model1(const std::string& path);

// Reads a model-2 pair of files: the zonal file holds 50 records, record k
// starting with C̄k,0 (the rest of its line is ignored); the tesseral file
// holds records for n = 1 … 50, m = 1 … n (1275 records), each starting with
// C̄nm, S̄nm. Degree-1 values are stored but never enter the field.
// Throws DataFileError naming the file as load_gravity_model1 does.
GravityCoefficients load_gravity_model2(const std::string& zonalPath, const std::string& tesseralPath);

}  // namespace kesta
