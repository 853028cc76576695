// Fortran-style text I/O. Expected texts and values come from gfortran 12
// (the reference Fortran runtime) run once on the same inputs, unless a case
// says otherwise.

#include "kesta/core/fortran_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace kesta::fortran {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- writing single fields ------------------------------------------------------

struct FCase {
  double value;
  int width, decimals;
  const char* expected;
};

TEST(FortranWrite, FixedPointFieldsMatchGfortran) {
  const FCase cases[] = {
      {0.01, 13, 10, " 0.0100000000"},
      {0.125, 5, 2, " 0.12"},  // exact binary tie: to even
      {0.375, 5, 2, " 0.38"},
      {2.5, 3, 0, " 2."},
      {3.5, 3, 0, " 4."},
      {0.5, 3, 0, " 0."},
      {0.4, 2, 0, "0."},
      {1.00005, 12, 4, "      1.0001"},  // binary value just above the tie
      {2.00005, 12, 4, "      2.0000"},  // just below
      {0.05, 12, 1, "         0.1"},
      {0.35, 12, 1, "         0.3"},
      {0.1, 30, 20, "        0.10000000000000000555"},
      // the 0 before the point only when there is room
      {0.5, 3, 2, ".50"},
      {-0.5, 4, 1, "-0.5"},
      {-0.5, 4, 2, "-.50"},
      {-0.5, 3, 2, "***"},
      {0.0, 2, 1, ".0"},
      {0.0, 1, 0, "*"},  // d = 0 keeps its digit
      // negative values that round to zero keep the sign, as does -0.0
      {-0.01, 4, 1, "-0.0"},
      {-0.0, 4, 1, "-0.0"},
      {-0.4, 3, 0, "-0."},
      // overflow
      {999.96, 5, 1, "*****"},
      {-99.96, 6, 1, "-100.0"},
      {-99.96, 5, 1, "*****"},
      {1.0e300, 10, 3, "**********"},
      // minimal width
      {3.14159, 0, 3, "3.142"},
      {0.14159, 0, 3, ".142"},
      {-0.14159, 0, 3, "-.142"},
      // not finite
      {kInf, 10, 3, "  Infinity"},
      {kInf, 8, 3, "Infinity"},
      {kInf, 3, 3, "Inf"},
      {kInf, 2, 3, "**"},
      {-kInf, 4, 3, "-Inf"},
      {-kInf, 8, 3, "    -Inf"},
      {-kInf, 9, 3, "-Infinity"},
      {kNaN, 10, 3, "       NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(writeF(c.value, c.width, c.decimals), c.expected)
        << "F" << c.width << "." << c.decimals << " of " << c.value;
  }
}

TEST(FortranWrite, AppendFAddsToTheBufferWithoutReallocating) {
  std::string buffer = "x=";
  buffer.reserve(64);
  const auto* before = buffer.data();
  appendF(buffer, -1.25, 8, 3);
  appendF(buffer, 1.0e9, 4, 1);
  EXPECT_EQ(buffer, "x=  -1.250****");
  EXPECT_EQ(buffer.data(), before);
}

struct ECase {
  bool scientific;
  double value;
  int width, decimals, exponentDigits;
  const char* expected;
};

TEST(FortranWrite, ExponentFieldsMatchGfortran) {
  const ECase cases[] = {
      {false, 1234.5678, 12, 4, 0, "  0.1235E+04"},
      {false, -1234.5678, 12, 4, 0, " -0.1235E+04"},
      {false, 1234.5678, 10, 4, 0, "0.1235E+04"},
      {false, -1234.5678, 10, 4, 0, "-.1235E+04"},
      {false, -1234.5678, 11, 4, 0, "-0.1235E+04"},
      {false, 0.0, 12, 4, 0, "  0.0000E+00"},
      {false, -0.0, 12, 4, 0, " -0.0000E+00"},
      {false, 1.0e-100, 12, 4, 0, "  0.1000E-99"},
      {false, 1.0e100, 12, 4, 0, "  0.1000+101"},  // three-digit exponent drops the E
      {false, 1.0e99, 12, 4, 0, "  0.1000+100"},
      {false, 9.99996e99, 12, 4, 0, "  0.1000+101"},  // rounding carries into the exponent
      {false, 1.0e-300, 12, 4, 0, "  0.1000-299"},
      {false, 1.0e-300, 12, 4, 3, " 0.1000E-299"},
      {false, 1.0e-30, 12, 4, 1, "************"},
      {false, 1.0e-3, 12, 4, 1, "   0.1000E-2"},
      {false, 0.125, 15, 7, 0, "  0.1250000E+00"},
      {false, 0.5, 9, 2, 0, " 0.50E+00"},
      {false, 0.5, 8, 2, 0, "0.50E+00"},
      {false, -0.5, 8, 2, 0, "-.50E+00"},
      {false, 0.5, 7, 2, 0, ".50E+00"},
      {false, kInf, 12, 4, 0, "    Infinity"},
      {false, kNaN, 12, 4, 0, "         NaN"},
      {true, 1234.5678, 12, 4, 0, "  1.2346E+03"},
      {true, -0.00012345678, 12, 4, 0, " -1.2346E-04"},
      {true, -1234.5678, 9, 4, 0, "*********"},
      {true, -1234.5678, 10, 4, 0, "**********"},
      {true, 0.0, 12, 4, 0, "  0.0000E+00"},
      {true, 9.99996, 12, 4, 0, "  1.0000E+01"},
      {true, 9.6, 12, 0, 0, "      1.E+01"},
      {true, 1.0e200, 12, 4, 0, "  1.0000+200"},
      {true, -kInf, 12, 4, 0, "   -Infinity"},
  };
  for (const auto& c : cases) {
    std::string field;
    if (c.scientific)
      appendES(field, c.value, c.width, c.decimals, c.exponentDigits);
    else
      appendE(field, c.value, c.width, c.decimals, c.exponentDigits);
    EXPECT_EQ(field, c.expected) << (c.scientific ? "ES" : "E") << c.width << "." << c.decimals
                                 << " of " << c.value;
  }
  EXPECT_EQ(writeE(1234.5678, 12, 4), "  0.1235E+04");
  EXPECT_EQ(writeES(1234.5678, 12, 4), "  1.2346E+03");
}

TEST(FortranWrite, IntegerAndTextFields) {
  EXPECT_EQ(writeI(-42, 5), "  -42");
  EXPECT_EQ(writeI(-42, 3), "-42");
  EXPECT_EQ(writeI(-42, 2), "**");
  EXPECT_EQ(writeI(-42, 6, 4), " -0042");
  EXPECT_EQ(writeI(0, 3), "  0");
  EXPECT_EQ(writeI(0, 3, 0), "   ");  // I3.0 of zero is blank
  EXPECT_EQ(writeI(-42, 0), "-42");
  EXPECT_EQ(writeI(std::numeric_limits<std::int64_t>::min(), 20), "-9223372036854775808");
  EXPECT_EQ(writeA("ab", 5), "   ab");
  EXPECT_EQ(writeA("abcd", 2), "ab");
  EXPECT_EQ(writeA("abcd", 0), "abcd");
}

TEST(FortranWrite, InvalidFieldSizesThrow) {
  EXPECT_THROW(writeF(1.0, -1, 2), FormatError);
  EXPECT_THROW(writeF(1.0, 5, -2), FormatError);
  EXPECT_THROW(writeE(1.0, 12, 0), FormatError);  // Ew.0 is refused
  EXPECT_THROW(writeE(1.0, 0, 3), FormatError);
  EXPECT_THROW(writeI(1, -3), FormatError);
}

// ---- format texts --------------------------------------------------------------

TEST(FortranFormat, ParsesGroupsRepeatsAndBlanks) {
  const Format f("( 2(I4 , 1X), 3F7.2,es12.4E3, A, A8 , 'km', / )");
  using K = Format::Kind;
  const std::vector<std::pair<K, int>> expected = {
      {K::I, 4}, {K::X, 1},   {K::I, 4},  {K::X, 1}, {K::F, 7},       {K::F, 7},
      {K::F, 7}, {K::ES, 12}, {K::A, -1}, {K::A, 8}, {K::Literal, 2}, {K::Slash, 0}};
  ASSERT_EQ(f.edits().size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(f.edits()[k].kind, expected[k].first) << k;
    EXPECT_EQ(f.edits()[k].width, expected[k].second) << k;
  }
  EXPECT_EQ(f.edits()[4].decimals, 2);
  EXPECT_EQ(f.edits()[7].exponentDigits, 3);
  EXPECT_EQ(f.edits()[10].literal, "km");
  EXPECT_EQ(f.reversionIndex(), 0u);
  EXPECT_EQ(Format("(I3,2(F5.1,1X))").reversionIndex(), 1u);
  EXPECT_EQ(Format("2(I2,2(F5.1)),I1").edits().size(), 7u);  // outer parentheses optional
}

TEST(FortranFormat, UnreadableFormatsThrowNamingFormatAndField) {
  const char* bad[] = {"(F10)",    "(I)",        "(Q5)",    "(3(I4)",   "(I4))",     "(E10.0)",
                       "(0I4)",    "('abc)",     "(A0)",    "(F10.3x)", "(3'ab')",   "(F.3)",
                       "(EN12.4)", "(I4,D10.3)", "(ES0.3)", "(I4) x",   "(2000000X)",
                       // A field of a character width no record can hold (found by
                       // fuzzing: the writer then asked for gigabytes).
                       "(2A99999999999999999999999999/)", "(A100001)", "(F100001.2)"};
  for (const char* text : bad) {
    try {
      const Format f(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("position"), std::string::npos) << e.what();
    }
  }
  // Groups nested beyond any sensible depth are refused, not a stack overflow.
  const std::string deep = std::string(100000, '(') + "I3" + std::string(100000, ')');
  EXPECT_THROW(Format{deep}, FormatError);
  EXPECT_EQ(Format(std::string(50, '(') + "I3" + std::string(50, ')')).edits().size(), 1u);
  try {
    const Format f("(I4,Q7)");
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("\"Q\""), std::string::npos) << e.what();
  }
}

