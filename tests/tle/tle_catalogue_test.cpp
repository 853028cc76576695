// The TLE catalogue: reading and writing files, parsing, selections, orbit
// classes and the write-back of the element lines.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kesta/core/stop.h"
#include "kesta/tle/tle.h"
#include "kesta/tle/tle_lines.h"
#include "support/scratch_path.h"

namespace kesta::tle {
namespace {

const std::string kCatalogue = KESTA_TEST_FIXTURES "/tle/catalogue.tle";

// A scratch folder of one test, removed afterwards.
class TempDir {
 public:
  explicit TempDir(const std::string& name) : path_(test_support::scratchPath("kesta_tle_" + name)) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TleOptions captured(std::ostringstream& console) {
  TleOptions o(console);
  return o;
}

TYPE_TLE recordOf(const std::string& name, const std::string& l1, const std::string& l2) {
  TYPE_TLE r;
  r.name = name;
  r.line1 = l1;
  r.line2 = l2;
  TLE_parse(r);
  return r;
}

// Every field of the 33 real element sets equals what python3-sgp4 reads
// (tests/fixtures/tle/make_catalogue.py); the epoch is checked through the
// Julian Date, the rest to the last bits.
TEST(TleCatalogue, ParsedFieldsEqualAnIndependentReader) {
  std::ostringstream console;
  const std::vector<TYPE_TLE> records = readTleFile(kCatalogue, captured(console));
  ASSERT_EQ(records.size(), 33u);
  std::ifstream table(KESTA_TEST_FIXTURES "/tle/catalogue_fields.txt");
  std::string line;
  std::size_t i = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    int satnum, epochyr, elnum, revnum;
    double epochdays, ndot, nddot, bstar, inclo, nodeo, ecco, argpo, mo, no;
    f >> satnum >> epochyr >> epochdays >> ndot >> nddot >> bstar >> inclo >> nodeo >> ecco >> argpo >> mo >> no >>
        elnum >> revnum;
    ASSERT_TRUE(f) << line;
    ASSERT_LT(i, records.size());
    const TYPE_TLE& r = records[i++];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.satNum, satnum);
    EXPECT_EQ(r.epochYear, epochyr);
    EXPECT_DOUBLE_EQ(r.epochDay, epochdays);
    EXPECT_NEAR(r.ndot, ndot, 1e-15 * std::fabs(ndot) + 1e-30);
    EXPECT_NEAR(r.nddot, nddot, 1e-15 * std::fabs(nddot) + 1e-40);
    EXPECT_NEAR(r.bstar, bstar, 1e-15 * std::fabs(bstar));
    EXPECT_DOUBLE_EQ(r.incl, inclo);
    EXPECT_DOUBLE_EQ(r.raan, nodeo);
    EXPECT_DOUBLE_EQ(r.ecc, ecco);
    EXPECT_DOUBLE_EQ(r.argp, argpo);
    EXPECT_DOUBLE_EQ(r.meanAnomaly, mo);
    EXPECT_DOUBLE_EQ(r.meanMotion, no);
    EXPECT_EQ(r.elNum, elnum);
    EXPECT_EQ(r.revNum, revnum);
  }
  EXPECT_EQ(i, records.size());
  // The three sets made up for the error codes carry wrong checksums; every
  // real set is right.
  EXPECT_EQ(console.str(),
            " WARNING: checksum of TLE line 1 of object 33333 does not match. @subroutine TLE_readFile\n"
            " WARNING: checksum of TLE line 2 of object 33333 does not match. @subroutine TLE_readFile\n"
            " WARNING: checksum of TLE line 1 of object 33334 does not match. @subroutine TLE_readFile\n"
            " WARNING: checksum of TLE line 1 of object 33335 does not match. @subroutine TLE_readFile\n"
            " WARNING: checksum of TLE line 2 of object 33335 does not match. @subroutine TLE_readFile\n");
}

TEST(TleCatalogue, ParsingRules) {
  const std::string l1 = "1 00005U 58002B   57179.78495062  .00000023  00000-0  28098-4 0  4753";
  const std::string l2 = "2 00005  34.2682 348.7242 0001234 331.7664  19.3264 10.82419157413667";
  // Year 57 is 1957, 56 is 2056 (Julian Dates of 0 h of day 179 from ERFA eraCal2jd).
  TYPE_TLE r = recordOf("A", l1, l2);
  EXPECT_EQ(r.jdEpoch, 2436017.5);  // 1957-06-28
  EXPECT_NEAR(r.jdEpochFrac, 0.78495062, 2e-14);
  EXPECT_EQ(r.ecc, 0.0001234);
  r = recordOf("A", "1 00005U 58002B   56179.78495062  .00000023  00000-0  28098-4 0  4753", l2);
  EXPECT_EQ(r.jdEpoch, 2472176.5);  // 2056-06-27 (leap year)

  // Signed exponents, a decimal point overriding the implied ones, blank
  // fields and alpha-5 catalogue numbers.
  r = recordOf("B", "1 A0005U 58002B   00179.78495062 -.00000084 -30915-6 -11606+1 0  4753",
               "2 A0005  34.2682 348.7242 .185    331.7664  19.3264 10.82419157     ");
  EXPECT_EQ(r.satNum, 100005);
  EXPECT_NEAR(r.bstar, -1.1606, 1e-15);
  EXPECT_NEAR(r.nddot * 475234113.59331, -0.30915e-6, 1e-18);
  EXPECT_EQ(r.ecc, 0.185);
  EXPECT_EQ(r.revNum, 0);
  EXPECT_EQ(decodeCatalogueNumber("Z9999"), 339999);
  EXPECT_EQ(decodeCatalogueNumber("J0000"), 180000);  // I is skipped
  EXPECT_EQ(decodeCatalogueNumber("P0000"), 230000);  // O is skipped
  EXPECT_EQ(encodeCatalogueNumber(230000), "P0000");
  EXPECT_EQ(encodeCatalogueNumber(99999), "99999");
  EXPECT_THROW(decodeCatalogueNumber("I0000"), TleFormatError);
  EXPECT_THROW(recordOf("C", "1 00005U 58002B   00179.7849x062  .00000023  00000-0  28098-4 0  4753", l2),
               TleFormatError);
}

TEST(TleFile, MissingFileIsAnErrorAndIsNotCreated) {
  TempDir dir("missing");
  std::vector<TYPE_TLE> records;
  const std::string path = dir.file("none.tle");
  EXPECT_THROW(TLE_readFile(3, records, path, TleOptions(std::cout)), DataFileError);
  EXPECT_FALSE(std::filesystem::exists(path));
  TYPE_TLE r;
  EXPECT_THROW(TLE_appendFile(r, path), OutputFileError);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_THROW(TLE_writeFile(0, records, dir.file("no/folder.tle")), OutputFileError);
}

// Faulty blocks: a block cut by the end of the file, wrong line numbers or
// catalogue numbers skip the block with a warning naming its first line, a
// bad checksum only warns; CRLF ends are read.
TEST(TleFile, FaultyBlocksAndLineEnds) {
  TempDir dir("faulty");
  const std::string good1 = "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985";
  const std::string good2 = "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774";
  const std::string badSum = "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6775";
  const std::string other2 = "2 06252  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6775";
  const std::string path = dir.file("faulty.tle");
  writeText(path, "GOOD\r\n" + good1 + "\r\n" + good2 + "\r\n" +   // CRLF
                      "SWAPPED\n" + good2 + "\n" + good1 + "\n" +  // line numbers 2, 1
                      "OTHER\n" + good1 + "\n" + other2 + "\n" +    // catalogue numbers differ
                      "SUM\n" + good1 + "\n" + badSum + "\n" +      // checksum only
                      "SHORT\n" + good1 + "\n");
  std::ostringstream console;
  std::vector<TYPE_TLE> records;
  EXPECT_EQ(TLE_readFile(10, records, path, captured(console)), 2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "GOOD");
  EXPECT_EQ(records[0].line1, good1);
  EXPECT_EQ(records[0].line2, good2);
  EXPECT_EQ(records[1].name, "SUM");
  const std::string text = console.str();
  // The swapped block is three broken blocks: a name without its lines, a
  // line 2 alone and a line 1 followed by the next name.
  EXPECT_NE(text.find(" WARNING: TLE block at line 4 skipped (the name line is not followed by element line 1)."),
            std::string::npos) << text;
  EXPECT_NE(text.find(" WARNING: TLE block at line 5 skipped (element line 2 without its line 1)."), std::string::npos);
  EXPECT_NE(text.find(" WARNING: TLE block at line 6 skipped (element line 1 is not followed by element line 2)."),
            std::string::npos);
  EXPECT_NE(text.find(" WARNING: TLE block at line 7 skipped (catalogue numbers 6251 and 6252 differ)."),
            std::string::npos);
  EXPECT_NE(text.find(" WARNING: TLE block at line 13 skipped (the file ends before element line 2)."),
            std::string::npos);
  EXPECT_NE(text.find(" WARNING: checksum of TLE line 2 of object 6251 does not match. @subroutine TLE_readFile\n"),
            std::string::npos);
  EXPECT_NE(text.find(" WARNING: insufficient data in TLE file. @subroutine TLE_readFile\n"
                      " Objects number in file is           7 , while need Objects number in file is          10\n"),
            std::string::npos);
  // Asking for fewer blocks than the file holds reads just those, silently.
  std::ostringstream quiet;
  EXPECT_EQ(TLE_readFile(1, records, path, captured(quiet)), 1);
  EXPECT_EQ(quiet.str(), "");
}

TEST(TleFile, WriteAndAppendReadBack) {
  TempDir dir("write");
  std::ostringstream console;
  const std::vector<TYPE_TLE> records = readTleFile(kCatalogue, captured(console));
  const std::string path = dir.file("out.tle");
  TLE_writeFile(2, records, path);
  TLE_appendFile(records[5], path);
  const std::vector<TYPE_TLE> back = readTleFile(path, captured(console));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1].line2, records[1].line2);
  EXPECT_EQ(back[2].name, records[5].name);
  EXPECT_EQ(back[2].meanMotion, records[5].meanMotion);
}

