// libFuzzer harness for the keyword settings reader: any byte sequence as a
// settings file must load (at most 100 items, names and values cut to their
// widths) and answer every typed lookup without crashing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "kesta/od/settings_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("od_settings_fuzz_" + std::to_string(getpid()) + ".txt"))
          .string();
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::ostringstream out;
  kesta::TYPE_INPUT input(out);
  input.loadInput(path);
  if (input.items().size() > static_cast<std::size_t>(kesta::TYPE_INPUT::kMaxItems)) __builtin_trap();
  for (const auto& item : input.items()) {
    if (item.name.size() > kesta::TYPE_INPUT::kNameWidth) __builtin_trap();
    if (item.value.size() > kesta::TYPE_INPUT::kValueWidth) __builtin_trap();
    (void)input.getInteger(item.name);
    (void)input.getIntegers(item.name, 100);
    (void)input.getReals(item.name, 6);
    (void)input.getString(item.name);
  }
  (void)input.getIntegers("sat_NO", input.getInteger("sat_num"));
  return 0;
}