// ---- formatted writing ------------------------------------------------------------

const char* const kEopFormat = "(3(I4),I7,2(F11.6),2(F12.7),2(F11.6),2(F11.6),2(F11.7),2(F12.6))";
// One line of an Earth-orientation table as gfortran writes it under kEopFormat.
const char* const kEopLine =
    "2017   1   1  57754   0.076577   0.282336   0.5925758   0.0011235-108.179000  -7.651000"
    "   0.091000   0.003000  0.0001456 -0.0000023   -0.000123   12.500000";

TEST(FortranFormattedWrite, EopLayoutMatchesGfortran) {
  const Format f(kEopFormat);
  EXPECT_EQ(formatWrite(f, {2017, 1, 1, 57754, 0.076577, 0.282336, 0.5925758, 0.0011235, -108.179,
                            -7.651, 0.091, 0.003, 0.0001456, -0.0000023, -0.000123, 12.5}),
            kEopLine);
}

TEST(FortranFormattedWrite, LiteralsAndPositionsFollowTheValues) {
  // Trailing X positions are not written; text after the last value is.
  EXPECT_EQ(formatWrite(Format("(A,I3,2X,A)"), {"[", 1, "]"}), "[  1  ]");
  EXPECT_EQ(formatWrite(Format("(A,I3,2X)"), {"[", 1}), "[  1");
  EXPECT_EQ(formatWrite(Format("(A,I3,' km',I3,' x')"), {"[", 1}), "[  1 km");
  EXPECT_EQ(formatWrite(Format("(I3/I3)"), {1, 2}), "  1\n  2");
  EXPECT_EQ(formatWrite(Format("('it''s',A)"), {"!"}), "it's!");
  EXPECT_EQ(formatWrite(Format("(I6)"), {std::int64_t{-12345}}), "-12345");
  EXPECT_EQ(formatWrite(Format("(I4,I3.0,I4.3)"), {0, 0, 0}), "   0    000");
}

