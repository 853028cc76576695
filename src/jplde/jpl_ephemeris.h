#pragma once
// Reader of a JPL Development Ephemeris in JPL's binary layout: a header
// record, a record of constant values, then fixed records of Chebyshev
// coefficients, each record 1018 little-endian doubles (8144 bytes).
//
// Body numbers (target and centre): 1..9 Mercury..Pluto, 10 Moon, 11 Sun,
// 12 solar-system barycentre, 13 Earth-Moon barycentre; as targets only,
// 14 nutations and 15 lunar librations.
//
// Results are in AU and AU/day in the ephemeris' own frame (the axes of
// J2000), or in km and km/s once setDEUnits(true) has been called.
// Dates are Julian Dates in the ephemeris' time scale (TDB).

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class ErrorHeap;

// Position then velocity of one body (or the four nutation values and two
// zeros, or three libration angles and their rates).
using StateVector6 = std::array<double, 6>;

// Where a body's coefficients sit in a data record: the 1-based index of
// the first coefficient, the coefficients per component and the number of
// sub-intervals the record is cut into. No coefficients means the body is
// not on the file.
struct DEPointer {
  int first = 0;
  int coefficients = 0;
  int subintervals = 0;
  bool hasCoefficients() const noexcept { return coefficients > 0; }
};

// The header record and the constant values, as read from the file.
struct DEHeader {
  static constexpr int kNamesInFirstBlock = 400;

  std::array<std::string, 3> titles;  // trailing blanks removed
  std::vector<std::string> names;     // nConst names, trailing blanks removed
  std::array<double, 3> span{};       // start JD, end JD, days per data record
  int nConst = 0;
  double au = 0.0;     // km per AU
  double emrat = 0.0;  // Earth/Moon mass ratio
  // Bodies 1 to 11 (Mercury..Pluto, Moon, Sun) and the nutations (index 11).
  std::array<DEPointer, 12> pointers{};
  int deNumber = 0;
  DEPointer librationPointer;
  // The values of record 2: nConst of them when nConst > 400, else 400.
  std::vector<double> values;
  // Highest record number a date in the span can use (a date at the span
  // end uses the record that ends there).
  int lastDataRecord = 0;

  double startJd() const noexcept { return span[0]; }
  double endJd() const noexcept { return span[1]; }
  double intervalDays() const noexcept { return span[2]; }
};

// Reads and checks the header and constant records of the ephemeris file at
// `path` (the checks listed at JplEphemeris). Throws DataFileError naming the
// file. The second form reads from the start of an open file.
std::shared_ptr<const DEHeader> readDEHeader(const std::string& path);
std::shared_ptr<const DEHeader> readDEHeader(const std::string& path, std::FILE* file);

// Splits x into a whole part truncated toward zero and a fraction; for a
// negative x with a non-zero fraction the whole part is lowered by 1 and the
// fraction raised by 1, so the fraction lies in [0, 1).
struct SplitDate {
  double whole;
  double fraction;
};
SplitDate splitJD(double x) noexcept;

// The open ephemeris file with its header, its last data record and the
// settings of the reader (units, barycentric flag, settings-check flag).
//
// The file is opened and its header validated on first use (or by open()).
// A data record is read from disk only when a date falls in another record
// than the last one read; the Chebyshev polynomial values are kept between
// calls and recomputed only when the local time changes.
//
// Failures: a missing, short or inconsistent file throws DataFileError
// naming the file: at open, a header whose span is not a whole number of
// records, whose AU or Earth/Moon mass ratio is outside physical bounds or
// whose pointers do not tile the record; at use, a data record whose own
// dates differ from those the header gives it or that holds a value that is
// not finite, and a body asked of PVDE that the file does not carry. A date outside the span, an unreadable data record and
// nutations or librations asked of a file that lacks them print their line
// on the message stream and throw ProgramStop{0}. Body numbers outside the
// domain throw std::invalid_argument.
//
// Not thread-safe: every call changes the buffered record and work arrays.
class JplEphemeris {
 public:
  static constexpr int kRecordDoubles = 1018;
  static constexpr int kRecordBytes = 8144;
  static constexpr int kMaxCoefficients = 18;

  // Where the header of the first use comes from: read once elsewhere (a
  // data context) and shared. May throw DataFileError.
  using HeaderSource = std::function<std::shared_ptr<const DEHeader>()>;

  // Nothing is read until first use. Messages go to `messages`.
  JplEphemeris(std::string path, std::ostream& messages);
  // The same, the header taken from `headerSource` on first use instead of
  // being read here; the data records are read from `path`.
  JplEphemeris(std::string path, HeaderSource headerSource, std::ostream& messages);
  ~JplEphemeris();
  JplEphemeris(const JplEphemeris&) = delete;
  JplEphemeris& operator=(const JplEphemeris&) = delete;

