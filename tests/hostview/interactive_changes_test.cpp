// The drawing's changed state: saving, opening and closing, the title, and what closing
// does to a running command or window.
#include "interactive_support.h"

TEST_F(InteractiveView, HostActionsSaveAndShowTheDrawing)
{
    append(line(0, 0, 10, 10));
    const QString dxf = tempDir() + QStringLiteral("/typed.dxf");
    const QString png = tempDir() + QStringLiteral("/typed.png");
    // The path is typed as part of the command line; the check after the png command compares the
    // document's file name with the absolute form of that path.
    session->runLine(QStringLiteral("save ") + dxf);
    session->runLine(QStringLiteral("png ") + png);
    EXPECT_TRUE(QFile::exists(dxf)) << zhost::transcript();
    EXPECT_TRUE(QFile::exists(png)) << zhost::transcript();
    EXPECT_EQ(QString::fromStdWString(zhost::currentDocument()->fileName()),
              QFileInfo(dxf).absoluteFilePath());
    // Reopening the file that was just saved: no modal answer is prepared, and the transcript must
    // show the opening message straight followed by the opened one.
    session->runLine(QStringLiteral("open ") + dxf);
    EXPECT_NE(zhost::transcript().find("Opening " + dxf.toStdString() + " ...\nOpened "),
              std::string::npos)
        << zhost::transcript();
    // document() is the fixture's drawing; a different current document shows that open replaced
    // it rather than reusing it.
    EXPECT_NE(zhost::currentDocument(), document());
}

TEST_F(InteractiveView, ClosingTheWindowCancelsTheWaitingPrompt)
{
    // Without this, Qt quits the application when its last window closes, and the remaining steps
    // would run without an event loop to serve them.
    QApplication::setQuitOnLastWindowClosed(false);
    // The queued handler runs at the next input request, so the window closes while HVPOINT is
    // waiting for its point.
    then([this](const zhost::InputRequest&) { window->close(); });
    session->runLine(QStringLiteral("HVPOINT"));
    EXPECT_EQ(seen().status, RTCAN);
    // Later prompts are not waited for either.
    seen() = Seen();
    session->runLine(QStringLiteral("HVPOINT"));
    EXPECT_EQ(seen().status, RTCAN);
    // requests is not cleared between the runs: one entry means the second HVPOINT was cancelled
    // without ever asking.
    EXPECT_EQ(requests.size(), 1u);
}