TEST(TleSelection, FindByNumberAndName) {
  std::ostringstream console;
  TleOptions o = captured(console);
  const std::vector<TYPE_TLE> records = readTleFile(kCatalogue, o);
  const auto n = static_cast<std::int32_t>(records.size());
  console.str("");
  const auto found = TLE_find(n, records, 8195, o);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "MOLNIYA 2-14");
  EXPECT_FALSE(TLE_find(n, records, 99998, o));
  EXPECT_EQ(console.str(), " WARNING @subroutine TLE_find\n cannot find this TLE object! NORAD ID =        99998\n");
  o.stopOnMissing = true;
  EXPECT_THROW(TLE_find(n, records, 99998, o), ProgramStop);

  // Case-insensitive, trailing blanks of the text ignored, record order.
  const auto molniya = TLE_findString(n, records, "molNIYA   ", o);
  ASSERT_EQ(molniya.size(), 3u);
  EXPECT_EQ(molniya[0].name, "MOLNIYA 2-14");
  EXPECT_EQ(molniya[2].satNum, 21897);
  EXPECT_TRUE(TLE_findString(n, records, "no such name", o).empty());
}

// Counts of the orbit types and classes on the catalogue of real sets, and
// the boundary cases on small records.
TEST(TleSelection, TypesAndClasses) {
  std::ostringstream console;
  TleOptions o = captured(console);
  const std::vector<TYPE_TLE> records = readTleFile(kCatalogue, o);
  const auto n = static_cast<std::int32_t>(records.size());
  struct Count {
    const char* type;
    std::size_t expected;
  };
  for (const Count c : {Count{"geo", 4}, Count{"GYO", 0}, Count{"gto", 4}, Count{"sso", 2}, Count{"leo", 0}}) {
    EXPECT_EQ(TLE_findType(n, records, c.type, o).size(), c.expected) << c.type;
  }
  int classes[7] = {};
  for (const TYPE_TLE& r : records) ++classes[TLE_orbitClass(r)];
  EXPECT_EQ(classes[1], 7);
  EXPECT_EQ(classes[2], 1);
  EXPECT_EQ(classes[3], 2);
  EXPECT_EQ(classes[4], 13);
  EXPECT_EQ(classes[5], 5);
  EXPECT_EQ(classes[6], 5);

  console.str("");
  EXPECT_TRUE(TLE_findType(n, records, "LEO", o).empty());
  EXPECT_EQ(console.str(), " Warning @subroutine TLE_findType.\n no object found. type:leo\n");
  console.str("");
  EXPECT_TRUE(TLE_findType(n, records, "polar", o).empty());
  EXPECT_EQ(console.str(),
            " Warning @subroutine TLE_findType.\n unknown type: polar\n"
            " Warning @subroutine TLE_findType.\n no object found. type:polar\n");

  // GEO: e 0.0002, a 42164 km (1.00273 rev/day), i 0.05 deg: geo, not gyo, class 5.
  const TYPE_TLE geo = recordOf("GEO", "1 90001U 20001A   20001.00000000  .00000000  00000-0  00000+0 0    10",
                                "2 90001   0.0500  10.0000 0002000  10.0000  10.0000  1.00273800    10");
  // Sun-synchronous at 700 km: 14.5583 rev/day, i 98.19 deg.
  const TYPE_TLE sso = recordOf("SSO", "1 90002U 20001A   20001.00000000  .00000000  00000-0  00000+0 0    10",
                                "2 90002  98.1900  10.0000 0010000  10.0000  10.0000 14.55830000    10");
  const std::vector<TYPE_TLE> small{geo, sso};
  EXPECT_EQ(TLE_findType(2, small, "geo", o).size(), 1u);
  EXPECT_TRUE(TLE_findType(2, small, "gyo", o).empty());
  ASSERT_EQ(TLE_findType(2, small, "sso", o).size(), 1u);
  EXPECT_EQ(TLE_findType(2, small, "sso", o)[0].name, "SSO");
  EXPECT_EQ(TLE_orbitClass(geo), 5);
  EXPECT_EQ(TLE_orbitClass(sso), 2);
}

