#pragma once

#include <QByteArrayView>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <optional>

namespace app {

// One image of a Windows cursor file (.cur).
struct CursorImage {
    QImage image;  // ARGB32; the transparent pixels of the file are fully transparent
    QPoint hotspot;
};

// Reads the first image of a cursor file. Qt's ICO/CUR image plugin reads
// the image; the hot spot, which the plugin does not give, comes from the
// first directory entry. Gives nothing when the data are not a cursor file,
// are cut short or have a damaged image header; it never reads outside
// `data`.
std::optional<CursorImage> readCursorFile(QByteArrayView data);

// The same for a file or resource path; nothing when it cannot be read.
std::optional<CursorImage> loadCursorFile(const QString& path);

// A mouse pointer showing the image with its hot spot.
QCursor toCursor(const CursorImage& cursor);

}  // namespace app