TEST_F(InteractiveView, ChangedDrawingIsKeptOnClosingAndOpening)
{
    QApplication::setQuitOnLastWindowClosed(false);
    const QString first = tempDir() + QStringLiteral("/first.dxf");
    const auto title = [this] { return window->windowTitle(); };
    // Each call prepares one click on the named button in the next modal box whose title and text
    // match; the returned object reports whether that box came.
    const auto boxAsks = [](const char* button) {
        return zentatest::clickInNextModal(
            QString::fromLatin1(button), QStringLiteral("ZENTA host"),
            QStringLiteral("has changed since it was opened or saved"));
    };
    const auto lineCount = [](const QString& file) {
        std::string error;
        std::unique_ptr<AcDbDatabase> db(
            zhost::loadDxf(QFile::encodeName(file).toStdString(), &error));
        // -1 marks a file that could not be read, so it never passes for a count of 0 or 1.
        if (!db)
            return -1;
        return zentatest::linesPerLayer(zentatest::blockId(db.get(), "*Model_Space"))["0"];
    };

    // Saved and unchanged: the window closes without a question.
    session->runLine(QStringLiteral("save ") + first);
    EXPECT_EQ(title(), QStringLiteral("ZENTA host - first.dxf"));
    // No answer is prepared here: a close that succeeds shows that a saved, unchanged drawing asks
    // nothing.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    window->show();

    // Changed: the title says so, and Cancel keeps the window and the change.
    append(line(0, 0, 10, 10));
    // The title is checked right after a command has run, not straight after the append.
    session->runLine(QStringLiteral("hvcount"));
    EXPECT_EQ(title(), QStringLiteral("ZENTA host - first.dxf*"));
    auto cancel = boxAsks("Cancel");
    // close() returns false when the question is cancelled, and the drawing keeps its modified
    // state.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(cancel->answered);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(zhost::isDocumentModified(zhost::currentDocument()));

    // Opening another drawing asks too: Cancel keeps the changed one, Discard opens the file.
    AcApDocument* changed = zhost::currentDocument();
    cancel = boxAsks("Cancel");
    // Cancelling the question ends the open command: the transcript shows *Cancel* and the changed
    // document stays current.
    session->runLine(QStringLiteral("open ") + first);
    EXPECT_TRUE(cancel->answered);
    EXPECT_EQ(zhost::currentDocument(), changed);
    EXPECT_NE(zhost::transcript().find("*Cancel*"), std::string::npos) << zhost::transcript();
    auto discard = boxAsks("Discard");
    session->runLine(QStringLiteral("open ") + first);
    EXPECT_TRUE(discard->answered);
    EXPECT_NE(zhost::currentDocument(), changed);
    // Named once the view shows it.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return title() == QStringLiteral("ZENTA host - first.dxf");
    })) << title().toStdString();
    // first.dxf was saved before any line was added, and Discard wrote nothing, so it still holds
    // 0 lines on layer 0.
    EXPECT_EQ(lineCount(first), 0) << "discarded, not saved";

    // Save on closing writes the file the drawing came from, then the window closes.
    append(line(0, 0, 5, 5));
    // Save writes back to first.dxf, the file the current drawing was opened from: 0 lines there
    // plus the one just added gives 1.
    auto save = boxAsks("Save");
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(save->answered);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(lineCount(first), 1);
    window->show();

    // A drawing never saved is named in the save dialog; cancelling that dialog keeps the
    // window open.
    zhost::newDocument();
    append(line(1, 1, 2, 2));
    save = boxAsks("Save");
    // Choosing Save on a drawing that has no file opens a second modal dialog; rejecting it makes
    // close() fail and leaves the window up.
    auto noName = zentatest::rejectNextModal();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(save->answered && noName->answered);
    EXPECT_TRUE(window->isVisible());
    const QString second = tempDir() + QStringLiteral("/second.dxf");
    save = boxAsks("Save");
    auto named = zentatest::answerNextModal([second](QWidget* dialog) {
        auto* fileDialog = qobject_cast<QFileDialog*>(dialog);
        // A failed ASSERT inside the lambda ends only the lambda, not the test; the checks after
        // close() still run.
        ASSERT_NE(fileDialog, nullptr);
        // Typed as a person would, into the dialog's file name field.
        auto* name = fileDialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(second);
        static_cast<QDialog*>(fileDialog)->accept();
    });
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(named->answered);
    EXPECT_EQ(lineCount(second), 1);
    // Any prompt that came without a queued handler would have been counted here.
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractiveView, ClosingDuringACommandAsksOnceTheCommandEnded)
{
    QApplication::setQuitOnLastWindowClosed(false);
    append(line(0, 0, 10, 10));
    // Given no text fragment, any box titled ZENTA host receives the Discard click.
    auto discard =
        zentatest::clickInNextModal(QStringLiteral("Discard"), QStringLiteral("ZENTA host"));
    then([this](const zhost::InputRequest&) { window->close(); });
    session->runLine(QStringLiteral("HVPOINT"));
    EXPECT_EQ(seen().status, RTCAN);
    EXPECT_TRUE(discard->answered);
    EXPECT_FALSE(window->isVisible());
    // Headless, nothing asks: a host action from a script leaves no question either.
    EXPECT_EQ(zentatest::pendingModalAnswers(), 0);
}

