// Opening a drawing for a person, at start and with `open`: the window says what it reads in
// the frame it shows while reading, and its title names the drawing only once its picture is
// shown.
#include "interactive_support.h"

#include <QFile>

#include "zhost_files.h"

namespace {

// A drawing as another program writes one: lines across (0,0)-(100,50), the second diagonal
// and the middle upright.
const char* const kDrawing =
    "  0\nSECTION\n  2\nENTITIES\n"
    "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 11\n100\n 21\n50\n 31\n0\n"
    "  0\nLINE\n  8\n0\n 10\n0\n 20\n50\n 30\n0\n 11\n100\n 21\n0\n 31\n0\n"
    "  0\nLINE\n  8\n0\n 10\n50\n 20\n0\n 30\n0\n 11\n50\n 21\n50\n 31\n0\n"
    "  0\nENDSEC\n  0\nEOF\n";

QString writeDrawing(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(kDrawing);
    return path;
}

// What a paint of a widget showed: the text of the command line and the drawing then current.
struct Painted
{
    QString text;
    AcApDocument* document;
};

class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QPlainTextEdit* transcript) : m_transcript(transcript)
    {
        m_transcript->viewport()->installEventFilter(this);
    }
    ~PaintWatch() override { m_transcript->viewport()->removeEventFilter(this); }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;
    std::vector<Painted> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back({m_transcript->toPlainText(), zhost::currentDocument()});
        return false;
    }

private:
    QPlainTextEdit* m_transcript;
};

// The picture of the view is a fresh render of the drawing it draws, in the same view.
bool showsTheDrawing(DrawingView* view)
{
    const QImage& shown = view->picture();
    QImage fresh(shown.size(), shown.format());
    fresh.setDevicePixelRatio(shown.devicePixelRatio());
    fresh.fill(view->renderStyle().background);
    if (AcDbDatabase* db = view->database()) {
        QPainter painter(&fresh);
        DrawingRenderer(db, view->renderStyle()).paintModelSpace(painter, view->worldToView());
    }
    return view->shownDatabase() == view->database() && shown == fresh;
}

// Every title that names a drawing comes while the view shows that drawing's picture.
struct TitleWatch
{
    explicit TitleWatch(HostMainWindow& window)
    {
        QObject::connect(
            &window, &QWidget::windowTitleChanged, &context, [this, &window](const QString& title) {
                titles.push_back(title);
                if (title != QLatin1String("ZENTA host") && !showsTheDrawing(window.drawingView()))
                    early.push_back(title);
            });
    }
    QObject context;
    QStringList titles;
    QStringList early; // titles set before their drawing's picture was shown
};

} // namespace

class InteractiveStart : public ZentaTest
{
};

// zenta-host started with a drawing: the window is on the screen, saying what it reads, before
// the reading starts, and named after the drawing once it shows it.
TEST_F(InteractiveStart, TheFirstFrameSaysWhatIsOpenedAndTheTitleFollowsThePicture)
{
    const QString path = writeDrawing(tempDir() + QStringLiteral("/start.dxf"));
    HostMainWindow window;
    zhost::setCommandLineSink([&window](const std::string& text) {
        window.appendCommandLine(QString::fromStdString(text));
    });
    window.enableInteractive();
    QPlainTextEdit* transcript = window.transcriptView();
    const PaintWatch paints(transcript);
    const TitleWatch titles(window);
    const QString opening = QStringLiteral("Opening %1 ...").arg(path);

    bool read = false;
    QImage onScreen, transcriptNow;
    QString titleWhileReading;
    const bool opened = startForAPerson(window, path, [&] {
        // What the window system shows of the window while the drawing is read.
        onScreen = window.screen()->grabWindow(window.winId()).toImage();
        transcriptNow = transcript->grab().toImage();
        titleWhileReading = window.windowTitle();
        std::string error;
        read = zhost::openDocument(zhost::pathToWide(path.toStdString()), &error) != nullptr;
        return read;
    });
    ASSERT_TRUE(opened);
    ASSERT_TRUE(read);
    ASSERT_FALSE(paints.painted.empty());
    EXPECT_TRUE(paints.painted.front().text.contains(opening))
        << "the first frame: " << paints.painted.front().text.toStdString();
    ASSERT_FALSE(onScreen.isNull()) << "nothing on the screen while reading";
    const QRect where(transcript->mapTo(&window, QPoint(0, 0)), transcript->size());
    EXPECT_TRUE(onScreen.copy(where).convertToFormat(QImage::Format_RGB32)
                == transcriptNow.convertToFormat(QImage::Format_RGB32))
        << "the screen shows the command line as it is, with \"Opening ...\"";
    EXPECT_EQ(titleWhileReading, QStringLiteral("ZENTA host"));

    {
        InteractiveSession session(window);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return window.windowTitle() == QStringLiteral("ZENTA host - start.dxf");
        })) << window.windowTitle().toStdString();
        EXPECT_TRUE(titles.early.isEmpty()) << titles.early.join(QLatin1Char(',')).toStdString();
        // Fitted to the drawing read: both ends of its line in the view.
        DrawingView* view = window.drawingView();
        EXPECT_TRUE(QRectF(view->rect()).contains(view->toView(QPointF(0, 0))));
        EXPECT_TRUE(QRectF(view->rect()).contains(view->toView(QPointF(100, 50))));
        EXPECT_GT(view->toView(QPointF(100, 50)).x() - view->toView(QPointF(0, 0)).x(),
                  view->width() * 0.5);
    }
    zhost::setCommandLineSink(nullptr);
}

// `open` says what it reads on the screen before it reads, and the title keeps the drawing
// shown until the new one's picture replaces it.
TEST_F(InteractiveView, OpenSaysWhatItReadsAndTheTitleFollowsThePicture)
{
    const QString path = writeDrawing(tempDir() + QStringLiteral("/other.dxf"));
    append(line(20, 20, 30, 20));
    AcApDocument* before = zhost::currentDocument();
    zhost::markDocumentSaved(before);
    expectPictureCurrent("before the open");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->windowTitle().contains("Drawing"); }))
        << window->windowTitle().toStdString();
    const PaintWatch paints(window->transcriptView());
    const TitleWatch titles(*window);
    // Its picture made a part at a time, as a large drawing's is: the title waits for all of it.
    view()->setRenderPartLimit(1);

    session->runLine(QStringLiteral("open ") + path);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return window->windowTitle() == QStringLiteral("ZENTA host - other.dxf");
    })) << window->windowTitle().toStdString();
    ASSERT_NE(zhost::currentDocument(), before);
    EXPECT_TRUE(titles.early.isEmpty()) << titles.early.join(QLatin1Char(',')).toStdString();
    // Painted before the drawing was read, the old one still current.
    const QString opening = QStringLiteral("Opening %1 ...").arg(path);
    const auto saying = std::find_if(paints.painted.begin(), paints.painted.end(),
                                     [&](const Painted& p) { return p.text.contains(opening); });
    ASSERT_NE(saying, paints.painted.end()) << "\"Opening ...\" never painted";
    EXPECT_EQ(saying->document, before);
}

// The view outlives the session (the window stays until the program ends): a later paint of
// another drawing calls nothing of the session gone.
TEST_F(InteractiveView, TheViewShowsAnotherDrawingAfterTheSessionEnded)
{
    view()->grab();
    session.reset();
    zhost::newDocument();
    view()->refresh();
    view()->grab();
    EXPECT_EQ(view()->shownDatabase(), workingDb());
}
