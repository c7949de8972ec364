/*
 * Converts between 8-bit sRGB and hue, chroma and tone. fromArgb runs straight through: channels
 * to linear light, to XYZ, to cone responses, to hue and chroma, with the tone read from the Y of
 * XYZ. The way back has no such direct path, because a tone fixes the luminance and not the CAM16
 * lightness, so toArgb searches: solveByJ finds the lightness for one chroma, and a bisection
 * around it lowers the chroma when the colour does not fit sRGB. Both directions read the same
 * constants from viewing() and must stay exact inverses of each other.
 */
#include "kit/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

Vec3 mul(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

constexpr Mat3 kSrgbToXyz{
    {{0.41233895, 0.35762064, 0.18051042}, {0.2126, 0.7152, 0.0722}, {0.01932141, 0.11916382, 0.95034478}}};
constexpr Mat3 kXyzToSrgb{{{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                           {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                           {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}}};
// XYZ to the cone responses of CAM16, and back.
constexpr Mat3 kXyzToCone{
    {{0.401288, 0.650173, -0.051461}, {-0.250268, 1.204414, 0.045854}, {-0.002079, 0.048952, 0.953127}}};
constexpr Mat3 kConeToXyz{{{1.8620678, -1.0112547, 0.14918678},
                           {0.38752654, 0.62144744, -0.00897398},
                           {-0.01584150, -0.03412294, 1.0499644}}};
// White has Y = 100, so linear channels, XYZ and luminances all run on a 0–100 scale here, not
// 0–1.
constexpr Vec3 kWhiteD65{95.047, 100.0, 108.883};

// Takes 0–255 to linear 0–100. Channel 10 (0.0392) still falls on the straight segment, 11
// (0.0431) on the power curve.
double linearized(int channel) {
    const double c = channel / 255.0;
    return 100.0 * (c <= 0.040449936 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

// Rounds to the nearest channel value: the luminance 18.42 of tone 50 gives 0.4663 · 255 = 118.9,
// so 119.
int delinearized(double linear) {
    const double c = linear / 100.0;
    const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(v * 255.0)), 0, 255);
}

QRgb argbFromLinear(const Vec3& rgb) { return qRgb(delinearized(rgb[0]), delinearized(rgb[1]), delinearized(rgb[2])); }

// The two branches meet at e: kappa · e is 8, so the straight one gives 24 / 116 = 6 / 29, which
// is also the cube root of e.
double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvF(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    // Testing the cube against e splits at the same point as labF, which is L* 8.
    return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

// For L* 50: (66 / 116)³ = 0.1842, so Y is about 18.42.
double yFromLstar(double lstar) { return 100.0 * labInvF((lstar + 16.0) / 116.0); }
double lstarFromY(double y) { return 116.0 * labF(y / 100.0) - 16.0; }

// fmod keeps the sign of its argument, so a negative rest is lifted by one turn: -30 becomes 330,
// 725 becomes 5.
double sanitizeDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// Lets the fractional powers work on magnitudes and put the sign back afterwards; std::pow of a
// negative base would give NaN.
double signum(double v) { return v < 0 ? -1.0 : (v > 0 ? 1.0 : 0.0); }

// The standard viewing conditions: D65 white, an adapting luminance of a grey world at L* 50
// under 200 lux, an average surround.
struct Viewing {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;

    Viewing() {
        const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const Vec3 rgbW = mul(kXyzToCone, kWhiteD65);
        const double f = 0.8 + surround / 10.0;
        // With surround 2, f is 1.0, which takes the first branch and gives c = 0.69.
        c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        nc = f;
        // Blends full adaptation, which would bring white to 100 in each cone channel, with none.
        // d is about 0.85 here, so white is only partly neutralised.
        for (int i = 0; i < 3; ++i) rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        n = yFromLstar(backgroundLstar) / kWhiteD65[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * factor / (factor + 27.13);
        }
        // Built with the same compression and weights as ac in fromArgb, so that white gets ac =
        // aw and thus a lightness of exactly 100. Change both together.
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        fLRoot = std::pow(fl, 0.25);
    }
};

// Built at the first call and shared from then on; C++ makes this initialisation happen once even
// with several threads.
const Viewing& viewing() {
    static const Viewing v;
    return v;
}

// Linear sRGB (0–100) of the CAM16 colour with lightness j, chroma and hue.
Vec3 linearFromJch(double j, double chroma, double hueDegrees) {
    const Viewing& vc = viewing();
    // The test for j = 0 avoids dividing by zero; without chroma, t and gamma become 0 and the
    // colour has no hue component.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hueDegrees * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    // In fromArgb, t is p1 · hypot(a, b) / (u + 0.305), where u itself depends on a and b: u = p2
    // - (11a + 108b) / 23. Putting a = gamma · hCos and b = gamma · hSin into it and solving for
    // gamma gives this line.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // The inverse of the three equations for p2, a and b in fromArgb.
    const Vec3 rgbA{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                    (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 cone;
    for (int i = 0; i < 3; ++i) {
        // Undoes 400x / (x + 27.13). A magnitude above 400, which the compression cannot produce,
        // would make the quotient negative; it becomes 0 so that the power below stays defined.
        const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
        cone[i] = signum(rgbA[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / vc.rgbD[i];
    }
    return mul(kXyzToSrgb, mul(kConeToXyz, cone));
}

double yOfLinear(const Vec3& rgb) { return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]; }

// Newton's method on the lightness j for the luminance y at fixed hue and chroma; none when
// the colour leaves sRGB on the way or at the end.
std::optional<Vec3> solveByJ(double hue, double chroma, double y, int rounds, double tolerance) {
    // A starting guess only: y = 18.42 starts at j = 47.2.
    double j = std::sqrt(y) * 11.0;
    for (int round = 0; round < rounds; ++round) {
        const Vec3 rgb = linearFromJch(j, chroma, hue);
        if (rgb[0] < 0 || rgb[1] < 0 || rgb[2] < 0) return std::nullopt;
        const double fnj = yOfLinear(rgb);
        if (fnj <= 0) return std::nullopt;
        // The last round hands back what it has reached, within the tolerance or not. The 0.01
        // above 100 leaves room for numeric error and still rounds to channel 255.
        if (round == rounds - 1 || std::abs(fnj - y) < tolerance) {
            if (rgb[0] > 100.01 || rgb[1] > 100.01 || rgb[2] > 100.01) return std::nullopt;
            return rgb;
        }
        // Takes the slope as 2 · fnj / j, as if luminance grew with the square of j, so no
        // derivative has to be computed. fnj is above 0 here because of the check before.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return std::nullopt;
}

}  // namespace

Hct Hct::fromArgb(QRgb argb) {
    const Viewing& vc = viewing();
    const Vec3 linear{linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
    const Vec3 xyz = mul(kSrgbToXyz, linear);
    const Vec3 cone = mul(kXyzToCone, xyz);
    Vec3 rgbA;
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * cone[i];
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        rgbA[i] = signum(d) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
    // atan2 gives -180 to 180 degrees. For black, a and b are both 0 and the hue comes out as 0.
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    // The added turn leaves the cosine as it is, so linearFromJch gets the same eHue from the
    // plain hue.
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    Hct hct;
    hct.hue = hue;
    hct.chroma = alpha * std::sqrt(j / 100.0);
    hct.tone = lstarFromY(xyz[1]);
    return hct;
}

QRgb Hct::toArgb(double hue, double chroma, double tone) {
    // Without chroma or at either end of the tones the hue has no effect, so the result is a grey.
    // This also keeps y = 0 away from the search, whose steps divide by the luminance.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) {
        const int v = delinearized(yFromLstar(std::clamp(tone, 0.0, 100.0)));
        return qRgb(v, v, v);
    }
    hue = sanitizeDegrees(hue);
    const double y = yFromLstar(tone);
    if (auto rgb = solveByJ(hue, chroma, y, 5, 0.002)) return argbFromLinear(*rgb);
    // Out of gamut: the highest chroma that stays inside at this hue and luminance.
    double low = 0.0;
    double high = chroma;
    // A grey of the wanted luminance, so the tone holds even if no chroma tried below succeeds.
    Vec3 best{y, y, y};
    // Each round halves the interval: low is 0 or a chroma that worked, high one that failed. From
    // a chroma of 200, 40 rounds leave a gap of about 2e-10.
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2.0;
        if (auto rgb = solveByJ(hue, mid, y, 40, 1e-7)) {
            low = mid;
            best = *rgb;
        } else {
            high = mid;
        }
    }
    return argbFromLinear(best);
}