TEST(FortranFormattedWrite, ReversionStartsNewRecords) {
  struct Case {
    const char* format;
    std::vector<WriteValue> values;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"(3F7.2)",
       {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0},
       {"   1.00   2.00   3.00", "   4.00   5.00   6.00", "   7.00"}},
      {"(I3,2(F5.1,1X))", {1, 2.0, 3.0, 4.0, 5.0, 6.0}, {"  1  2.0   3.0", "  4.0   5.0", "  6.0"}},
      {"(A,2(I2,'|'))", {"x", 1, 2, 3, 4}, {"x 1| 2|", " 3| 4|"}},
      {"(3F7.2)", {}, {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatWriteRecords(Format(c.format), c.values), c.records) << c.format;
  }
}

TEST(FortranFormattedWrite, MismatchesThrow) {
  EXPECT_THROW(formatWrite(Format("(I4)"), {1.5}), FormatError);
  EXPECT_THROW(formatWrite(Format("(F8.2)"), {3}), FormatError);
  EXPECT_THROW(formatWrite(Format("(A)"), {3}), FormatError);
  EXPECT_THROW(formatWrite(Format("(F8.2)"), {1.0, 2.0}), FormatError);  // no reversion here
  const std::vector<WriteValue> one{1.0};
  EXPECT_THROW(formatWriteRecords(Format("('x')"), one), FormatError);
  // The group the format reverts to holds no data edit: refused, not an endless
  // run of records.
  const std::vector<WriteValue> two{1, 2};
  EXPECT_THROW(formatWriteRecords(Format("(I3,2('x'))"), two), FormatError);
  const std::vector<WriteValue> single{1};  // one value needs no reversion
  EXPECT_EQ(formatWriteRecords(Format("(I3,2('x'))"), single), std::vector<std::string>{"  1xx"});
}

