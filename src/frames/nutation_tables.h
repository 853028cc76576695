#pragma once
// Published series tables of the frame conversions, generated as data by
// tools/make-frame-tables (see nutation_tables.cpp for the sources and
// licences). IERS Conventions 2003 (IERS Technical Note 32), chapter 5:
// Table 5.3a (IAU 2000A luni-solar nutation, whose first 77 terms are IAU
// 2000B, McCarthy & Luzum 2003, Celest. Mech. 85, 37) and Table 5.2e
// (complementary terms of the equation of the equinoxes); IAU 1980 nutation
// (Seidelmann 1982, Celest. Mech. 27, 79; Explanatory Supplement 1992,
// Table 3.222.1).

#include <cstdint>

namespace kesta::nutation_tables {

struct Iau1980Term {
  std::int8_t multipliers[5];  // l, l', F, D, Omega
  float dPsi;                  // 0.0001 arcsec
  float dPsiRate;              // 0.0001 arcsec per Julian century
  float dEps;                  // 0.0001 arcsec
  float dEpsRate;              // 0.0001 arcsec per Julian century
};

struct Iau2000Term {
  std::int8_t multipliers[5];  // l, l', F, D, Omega
  double psiSin, psiSinT, psiCos;  // 0.1 microarcsec (psiSinT per Julian century)
  double epsCos, epsCosT, epsSin;  // 0.1 microarcsec (epsCosT per Julian century)
};

struct EquinoxTerm {
  // l, l', F, D, Omega, then the mean longitudes of Mercury ... Neptune and the
  // general precession in longitude p_A.
  std::int8_t multipliers[14];
  double sinArcsec;
  double cosArcsec;
};

inline constexpr int kIau1980Terms = 106;
inline constexpr int kIau2000BTerms = 77;
inline constexpr int kEquinoxTerms = 33;

extern const Iau1980Term kIau1980[kIau1980Terms];
extern const Iau2000Term kIau2000B[kIau2000BTerms];
extern const EquinoxTerm kEquinoxComplementary[kEquinoxTerms];

}  // namespace kesta::nutation_tables
