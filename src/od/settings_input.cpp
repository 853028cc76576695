/*
 * Reads a keyword file line by line into an ordered list of name/value items, and notes the first
 * line whose widths changed what it says and whether the item cap stopped the reading. Lookups
 * scan that list from the front. The typed readers first fetch the text through getItem, split it
 * into a list and convert each part with the fortran readers. loadInput calls clear itself, so
 * each load replaces the whole previous state, and every message goes to the stream held since
 * construction.
 */
#include "kesta/od/settings_input.h"

#include <algorithm>
#include <fstream>

#include "kesta/core/fortran_io.h"

namespace kesta {

namespace {

constexpr std::string_view kBlanks = " \t";

// Trims blanks and tabs at both ends; an all-blank text gives an empty view, and "  a b\t" gives
// "a b".
std::string_view trimBoth(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The item a line defines, if any, following the file rules of the header,
// with the line, name and value cut to the given widths.
bool parseLine(std::string_view line, InputItem& item, std::size_t lineWidth, std::size_t nameWidth,
               std::size_t valueWidth) {
  // A width of npos keeps the whole text, which is how the comparison parse below reads the line
  // uncut.
  line = line.substr(0, lineWidth);
  const auto first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  line.remove_prefix(first);
  // Checked only after the leading blanks are gone, so "   ! note" is a comment line too.
  if (line.front() == '!' || line.front() == '#') return false;
  if (const auto bang = line.find('!'); bang != std::string_view::npos) line = line.substr(0, bang);
  if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  // The name is trimmed first and cut afterwards, so the 50 characters count from its first
  // non-blank.
  item.name = std::string(trimBoth(line.substr(0, equals)).substr(0, nameWidth));
  std::string value(line.substr(equals + 1));
  std::replace(value.begin(), value.end(), '\t', ' ');
  // "a =" still defines an item, with an empty value.
  item.value = std::string(trimBoth(value).substr(0, valueWidth));
  return true;
}

// The item of a line under the file rules; `cut` tells whether the widths
// changed what the line says (an item lost or shortened), not merely
// dropped the end of a comment.
bool parseLine(std::string_view line, InputItem& item, bool& cut) {
  const bool defines =
      parseLine(line, item, TYPE_INPUT::kLineWidth, TYPE_INPUT::kNameWidth, TYPE_INPUT::kValueWidth);
  cut = false;
  // The second parse runs only when something may have been cut. A name or value exactly at its
  // width also triggers it, and then the whole parse agrees and cut stays false.
  if (line.size() > TYPE_INPUT::kLineWidth || item.name.size() == TYPE_INPUT::kNameWidth ||
      item.value.size() == TYPE_INPUT::kValueWidth) {
    InputItem whole;
    const std::size_t all = std::string_view::npos;
    const bool wholeDefines = parseLine(line, whole, all, all, all);
    // A 300-character line whose tail past column 256 is only a comment parses the same both ways,
    // so it is not cut. A line whose "=" lies past column 256 defines an item only when read
    // whole, so it is.
    cut = wholeDefines != defines || (defines && (whole.name != item.name || whole.value != item.value));
  }
  return defines;
}

// Strips spaces only; a trailing tab stays part of the key.
std::string_view withoutTrailingBlanks(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

}  // namespace

// The parts are views into `value`, so that string must outlive them. Runs of separators make no
// empty parts: "1,, 2" gives "1" and "2", and an empty value gives no parts.
std::vector<std::string_view> splitValueList(std::string_view value) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos < value.size()) {
    const auto start = value.find_first_not_of(" \t,", pos);
    if (start == std::string_view::npos) break;
    auto end = value.find_first_of(" \t,", start);
    if (end == std::string_view::npos) end = value.size();
    parts.push_back(value.substr(start, end - start));
    pos = end;
  }
  return parts;
}

void TYPE_INPUT::clear() {
  items_.clear();
  fileName_.clear();
  firstCutLine_ = 0;
  itemsLeftOut_ = false;
}

void TYPE_INPUT::loadInput(std::string_view fileName) {
  // fileName_ is set before the open, so fileName() names the file even when opening fails.
  clear();
  fileName_ = std::string(fileName);
  std::ifstream in{fileName_};
  if (!in) {
    *out_ << " Error: Cannot open file " << fileName_ << '\n';
    return;
  }
  std::string line;
  InputItem item;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Drops the carriage return of CRLF lines before the width checks count it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    bool cut = false;
    const bool defines = parseLine(line, item, cut);
    // Lines that define nothing can still be cut. Only the first one is kept, and 0 stays the mark
    // for none.
    if (cut && firstCutLine_ == 0) firstCutLine_ = lineNumber;
    if (!defines) continue;
    // The test comes before the push, so the 101st defining line stops the loop. Lines after it
    // are neither stored nor checked for cuts.
    if (static_cast<int>(items_.size()) == kMaxItems) {
      *out_ << " Warning: Too many items, only the first 100 will be stored.\n";
      itemsLeftOut_ = true;
      break;
    }
    items_.push_back(item);
  }
  printInput();
}

