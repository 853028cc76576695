/*
 * Gives files unit numbers and keeps their streams. Failures are reported through the error heap,
 * with checkIn, checkOut and raised codes. The registry holds two collections: a list of
 * registered FILE records, and a map from unit to stream connection. openFile checks the file,
 * asks requestUnit for a unit, registers a copy of the record and then connects. closeUnit undoes
 * these steps and deletes temporary files. The text-file utilities do not use the heap: they read
 * and write through their own streams and throw DataFileError on failure.
 */
#include "kesta/core/file_units.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"

namespace kesta {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRequestUnitSubname = "rqfu";
constexpr std::string_view kOpenSubname = "opfi";
constexpr std::string_view kCloseSubname = "clfi";

// Largest unit tried for a base below 10000.
constexpr int kUnitLimit = 9999;
constexpr int kLargeBase = 10000;

// A file name as the 200-character name field holds it: cut, no trailing blanks.
std::string fileName(std::string_view name) {
  // A name longer than FILE::kNameWidth is cut first and its trailing blanks are stripped after,
  // so "a.txt   " becomes "a.txt". Entries and connections are all compared in this form.
  name = name.substr(0, std::min(name.size(), FILE::kNameWidth));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  // The error_code overload keeps filesystem failures from throwing, so an unreadable or empty
  // path counts as missing.
  return !path.empty() && fs::exists(path, ec);
}

// Whether two paths name the same file: the same file on disk when both
// exist, else the same normalised absolute path.
bool samePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent is tried only when both files exist. If it still reports an error, the paths are
  // compared instead.
  if (fileExists(a) && fileExists(b)) {
    const bool same = fs::equivalent(a, b, ec);
    if (!ec) return same;
  }
  // Lexical normalisation makes "dir/./x" equal "dir/x", but links are not resolved on this path.
  const fs::path pa = fs::absolute(a, ec).lexically_normal();
  const fs::path pb = fs::absolute(b, ec).lexically_normal();
  return pa == pb;
}

void checkMatrixShape(int nRow, int nCol, std::size_t size) {
  // Negative sizes are refused before the product is taken, because a negative int cast to size_t
  // would be huge. A 3 x 4 matrix needs exactly 12 values.
  if (nRow < 0 || nCol < 0 ||
      static_cast<std::size_t>(nRow) * static_cast<std::size_t>(nCol) != size) {
    throw std::invalid_argument("matrix of " + std::to_string(size) + " values given for " +
                                std::to_string(nRow) + " x " + std::to_string(nCol));
  }
}

}  // namespace

// ---- FILE -----------------------------------------------------------------------

void FILE::open(FileUnitRegistry& registry) { registry.openFile(*this); }

// ---- registry -------------------------------------------------------------------

FileUnitRegistry::FileUnitRegistry(ErrorHeap& heap, std::ostream& out) : heap_(&heap), out_(&out) {}

// Streams still open are closed; files are kept, temporary ones included
// (only closeUnit deletes).
FileUnitRegistry::~FileUnitRegistry() = default;

// When mayCreate is not given, FILE's default is kept. An error from opening stays pending on the
// heap, so the caller must test pending() before using the unit.
FILE FileUnitRegistry::newFile(std::string_view name, std::optional<bool> mayCreate) {
  FILE file;
  file.name = fileName(name);
  if (mayCreate) file.mayCreate = *mayCreate;
  file.open(*this);
  return file;
}

// Grants the first unit from `base` that no registry entry holds. The fixed
// units of the text-file utilities are not known here.
int FileUnitRegistry::requestUnit(int base) {
  heap_->checkIn(kRequestUnitSubname);
  // The limit counts registry entries. Units connected through connectFixedUnit are not counted.
  if (entries_.size() >= static_cast<std::size_t>(kMaxOpenFiles)) {
    heap_->raiseError(errc::kFileUnitsFull, kRequestUnitSubname);
    return -1;
  }
  // A base below 10000 searches up to 9999; a base of 10000 or more tries only that one unit. For
  // example, base 10000 with unit 10000 already taken raises 4019.
  const int limit = base < kLargeBase ? kUnitLimit : base;
  // Only entries_ is searched, so a unit held only by connectFixedUnit can be granted. connect
  // then refuses it and openFile raises 4003.
  for (int unit = base; unit <= limit; ++unit) {
    bool taken = false;
    for (const FILE& entry : entries_) {
      if (entry.unit == unit) {
        taken = true;
        break;
      }
    }
    if (!taken) {
      heap_->checkOut(kRequestUnitSubname);
      return unit;
    }
  }
  heap_->raiseError(errc::kNoUnitFromBase, kRequestUnitSubname);
  return -1;
}

