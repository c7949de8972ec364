#pragma once

#include <QRgb>

// All tones of one hue and chroma: tone 0 is black, 100 white, and the tones between keep the
// hue and chroma as far as sRGB allows.
struct TonalPalette {
    double hue = 0;
    double chroma = 0;

    QRgb tone(double t) const;
};
