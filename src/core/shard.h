#pragma once
// One shard of a run split over several processes or machines: shard K of N
// holds the records at positions K, K + N, K + 2N, ... (0-based, in the
// order of the run's input), so the N shards together hold every record once
// and slow records spread evenly. The work of a shard is a pure function of
// the input and (K, N): the engine that runs the shards (a batch scheduler's
// job array, GNU parallel) only schedules them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kesta {

// Most shards a run may be split into.
inline constexpr std::size_t kMaxShardCount = 1000000;

struct Shard {
  std::size_t index = 0;  // K, 0 <= K < count
  std::size_t count = 1;  // N

  // Whether the record at 0-based `position` belongs to this shard.
  bool holds(std::size_t position) const noexcept { return position % count == index; }
  // How many of `records` records this shard holds.
  std::size_t sizeOf(std::size_t records) const noexcept {
    return records > index ? (records - index - 1) / count + 1 : 0;
  }
  // "K/N", as the command line gives it.
  std::string label() const;
  // ".shard-K-of-N": inserted before the extension of a file that every
  // shard writes a part of ("TLEPV0.txt" -> "TLEPV0.shard-2-of-7.txt").
  std::string fileTag() const;
};

// Reads "K/N": two whole decimal numbers (digits only, no sign or blank)
// with 0 <= K < N <= kMaxShardCount. Anything else gives no shard and
// `problem` says why ("K is not below N", ...).
std::optional<Shard> parseShard(std::string_view text, std::string& problem);

// `fileName` with the shard's tag before its extension (or at its end when
// it has none): shardFileName("TLEPV0.txt", {2, 7}) == "TLEPV0.shard-2-of-7.txt".
std::string shardFileName(std::string_view fileName, const Shard& shard);

// The message of the programs for a refused --shard text (`problem` from
// parseShard): --shard takes K/N, whole numbers with 0 <= K < N, not "7/7"
// (K is not below N).
std::string refusedShardMessage(std::string_view text, std::string_view problem);

}  // namespace kesta
