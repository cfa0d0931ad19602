// zenta-host --png: a picture of model space zoomed to its extents after the run.
#include "hostprocess.h"
#include "zentatest.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include "hostview_support.h"
#include "renderer.h"

using namespace hostview;

namespace {

using zentatest::HostRun;
using zentatest::runHostProgram;

QString writeFile(const QString& path, const std::string& text)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

int nonWhitePixels(const QImage& image)
{
    return countPixels(image, QRectF(image.rect()),
                       [](const QColor& c) { return c != QColor(Qt::white); });
}

} // namespace

using HostPng = ZentaTest;

TEST_F(HostPng, PictureOfTheDrawingAfterTheScript)
{
    // DRAWTEST: a line from the first point to the second, a circle of radius 1 at the first and
    // a 2 x 1 block with an attribute at the second.
    const QString script =
        writeFile(tempDir() + QStringLiteral("/draw.scr"), "DRAWTEST\n0,0\n20,10\npick 20,10\n");
    const QString dir = QStringLiteral(ZENTA_BINARY_DIR) + QStringLiteral("/test-output");
    QDir().mkpath(dir);
    const QString png = dir + QStringLiteral("/hostview-drawtest.png");
    QFile::remove(png);
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--plugin"),
                        QStringLiteral(ZENTA_TESTPLUGIN_PATH), QStringLiteral("--script"), script,
                        QStringLiteral("--png"), png});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("Selected 1 block reference(s)"), std::string::npos) << run.out;

    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1600, 1200));
    EXPECT_GT(nonWhitePixels(image), 1000);
    // The corners stay white: the drawing is zoomed to its extents with a margin.
    for (const QPoint& corner :
         {QPoint(2, 2), QPoint(1597, 2), QPoint(2, 1197), QPoint(1597, 1197)})
        EXPECT_EQ(image.pixelColor(corner), QColor(Qt::white));
    // The extents run from the circle's (-1,-1) to the block's (22,11); the line's middle is
    // drawn (black: colour 7 on white) where the fitted view puts it.
    const AcDbExtents extents(AcGePoint3d(-1, -1, 0), AcGePoint3d(22, 11, 0));
    const QTransform view = DrawingRenderer::fitTransform(extents, QSizeF(1600, 1200), 24.0);
    EXPECT_TRUE(colorNear(image, view.map(QPointF(10, 5)), QColor(0, 0, 0)));
    EXPECT_TRUE(colorNear(image, view.map(QPointF(21, 10)), QColor(0, 0, 0))); // the block
    EXPECT_TRUE(colorNear(image, view.map(QPointF(-1, 0)), QColor(0, 0, 0)));  // the circle
}

TEST_F(HostPng, EmptyDrawingGivesABlankPicture)
{
    const QString png = tempDir() + QStringLiteral("/empty.png");
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--png"), png});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1600, 1200));
    EXPECT_EQ(nonWhitePixels(image), 0);
}

TEST_F(HostPng, UnwritablePathFailsTheRun)
{
    const QString png = tempDir() + QStringLiteral("/no/such/folder/x.png");
    const HostRun run =
        runHostProgram({QStringLiteral("--headless"), QStringLiteral("--png"), png});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot save the picture"), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(png));
}
