#include "app/window/cursor_file.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace app {

namespace {

// ICONDIR: reserved 0, type (2 for cursors), image count; then the first
// ICONDIRENTRY, whose planes and bit count fields hold the hot spot.
constexpr qsizetype kDirectorySize = 6;
constexpr qsizetype kEntrySize = 16;
constexpr quint16 kCursorType = 2;
constexpr qsizetype kInfoHeaderSize = 40;

quint16 u16(QByteArrayView data, qsizetype offset) {
    return qFromLittleEndian<quint16>(data.data() + offset);
}

quint32 u32(QByteArrayView data, qsizetype offset) {
    return qFromLittleEndian<quint32>(data.data() + offset);
}

// Qt's plugin takes an image's size from the directory and reads its pixels
// as uncompressed rows whatever the image's own BITMAPINFOHEADER says. A
// header that disagrees (another width, a stored height that is not twice
// the height, compression) marks a damaged file, which is refused rather
// than shown wrongly.
bool headerAgrees(QByteArrayView data, QSize size) {
    const qsizetype header = u32(data, kDirectorySize + 12);
    if (header > data.size() - kInfoHeaderSize) return false;
    return static_cast<qint32>(u32(data, header + 4)) == size.width() &&
           static_cast<qint32>(u32(data, header + 8)) == 2 * size.height() &&
           u32(data, header + 16) == 0;
}

}  // namespace

std::optional<CursorImage> readCursorFile(QByteArrayView data) {
    if (data.size() < kDirectorySize + kEntrySize) return std::nullopt;
    if (u16(data, 0) != 0 || u16(data, 2) != kCursorType || u16(data, 4) < 1) return std::nullopt;

    // The image itself is read by Qt's ICO/CUR plugin, which refuses an
    // image that lies outside the data or is cut short.
    QByteArray bytes = data.toByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "cur");
    QImage image = reader.read();
    if (image.isNull() || !headerAgrees(data, image.size())) return std::nullopt;

    CursorImage cursor;
    cursor.image = image.convertToFormat(QImage::Format_ARGB32);
    cursor.hotspot = QPoint(u16(data, kDirectorySize + 4), u16(data, kDirectorySize + 6));
    return cursor;
}

std::optional<CursorImage> loadCursorFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return readCursorFile(file.readAll());
}

QCursor toCursor(const CursorImage& cursor) {
    return QCursor(QPixmap::fromImage(cursor.image), cursor.hotspot.x(), cursor.hotspot.y());
}

}  // namespace app
