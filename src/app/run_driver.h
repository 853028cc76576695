#pragma once
// The command-line run driver of orbit_prediction: reads and checks the 21
// arguments, builds the grid of output epochs, initialises the satellite and
// prints its report, then drives one prediction.
//
// Every rejected input prints its lines to the console stream and throws
// ProgramStop(0): the process ends with exit status 0 and nothing more.

#include <ostream>
#include <string_view>
#include <vector>

#include "kesta/core/elements.h"
#include "kesta/time/epoch.h"

namespace kesta {

class RunContext;

// Width of the text field each command-line argument is fetched into.
inline constexpr std::size_t kArgumentWidth = 255;

// Longest time the epoch grid may cover: 1000 Julian years, in seconds.
inline constexpr double kMaxGridSpanSeconds = 1000.0 * 365.25 * 86400.0;

// Runs one orbit prediction from the process command line (argv[1..21]).
// Console lines go to `out`, those of the library routines it calls too,
// except the prediction's own lines, which go to the context's console.
// Returns the exit status 0; rejected input ends with a
// ProgramStop carrying status 0.
int runOrbitPrediction(int argc, char** argv, std::ostream& out);
// The same with the data and tables of `context` (its data directory, its
// error heap); the form above uses defaultRunContext().
int runOrbitPrediction(int argc, char** argv, std::ostream& out, RunContext& context);

// Prints the 27 lines of the usage text.
void printUsage(std::ostream& out);

// Fills `epoch` (UTC) from a text "YYYY MM DD HH MM SS.SSS". The text must
// hold numbers of the right kind in the fixed columns 1-4, 6-7, 9-10, 12-13,
// 15-16 (integers) and 18-23 (a finite real); other columns are skipped and
// columns after 23 ignored. Otherwise prints "Error parsing date-time: <text>"
// and "Expected format: YYYY MM DD HH MM SS.SSS" and stops. The six values
// are then read as free-format numbers (create, kind "date"); a text they
// cannot be read from, or a date in the ten days dropped in October 1582,
// stops after create's own lines.
void parseDateTime(std::string_view text, TYPE_T& epoch, std::ostream& out);

// Splits the element text at single blanks into six finite reals: a [km],
// e, i, RAAN, argp, M [deg]. Fewer than five blanks print the format error
// lines, an unreadable token k the value error for position k; both stop.
void parseKeplerElements(std::string_view text, State6& elements, std::ostream& out);

// Number of grid epochs from start to (at least) end with `stepSeconds`:
// ceiling(|D * 86400 / step|) + 1 with D = daysBetween(end, start). Returns
// -1 when the step is 0 or not finite, or the count is not finite, does not
// fit a 32-bit integer, or puts the last epoch at a non-finite second.
int epochGridSize(const TYPE_T& start, const TYPE_T& end, double stepSeconds) noexcept;

// The grid of `size` UTC epochs: epoch 1 is the start, epoch k has the
// start's day and sec = (k - 1) * step + start.sec, rolled to the next day
// numbers upwards only; mjd = sec/86400 + day.
std::vector<TYPE_T> buildEpochGrid(const TYPE_T& start, double stepSeconds, int size);

}  // namespace kesta
