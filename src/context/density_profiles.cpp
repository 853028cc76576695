// Density-profile files: the reader and the per-directory cache.
#include "kesta/context/density_profiles.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "kesta/core/fortran_io.h"
#include "kesta/core/stop.h"

namespace kesta {

namespace {

// Removes trailing blanks, tabs and a carriage return.
std::string_view trimRight(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// ---- profile file ----------------------------------------------------------

// Reads every line as one free-format record (label, density, scale height)
// and checks it; see atmosphere.h.
DensityProfileFile::DensityProfileFile(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_);
  if (!in) throw DataFileError(path_, "cannot be opened");

  constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
  std::string line;
  std::size_t lineNumber = 0;
  std::size_t blankLine = 0;  // first blank line seen, 0 if none
  while (std::getline(in, line)) {
    ++lineNumber;
    const std::string_view text = trimRight(line);
    if (text.find_first_not_of(" \t") == std::string_view::npos) {
      if (blankLine == 0) blankLine = lineNumber;
      continue;
    }
    const std::string where = "line " + std::to_string(lineNumber);
    if (blankLine != 0) {
      throw DataFileError(path_,
                          "line " + std::to_string(blankLine) + ": blank line between records");
    }
    std::string label;
    DensityRecord record{kUnset, kUnset};
    const char* field = nullptr;
    try {
      fortran::listRead(text, {&label, &record.density, &record.scaleHeightKm});
    } catch (const fortran::ReadError& error) {
      field = std::isnan(record.density) ? "density" : "scale height";
      const bool missing = dynamic_cast<const fortran::EndOfInput*>(&error) != nullptr;
      throw DataFileError(
          path_, where + ", field " + field +
                     (missing ? ": missing" : ": unreadable (" + std::string(error.what()) + ")"));
    }
    if (std::isnan(record.density))
      field = "density";
    else if (std::isnan(record.scaleHeightKm))
      field = "scale height";
    // An item left unset by a slash, or read as NaN.
    if (field != nullptr)
      throw DataFileError(path_, where + ", field " + field + ": missing or not a number");
    if (!std::isfinite(record.density) || record.density < 0.0) {
      throw DataFileError(path_, where + ", field density: not a finite non-negative value");
    }
    if (!std::isfinite(record.scaleHeightKm) || record.scaleHeightKm <= 0.0) {
      throw DataFileError(path_, where + ", field scale height: not a finite positive value");
    }
    records_.push_back(record);
  }
  if (records_.empty()) throw DataFileError(path_, "holds no density record");
}

// Record k - 2 (the first for k <= 3), or an error naming the file.
const DensityRecord& DensityProfileFile::recordForLevel(int k) const {
  const long long number = k <= 3 ? 1 : static_cast<long long>(k) - 2;
  if (number > static_cast<long long>(records_.size())) {
    throw DataFileError(path_, "has " + std::to_string(records_.size()) +
                                   " records; the level of " + std::to_string(10LL * k) +
                                   " km needs record " + std::to_string(number));
  }
  return records_[static_cast<std::size_t>(number - 1)];
}

// ---- cache -------------------------------------------------------------------

// A failed read is not kept: the next request reads the file again (and
// fails again), so a file appearing later is taken.
std::shared_ptr<const DensityProfileFile> DensityProfileCache::file(const std::string& path) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  auto found = files_.find(path);
  if (found != files_.end()) return found->second;
  auto loaded = std::make_shared<const DensityProfileFile>(path);
  files_.emplace(path, loaded);
  return loaded;
}

std::size_t DensityProfileCache::size() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return files_.size();
}

}  // namespace kesta