std::vector<std::string> TYPE_INPUT::repeatedNames() const {
  std::vector<std::string> repeated;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const std::string& name = items_[i].name;
    // A name already reported is skipped, so a third occurrence does not list it again.
    if (std::find(repeated.begin(), repeated.end(), name) != repeated.end()) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (items_[j].name == name) {
        repeated.push_back(name);
        break;
      }
    }
  }
  return repeated;
}

void TYPE_INPUT::printInput() const {
  if (items_.empty()) return;
  const std::string rule(62, '-');
  *out_ << " \n";
  *out_ << "load file: " << fileName_ << '\n';
  *out_ << ' ' << rule << '\n';
  for (const InputItem& item : items_) *out_ << item.name << " = " << item.value << '\n';
  *out_ << ' ' << rule << '\n';
}

const std::string* TYPE_INPUT::find(std::string_view name) const {
  const std::string_view key = withoutTrailingBlanks(name);
  for (const InputItem& item : items_) {
    if (item.name == key) return &item.value;
  }
  return nullptr;
}

bool TYPE_INPUT::hasItem(std::string_view name) const { return find(name) != nullptr; }

std::string TYPE_INPUT::getItem(std::string_view name) const {
  if (const std::string* value = find(name)) return *value;
  *out_ << " Warning: Item with name " << withoutTrailingBlanks(name) << " not found.\n";
  *out_ << " Returned 'None'\n";
  // A stored value "None" looks the same as a missing item; hasItem tells them apart without
  // printing.
  return std::string(kNone);
}

void TYPE_INPUT::reportMissing(std::string_view name) const {
  *out_ << " warning @getInteger\n";
  *out_ << " item not exists. item = " << withoutTrailingBlanks(name) << '\n';
}

namespace {

// Reads the first `count` items of `parts` with `read`; unreadable items and
// missing ones stay at zero with a warning naming the reader and the item.
template <typename T, typename Read>
std::vector<T> readList(std::ostream& out, std::string_view reader, std::string_view name,
                        std::string_view value, int count, Read read) {
  // A negative count gives an empty list, and parts beyond `count` are never read.
  std::vector<T> result(static_cast<std::size_t>(std::max(count, 0)), T{});
  const auto parts = splitValueList(value);
  const std::size_t available = std::min(parts.size(), result.size());
  for (std::size_t k = 0; k < available; ++k) {
    try {
      result[k] = read(parts[k]);
    } catch (const fortran::ReadError&) {
      out << " warning @" << reader << '\n';
      out << " unreadable value " << parts[k] << " for " << name << ", 0 is used\n";
    }
  }
  if (available < result.size()) {
    out << " warning @" << reader << '\n';
    out << " only " << available << " of " << count << " values given for " << name << '\n';
  }
  return result;
}

}  // namespace

int TYPE_INPUT::getInteger(std::string_view name) const {
  // getItem runs first, so for a missing item its two lines print before the reportMissing lines.
  const std::string value = getItem(name);
  if (find(name) == nullptr) {
    reportMissing(name);
    return 0;
  }
  // An empty value gives no parts, so this prints "only 0 of 1" and returns the zero in slot 0.
  return readList<int>(*out_, "getInteger", withoutTrailingBlanks(name), value, 1,
                       [](std::string_view text) { return fortran::readInt(text); })[0];
}

std::vector<int> TYPE_INPUT::getIntegers(std::string_view name, int count) const {
  // This test comes before the lookup, so a count of zero or less prints nothing even for a
  // missing item.
  if (count <= 0) return {};
  const std::string value = getItem(name);
  if (find(name) == nullptr) {
    reportMissing(name);
    return std::vector<int>(static_cast<std::size_t>(count), 0);
  }
  return readList<int>(*out_, "getIntegers", withoutTrailingBlanks(name), value, count,
                       [](std::string_view text) { return fortran::readInt(text); });
}

double TYPE_INPUT::getReal(std::string_view name) const {
  const std::string value = getItem(name);
  if (find(name) == nullptr) {
    reportMissing(name);
    return 0.0;
  }
  return readList<double>(*out_, "getReal", withoutTrailingBlanks(name), value, 1,
                          [](std::string_view text) { return fortran::readReal(text); })[0];
}

std::vector<double> TYPE_INPUT::getReals(std::string_view name, int count) const {
  if (count <= 0) return {};
  const std::string value = getItem(name);
  if (find(name) == nullptr) {
    reportMissing(name);
    return std::vector<double>(static_cast<std::size_t>(count), 0.0);
  }
  return readList<double>(*out_, "getReals", withoutTrailingBlanks(name), value, count,
                          [](std::string_view text) { return fortran::readReal(text); });
}

std::string TYPE_INPUT::getString(std::string_view name) const {
  std::string value = getItem(name);
  if (find(name) == nullptr) {
    reportMissing(name);
    return value;
  }
  // Quotes are stripped only when both ends hold the same quote mark: "'abc'" becomes abc and "''"
  // becomes empty, while "'abc" is left as it is.
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace kesta