TEST(TleSelection, CapOfTenThousand) {
  std::ostringstream console;
  TleOptions o = captured(console);
  const TYPE_TLE geo = recordOf("GEO", "1 90001U 20001A   20001.00000000  .00000000  00000-0  00000+0 0    10",
                                "2 90001   0.0500  10.0000 0002000  10.0000  10.0000  1.00273800    10");
  const std::vector<TYPE_TLE> many(10001, geo);
  EXPECT_EQ(TLE_findString(10001, many, "geo", o).size(), 10000u);
  EXPECT_EQ(TLE_findType(10001, many, "geo", o).size(), 10000u);
  EXPECT_EQ(console.str(),
            " Warning @subroutine TLE_findString\n objects are exceed maximum 10000!\n"
            " Warning @subroutine TLE_findType\n objects are exceed maximum 10000!\n");
}

// The write-back reproduces the text of the real sets, and what it writes
// reads back to the same values.
TEST(TleWriteBack, ReproducesRealLines) {
  std::ostringstream console;
  std::vector<TYPE_TLE> records = readTleFile(kCatalogue, captured(console));
  int identical = 0;
  for (TYPE_TLE r : records) {
    const std::string l1 = r.line1, l2 = r.line2;
    TLE_writeLines(r);
    EXPECT_TRUE(tleChecksumValid(r.line1) && tleChecksumValid(r.line2)) << r.name;
    if (r.satNum == 11801) {
      // The original Spacetrack Report 3 set: no designator, no type digit.
      EXPECT_EQ(r.line2, l2);
      continue;
    }
    if (r.satNum == 25954) {
      // Writes a zero B* as "00000-0"; the other sets (and we) write "00000+0".
      EXPECT_EQ(r.line1.substr(0, 53), l1.substr(0, 53));
      EXPECT_EQ(r.line1.substr(53, 8), " 00000+0");
      continue;
    }
    if (r.satNum >= 33333 && r.satNum <= 33335) {
      // Made-up sets with wrong checksums (and 33333 a revolution number
      // shifted into the checksum column): the text up to column 68 agrees.
      EXPECT_EQ(r.line1.substr(0, 68), l1.substr(0, 68)) << r.name;
      EXPECT_EQ(r.line2.substr(0, 63), l2.substr(0, 63)) << r.name;
      continue;
    }
    EXPECT_EQ(r.line1, l1) << r.name;
    EXPECT_EQ(r.line2, l2) << r.name;
    ++identical;
  }
  EXPECT_EQ(identical, 28);
}