  // Opens the file and reads and checks records 1 and 2, if not done yet.
  void open();
  bool isOpen() const noexcept { return file_ != nullptr; }
  const std::string& path() const noexcept { return path_; }
  // The header and constants (opens the file if needed).
  const DEHeader& header();

  // Target relative to centre at the Julian Date jd. When target equals
  // centre, pv is left as it was.
  void PVDE(double jd, int target, int centre, StateVector6& pv);
  // The same for the date jd1 + jd2 (the two parts keep full precision).
  // A first part of exactly 0 makes the state computation only open the
  // file, as in JPL's reader: no body is interpolated, so the result is
  // zeros, except that the Sun (body 11) is taken as the barycentric Sun
  // kept from the last date computed (zeros before any).
  void PVDE2(double jd1, double jd2, int target, int centre, StateVector6& pv);

  // Interpolated states at jd1 + jd2 of the bodies in `list` (entries 1..10
  // bodies 1..10, 11 nutations, 12 librations; 0 not wanted, 1 position,
  // 2 position and velocity). States go to slots 1..10 (index 0..9) and
  // the librations to slot 11; slots not asked for are left as they were,
  // and velocities of position-only entries are set to 0. Planets are
  // heliocentric unless barycentric(); the Moon stays geocentric. A call
  // with jd1 exactly 0 only opens the file.
  void STATE(double jd1, double jd2, const std::array<int, 12>& list,
             std::array<StateVector6, 13>& states, std::array<double, 4>& nutation);

  // Constant names and values (nConst of each), the span, and nConst.
  void constDE(std::vector<std::string>& names, std::vector<double>& values,
               std::array<double, 3>& span, int& n);

  // Kilometres and km/s instead of AU and AU/day for later results.
  void setDEUnits(bool useKm) noexcept { useKm_ = useKm; }
  bool useKm() const noexcept { return useKm_; }
  // Planet states of STATE stay barycentric instead of heliocentric.
  void setBarycentric(bool barycentric) noexcept { barycentric_ = barycentric; }
  bool barycentric() const noexcept { return barycentric_; }

  // Settings checks for library users; errors go to `heap` (codes 4010 to
  // 4017, 4021). They check the values passed, not this reader's own file.
  // A successful initDE marks the ephemeris initialised.
  void initDE(ErrorHeap& heap, std::string_view fileName, int recordLengthUnit,
              std::optional<int> KSIZE, std::optional<int> FSIZER);
  void SetDE2(ErrorHeap& heap, std::string_view fileName, int deNumber);
  // PVDE after a check that initDE has succeeded (error 4017 otherwise,
  // pv not written).
  void checkedPVDE(ErrorHeap& heap, double jd, int target, int centre, StateVector6& pv);
  bool initialised() const noexcept { return initialised_; }

  // Diagnostics: number of data records read from disk so far, and the
  // record number held in the buffer (0 before the first).
  long recordReads() const noexcept { return recordReads_; }
  int lastRecord() const noexcept { return lastRecord_; }
  // Barycentric Sun of the last STATE call (scaled to the current units).
  const StateVector6& sunState() const noexcept { return sunState_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* f) const noexcept;
  };

  void readDataRecord(int record, double jd1, double jd2);
  // Throws DataFileError when the record just read into buffer_ has other
  // dates than the header gives it, or a value that is not finite.
  void checkDataRecord(int record);
  // Throws DataFileError when the body of pointers[index] is not on the file.
  void requireBody(int index) const;
  // Chebyshev interpolation of one body at normalised time t in [0, 1]:
  // writes m positions to out[0..m-1] and, for derivativeFlag 2, m rates
  // (per `timeSpan`) to out[m..2m-1].
  void chebyInterp(const DEPointer& pointer, double t, double timeSpan, int m,
                   int derivativeFlag, double* out);
  [[noreturn]] void stopOutsideSpan(double jd1, double jd2);

  std::string path_;
  std::ostream* messages_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  HeaderSource headerSource_;
  std::shared_ptr<const DEHeader> header_;
  std::array<double, kRecordDoubles> buffer_{};
  int lastRecord_ = 0;
  long recordReads_ = 0;
  bool useKm_ = false;
  bool barycentric_ = false;
  bool initialised_ = false;
  StateVector6 sunState_{};
  // Chebyshev work: values P and derivatives V, how many are filled, and
  // the local time they belong to.
  std::array<double, kMaxCoefficients> chebyP_{};
  std::array<double, kMaxCoefficients> chebyV_{};
  int chebyPFilled_ = 0;
  int chebyVFilled_ = 0;
  double chebyTau_ = 0.0;
  bool chebyValid_ = false;
};

}  // namespace kesta
