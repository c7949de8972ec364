/*
 * Computes a palette's tone by passing its hue and chroma to Hct.
 */
#include "kit/tonal_palette.h"

#include "kit/hct.h"

QRgb TonalPalette::tone(double t) const { return Hct::toArgb(hue, chroma, t); }