// ---- formatted reading --------------------------------------------------------------

TEST(FortranFormattedRead, EopLineReadsEveryField) {
  int year = 0, month = 0, day = 0, mjd = 0;
  std::vector<double> values(12);
  formatRead(Format(kEopFormat), kEopLine, {&year, &month, &day, &mjd, std::span<double>(values)});
  EXPECT_EQ(year, 2017);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 1);
  EXPECT_EQ(mjd, 57754);
  const double expected[] = {0.076577, 0.282336, 0.5925758, 0.0011235,  -108.179,  -7.651,
                             0.091,    0.003,    0.0001456, -0.0000023, -0.000123, 12.5};
  for (std::size_t k = 0; k < 12; ++k) EXPECT_EQ(values[k], expected[k]) << k;
}

struct RealFieldCase {
  const char* format;
  const char* record;
  double expected;
};

TEST(FortranFormattedRead, NumericFieldRules) {
  const RealFieldCase cases[] = {
      {"(F10.6)", "   1234567", 1.234567},  // implied decimals
      {"(F11.6)", "  12.5     ", 12.5},     // a point overrides d
      {"(F10.6)", "          ", 0.0},       // all blank
      {"(F10.6)", "", 0.0},                 // record shorter than the field
      {"(F5.0)", "1 2 3", 123.0},           // blanks ignored
      {"(F6.2)", "1.5+02", 150.0},          // exponent without a letter
      {"(F7.2)", "  -15E1", -1.5},          // implied decimals with an exponent
      {"(E6.2)", " 15D-1", 0.015},
      {"(F3.2)", "-.5", -0.5},
      {"(F4.1)", " -  ", 0.0},  // a lone sign reads as zero
      {"(2X,F4.1)", "9999.5", 99.5},
      {"(F4.1)", "1.5\r", 1.5},  // a CR from a CRLF file is not data
  };
  for (const auto& c : cases) {
    double value = -1.0;
    formatRead(Format(c.format), c.record, {&value});
    EXPECT_EQ(value, c.expected) << c.format << " \"" << c.record << "\"";
  }
  int n = -1;
  formatRead(Format("(I5)"), "  1 2", {&n});
  EXPECT_EQ(n, 12);
  formatRead(Format("(I5)"), "     ", {&n});
  EXPECT_EQ(n, 0);
  std::string text;
  std::int64_t big = 0;
  formatRead(Format("(A6,1X,I12)"), "abc    -12345678901", {&text, &big});
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(big, -12345678901);
}

