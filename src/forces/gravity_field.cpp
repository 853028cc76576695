// The gravity field in the Earth-fixed frame: the Cartesian (Cunningham)
// evaluation used at every force evaluation, and the latitude/longitude form
// with the Legendre column recursions, kept for checking.
#include <cmath>
#include <numbers>

#include "kesta/forces/gravity.h"

namespace kesta {

namespace {

// Degrees of the solid harmonics needed: the gradient of degree n uses
// degree n + 1.
constexpr int kTopDegree = kGravityMaxDegree + 1;  // 51

// Packed lower-triangular index of (n, m), m <= n.
constexpr int tri(int n, int m) { return n * (n + 1) / 2 + m; }
constexpr int kTriSize = tri(kTopDegree + 1, 0);  // degrees 0 … 51

// Recursion and gradient factors of the fully normalized solid harmonics
// Vnm = r^-(n+1) P̄nm(sin φ) cos mλ, Wnm = r^-(n+1) P̄nm(sin φ) sin mλ,
// computed once. With Nnm = sqrt((2 - δ0m)(2n + 1)(n - m)!/(n + m)!) the
// unnormalized recursions and derivative relations are rescaled by ratios
// of Nnm, so no square root is taken per evaluation. Stored per (n, m) in
// the packed triangular order that the evaluation walks through.
struct CunninghamFactors {
  // Vertical step Vnm = a z/r^2 Vn-1,m - b /r^2 Vn-2,m (n > m); for n = m
  // the sectorial step Vmm = a (x Vm-1,m-1 - y Wm-1,m-1)/r^2 with
  // a = sqrt(3) for m = 1 and sqrt((2m + 1)/(2m)) above.
  struct Step {
    double a;
    double b;
  };
  // Gradient of degree n, order m (n <= 50):
  //   m = 0:  dVn0/dx = -alpha Vn+1,1,  dVn0/dy = -alpha Wn+1,1,
  //   m >= 1: dVnm/dx = -alpha Vn+1,m+1 + beta Vn+1,m-1 (the halves of
  //           the unnormalized relations folded in), likewise for y and W,
  //   all m:  dVnm/dz = -gamma Vn+1,m.
  struct Gradient {
    double alpha;
    double beta;
    double gamma;
  };
  Step step[kTriSize];
  Gradient grad[kTriSize];

