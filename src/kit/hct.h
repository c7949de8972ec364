#pragma once

#include <QRgb>

// A colour in hue, chroma and tone: the CAM16 hue and chroma under the standard viewing
// conditions, and the CIE L* tone (0 black … 100 white). Colours of equal tone have equal
// luminance, which is what makes tonal palettes predictable in contrast.
struct Hct {
    double hue = 0;     // degrees, [0, 360)
    double chroma = 0;  // ≥ 0
    double tone = 0;    // [0, 100]

    static Hct fromArgb(QRgb argb);
    // The sRGB colour with exactly this hue and tone and the given chroma, or the highest
    // chroma that sRGB can show at that hue and tone when the asked one is out of gamut.
    static QRgb toArgb(double hue, double chroma, double tone);
    QRgb toArgb() const { return toArgb(hue, chroma, tone); }
};
