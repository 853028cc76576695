/*
 * Chooses the directory the programs read their data tables from and words the line that explains
 * that choice. chooseDataDirectory tries, in order, kDefaultDataDirectory under the working
 * directory, a non-empty KESTA_DATA_DIR value, then an installed path that exists, and falls back
 * to the first one. The no-argument form gathers the environment value and
 * installedDataDirectory() from the process, and describeDataDirectory turns the chosen source
 * into a reason for error messages.
 */
#include "kesta/app/data_directory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "kesta/context/run_context.h"

namespace kesta {

namespace {

// Appends '/' only when it is missing: "/opt/data" becomes "/opt/data/", while "/opt/data/" and ""
// come back unchanged.
std::string withSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

}  // namespace

DataDirectoryChoice chooseDataDirectory(const char* environmentValue,
                                        const std::string& installedPath) {
  std::error_code error;
  // The error_code overload makes an unreadable path count as "not a directory" instead of
  // throwing; the same object is reused below.
  if (std::filesystem::is_directory(kDefaultDataDirectory, error)) {
    return {kDefaultDataDirectory, DataDirectorySource::kWorkingDirectory};
  }
  // Unlike the installed path, the environment value is not checked for existence, so a wrong
  // value surfaces when the first data file is read; null and "" both count as unset.
  if (environmentValue != nullptr && *environmentValue != '\0') {
    return {withSlash(environmentValue), DataDirectorySource::kEnvironment};
  }
  if (!installedPath.empty() && std::filesystem::is_directory(installedPath, error)) {
    return {withSlash(installedPath), DataDirectorySource::kInstalled};
  }
  // Nothing better: keep the relative directory, whose absence the first
  // data file that is read then reports.
  return {kDefaultDataDirectory, DataDirectorySource::kWorkingDirectory};
}

std::string installedDataDirectory() {
#ifdef KESTA_DATA_DIR_FROM_BIN
  // The running program's own directory, then the data directory relative to
  // it (Linux: /proc/self/exe names the executable).
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // A failed read (no /proc, for instance) gives an empty path, which chooseDataDirectory treats
  // as no installed data.
  if (error || exe.empty()) return {};
  // lexically_normal folds any ".." of the relative part without touching the disk; the result has
  // no trailing '/', which withSlash adds at selection.
  return (exe.parent_path() / KESTA_DATA_DIR_FROM_BIN).lexically_normal().string();
#else
  return {};
#endif
}

DataDirectoryChoice chooseDataDirectory() {
  return chooseDataDirectory(std::getenv("KESTA_DATA_DIR"), installedDataDirectory());
}

std::string describeDataDirectory(const DataDirectoryChoice& choice) {
  const char* reason = "relative to the working directory";
  if (choice.source == DataDirectorySource::kEnvironment) {
    reason = "from KESTA_DATA_DIR, as the working directory holds no KESTA/files/";
  } else if (choice.source == DataDirectorySource::kInstalled) {
    reason = "the installed data, as the working directory holds no KESTA/files/ and "
             "KESTA_DATA_DIR is not set";
  }
  return " Data directory: " + choice.path + " (" + reason + ")";
}

}  // namespace kesta
