// Where the host and the plug-in's windows open, on screens of at least 1024x700.
#include "interactive_support.h"

TEST_F(InteractiveView, HostWindowOpensInsideTheAvailableScreenArea)
{
    const QRect area = window->screen()->availableGeometry();
    std::printf("Available area %dx%d\n", area.width(), area.height());
    // Larger than the screen, as the interactive layout is on a small one.
    window->resize(area.size() + QSize(300, 200));
    window->placeOnScreen();
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << area.width() << "x" << area.height() << " holds no " << window->frameGeometry().width()
        << "x" << window->frameGeometry().height() << " window";
}

TEST_F(InteractiveView, HostWindowPlacementFitsEveryScreenOfAtLeast1024x700)
{
    struct Area
    {
        const char* what;
        QRect area;
    };
    const Area areas[] = {
        {"1024x700", QRect(0, 0, 1024, 700)},
        {"1366x768 under a top panel", QRect(0, 27, 1366, 741)},
        {"1366x768 beside a left dock", QRect(64, 0, 1302, 768)},
        {"1600x1000", QRect(0, 0, 1600, 1000)},
        {"a second screen to the right", QRect(1920, 0, 1024, 700)},
        {"a screen left of and above the first", QRect(-1024, -700, 1024, 700)},
    };
    // The frames window managers add: none known yet, thin, a tall title bar.
    const QSize frames[] = {QSize(16, 40), QSize(4, 4), QSize(12, 64)};
    for (const Area& a : areas)
        for (const QSize& frame : frames) {
            const QRect outer = HostMainWindow::placement(a.area, frame);
            EXPECT_TRUE(a.area.contains(outer))
                << a.what << ", frame " << frame.width() << "x" << frame.height() << ": "
                << outer.width() << "x" << outer.height() << " at " << outer.x() << ","
                << outer.y();
            // The window manager never makes it larger than placed: its least size fits.
            const QSize inner = outer.size() - frame;
            EXPECT_GE(inner.width(), window->minimumWidth()) << a.what;
            EXPECT_GE(inner.height(), window->minimumHeight()) << a.what;
            // Centred where it is smaller than the area.
            EXPECT_LE(std::abs((outer.left() - a.area.left()) - (a.area.right() - outer.right())),
                      1)
                << a.what;
        }
}

TEST_F(InteractivePlugin, PluginWindowsOpenInsideTheScreenAndComeBackWhereTheyWereMoved)
{
    const QRect area = window->screen()->availableGeometry();
    const bool served = area.width() >= 1024 && area.height() >= 700;
    for (const char* command : {"QORM", "CreatePanel", "MarkCables"}) {
        session->runLine(QString::fromLatin1(command));
        QWidget* opened = QApplication::activeWindow();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible() && w->windowType() == Qt::Window)
                opened = w;
        ASSERT_NE(opened, nullptr) << command;
        const QRect frame = opened->frameGeometry();
        // Across and down: inside the area; only on a screen smaller than the least one served
        // may a larger window start at the area's start, its title bar in reach.
        const auto inside = [served](int start, int length, int areaStart, int areaLength) {
            return length <= areaLength
                       ? start >= areaStart && start + length <= areaStart + areaLength
                       : !served && start == areaStart;
        };
        EXPECT_TRUE(inside(frame.x(), frame.width(), area.x(), area.width())
                    && inside(frame.y(), frame.height(), area.y(), area.height()))
            << command << ": " << frame.width() << "x" << frame.height() << " at " << frame.x()
            << "," << frame.y() << " in " << area.width() << "x" << area.height();
        if (std::string(command) != "MarkCables")
            opened->close();
    }

    QWidget* marking = pluginWindow(QStringLiteral("MarkCables"));
    ASSERT_NE(marking, nullptr);
    zentatest::namedChild<QLineEdit>(marking, "FirstPart_TextBox_2")->setText("C");
    const QPoint movedTo = marking->pos() + QPoint(25, 15);
    marking->move(movedTo);
    // Moved through the window manager: the program's own placement no longer holds.
    marking->setAttribute(Qt::WA_Moved, false);
    bool hiddenForThePick = false;
    then([&](const zhost::InputRequest&) {
        hiddenForThePick = !marking->isVisible();
        session->answer("escape");
    });
    answers({"escape"});
    clickArrows(marking);
    EXPECT_TRUE(hiddenForThePick);
    EXPECT_TRUE(marking->isVisible());
    EXPECT_EQ(marking->pos(), movedTo);
    EXPECT_TRUE(marking->testAttribute(Qt::WA_Moved)) << "the window manager is told where";
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractivePlugin, PluginWindowsOpenInsideTheScreenWhereverTheHostStands)
{
    const QRect area = window->screen()->availableGeometry();
    const bool served = area.width() >= 1024 && area.height() >= 700;
    struct Place
    {
        const char* what;
        QPoint at; // the host frame's top left, from the area's
    };
    const QSize host = window->frameGeometry().size();
    const Place places[] = {
        {"low", QPoint(0, area.height() - host.height() / 3)},
        {"low and right",
         QPoint(area.width() - host.width() / 3, area.height() - host.height() / 3)},
        {"above and left", QPoint(-host.width() / 2, -host.height() / 2)},
        {"right", QPoint(area.width() - host.width() / 4, 0)},
    };
    // Across and down: inside the area; only on a screen smaller than the least one served may
    // a larger window start at the area's start, its title bar in reach.
    const auto inside = [served](int start, int length, int areaStart, int areaLength) {
        return length <= areaLength ? start >= areaStart && start + length <= areaStart + areaLength
                                    : !served && start == areaStart;
    };
    for (const Place& place : places)
        for (const char* command : {"QORM", "CreatePanel", "MarkCables"}) {
            window->move(area.topLeft() + place.at);
            QApplication::processEvents();
            session->runLine(QString::fromLatin1(command));
            QWidget* opened = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != window.get() && w->isVisible() && w->windowType() == Qt::Window)
                    opened = w;
            ASSERT_NE(opened, nullptr) << command;
            const QRect frame = opened->frameGeometry();
            EXPECT_TRUE(inside(frame.x(), frame.width(), area.x(), area.width())
                        && inside(frame.y(), frame.height(), area.y(), area.height()))
                << command << " over a host " << place.what << ": " << frame.width() << "x"
                << frame.height() << " at " << frame.x() << "," << frame.y() << " in "
                << area.width() << "x" << area.height();
            opened->close();
            QApplication::processEvents();
        }
}