// Opens the record's file: refuses a file already connected (warning) or
// missing without mayCreate (error 4005), grants a unit, registers a copy of
// the record and connects the unit. A failed connection raises 4003 and
// leaves the registry entry in place.
void FileUnitRegistry::openFile(FILE& file) {
  heap_->checkIn(kOpenSubname);
  const std::string path = fileName(file.name);
  if (connectedByName(path)) {
    heap_->printWarning("Opening an opened file is attempted and will be ignored.", kOpenSubname);
    heap_->checkOut(kOpenSubname);
    return;
  }
  if (!fileExists(path) && !file.mayCreate) {
    heap_->raiseError(errc::kOpenInexistentFile, kOpenSubname);
    return;
  }
  file.unit = requestUnit(file.temporary ? kTemporaryBase : kOrdinaryBase);
  // The heap already holds 4018 or 4019 from requestUnit. Returning without checkOut follows the
  // heap's protocol.
  if (heap_->pending()) return;
  // A copy is stored, so the caller's record and the entry share only the unit written just above.
  entries_.push_back(file);
  if (!connect(file.unit, path, file.mayCreate)) {
    heap_->raiseError(errc::kCannotOpenFile, kOpenSubname);
    return;
  }
  heap_->checkOut(kOpenSubname);
}

// Disconnects the unit and drops its entry; a temporary file is deleted.
void FileUnitRegistry::closeUnit(int unit) {
  heap_->checkIn(kCloseSubname);
  // The connection map, not the entry list, decides whether the unit counts as open.
  const auto connection = connections_.find(unit);
  if (connection == connections_.end()) {
    heap_->printWarning("Closing an unopened file is attempted and will be ignored.",
                        kCloseSubname);
    heap_->checkOut(kCloseSubname);
    return;
  }
  auto entry = entries_.begin();
  while (entry != entries_.end() && entry->unit != unit) ++entry;
  if (entry == entries_.end()) {
    heap_->raiseError(errc::kUnitNotRegistered, kCloseSubname);
    return;
  }
  // Read before erase, because erase invalidates the iterator.
  const bool temporary = entry->temporary;
  entries_.erase(entry);
  // Both the entry and the connection are dropped before the close result is known, so the unit is
  // freed even when closing fails.
  Connection closing = std::move(connection->second);
  connections_.erase(connection);
  // Clearing first keeps an earlier read failure, such as reaching end of file, from being taken
  // as a close failure.
  closing.stream->clear();
  closing.stream->close();
  bool failed = closing.stream->fail();
  if (temporary) {
    std::error_code ec;
    // remove returns false when nothing was deleted, so an already missing temporary file also
    // gives 4004.
    if (!fs::remove(closing.path, ec) || ec) failed = true;
  }
  if (failed) {
    heap_->raiseError(errc::kCannotCloseFile, kCloseSubname);
    return;
  }
  heap_->checkOut(kCloseSubname);
}

// Connects `unit` to the file for sequential text access: read and write
// when allowed, read only for a read-only file; a missing file is created
// when `mayCreate`. Directories are refused.
bool FileUnitRegistry::connect(int unit, const std::string& path, bool mayCreate) {
  // An already connected unit is refused so that its open stream is not replaced.
  if (path.empty() || connections_.count(unit) != 0) return false;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return false;
  auto stream = std::make_unique<std::fstream>();
  if (fileExists(path)) {
    stream->open(path, std::ios::in | std::ios::out);
    // Read-only access is used when the file exists but cannot be opened for writing.
    if (!stream->is_open()) stream->open(path, std::ios::in);
  } else if (mayCreate) {
    // An in|out fstream does not create a missing file; adding trunc makes it create one.
    stream->open(path, std::ios::in | std::ios::out | std::ios::trunc);
  }
  if (!stream->is_open()) return false;
  // writing starts false, so the first output() call reopens the file for writing.
  connections_[unit] = Connection{path, std::move(stream), false};
  return true;
}

bool FileUnitRegistry::connectedByName(const std::string& path) const {
  for (const auto& [unit, connection] : connections_) {
    if (samePath(connection.path, path)) return true;
  }
  return false;
}

bool FileUnitRegistry::isConnected(int unit) const { return connections_.count(unit) != 0; }

std::istream& FileUnitRegistry::input(int unit) {
  const auto it = connections_.find(unit);
  if (it == connections_.end()) {
    throw std::logic_error("unit " + std::to_string(unit) + " is not connected");
  }
  return *it->second.stream;
}

std::ostream& FileUnitRegistry::output(int unit) {
  const auto it = connections_.find(unit);
  if (it == connections_.end()) {
    throw std::logic_error("unit " + std::to_string(unit) + " is not connected");
  }
  Connection& c = it->second;
  // The first output request reopens the file for output only and truncates it, so its contents
  // and read position are lost. Later calls return the same stream.
  if (!c.writing) {
    c.stream->close();
    c.stream->clear();
    c.stream->open(c.path, std::ios::out | std::ios::trunc);
    if (!c.stream->is_open()) {
      throw std::logic_error("unit " + std::to_string(unit) + " (" + c.path +
                             ") cannot be written");
    }
    c.writing = true;
  }
  return *c.stream;
}

