// The gravity field in the Earth-fixed frame: the Cartesian (Cunningham)
// evaluation used at every force evaluation, and the latitude/longitude form
// with the Legendre column recursions, kept for checking.
#include <cmath>
#include <numbers>

#include "forces/gravity.h"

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
// of Nnm, so no square root is taken per evaluation.
struct CunninghamFactors {
  // Sectorial step Vmm from Vm-1,m-1: sqrt(3) for m = 1,
  // sqrt((2m + 1)/(2m)) above.
  double sectorial[kTopDegree + 1];
  // Vertical step Vnm = a z/r^2 Vn-1,m - b /r^2 Vn-2,m (n > m).
  double a[kTriSize];
  double b[kTriSize];
  // Gradient of degree n, order m (n <= 50):
  //   dVnm/dx = -alpha Vn+1,m+1 + beta Vn+1,m-1 (halves folded in for m >= 1),
  //   dVnm/dz = -gamma Vn+1,m.
  double alpha[kTriSize];
  double beta[kTriSize];
  double gamma[kTriSize];

  CunninghamFactors() {
    sectorial[0] = 0.0;
    sectorial[1] = std::sqrt(3.0);
    for (int m = 2; m <= kTopDegree; ++m) {
      sectorial[m] = std::sqrt((2.0 * m + 1.0) / (2.0 * m));
    }
    for (int n = 0; n <= kTopDegree; ++n) {
      for (int m = 0; m <= n; ++m) {
        const double dn = n;
        const double dm = m;
        a[tri(n, m)] = 0.0;
        b[tri(n, m)] = 0.0;
        if (n > m) {
          a[tri(n, m)] = std::sqrt((2 * dn + 1) * (2 * dn - 1) / ((dn - dm) * (dn + dm)));
        }
        if (n > m + 1) {
          b[tri(n, m)] = std::sqrt((2 * dn + 1) * (dn + dm - 1) * (dn - dm - 1) /
                                   ((dn - dm) * (dn + dm) * (2 * dn - 3)));
        }
        alpha[tri(n, m)] = 0.0;
        beta[tri(n, m)] = 0.0;
        gamma[tri(n, m)] = 0.0;
        if (n > kGravityMaxDegree) continue;
        const double ratio = (2 * dn + 1) / (2 * dn + 3);
        gamma[tri(n, m)] = std::sqrt(ratio * (dn + dm + 1) * (dn - dm + 1));
        if (m == 0) {
          alpha[tri(n, m)] = std::sqrt(0.5 * ratio * (dn + 1) * (dn + 2));
        } else {
          alpha[tri(n, m)] = 0.5 * std::sqrt(ratio * (dn + dm + 1) * (dn + dm + 2));
          const double toZonal = (m == 1) ? 2.0 : 1.0;
          beta[tri(n, m)] = 0.5 * std::sqrt(toZonal * ratio * (dn - dm + 2) * (dn - dm + 1));
        }
      }
    }
  }
};

const CunninghamFactors& cunninghamFactors() {
  static const CunninghamFactors factors;
  return factors;
}

}  // namespace

void GravityCoefficients::set(int n, int m, double cnm, double snm) {
  C_[index(n, m)] = cnm;
  S_[index(n, m)] = snm;
}

Vec3 gravityAccelerationFixed(const GravityCoefficients& coeffs, int order, bool tesseral,
                              const Vec3& rFixedEarthRadii) {
  const int nMax = order > kGravityMaxDegree ? kGravityMaxDegree : order;
  if (nMax < 2) return {0.0, 0.0, 0.0};
  const CunninghamFactors& f = cunninghamFactors();

  const double x = rFixedEarthRadii[0];
  const double y = rFixedEarthRadii[1];
  const double z = rFixedEarthRadii[2];
  const double invR2 = 1.0 / (x * x + y * y + z * z);
  const double xs = x * invR2;
  const double ys = y * invR2;
  const double zs = z * invR2;

  // Solid harmonics to degree nMax + 1; orders to nMax + 1 for the full
  // field, 0 and 1 for the zonal field (whose x and y gradient uses order 1).
  // Only the entries filled here are read below.
  double V[kTriSize];
  double W[kTriSize];
  const int nTop = nMax + 1;
  const int mTop = tesseral ? nTop : 1;
  V[0] = std::sqrt(invR2);
  W[0] = 0.0;
  for (int m = 0; m <= mTop; ++m) {
    const int mm = tri(m, m);
    if (m > 0) {
      const int prev = tri(m - 1, m - 1);
      const double s = f.sectorial[m];
      V[mm] = s * (xs * V[prev] - ys * W[prev]);
      W[mm] = s * (xs * W[prev] + ys * V[prev]);
    }
    if (m + 1 > nTop) break;
    const int k1 = tri(m + 1, m);
    V[k1] = f.a[k1] * zs * V[mm];
    W[k1] = f.a[k1] * zs * W[mm];
    int k2 = mm;  // (n - 2, m)
    int kp = k1;  // (n - 1, m)
    for (int n = m + 2; n <= nTop; ++n) {
      const int k = tri(n, m);
      V[k] = f.a[k] * zs * V[kp] - f.b[k] * invR2 * V[k2];
      W[k] = f.a[k] * zs * W[kp] - f.b[k] * invR2 * W[k2];
      k2 = kp;
      kp = k;
    }
  }

  double ax = 0.0;
  double ay = 0.0;
  double az = 0.0;
  for (int n = nMax; n >= 2; --n) {
    const int up = tri(n + 1, 0);  // row of degree n + 1
    const int k0 = tri(n, 0);
    {
      const double c = coeffs.C(n, 0);
      ax -= c * f.alpha[k0] * V[up + 1];
      ay -= c * f.alpha[k0] * W[up + 1];
      az -= c * f.gamma[k0] * V[up];
    }
    if (!tesseral) continue;
    for (int m = 1; m <= n; ++m) {
      const double c = coeffs.C(n, m);
      const double s = coeffs.S(n, m);
      const double al = f.alpha[k0 + m];
      const double be = f.beta[k0 + m];
      const double ga = f.gamma[k0 + m];
      const double vp = V[up + m + 1];
      const double wp = W[up + m + 1];
      const double vm = V[up + m - 1];
      const double wm = W[up + m - 1];
      ax += be * (c * vm + s * wm) - al * (c * vp + s * wp);
      ay += be * (s * vm - c * wm) + al * (s * vp - c * wp);
      az -= ga * (c * V[up + m] + s * W[up + m]);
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
