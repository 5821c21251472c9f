// The two cursor images and the .cur reader.
#include "app/window/cursor_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

namespace {

// Reads a file compiled into the Qt resources. A missing file records a non-fatal failure and
// yields empty data, which the later checks then reject.
QByteArray resource(const char* name) {
    QFile file(QStringLiteral(":/app/window/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The bit count of the file's first image, from its BITMAPINFOHEADER.
int storedBitsPerPixel(const QByteArray& data) {
    // The first image's offset is a 4-byte field at byte 18, so fewer than 22 bytes cannot hold
    // it; 0 then makes the depth check fail.
    if (data.size() < 22) return 0;
    const qsizetype header = qFromLittleEndian<quint32>(data.constData() + 18);
    // The 2-byte bit count lies at header + 14, so header + 16 bytes must be present before it is
    // read.
    if (header < 0 || header + 16 > data.size()) return 0;
    return qFromLittleEndian<quint16>(data.constData() + header + 14);
}

// Only a fully transparent pixel counts; any non-zero alpha counts as drawn.
bool transparent(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) == 0; }

struct CursorCase {
    const char* file;
    // The exact resource size in bytes, so a replaced or re-encoded file is noticed.
    qsizetype bytes;
    int bitsPerPixel;
    QPoint hotspot;
};

class CursorResourceTest : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorResourceTest, HasItsSizeDepthAndHotSpot) {
    const CursorCase& c = GetParam();
    const QByteArray data = resource(c.file);
    EXPECT_EQ(data.size(), c.bytes);
    const auto cursor = app::readCursorFile(data);
    ASSERT_TRUE(cursor.has_value());
    EXPECT_EQ(cursor->image.size(), QSize(32, 32));
    // The depth is read from the stored bytes, 8 for the crosshair and 1 for the hand, because the
    // decoded image is 32 x 32 either way.
    EXPECT_EQ(storedBitsPerPixel(data), c.bitsPerPixel);
    EXPECT_EQ(cursor->hotspot, c.hotspot);
    const QCursor pointer = app::toCursor(*cursor);
    // toCursor must carry the hot spot over unchanged, so the pointer's hot spot equals the
    // file's.
    EXPECT_EQ(pointer.hotSpot(), c.hotspot);
}

INSTANTIATE_TEST_SUITE_P(Files, CursorResourceTest,
                         testing::Values(CursorCase{"crosshair.cur", 2238, 8, {15, 16}},
                                         CursorCase{"hand.cur", 326, 1, {6, 0}}),
                         [](const testing::TestParamInfo<CursorCase>& info) {
                             return info.index == 0 ? std::string("CrossHair")
                                                    : std::string("Hand");
                         });

TEST(CrossHairImage, IsAGreyPlusWithASeeThroughCentre) {
    const auto cursor = app::readCursorFile(resource("crosshair.cur"));
    ASSERT_TRUE(cursor.has_value());
    const QImage& image = cursor->image;
    // The 2 x 2 centre around the hot spot shows what lies beneath.
    for (int y = 15; y <= 16; ++y)
        for (int x = 15; x <= 16; ++x) EXPECT_TRUE(transparent(image, x, y)) << x << "," << y;
    // The arms are six pixels wide, grey from black at the edges to near white.
    for (int x = 13; x <= 18; ++x) {
        EXPECT_FALSE(transparent(image, x, 5)) << x;
        EXPECT_EQ(qRed(image.pixel(x, 5)), qGreen(image.pixel(x, 5)));
        EXPECT_EQ(qRed(image.pixel(x, 5)), qBlue(image.pixel(x, 5)));
    }
    EXPECT_TRUE(transparent(image, 12, 5));
    EXPECT_TRUE(transparent(image, 19, 5));
    // Along row 5, columns 13 to 18 are the arm: column 13 at the edge is black, and column 15
    // near the middle is at least 0xE0.
    EXPECT_EQ(qGray(image.pixel(13, 5)), 0);
    EXPECT_GE(qGray(image.pixel(15, 5)), 0xE0);
    for (int y = 13; y <= 18; ++y) EXPECT_FALSE(transparent(image, 5, y)) << y;
    EXPECT_TRUE(transparent(image, 5, 12));
    // Outside the plus everything is transparent.
    EXPECT_TRUE(transparent(image, 0, 0));
    EXPECT_TRUE(transparent(image, 31, 31));
    EXPECT_TRUE(transparent(image, 5, 5));
}

TEST(HandImage, PointsUpWithTheFingerTipAtTheHotSpot) {
    const auto cursor = app::readCursorFile(resource("hand.cur"));
    ASSERT_TRUE(cursor.has_value());
    const QImage& image = cursor->image;
    EXPECT_EQ(image.pixel(6, 0), qRgba(0, 0, 0, 255));  // the tip's outline
    EXPECT_TRUE(transparent(image, 0, 0));
    EXPECT_EQ(image.pixel(6, 3), qRgba(255, 255, 255, 255));  // inside the finger
    // The top rows hold only the finger; the hand below is wider.
    int topWidth = 0;
    int palmWidth = 0;
    for (int x = 0; x < 32; ++x) {
        topWidth += transparent(image, x, 2) ? 0 : 1;
        palmWidth += transparent(image, x, 14) ? 0 : 1;
    }
    // Row 2 crosses only the finger, 4 pixels wide; row 14 crosses the palm and must be wider than
    // 12 pixels.
    EXPECT_EQ(topWidth, 4);
    EXPECT_GT(palmWidth, 3 * topWidth);
}

// Damaged files are refused, never read past their end.
TEST(CursorReader, RefusesDamagedData) {
    const QByteArray good = resource("hand.cur");
    struct Damage {
        const char* label;
        QByteArray data;
    };
    // Overwrites bytes in a copy of the good file at the given offset. The replacement has the
    // same length, so only the damaged field changes.
    auto patched = [&](int offset, QByteArray bytes) {
        QByteArray data = good;
        data.replace(offset, bytes.size(), bytes);
        return data;
    };
    // Offsets 22 + n point into the first image's header, the same header that storedBitsPerPixel
    // reads at offset 18.
    const Damage cases[] = {
        {"empty", QByteArray()},
        {"directory only", good.left(6)},
        {"cut in the header", good.left(40)},
        {"cut in the pixels", good.left(good.size() - 1)},
        {"icon, not cursor", patched(2, QByteArray("\x01\x00", 2))},
        {"no images", patched(4, QByteArray("\x00\x00", 2))},
        {"image offset past the end", patched(18, QByteArray("\xff\xff\x00\x00", 4))},
        {"image size past the end", patched(14, QByteArray("\xff\xff\x00\x00", 4))},
        {"32 bits per pixel", patched(22 + 14, QByteArray("\x20\x00", 2))},
        {"compressed", patched(22 + 16, QByteArray("\x01\x00\x00\x00", 4))},
        {"odd stored height", patched(22 + 8, QByteArray("\x41\x00\x00\x00", 4))},
        {"huge width", patched(22 + 4, QByteArray("\x00\x00\x01\x00", 4))},
    };
    for (const Damage& d : cases) EXPECT_FALSE(app::readCursorFile(d.data).has_value()) << d.label;
    // The unpatched file is accepted, so each refusal above comes from its own damage.
    EXPECT_TRUE(app::readCursorFile(good).has_value());
    // A path with no file behind it gives an empty result rather than a cursor.
    EXPECT_FALSE(app::loadCursorFile(QStringLiteral(":/app/window/none.cur")).has_value());
}

}  // namespace
