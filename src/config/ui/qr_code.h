#pragma once

#include <QImage>
#include <QList>
#include <QString>

// A QR code of a text (byte mode, error correction level L, the smallest version that holds it):
// its modules row by row. Empty when the text does not fit any version.
struct QrCode {
    int size = 0;      // modules per side
    QList<bool> dark;  // size * size, row by row

    bool isEmpty() const { return size == 0; }
    bool at(int x, int y) const { return dark[y * size + x]; }

    static QrCode encode(const QString& text);
    // The code drawn black on white, `side` pixels square for the modules, inside a white margin.
    static QImage image(const QString& text, int side, int margin);
};
