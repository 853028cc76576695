#pragma once
// Progress of a long job (a catalogue, a scenario) on standard error, and
// only when standard error is a terminal: standard output carries the
// program's own fixed lines and is never touched.

#include <chrono>
#include <cstdio>
#include <string>

namespace kesta {

class ProgressReporter {
 public:
  // `label` names the job ("satellites", "records"); `total` is the number of
  // steps (0 or less: no progress is shown). `enabled` defaults to "standard
  // error is a terminal".
  ProgressReporter(std::string label, long total);
  ProgressReporter(std::string label, long total, bool enabled, std::FILE* stream);
  ~ProgressReporter();
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // Records that `done` steps are complete; redraws at most ten times a
  // second and at the last step.
  void update(long done);
  // Clears the line (called by the destructor).
  void finish();

  bool enabled() const noexcept { return enabled_; }

 private:
  std::string label_;
  long total_;
  bool enabled_;
  std::FILE* stream_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace kesta
