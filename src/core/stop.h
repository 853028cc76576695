#pragma once
// Exceptions that end a run. Library code never calls exit(): it prints its
// own lines and throws one of these; main() catches them once and returns
// the carried exit status without printing anything further.

#include <stdexcept>
#include <string>
#include <utility>

#include "kesta/core/error_heap.h"
#include "kesta/core/exit_status.h"
#include "kesta/core/kesta_error.h"

namespace kesta {

// The "plain stop": the routine has already printed its message; the process
// ends with the carried status (0 for a plain stop, non-zero for an error stop).
// `what()` says why the run ended (the reason given where it was thrown), so a
// library caller that catches it can log or show it.
class ProgramStop : public std::exception {
 public:
  explicit ProgramStop(int exitStatus = 0, std::string reason = "run stopped")
      : exitStatus_(exitStatus), reason_(std::move(reason)) {}
  int exitStatus() const noexcept { return exitStatus_; }
  const char* what() const noexcept override { return reason_.c_str(); }

 private:
  int exitStatus_;
  std::string reason_;
};

// A missing or malformed data or input file. The message names the file and
// what was wrong; main() prints it and exits with status 2 (exit_status.h).
// Its catalogue code is errc::kFileReadFailed unless the reader gives the
// code of the fault it found.
class DataFileError : public KestaError {
 public:
  DataFileError(const std::string& path, const std::string& problem, int code = errc::kFileReadFailed)
      : KestaError(code, std::string(), problem, "Error: data file \"" + path + "\": " + problem),
        path_(path) {}
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// The output file of a run cannot be created or written. The message names
// the file; main() prints it and exits with status 2. Catalogue code
// errc::kCannotWriteFile.
class OutputFileError : public KestaError {
 public:
  OutputFileError(const std::string& path, const std::string& problem)
      : KestaError(errc::kCannotWriteFile, std::string(), problem,
                   "Error: output file \"" + path + "\": " + problem),
        path_(path) {}
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// Exit status of main() after a DataFileError or an OutputFileError.
inline constexpr int kDataFileErrorExitStatus = exit_status::kBadDataOrInput;

// An error stop: the routine has printed its message; the process ends with
// a non-zero status (kErrorStopExitStatus), reporting failure to the
// operating system. The attitude operations end this way.
inline constexpr int kErrorStopExitStatus = exit_status::kStoppedByModel;
class ErrorStop : public ProgramStop {
 public:
  explicit ErrorStop(std::string message) : ProgramStop(kErrorStopExitStatus), message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace kesta