bool FileUnitRegistry::connectFixedUnit(int unit, std::string_view path, bool mayCreate) {
  // The path is cut as for named files, so connectedByName compares it in the same form.
  return connect(unit, fileName(path), mayCreate);
}

// Destroying the owned fstream closes the file. Fixed units have no registry entry, so none is
// dropped.
void FileUnitRegistry::disconnectFixedUnit(int unit) { connections_.erase(unit); }

// ---- text-file utilities ----------------------------------------------------------

// Counts the lines that hold a value: one free-format read of a text per
// line, blank lines skipped by the read itself, until a read fails.
int FileUnitRegistry::get_lines_num(std::string_view name) {
  const std::string path = fileName(name);
  if (!fileExists(path)) {
    *out_ << " Warning @subroutine get_lines_num\n";
    *out_ << " File \"" << path << "\" does not exist.\n";
    return 0;
  }
  std::ifstream in(path);  // unit kLineCountUnit
  if (!in.is_open()) throw DataFileError(path, "cannot be opened to count its lines");
  int count = 0;
  std::string item;
  for (;;) {
    try {
      // Any read failure ends the count, end of input included, so lines after a malformed one are
      // not counted.
      fortran::listRead(in, {&item});
    } catch (const fortran::ReadError&) {
      break;
    }
    ++count;
  }
  return count;
}

void FileUnitRegistry::readMatrix(std::string_view name, int nRow, int nCol,
                                  std::span<double> matrix, std::optional<int> nSkip) {
  checkMatrixShape(nRow, nCol, matrix.size());
  const std::string path = fileName(name);
  if (!fileExists(path)) throw DataFileError(path, "file does not exist (matrix to read)");
  std::ifstream in(path);  // unit kReadMatrixUnit
  if (!in.is_open()) throw DataFileError(path, "cannot be opened (matrix to read)");
  std::string skipped;
  // With no nSkip, no header lines are skipped.
  const int skip = nSkip.value_or(0);
  for (int k = 1; k <= skip; ++k) {
    try {
      fortran::listRead(in, {&skipped});
    } catch (const fortran::EndOfInput&) {
      throw DataFileError(path, "end of file while skipping header line " + std::to_string(k) +
                                    " of " + std::to_string(skip));
    } catch (const fortran::ReadError& e) {
      throw DataFileError(path, "header line " + std::to_string(k) + ": " + e.what());
    }
  }
  const auto cols = static_cast<std::size_t>(nCol);
  for (int i = 0; i < nRow; ++i) {
    // Rows are stored one after another: in a 2 x 3 matrix, row 2 is elements 3 to 5.
    const std::span<double> row = matrix.subspan(static_cast<std::size_t>(i) * cols, cols);
    try {
      // One free-format read fills a whole row.
      fortran::listRead(in, {row});
    } catch (const fortran::EndOfInput&) {
      throw DataFileError(path, "end of file in row " + std::to_string(i + 1) + " of " +
                                    std::to_string(nRow) + " (" + std::to_string(nCol) +
                                    " values per row)");
    } catch (const fortran::ReadError& e) {
      throw DataFileError(path, "row " + std::to_string(i + 1) + ": " + e.what());
    }
  }
}

std::vector<double> FileUnitRegistry::readMatrix(std::string_view name, int nRow, int nCol,
                                                 std::optional<int> nSkip) {
  // Negative sizes are checked before the vector is sized. With a negative size, checkMatrixShape
  // always throws here.
  if (nRow < 0 || nCol < 0) checkMatrixShape(nRow, nCol, 0);
  // The vector is zero-filled and then filled by the span overload, which repeats the shape check.
  std::vector<double> matrix(static_cast<std::size_t>(nRow) * static_cast<std::size_t>(nCol), 0.0);
  readMatrix(name, nRow, nCol, matrix, nSkip);
  return matrix;
}

void FileUnitRegistry::writeMatrix(int nRow, int nCol, std::span<const double> matrix,
                                   std::string_view name, std::string_view format) {
  checkMatrixShape(nRow, nCol, matrix.size());
  // The format is parsed once and applied to every row.
  const fortran::Format lineFormat(format);
  const std::string path = fileName(name);
  std::ofstream out(path, std::ios::out | std::ios::trunc);  // unit kWriteMatrixUnit
  if (!out.is_open()) throw DataFileError(path, "cannot be opened for writing (matrix)");
  const auto cols = static_cast<std::size_t>(nCol);
  std::vector<fortran::WriteValue> values(cols);
  for (int i = 0; i < nRow; ++i) {
    for (std::size_t j = 0; j < cols; ++j)
      values[j] = matrix[static_cast<std::size_t>(i) * cols + j];
    // Each record returned for a row is written as a line of its own.
    for (const std::string& record : fortran::formatWriteRecords(lineFormat, values)) {
      out << record << '\n';
    }
  }
  out.flush();
  // The flush comes first, so a failed buffered write shows in the stream state before it is
  // checked.
  if (!out) throw DataFileError(path, "writing the matrix failed");
}

}  // namespace kesta
