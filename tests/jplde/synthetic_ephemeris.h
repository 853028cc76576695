#pragma once
// A small ephemeris file in the JPL binary layout, written by the tests
// themselves: three data records of 16 days, a few bodies with known
// Chebyshev coefficients, so that every interpolated value is known in
// closed form (T_n(tau) = cos(n acos tau)).

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace kesta::testing {

struct SyntheticEphemeris {
  static constexpr int kRecordDoubles = 1018;
  using Record = std::array<double, kRecordDoubles>;

  std::array<std::string, 3> titles{"Synthetic test ephemeris", "Start Epoch: JED=  2451536.5",
                                    "Final Epoch: JED=  2451584.5"};
  std::vector<std::string> names{"DENUM", "AU", "EMRAT"};
  std::vector<double> values{999.0, 149597870.7, 81.3};
  std::array<double, 3> span{2451536.5, 2451584.5, 16.0};
  double au = 149597870.7;  // km per AU (the reader checks physical bounds)
  double emrat = 81.3;      // Earth/Moon mass ratio
  // {first, coefficients, sub-intervals} for Mercury..Pluto, Moon, Sun,
  // nutations (index 11), then librations (index 12).
  std::array<std::array<std::int32_t, 3>, 13> pointers{};
  std::int32_t deNumber = 999;
  std::vector<Record> records;
  // Bytes to keep of the written file (all when negative).
  long truncateTo = -1;

  // The bodies on the file and their coefficient counts and sub-intervals.
  static constexpr int kMercury = 0, kEmb = 2, kMoon = 9, kSun = 10, kNutations = 11,
                       kLibrations = 12;
  static constexpr int components(int index) { return index == kNutations ? 2 : 3; }

  // Coefficient n (1-based) of component j (0-based), sub-interval L of
  // data record r (3-based file record number) of body `index`.
  static double coefficient(int index, int r, int L, int j, int n) {
    const double base = 1000.0 * (index + 1) + 100.0 * r + 10.0 * L + j;
    return (n % 2 == 1 ? base : -base) / (n * n);
  }

  SyntheticEphemeris() {
    pointers[kMercury] = {3, 3, 1};      // 9 doubles: 3..11
    pointers[kEmb] = {12, 4, 2};         // 24 doubles: 12..35
    pointers[kMoon] = {36, 18, 4};       // 216 doubles: 36..251
    pointers[kSun] = {252, 5, 2};        // 30 doubles: 252..281
    pointers[kNutations] = {282, 3, 2};  // 12 doubles: 282..293
    pointers[kLibrations] = {294, 2, 1}; // 6 doubles: 294..299
    for (int r = 3; r <= 5; ++r) {
      Record rec{};
      rec[0] = span[0] + (r - 3) * span[2];
      rec[1] = rec[0] + span[2];
      for (int index = 0; index < 13; ++index) {
        const auto [first, c, k] = pointers[index];
        if (c == 0) continue;
        const int m = components(index);
        for (int L = 1; L <= k; ++L)
          for (int j = 0; j < m; ++j)
            for (int n = 1; n <= c; ++n)
              rec[first - 1 + (n - 1) + c * j + c * m * (L - 1)] = coefficient(index, r, L, j, n);
      }
      records.push_back(rec);
    }
  }

  void write(const std::filesystem::path& path) const {
    std::vector<char> bytes(8144 * (2 + records.size()), 0);
    auto put = [&](std::size_t offset, const void* data, std::size_t n) {
      std::memcpy(bytes.data() + offset, data, n);
    };
    auto putText = [&](std::size_t offset, const std::string& text, std::size_t width) {
      std::string padded = text;
      padded.resize(width, ' ');
      put(offset, padded.data(), width);
    };
    for (std::size_t i = 0; i < 3; ++i) putText(84 * i, titles[i], 84);
    const auto nConst = static_cast<std::int32_t>(names.size());
    for (std::size_t i = 0; i < names.size() && i < 400; ++i) putText(252 + 6 * i, names[i], 6);
    put(2652, span.data(), 24);
    put(2676, &nConst, 4);
    put(2680, &au, 8);
    put(2688, &emrat, 8);
    for (std::size_t i = 0; i < 12; ++i) put(2696 + 12 * i, pointers[i].data(), 12);
    put(2840, &deNumber, 4);
    put(2844, pointers[12].data(), 12);
    for (std::size_t i = 400; i < names.size(); ++i) putText(2856 + 6 * (i - 400), names[i], 6);
    put(8144, values.data(), 8 * values.size());
    for (std::size_t r = 0; r < records.size(); ++r) put(8144 * (2 + r), records[r].data(), 8144);
    if (truncateTo >= 0) bytes.resize(static_cast<std::size_t>(truncateTo));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

// Chebyshev polynomial T_m(tau) and its derivative, from the closed forms.
inline double chebyshevT(int m, double tau) { return std::cos(m * std::acos(tau)); }
inline double chebyshevTDerivative(int m, double tau) {
  if (tau == 1.0) return m * m;
  if (tau == -1.0) return (m % 2 == 0 ? -1.0 : 1.0) * m * m;
  const double theta = std::acos(tau);
  return m * std::sin(m * theta) / std::sin(theta);
}

// A scratch directory removed with its contents at the end of the scope.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("kesta_jplde_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kesta::testing
