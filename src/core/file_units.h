#pragma once
// File units: small positive numbers that stand for an open file. The
// registry hands out unused units (from 100 for ordinary files, from 300 for
// temporary files, which are deleted when closed), opens a named file on
// such a unit, keeps a copy of its record and closes it again. Every
// registry operation takes part in the error heap: "rqfu" (requestUnit),
// "opfi" (open), "clfi" (closeUnit).
//
// Three text-file utilities work on fixed units outside the registry:
// get_lines_num (unit 372), writeMatrix (801) and readMatrix (802).
//
// A unit maps to a std::fstream owned by the registry; readers and writers
// reach it through input(unit) and output(unit).
//
// Note: inside namespace kesta the name FILE is this record; code there that
// needs the C library's stream type writes std::FILE.
//
// Not thread-safe. Each run context owns one (context/run_context.h);
// tests construct their own with an error heap and output stream of their
// choice.

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kesta/core/error_heap.h"

namespace kesta {

class FileUnitRegistry;

// A file to be reached through a unit. Polymorphic: `open` is its one
// overridable operation.
class FILE {
 public:
  static constexpr std::size_t kNameWidth = 200;

  FILE() = default;
  FILE(const FILE&) = default;
  FILE& operator=(const FILE&) = default;
  virtual ~FILE() = default;

  int unit = -1;           // unit number once opened
  std::string name;        // path relative to the working directory, no trailing blanks
  bool mayCreate = false;  // a missing file is created ("unknown") instead of refused ("old")
  bool temporary = false;  // unit from 300 instead of 100; the file is deleted on close

  // Opens the file on a unit granted by `registry` and sets `unit`. On
  // failure an error is left pending in the registry's error heap (4005
  // missing file, 4018/4019 no unit, 4003 the system refused), or a warning
  // is printed when the file is already connected (the record is unchanged).
  virtual void open(FileUnitRegistry& registry);
};

// The registry of open file units.
class FileUnitRegistry {
 public:
  static constexpr int kMaxOpenFiles = 100;
  static constexpr int kOrdinaryBase = 100;
  static constexpr int kTemporaryBase = 300;
  static constexpr int kLineCountUnit = 372;
  static constexpr int kWriteMatrixUnit = 801;
  static constexpr int kReadMatrixUnit = 802;

  // Errors go to `heap`; the free-form lines of get_lines_num go to `out`.
  FileUnitRegistry(ErrorHeap& heap, std::ostream& out);
  FileUnitRegistry(const FileUnitRegistry&) = delete;
  FileUnitRegistry& operator=(const FileUnitRegistry&) = delete;
  ~FileUnitRegistry();

  // A record for `name` (trailing blanks dropped, cut at 200 characters),
  // with mayCreate when given, opened on this registry.
  FILE newFile(std::string_view name, std::optional<bool> mayCreate = std::nullopt);

  // The open operation of FILE (used by FILE::open).
  void openFile(FILE& file);

  // The first unit from `base` upward that no registry entry holds; the
  // candidates end at 9999 for a base below 10000, else at the base itself.
  // Error 4018 when 100 files are registered, 4019 when no candidate is free
  // (the result is then -1).
  int requestUnit(int base);

  // Closes the unit and removes its entry (deleting a temporary file). A
  // unit that is not connected gives a warning; a connected unit without an
  // entry gives error 4020; a failed close or deletion error 4004.
  void closeUnit(int unit);

  // Stream of a connected unit for reading. Throws std::logic_error when
  // the unit is not connected.
  std::istream& input(int unit);
  // Stream of a connected unit for writing. The first call replaces the
  // file's content (as a sequential write from the start of a file does).
  // Throws std::logic_error when the unit is not connected or cannot be
  // written.
  std::ostream& output(int unit);

  bool isConnected(int unit) const;
  // Copies of the records in the order in which they were opened.
  const std::vector<FILE>& entries() const noexcept { return entries_; }

  // Connects a unit outside the registry, as readers with their own fixed
  // units do; closeUnit refuses it (error 4020), disconnectFixedUnit
  // releases it. Returns false when the file cannot be opened.
  bool connectFixedUnit(int unit, std::string_view path, bool mayCreate);
  void disconnectFixedUnit(int unit);

  // Number of lines of the file that hold at least one value (blank lines
  // are not counted). A missing file prints a warning and counts 0.
  int get_lines_num(std::string_view fileName);

  // Reads nRow rows of nCol numbers (row-major into `matrix`, which must
  // hold nRow * nCol values) with free-format reads: each row starts on a
  // new line and may continue on the following ones; values beyond nCol on
  // a row's last line are ignored. nSkip non-blank lines are passed over
  // first. Throws DataFileError naming the file for a missing file, an end
  // of file before the last row is complete, or a value that is not a
  // number; std::invalid_argument when `matrix` has the wrong size.
  void readMatrix(std::string_view fileName, int nRow, int nCol, std::span<double> matrix,
                  std::optional<int> nSkip = std::nullopt);
  std::vector<double> readMatrix(std::string_view fileName, int nRow, int nCol,
                                 std::optional<int> nSkip = std::nullopt);

  // Writes nRow rows of nCol values (row-major) with the format text, one
  // formatted write per row (a row longer than the format takes several
  // lines). Replaces the file. Throws fortran::FormatError for an unusable
  // format, DataFileError when the file cannot be written,
  // std::invalid_argument when `matrix` has the wrong size.
  void writeMatrix(int nRow, int nCol, std::span<const double> matrix, std::string_view fileName,
                   std::string_view format);

 private:
  struct Connection {
    std::string path;
    std::unique_ptr<std::fstream> stream;
    bool writing = false;
  };
  bool connect(int unit, const std::string& path, bool mayCreate);
  bool connectedByName(const std::string& path) const;

  ErrorHeap* heap_;
  std::ostream* out_;
  std::vector<FILE> entries_;
  std::map<int, Connection> connections_;
};

}  // namespace kesta