TEST(FortranFormattedRead, BadFieldsThrowNamingTheField) {
  struct Case {
    const char* format;
    const char* record;
  };
  const Case cases[] = {{"(I4)", "2.5 "},       {"(I2)", " -12"},           {"(I4)", " +  "},
                        {"(F5.1)", "1.2.3"},    {"(I3,F6.2)", "  1   abc"}, {"(F8.1)", "Infinity"},
                        {"(F8.1)", "     NaN"}, {"(E7.1)", "1.0E999"}, {"(F8.2)", "2-809803"}};
  for (const auto& c : cases) {
    try {
      int i = 0;
      double x = 0;
      if (std::string(c.format).starts_with("(I3")) {
        formatRead(Format(c.format), c.record, {&i, &x});
      } else if (c.format[1] == 'I') {
        formatRead(Format(c.format), c.record, {&i});
      } else {
        formatRead(Format(c.format), c.record, {&x});
      }
      ADD_FAILURE() << "read " << c.record << " under " << c.format;
    } catch (const ReadError& e) {
      EXPECT_NE(std::string(e.what()).find("field"), std::string::npos) << e.what();
    }
  }
  double x = 0;
  int i = 0;
  EXPECT_THROW(formatRead(Format("(I4)"), "   1", {&x}), FormatError);          // kinds differ
  EXPECT_THROW(formatRead(Format("(I4)"), "   1   2", {&i, &i}), FormatError);  // too few edits
  EXPECT_THROW(formatRead(Format("(I4/I4)"), "   1   2", {&i, &i}), FormatError);
}

// ---- list-directed reading ----------------------------------------------------------

struct IntListCase {
  const char* text;
  std::vector<int> expected;  // three targets that start at -1
};