TEST_F(InteractiveView, ClosingDuringAWindowsDragCancelsItAndClosesTheWindowsToo)
{
    QApplication::setQuitOnLastWindowClosed(false);
    jigBlock();
    // Marking the drawing saved keeps the close from stopping at a save question, so only the drag
    // can hold it back.
    zhost::markDocumentSaved(document()); // nothing to ask about
    // A modeless window whose button drags a block, as the catalogue window places a device.
    QPushButton placing(QStringLiteral("Place"));
    QObject::connect(&placing, &QPushButton::clicked, [] { jigCommand(); });
    placing.show();
    bool ended = false;
    session->setEndHandler([&ended] { ended = true; });
    bool closedAtOnce = true;
    // The first handler answers the drag prompt by moving the pointer over the view; the second,
    // at the next request, tries to close the window.
    then([this](const zhost::InputRequest& request) {
        EXPECT_EQ(request.kind, zhost::PromptKind::Drag);
        hover(pixelOf(view(), 10, 10));
    });
    then([&](const zhost::InputRequest&) { closedAtOnce = window->close(); });
    QTest::mouseClick(&placing, Qt::LeftButton);
    // The close that comes during the drag is refused; the drag ends with kCancel and nothing
    // placed, and the window closes only afterwards.
    EXPECT_FALSE(closedAtOnce) << "the drag is cancelled first";
    EXPECT_EQ(seen().dragStatus, AcEdJig::kCancel);
    EXPECT_TRUE(seen().placed.isNull());
    // Polls for up to 100 × 20 ms, that is 2 seconds, for the end handler set on the session.
    for (int i = 0; i < 100 && !ended; ++i)
        QTest::qWait(20);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(window->isVisible());
    // The modeless button window, which started the drag, closes along with the host's window.
    EXPECT_FALSE(placing.isVisible());
    EXPECT_EQ(unplannedPrompts, 0);
}

