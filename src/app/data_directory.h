#pragma once
// Where the programs find their data directory.
//
// The programs read "KESTA/files/" relative to the working directory. When
// that directory does not exist there, they use the directory named by the
// environment variable KESTA_DATA_DIR, and failing that the data directory
// installed with the programs (share/kesta/files under the install prefix)
// when it exists, so an installed program works from any directory. Library callers choose
// the directory per run context instead (RunContext's second argument).

#include <string>

namespace kesta {

enum class DataDirectorySource {
  kWorkingDirectory = 1,  // "KESTA/files/" under the working directory
  kEnvironment = 2,       // $KESTA_DATA_DIR
  kInstalled = 3,         // the installed data directory
};

struct DataDirectoryChoice {
  std::string path;  // ends in '/'
  DataDirectorySource source = DataDirectorySource::kWorkingDirectory;
};

// The choice described above. `environmentValue` is the value of
// KESTA_DATA_DIR (null when unset) and `installedPath` the installed data
// directory (empty when the programs were not built for installation); the
// one-argument-free form reads both from the process.
DataDirectoryChoice chooseDataDirectory(const char* environmentValue,
                                        const std::string& installedPath);
DataDirectoryChoice chooseDataDirectory();

// A line saying which directory is used and why, for messages about a
// missing data file: " Data directory: <path> (<reason>)".
std::string describeDataDirectory(const DataDirectoryChoice& choice);

// The data directory that installation puts beside the running program
// (<prefix>/share/kesta/files/ for a program in <prefix>/bin), whether or not
// it exists; empty where it cannot be told.
std::string installedDataDirectory();

}  // namespace kesta
