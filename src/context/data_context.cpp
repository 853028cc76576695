/*
 * Implements the lazily loaded tables of DataContext: each accessor passes a loader lambda to its
 * LoadOnce member, which runs it at most once and keeps either the table or the thrown exception.
 * Paths are plain concatenations of the directory and a file name. loadAll touches each accessor
 * in turn to force the loads early.
 */
#include "kesta/context/data_context.h"

#include <ostream>
#include <streambuf>
#include <utility>

#include "kesta/jplde/jpl_ephemeris.h"
#include "kesta/orientation/orientation.h"

namespace kesta {

namespace {

// A stream that drops what it is given, for loads without a message stream.
class DiscardBuffer final : public std::streambuf {
 protected:
  // Returns not_eof for any character, so the stream never sees a write failure and keeps
  // accepting output.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  // Reports all n characters as written while storing none of them.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

// Plain concatenation with no separator added: "KESTA/files/" + "leap.txt" gives
// "KESTA/files/leap.txt".
std::string defaultDataFile(std::string_view name) {
  std::string path = kDefaultDataDirectory;
  path += name;
  return path;
}

DataContext::DataContext(std::string dataDirectory, std::ostream* loadMessages)
    : dataDirectory_(std::move(dataDirectory)), loadMessages_(loadMessages) {}

DataContext::~DataContext() = default;

std::string DataContext::dataFile(std::string_view name) const {
  std::string path = dataDirectory_;
  path += name;
  return path;
}

const LoadedEarthOrientation& DataContext::earthOrientation() const {
  // Loads the EOP and leap-second files together, sending reader warnings to loadMessages_ when it
  // is set.
  return *earthOrientation_.get([this] {
    if (loadMessages_ != nullptr) {
      return std::make_shared<const LoadedEarthOrientation>(loadEarthOrientationFiles(
          dataFile(data_file::kEarthOrientation), dataFile(data_file::kLeapSeconds), *loadMessages_));
    }
    // The discarding buffer and stream are locals, so they exist only for the duration of this one
    // load.
    DiscardBuffer discard;
    std::ostream nowhere(&discard);
    return std::make_shared<const LoadedEarthOrientation>(loadEarthOrientationFiles(
        dataFile(data_file::kEarthOrientation), dataFile(data_file::kLeapSeconds), nowhere));
  });
}

const std::shared_ptr<const NutationCoefficients>& DataContext::sharedNutation() const {
  return nutation_.get(
      [this] { return std::make_shared<const NutationCoefficients>(dataFile(data_file::kNutation)); });
}

const std::shared_ptr<const GravityCoefficients>& DataContext::sharedGravity() const {
  return gravity_.get([this] {
    return std::make_shared<const GravityCoefficients>(load_gravity_model1(dataFile(data_file::kGravity)));
  });
}

const std::shared_ptr<const DEHeader>& DataContext::planetaryHeader() const {
  return planetaryHeader_.get([this] { return readDEHeader(planetaryEphemerisFile()); });
}

PlanetarySpan DataContext::planetarySpan() const {
  // Loads the header on first use and rethrows a stored load failure, so this call can throw
  // DataFileError.
  const DEHeader& header = *planetaryHeader();
  return {header.startJd(), header.endJd()};
}

std::optional<EopValues> DataContext::eop(double mjdUtc) const {
  const LoadedEarthOrientation& tables = earthOrientation();
  return eopValuesAt(*tables.eop, *tables.leap, mjdUtc);
}

std::optional<std::int32_t> DataContext::taiMinusUtc(double mjdUtc) const {
  return taiMinusUtcAt(leapSeconds(), mjdUtc);
}

// Loads run in this order, and the first failure throws, so the later tables are not attempted by
// this call.
void DataContext::loadAll() const {
  earthOrientation();
  sharedNutation();
  sharedGravity();
  planetaryHeader();
}

}  // namespace kesta