TEST(FortranListRead, SeparatorsNullsRepeatsAndSlash) {
  const IntListCase cases[] = {
      {"1, 2 3", {1, 2, 3}},
      {"\t1\t2,3 4", {1, 2, 3}},
      {"3*7", {7, 7, 7}},
      {"1,,3", {1, -1, 3}},
      {"1, ,3", {1, -1, 3}},
      {"1 ,3 ,  4", {1, 3, 4}},
      {"1 / 5", {1, -1, -1}},
      {"2*,9", {-1, -1, 9}},
      {",5,6", {-1, 5, 6}},
      {"2*5/", {5, 5, -1}},
      {"+7 -0 2147483647", {7, 0, 2147483647}},
  };
  for (const auto& c : cases) {
    std::vector<int> got(3, -1);
    listRead(std::string_view(c.text), {std::span<int>(got)});
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(FortranListRead, RealsAndTexts) {
  std::vector<double> x(5, -1.0);
  listRead(std::string_view("1.5d3 -2e-2 .5 7 1.5-3"), {std::span<double>(x)});
  EXPECT_EQ(x, (std::vector<double>{1500.0, -0.02, 0.5, 7.0, 0.0015}));
  listRead(std::string_view("1.5Q3 +5. -0 2*"), {std::span<double>(x)});
  EXPECT_EQ(x, (std::vector<double>{1500.0, 5.0, 0.0, 7.0, 0.0015}));
  EXPECT_TRUE(std::signbit(x[2]));

  std::string a, b, c;
  listRead(std::string_view("'it''s' abc,def"), {&a, &b, &c});
  EXPECT_EQ(a, "it's");
  EXPECT_EQ(b, "abc");
  EXPECT_EQ(c, "def");
  listRead(std::string_view("a*b 2*\"x y\""), {&a, &b, &c});
  EXPECT_EQ(a, "a*b");
  EXPECT_EQ(b, "x y");
  EXPECT_EQ(c, "x y");
}

TEST(FortranListRead, StreamReadsSpanLinesAndSkipTheRest) {
  std::istringstream in("1 2\n\n   \n3 4 ignored\r\n5\nname  tail\n");
  int a = 0, b = 0, c = 0, d = 0;
  listRead(in, {&a, &b, &c});
  EXPECT_EQ(a + b * 10 + c * 100, 321);
  listRead(in, {&d});  // "4 ignored" was skipped with the rest of its line
  EXPECT_EQ(d, 5);
  std::string name;
  listRead(in, {&name});
  EXPECT_EQ(name, "name");
  EXPECT_THROW(listRead(in, {&name}), EndOfInput);

  std::istringstream skip("first line\n\nthird\n");
  listRead(skip, {});  // a read with no items passes over one record, even a blank one
  listRead(skip, {});
  listRead(skip, {&name});
  EXPECT_EQ(name, "third");
}

TEST(FortranListRead, FailuresAndEndOfInput) {
  int i = 0;
  double x = 0;
  std::string s;
  EXPECT_THROW(listRead(std::string_view("2.5"), {&i}), ReadError);
  EXPECT_THROW(listRead(std::string_view("abc"), {&x}), ReadError);
  EXPECT_THROW(listRead(std::string_view("'abc'"), {&x}), ReadError);
  EXPECT_THROW(listRead(std::string_view("'abc"), {&s}), ReadError);
  EXPECT_THROW(listRead(std::string_view("0*5"), {&i}), ReadError);
  EXPECT_THROW(listRead(std::string_view("1 2"), {&i, &i, &i}), EndOfInput);
  EXPECT_THROW(listRead(std::string_view(""), {&s}), EndOfInput);
  // Targets filled before the end keep their values.
  int p = 0, q = 0, r = 0;
  EXPECT_THROW(listRead(std::string_view("4 5"), {&p, &q, &r}), EndOfInput);
  EXPECT_EQ(p, 4);
  EXPECT_EQ(q, 5);
  try {
    listRead(std::string_view("1 x2"), {&i, &i});
  } catch (const ReadError& e) {
    EXPECT_NE(std::string(e.what()).find("\"x2\""), std::string::npos) << e.what();
  }
}

TEST(FortranListRead, SingleValueConvenience) {
  EXPECT_EQ(readInt("42"), 42);
  EXPECT_EQ(readInt(" -7 "), -7);
  EXPECT_EQ(readInt("5 6"), 5);  // the first item only, as a read of one item
  EXPECT_EQ(readInt("+7,abc"), 7);
  EXPECT_EQ(readReal("2.5"), 2.5);
  EXPECT_EQ(readReal("1e-400"), 0.0);  // underflow reads as zero
  EXPECT_EQ(readReal("4e-320"), 4e-320);  // subnormals are kept
  EXPECT_EQ(readReal("0.001e311"), 1e308);
  EXPECT_EQ(readReal("6378.1363d0"), 6378.1363);
  const char* badInts[] = {"2.5", "2.0", "5x", "", "   ", ",", "/", "2147483648", "1e3", "abc"};
  for (const char* text : badInts) EXPECT_THROW(readInt(text), ReadError) << text;
  const char* badReals[] = {"abc", "1e400", "-1e400", "inf",  "NaN",
                            "",    "1.5e",  ".",      "1..2", "0x10"};
  for (const char* text : badReals) EXPECT_THROW(readReal(text), ReadError) << text;
  EXPECT_EQ(readInt("-2147483648"), std::numeric_limits<int>::min());
  try {
    readReal("1e400");
  } catch (const ReadError& e) {
    EXPECT_NE(std::string(e.what()).find("outside the range of a double"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace kesta::fortran
