/*
 * Runs the prediction of a list of satellites on worker threads and writes their console text in
 * list order. predictSatellites checks the grid count and gives predictList a function that
 * returns satellite k's epoch grid. predictList starts the workers, or runs a single one in the
 * calling thread. Each worker takes indices from a shared atomic counter and stores, per index,
 * the captured console text and any exception in an Outcome. Only after every worker has been
 * joined does predictList write the texts and rethrow the first stored exception.
 */
#include "kesta/satellite/satellite_list.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "kesta/context/run_context.h"

namespace kesta {

namespace {

// What one satellite's prediction left behind.
struct Outcome {
  // Text written during this satellite's prediction only, because the worker empties its stream
  // after each satellite.
  std::string console;
  std::exception_ptr error;
};

// Predicts satellites taken from `next` until none are left, in a run
// context of this thread over `data`.
void work(const std::shared_ptr<const DataContext>& data, std::span<TYPE_SATELLITE> satellites,
          const std::function<std::span<const TYPE_T>(std::size_t)>& gridOf, std::atomic<std::size_t>& next,
          std::vector<Outcome>& outcomes) {
  // Each worker has its own stream and run context, so no console or context is shared between
  // threads.
  std::ostringstream console;
  RunContext context(data, console);
  // fetch_add gives each index to exactly one worker. An index at or past the end stops the
  // worker, so every satellite is predicted once.
  for (std::size_t k = next.fetch_add(1); k < satellites.size(); k = next.fetch_add(1)) {
    try {
      satellites[k].generateEphemeris(gridOf(k), context);
    } catch (...) {
      // The exception is stored instead of propagated, so this worker goes on with the satellites
      // it still takes.
      outcomes[k].error = std::current_exception();
    }
    outcomes[k].console = console.str();
    console.str(std::string());
  }
}

void predictList(const std::shared_ptr<const DataContext>& data, std::span<TYPE_SATELLITE> satellites,
                 const std::function<std::span<const TYPE_T>(std::size_t)>& gridOf, unsigned threads,
                 std::ostream& console) {
  if (satellites.empty()) return;
  if (threads == 0) threads = std::max(1U, std::thread::hardware_concurrency());
  // Example: threads 8 and 3 satellites start 3 workers.
  const std::size_t workers = std::min<std::size_t>(threads, satellites.size());

  std::vector<Outcome> outcomes(satellites.size());
  std::atomic<std::size_t> next{0};
  if (workers == 1) {
    work(data, satellites, gridOf, next, outcomes);
  } else {
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (std::size_t t = 0; t < workers; ++t) {
      // The lambda captures by reference. The joins below keep the counter and the outcomes alive
      // until every worker has finished.
      pool.emplace_back([&] { work(data, satellites, gridOf, next, outcomes); });
    }
    for (std::thread& thread : pool) thread.join();
  }

  // Text is written up to and including the first failed satellite. Later text is dropped when its
  // exception is rethrown.
  for (const Outcome& outcome : outcomes) {
    console << outcome.console;
    if (outcome.error) {
      console.flush();
      std::rethrow_exception(outcome.error);
    }
  }
}

}  // namespace

void predictSatellites(const std::shared_ptr<const DataContext>& data, std::span<TYPE_SATELLITE> satellites,
                       std::span<const std::vector<TYPE_T>> epochGrids, unsigned threads, std::ostream& console) {
  if (epochGrids.size() != satellites.size()) {
    throw std::invalid_argument("predictSatellites: " + std::to_string(epochGrids.size()) + " epoch grids for " +
                                std::to_string(satellites.size()) + " satellites");
  }
  // The lambda copies the span, not the vectors, so the caller's grids must outlive the call.
  predictList(
      data, satellites, [epochGrids](std::size_t k) { return std::span<const TYPE_T>(epochGrids[k]); }, threads,
      console);
}

void predictSatellites(const std::shared_ptr<const DataContext>& data, std::span<TYPE_SATELLITE> satellites,
                       std::span<const TYPE_T> epochGrid, unsigned threads, std::ostream& console) {
  predictList(data, satellites, [epochGrid](std::size_t) { return epochGrid; }, threads, console);
}

}  // namespace kesta
