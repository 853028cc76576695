#pragma once
// Density-profile files of the tabulated atmosphere (forces/atmosphere.h):
// one file per geomagnetic index Ap and solar flux F10.7 table value,
// listing for each 10 km of altitude a label, the density and the density
// scale height in km.

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kesta {

// One record of a profile file: density (kg/m^3) and scale height (km).
struct DensityRecord {
  double density = 0.0;
  double scaleHeightKm = 0.0;
};

// A profile file, read and checked whole on construction, read-only after.
// Each line is one record read free-format: a label of up to 10 characters
// (discarded), the density (>= 0) and the scale height in km (> 0); items
// after the third are ignored. Blank lines after the last record are allowed.
// Throws DataFileError naming the file, and the line and field where one is
// wrong, when the file cannot be opened, holds no record, or a record lacks
// a field or holds an unreadable or out-of-range value.
class DensityProfileFile {
 public:
  explicit DensityProfileFile(std::string path);

  const std::string& path() const noexcept { return path_; }
  std::size_t recordCount() const noexcept { return records_.size(); }

  // The record for the level 10k km: record number k - 2 counting from 1, the
  // first record for k <= 3 (the file starts at 30 km). Throws DataFileError
  // naming the file when it has too few records for that level.
  const DensityRecord& recordForLevel(int k) const;

 private:
  std::string path_;
  std::vector<DensityRecord> records_;
};

// The profile files read so far, by path: each read once, on its first
// request, and shared (immutable) by every satellite and thread that picks
// it. Part of a data context; safe to use from several threads at once (a
// mutex guards the map; a file is read under it).
class DensityProfileCache {
 public:
  DensityProfileCache() = default;
  DensityProfileCache(const DensityProfileCache&) = delete;
  DensityProfileCache& operator=(const DensityProfileCache&) = delete;

  // The file at `path`, read on first request (throws DataFileError as
  // DensityProfileFile does; a failed read is tried again on the next request).
  std::shared_ptr<const DensityProfileFile> file(const std::string& path) const;
  // Number of files read so far.
  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::shared_ptr<const DensityProfileFile>> files_;
};

}  // namespace kesta