  CunninghamFactors() {
    for (int n = 0; n <= kTopDegree; ++n) {
      const double dn = n;
      for (int m = 0; m <= n; ++m) {
        const double dm = m;
        Step& st = step[tri(n, m)];
        st = {0.0, 0.0};
        if (n == m) {
          if (m == 1) st.a = std::sqrt(3.0);
          if (m >= 2) st.a = std::sqrt((2 * dm + 1) / (2 * dm));
        } else {
          st.a = std::sqrt((2 * dn + 1) * (2 * dn - 1) / ((dn - dm) * (dn + dm)));
          if (n > m + 1) {
            st.b = std::sqrt((2 * dn + 1) * (dn + dm - 1) * (dn - dm - 1) /
                             ((dn - dm) * (dn + dm) * (2 * dn - 3)));
          }
        }
        Gradient& g = grad[tri(n, m)];
        g = {0.0, 0.0, 0.0};
        if (n > kGravityMaxDegree) continue;
        const double ratio = (2 * dn + 1) / (2 * dn + 3);
        g.gamma = std::sqrt(ratio * (dn + dm + 1) * (dn - dm + 1));
        if (m == 0) {
          g.alpha = std::sqrt(0.5 * ratio * (dn + 1) * (dn + 2));
        } else {
          g.alpha = 0.5 * std::sqrt(ratio * (dn + dm + 1) * (dn + dm + 2));
          const double toZonal = (m == 1) ? 2.0 : 1.0;
          g.beta = 0.5 * std::sqrt(toZonal * ratio * (dn - dm + 2) * (dn - dm + 1));
        }
      }
    }
  }
};

const CunninghamFactors& cunninghamFactors() {
  static const CunninghamFactors factors;
  return factors;
}

// A pair of solid harmonics (Vnm, Wnm).
struct Harmonic {
  double v;
  double w;
};

}  // namespace

Vec3 gravityAccelerationFixed(const GravityCoefficients& coeffs, int order, bool tesseral,
                              const Vec3& rFixedEarthRadii) {
  const int nMax = order > kGravityMaxDegree ? kGravityMaxDegree : order;
  if (nMax < 2) return {0.0, 0.0, 0.0};
  const CunninghamFactors::Step* step = cunninghamFactors().step;
  const CunninghamFactors::Gradient* grad = cunninghamFactors().grad;
  const GravityCoefficients::Pair* cs = coeffs.pairs();

  const double x = rFixedEarthRadii[0];
  const double y = rFixedEarthRadii[1];
  const double z = rFixedEarthRadii[2];
  const double invR2 = 1.0 / (x * x + y * y + z * z);
  const double xs = x * invR2;
  const double ys = y * invR2;
  const double zs = z * invR2;

  // Solid harmonics row by row (degree n = 0 … nMax + 1), orders to n for
  // the full field, 0 and 1 for the zonal field (whose x and y gradient uses
  // order 1). As soon as row n + 1 is complete, the terms of degree n are
  // added: every access walks forward through the packed tables. Only the
  // entries filled here are read.
  Harmonic h[kTriSize];
  const int nTop = nMax + 1;
  const int mTop = tesseral ? nTop : 1;
  h[0] = {std::sqrt(invR2), 0.0};
  double ax = 0.0;
  double ay = 0.0;
  double az = 0.0;
  for (int n = 1; n <= nTop; ++n) {
    const int row = tri(n, 0);
    const int prev = tri(n - 1, 0);
    const int prev2 = n >= 2 ? tri(n - 2, 0) : 0;
    const int mFull = n - 2 < mTop ? n - 2 : mTop;
    for (int m = 0; m <= mFull; ++m) {
      const CunninghamFactors::Step& st = step[row + m];
      h[row + m] = {st.a * zs * h[prev + m].v - st.b * invR2 * h[prev2 + m].v,
                    st.a * zs * h[prev + m].w - st.b * invR2 * h[prev2 + m].w};
    }
    if (n - 1 <= mTop) {
      const double a = step[row + n - 1].a;
      h[row + n - 1] = {a * zs * h[prev + n - 1].v, a * zs * h[prev + n - 1].w};
    }
    if (n <= mTop) {
      const double a = step[row + n].a;
      const Harmonic& d = h[prev + n - 1];
      h[row + n] = {a * (xs * d.v - ys * d.w), a * (xs * d.w + ys * d.v)};
    }

    // Degree n - 1 from row n.
    const int deg = n - 1;
    if (deg < 2) continue;
    const int k0 = tri(deg, 0);
    {
      const double c = cs[k0].C;
      const CunninghamFactors::Gradient& g = grad[k0];
      ax -= c * g.alpha * h[row + 1].v;
      ay -= c * g.alpha * h[row + 1].w;
      az -= c * g.gamma * h[row].v;
    }
    if (!tesseral) continue;
    for (int m = 1; m <= deg; ++m) {
      const double c = cs[k0 + m].C;
      const double s = cs[k0 + m].S;
      const CunninghamFactors::Gradient& g = grad[k0 + m];
      const Harmonic& hp = h[row + m + 1];
      const Harmonic& hm = h[row + m - 1];
      const Harmonic& h0 = h[row + m];
      ax += g.beta * (c * hm.v + s * hm.w) - g.alpha * (c * hp.v + s * hp.w);
      ay += g.beta * (s * hm.v - c * hm.w) + g.alpha * (s * hp.v - c * hp.w);
      az -= g.gamma * (c * h0.v + s * h0.w);
    }
  }
  return {ax, ay, az};
}

void normalizedLegendre(double w, int nMax, NormalizedLegendre& out) {
  constexpr int kSide = NormalizedLegendre::kSide;
  for (int n = 0; n < kSide; ++n) {
    for (int m = 0; m < kSide; ++m) {
      out.P[n][m] = 0.0;
      out.dP[n][m] = 0.0;
    }
  }
  if (nMax > kSide - 1) nMax = kSide - 1;
  if (nMax < 0) return;
  const double oneMinusW2 = 1.0 - w * w;
  const double cosPhi = std::sqrt(oneMinusW2);

  // Zonal column.
  out.P[0][0] = 1.0;
  if (nMax >= 1) {
    out.P[1][0] = 1.7320508075688772 * w;
    out.dP[1][0] = 1.7320508075688772;
  }
  for (int n = 2; n <= nMax; ++n) {
    const double dn = n;
    const double up = std::sqrt((2 * dn + 1) / (2 * dn - 1));
    out.P[n][0] = up * ((2.0 - 1.0 / dn) * w * out.P[n - 1][0] -
                        (1.0 - 1.0 / dn) * std::sqrt((2 * dn - 1) / (2 * dn - 3)) * out.P[n - 2][0]);
    out.dP[n][0] = dn * (up * out.P[n - 1][0] - w * out.P[n][0]) / oneMinusW2;
  }

  // Tesseral and sectorial functions, degree by degree.
  if (nMax >= 1) {
    out.P[1][1] = std::sqrt(3.0 * oneMinusW2);
    out.dP[1][1] = -1.7320508075688772 * w / cosPhi;
  }
  for (int n = 2; n <= nMax; ++n) {
    const double dn = n;
    for (int m = 1; m <= n - 1; ++m) {
      const double dm = m;
      out.P[n][m] =
          std::sqrt((2 * dn - 1) * (2 * dn + 1) / ((dn - dm) * (dn + dm))) * w * out.P[n - 1][m] -
          std::sqrt((2 * dn + 1) * (dn + dm - 1) * (dn - dm - 1) /
                    ((dn - dm) * (dn + dm) * (2 * dn - 3))) *
              out.P[n - 2][m];
    }
    out.P[n][n] = std::sqrt((2 * dn + 1) / (2 * dn)) * cosPhi * out.P[n - 1][n - 1];
    for (int m = 1; m <= n; ++m) {
      const double dm = m;
      const double next = (m + 1 <= n) ? out.P[n][m + 1] : 0.0;
      out.dP[n][m] =
          (std::sqrt((dn - dm) * (dn + dm + 1)) * next - dm * (w / cosPhi) * out.P[n][m]) / cosPhi;
    }
  }
}

Vec3 gravityAccelerationFixedSpherical(const GravityCoefficients& coeffs, int order, bool tesseral,
                                       const Vec3& rFixedEarthRadii) {
  const int nMax = order > kGravityMaxDegree ? kGravityMaxDegree : order;
  if (nMax < 2) return {0.0, 0.0, 0.0};
  const double x = rFixedEarthRadii[0];
  const double y = rFixedEarthRadii[1];
  const double z = rFixedEarthRadii[2];
  const double rr = std::sqrt(x * x + y * y + z * z);
  const double rho = std::sqrt(x * x + y * y);
  const double w = std::sin(std::asin(z / rr));
  double lambda = std::acos(x / rho);
  if (y / rho < 0.0) lambda = 2.0 * std::numbers::pi - lambda;

  NormalizedLegendre leg;
  normalizedLegendre(w, nMax, leg);

  double ax = 0.0;
  double ay = 0.0;
  double az = 0.0;
  for (int n = 2; n <= nMax; ++n) {
    const double c = coeffs.C(n, 0);
    const double q = (n + 1) * leg.P[n][0] + w * leg.dP[n][0];
    const double scale = std::pow(rr, -(n + 3));
    ax -= c * scale * x * q;
    ay -= c * scale * y * q;
    az -= c * scale * (z * q - rr * leg.dP[n][0]);
  }
  if (tesseral) {
    const double sinL = std::sin(lambda);
    const double cosL = std::cos(lambda);
    for (int n = 2; n <= nMax; ++n) {
      const double scale = std::pow(rr, -(n + 3));
      for (int m = 1; m <= n; ++m) {
        const double sm = std::sin(m * lambda);
        const double cm = std::cos(m * lambda);
        const double am = coeffs.C(n, m) * cm + coeffs.S(n, m) * sm;
        const double bm = coeffs.C(n, m) * sm - coeffs.S(n, m) * cm;
        const double q = (n + 1) * leg.P[n][m] + w * leg.dP[n][m];
        const double e = m * bm * leg.P[n][m] / (std::pow(rr, n + 1) * rho);
        ax += -x * q * am * scale + e * sinL;
        ay += -y * q * am * scale - e * cosL;
        az += (rr * leg.dP[n][m] - z * q) * am * scale;
      }
    }
  }
  return {ax, ay, az};
}

}  // namespace kesta
