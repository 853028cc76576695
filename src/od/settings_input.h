#pragma once
// The keyword settings file: lines "name = value", comments after "!" or
// "#", at most 100 items, looked up by exact name.
//
// File rules:
//   - a line is read up to 256 characters; leading blanks are ignored;
//   - empty lines and lines starting with "!" or "#" are skipped;
//   - everything from the first "!" on is dropped, then everything from the
//     first "#" on;
//   - a line holding "=" defines an item: the name is the text before the
//     first "=" without surrounding blanks (cut to 50 characters), the value
//     the text after it with tabs turned into blanks and surrounding blanks
//     removed (cut to 200 characters); a line without "=" is ignored;
//   - a 101st item prints "Warning: Too many items, only the first 100 will be
//     stored." and ends the reading.
// After loading, a non-empty list is echoed (printInput).
//
// Lookups are case-sensitive; trailing blanks of the name asked for are
// ignored; the first item of a name wins. Values are free-form lists:
// numbers separated by blanks or commas.
//
// The console lines go to the stream given at construction. An object is owned by one caller; not thread-safe.

#include <iostream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

// One "name = value" item.
struct InputItem {
  std::string name;
  std::string value;
};

// The settings file. Operations, in table order: clear, loadInput,
// printInput, getItem; the typed readers are built on getItem.
class TYPE_INPUT {
 public:
  static constexpr int kMaxItems = 100;
  static constexpr std::size_t kLineWidth = 256;
  static constexpr std::size_t kNameWidth = 50;
  static constexpr std::size_t kValueWidth = 200;
  // Text getItem returns for a missing item.
  static constexpr std::string_view kNone = "None";

  explicit TYPE_INPUT(std::ostream& out) : out_(&out) {}
  TYPE_INPUT(const TYPE_INPUT&) = default;
  TYPE_INPUT& operator=(const TYPE_INPUT&) = default;
  virtual ~TYPE_INPUT() = default;

  // Forgets every item and the file name.
  virtual void clear();

  // Replaces the items by those of the file and echoes them. A file that
  // cannot be opened prints "Error: Cannot open file <name>" and leaves the
  // list empty, so every later lookup gives its default.
  virtual void loadInput(std::string_view fileName);

  // The echo: an empty line, "load file: <name>", a rule of 62 "-", one
  // line "<name> = <value>" per item, the rule again. Nothing for an empty
  // list.
  virtual void printInput() const;

  // Value of the first item called `name`; for a missing item the two lines
  // "Warning: Item with name <name> not found." and "Returned 'None'", and
  // the text "None".
  virtual std::string getItem(std::string_view name) const;

  // True when an item of that name exists (prints nothing).
  bool hasItem(std::string_view name) const;

  // One integer: the first value of the item. A missing item prints the
  // getItem lines, then "warning @getInteger" and "item not exists. item =
  // <name>", and gives 0; a value that is not an integer prints a warning
  // naming the item and gives 0.
  int getInteger(std::string_view name) const;

  // `count` integers (count <= 0 gives an empty list). Missing values are 0:
  // a missing item as getInteger; a list shorter than `count` prints
  // "warning @getIntegers" and "only <k> of <count> values given for <name>";
  // values beyond `count` are ignored.
  std::vector<int> getIntegers(std::string_view name, int count) const;

  // One real, as getInteger (the warning names getReal).
  double getReal(std::string_view name) const;

  // `count` reals, as getIntegers.
  std::vector<double> getReals(std::string_view name, int count) const;

  // The value text; a quoted value loses its quotes. A missing item prints
  // the getItem lines and the two getInteger lines and gives "None".
  std::string getString(std::string_view name) const;

  const std::vector<InputItem>& items() const noexcept { return items_; }
  const std::string& fileName() const noexcept { return fileName_; }

  // What the last loadInput had to cut or leave out, for callers that
  // refuse such a file (the reader itself keeps its rules above):
  // the number (1-based) of the first line longer than kLineWidth, or whose
  // name or value was longer than kNameWidth or kValueWidth (0: none); and
  // whether items beyond kMaxItems were left unread.
  int firstCutLine() const noexcept { return firstCutLine_; }
  bool itemsLeftOut() const noexcept { return itemsLeftOut_; }
  // Each name given by more than one item, once, in the order of the
  // items' second occurrence (lookups keep the first item).
  std::vector<std::string> repeatedNames() const;
  std::ostream& out() const noexcept { return *out_; }

 private:
  // The value of the item, or nullptr when missing (prints nothing).
  const std::string* find(std::string_view name) const;
  // The missing-item lines of the typed readers.
  void reportMissing(std::string_view name) const;

  std::ostream* out_;
  std::string fileName_;
  std::vector<InputItem> items_;
  int firstCutLine_ = 0;
  bool itemsLeftOut_ = false;
};

// The free-form list of a value split into its items: separators are blanks,
// tabs and commas.
std::vector<std::string_view> splitValueList(std::string_view value);

}  // namespace kesta
