/*
 * Draws a one-line progress counter on a stream, overwriting it in place with a carriage return
 * and erasing it with an escape sequence on finish. The destructor calls finish, so a drawn line
 * is cleared when the reporter goes away.
 */
#include "kesta/core/progress.h"

#include <unistd.h>

#include <utility>

namespace kesta {

ProgressReporter::ProgressReporter(std::string label, long total)
    : ProgressReporter(std::move(label), total, isatty(fileno(stderr)) == 1, stderr) {}

ProgressReporter::ProgressReporter(std::string label, long total, bool enabled, std::FILE* stream)
    : label_(std::move(label)), total_(total), enabled_(enabled && total > 0), stream_(stream) {}

ProgressReporter::~ProgressReporter() { finish(); }

void ProgressReporter::update(long done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // This throttles redraws to one per 100 ms; the first draw and any call with done at or past
  // total always pass.
  if (drawn_ && done < total_ && now - last_ < std::chrono::milliseconds(100)) return;
  last_ = now;
  drawn_ = true;
  const double percent = 100.0 * static_cast<double>(done) / static_cast<double>(total_);
  std::fprintf(stream_, "\r %s: %ld / %ld (%5.1f %%)", label_.c_str(), done, total_, percent);
  std::fflush(stream_);
}

void ProgressReporter::finish() {
  if (!enabled_ || !drawn_) return;
  std::fprintf(stream_, "\r\033[K");
  std::fflush(stream_);
  drawn_ = false;
}

}  // namespace kesta