TEST(TleWriteBack, RoundingAndWidths) {
  TYPE_TLE r = recordOf("X", "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753",
                        "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667");
  struct Case {
    double bstar, ndotRevDay2;
    const char* bstarText;
    const char* ndotText;
  };
  // B* rounding up to 100000 renormalises; negative ndot keeps 10 columns.
  for (const Case c : {Case{0.999996e-4, -0.00000084, " 10000-3", "-.00000084"},
                       Case{-0.12345e-9, 0.00012, "-12345-9", " .00012000"},
                       Case{0.0, 0.0, " 00000+0", " .00000000"}}) {
    r.bstar = c.bstar;
    r.ndot = c.ndotRevDay2 * 3.0300855069346002e-6;
    TLE_writeLines(r);
    EXPECT_EQ(r.line1.substr(53, 8), c.bstarText);
    EXPECT_EQ(r.line1.substr(33, 10), c.ndotText);
    ASSERT_EQ(r.line1.size(), 69u);
    EXPECT_TRUE(tleChecksumValid(r.line1));
    TYPE_TLE back = recordOf("X", r.line1, r.line2);
    EXPECT_NEAR(back.bstar, c.bstar, 1e-5 * std::fabs(c.bstar) + 1e-12);
  }
  // Angles brought into [0, 360), eccentricity 1 or more as 9900000,
  // epoch day and year zero-padded.
  r.raan = -0.5 * 3.141592653589793;
  r.ecc = 1.2;
  r.epochYear = 5;
  r.epochDay = 3.5;
  TLE_writeLines(r);
  EXPECT_EQ(r.line2.substr(17, 8), "270.0000");
  EXPECT_EQ(r.line2.substr(26, 7), "9900000");
  EXPECT_EQ(r.line1.substr(18, 14), "05003.50000000");
  EXPECT_TRUE(tleChecksumValid(r.line2));
}

}  // namespace
}  // namespace kesta::tle