TEST_F(InteractiveView, NewDrawingIsNamedAsTheDxfItIsSavedAs)
{
    session->runLine(QStringLiteral("hvcount"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZENTA host - Drawing1.dxf"));
}

TEST_F(InteractivePlugin, RefusedMarkCablesLeavesTheDrawingUnchanged)
{
    // C2 is taken already.
    const AcDbObjectId taken = StaticGeometry::AddMText(AcGePoint2d(0, 300), AcString(L"C2"));
    XDataClass().AttachXDataToObject(taken, AcString(L"C2"), AcString(L"A|B|C||D|E"),
                                     AcString(L"F|G|H||I|J"), AcString(L"QORMMarkCablesReport"));
    zhost::markDocumentSaved(document());
    QWidget* marking = openMarkCables(2);
    ASSERT_NE(marking, nullptr);
    // Two corners and an enter for each of the two sides to be marked.
    answers({"21,-7", "23,-5", "enter", "177,-7", "179,-5", "enter"});
    QString titleWhileAsked;
    std::vector<std::string> markersWhileAsked;
    auto refused = zentatest::answerNextModal([&](QWidget* box) {
        // The refusal is shown while the markers of both ends stand: they are no change.
        QTest::qWait(250);
        titleWhileAsked = window->windowTitle();
        markersWhileAsked = circleCentres();
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->windowTitle(), QStringLiteral("Duplicate element"));
        EXPECT_TRUE(message->text().contains(
            QStringLiteral("The cable number C2 already exists. Operation stopped")));
        message->button(QMessageBox::Ok)->click();
    });
    clickArrows(marking);
    EXPECT_TRUE(refused->answered);
    EXPECT_EQ(markersWhileAsked.size(), 2u);
    EXPECT_EQ(titleWhileAsked.toStdString(), "ZENTA host - Drawing1.dxf");
    EXPECT_EQ(unplannedPrompts, 0);
    EXPECT_FALSE(zhost::isDocumentModified(document()));
    QTest::qWait(250); // the title follows the drawing at the session's next tick
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ZENTA host - Drawing1.dxf"));
}

TEST_F(InteractivePlugin, ClosingTheHostDuringAWindowsPickCancelsItBeforeAskingToSave)
{
    QApplication::setQuitOnLastWindowClosed(false);
    const QString file = tempDir() + QStringLiteral("/marking.dxf");
    session->runLine(QStringLiteral("save ") + file);
    append(line(0, 50, 10, 50)); // a change worth saving
    // A QPointer becomes null when the widget is deleted, which the check near the end relies on.
    QPointer<QWidget> marking = openMarkCables(5);
    ASSERT_FALSE(marking.isNull());
    bool ended = false;
    session->setEndHandler([&ended] { ended = true; });
    bool askedDuringThePick = false;
    const auto circles = [] {
        return zentatest::occurrences(zhost::dumpDatabase(workingDb()), "CIRCLE");
    };
    size_t markersWhenClosed = 0;
    answers({"21,-7", "23,-5"});
    then([&](const zhost::InputRequest&) {
        // The first side's connector carries its temporary marker; the next corner waits.
        markersWhenClosed = circles();
        window->close();
        // A prepared answer is used up as soon as its box appears; if the save box had come during
        // close(), none would be pending here.
        askedDuringThePick = zentatest::pendingModalAnswers() == 0;
    });
    auto save = zentatest::clickInNextModal(QStringLiteral("Save"), QStringLiteral("ZENTA host"),
                                            QStringLiteral("has changed since it was opened"));
    clickArrows(marking);
    // Waits up to 2 seconds for the command to end after the close.
    for (int i = 0; i < 100 && !ended; ++i)
        QTest::qWait(20);
    EXPECT_EQ(markersWhenClosed, 1u);
    EXPECT_FALSE(askedDuringThePick);
    EXPECT_TRUE(save->answered);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(window->isVisible());
    // Runs pending deleteLater requests so that a deleted plug-in window shows as a null pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(marking.isNull()) << "the plug-in's window closes with the host's";
    EXPECT_EQ(circles(), 0u);

    std::string error;
    std::unique_ptr<AcDbDatabase> saved(
        zhost::loadDxf(QFile::encodeName(file).toStdString(), &error));
    ASSERT_NE(saved, nullptr) << error;
    const std::string dump = zhost::dumpDatabase(saved.get());
    EXPECT_EQ(zentatest::occurrences(dump, "CIRCLE"), 0u) << dump;
    // The saved file keeps the one line added before the pick and none of the temporary circle
    // markers.
    EXPECT_EQ(zentatest::linesPerLayer(zentatest::blockId(saved.get(), "*Model_Space"))["0"], 1);
}

TEST_F(InteractivePlugin, MarkCablesMarkersLeaveTheTitleUnchanged)
{
    zhost::markDocumentSaved(document());
    QWidget* marking = openMarkCables(1);
    ASSERT_NE(marking, nullptr);
    const QString unchanged = QStringLiteral("ZENTA host - Drawing1.dxf");
    std::vector<std::string> markers;
    QString titleWithMarkers;
    answers({"21,-7", "23,-5", "enter"});
    then([&](const zhost::InputRequest&) {
        markers = circleCentres();
        // The wait lets the title follow the drawing while the marker still stands.
        QTest::qWait(250); // the title follows the drawing at the session's ticks
        titleWithMarkers = window->windowTitle();
        session->answer("escape");
    });
    // A second escape is queued behind the one the handler gives.
    answers({"escape"});
    clickArrows(marking);
    // 22,-6 lies midway between the two corners given, 21,-7 and 23,-5.
    EXPECT_EQ(markers, (std::vector<std::string>{"22,-6"}));
    EXPECT_EQ(titleWithMarkers.toStdString(), unchanged.toStdString());
    QTest::qWait(250);
    EXPECT_EQ(window->windowTitle().toStdString(), unchanged.toStdString());
    EXPECT_TRUE(circleCentres().empty());
    EXPECT_EQ(unplannedPrompts, 0);
}

// A change made while a modal window is up shows in the title once that window has closed,
// though nothing changes after it.
TEST_F(InteractiveView, AChangeMadeUnderAModalWindowShowsInTheTitleOnceItCloses)
{
    zhost::markDocumentSaved(document());
    // Gives the title time to drop any star before the check below.
    QTest::qWait(50);
    ASSERT_FALSE(window->windowTitle().endsWith(QLatin1Char('*')));
    QString titleUnderTheBox;
    auto box = zentatest::answerNextModal([&](QWidget* dialog) {
        append(line(0, 0, 10, 10));
        // The wait is long enough for the title to follow a change in normal running, yet it must
        // not change while the box is up.
        QTest::qWait(150);
        titleUnderTheBox = window->windowTitle();
        static_cast<QDialog*>(dialog)->accept();
    });
    // information() blocks until the prepared answer accepts the box; the line added under it
    // leaves nothing else to change afterwards.
    QMessageBox::information(window.get(), QStringLiteral("Placed"), QStringLiteral("Done."));
    EXPECT_TRUE(box->answered);
    EXPECT_FALSE(titleUnderTheBox.endsWith(QLatin1Char('*')));
    QTest::qWait(250);
    EXPECT_TRUE(window->windowTitle().endsWith(QLatin1Char('*')))
        << window->windowTitle().toStdString();
}