// The tests of window places again in a process of their own whose screen has the size of a
// small laptop's or of a common wide one.
TEST(InteractiveScreens, WindowsFitScreensOfAtLeast1024x700)
{
    const char* const placeTests =
        "InteractiveView.HostWindowOpensInsideTheAvailableScreenArea:"
        "InteractivePlugin.PluginWindowsOpenInsideTheScreenWhereverTheHostStands:"
        "InteractivePlugin.PluginWindowsOpenInsideTheScreenAndComeBackWhereTheyWereMoved:"
        "InteractivePlugin.EveryPluginWindowStaysAboveTheHostAndFitsTheScreen";
    for (const QSize screen : {QSize(1024, 700), QSize(1366, 768)}) {
        const QString what = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        const QString config = QDir::temp().filePath(QStringLiteral("screen-%1.json").arg(what));
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, "
                                  "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                  "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                       .arg(screen.width())
                       .arg(screen.height())
                       .toUtf8());
        file.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral("offscreen:configfile=") + config);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + QString::fromLatin1(placeTests)});
        ASSERT_TRUE(child.waitForFinished(240000)) << what.toStdString();
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << what.toStdString() << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 4 tests.")))
            << what.toStdString() << "\n"
            << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Available area ") + what))
            << what.toStdString() << "\n"
            << out.toStdString();
    }
}

// Every window a command of the plug-in opens: above the host (transient for it, or for a
// window that is) and wholly inside the available area, with room for its least size and a
// window manager's frame.
TEST_F(InteractivePlugin, EveryPluginWindowStaysAboveTheHostAndFitsTheScreen)
{
    const QRect area = window->screen()->availableGeometry();
    // The default offscreen screen (800x800) is narrower than the least screen served.
    const bool served = area.width() >= 1024 && area.height() >= 700;
    session->runLine(QStringLiteral("save ") + tempDir() + QStringLiteral("/windows.dxf"));
    const auto aboveHost = [this](QWidget* w) {
        for (QWindow* up = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr; up;
             up = up->transientParent())
            if (up == window->windowHandle())
                return true;
        return false;
    };
    const auto check = [&](QWidget* opened, const std::string& what) {
        EXPECT_TRUE(aboveHost(opened)) << what << " may fall behind the host";
        // An X11 window manager honours the transient parent of a dialog's kind only.
        const QWindow* handle = opened->windowHandle();
        ASSERT_NE(handle, nullptr) << what;
        EXPECT_EQ(handle->type(), Qt::Dialog) << what << " is no dialog for the window manager";
        if (opened->windowType() == Qt::Window) {
            EXPECT_TRUE(handle->flags().testFlag(Qt::WindowMinMaxButtonsHint))
                << what << " lost its title bar's buttons";
        }
        if (!served)
            return;
        const QRect frame = opened->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << what << ": " << frame.width() << "x" << frame.height() << " at " << frame.x() << ","
            << frame.y() << " in " << area.width() << "x" << area.height();
        const QSize least =
            opened->minimumSizeHint().expandedTo(opened->minimumSize()) + QSize(16, 40);
        EXPECT_TRUE(least.width() <= area.width() && least.height() <= area.height())
            << what << " needs at least " << least.width() << "x" << least.height() << " in "
            << area.width() << "x" << area.height();
    };
    for (const char* command :
         {"QORM", "CreatePanel", "MarkCables", "DrawRack", "FillRack", "EquipmentAssignments",
          "ZentaSettings", "ZENTABlocksAlign", "SchemesManager"}) {
        window->activateWindow();
        QApplication::processEvents();
        session->runLine(QString::fromLatin1(command));
        QWidget* opened = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && w->isVisible()
                && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                opened = w;
        ASSERT_NE(opened, nullptr) << command;
        check(opened, command);
        opened->close();
        QApplication::processEvents();
    }
    // A window shown with no parent at all, as the plug-in's are when no window is active.
    QWidget orphan;
    orphan.resize(300, 200);
    orphan.show();
    check(&orphan, "a window without a parent");
    // One made transient for another window of the plug-in stays so, above the host through it.
    QWidget above;
    above.resize(200, 100);
    above.winId();
    above.windowHandle()->setTransientParent(orphan.windowHandle());
    above.show();
    EXPECT_EQ(above.windowHandle()->transientParent(), orphan.windowHandle());
    EXPECT_TRUE(aboveHost(&above));
    EXPECT_EQ(above.windowHandle()->type(), Qt::Dialog);
}
