/*
 * Turns the palette's hue and chroma plus a tone into ARGB.
 */
#include "shell/tonal_palette.h"

#include "shell/hct.h"

QRgb TonalPalette::tone(double t) const { return Hct::toArgb(hue, chroma, t); }
