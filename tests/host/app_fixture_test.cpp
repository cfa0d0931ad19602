// The shared test support: the ledger checks of the fixture and the modal answers.
#include "zentatest.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "arxhost.h"

namespace {

// Returns true when any entry of problems contains what as a substring, so a check can pick out
// one report among several without depending on their order or full wording; an empty list gives
// false.
bool mentions(const std::vector<std::string>& problems, const std::string& what)
{
    for (const std::string& p : problems)
        if (p.find(what) != std::string::npos)
            return true;
    return false;
}

} // namespace

using AppFixture = ZentaTest;

// Opening the block table for read without closing it is expected to be reported as one object
// left open; once it is closed, the ledger must be empty again.
TEST_F(AppFixture, FindsAnObjectLeftOpen)
{
    AcDbBlockTable* table = nullptr;
    ASSERT_EQ(database()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    EXPECT_TRUE(mentions(zentatest::hostProblems(), "objects left open: 1"));
    table->close();
    EXPECT_TRUE(zentatest::hostProblems().empty());
}

// Lock depth is reported per document by file name: one lock gives depth 1, the matching unlock
// clears it, and a second unlock with no lock held is reported separately as an unlock without a
// lock.
TEST_F(AppFixture, FindsALockHeldAndAnUnlockWithoutLock)
{
    acDocManager->lockDocument(document());
    EXPECT_TRUE(
        mentions(zentatest::hostProblems(), "document lock left on \"Drawing1.dxf\": depth 1"));
    acDocManager->unlockDocument(document());
    EXPECT_TRUE(zentatest::hostProblems().empty());
    acDocManager->unlockDocument(document());
    EXPECT_TRUE(mentions(zentatest::hostProblems(), "unlocks without a lock: 1"));
    // With the argument 1, the list is expected to be empty even though one unlock without a lock
    // was recorded. expectUnlockFaults is then called with that same count.
    EXPECT_TRUE(zentatest::hostProblems(1).empty());
    expectUnlockFaults(1);
}

TEST_F(AppFixture, FindsASelectionSetNotFreed)
{
    // With setForceEmptySelection(true), acedSSGet is expected to return RTNORM even though every
    // filter argument is null. The set it fills in still counts as not freed until acedSSFree is
    // called on it.
    zhost::setForceEmptySelection(true);
    ads_name ss = {0, 0};
    ASSERT_EQ(acedSSGet(nullptr, nullptr, nullptr, nullptr, ss), RTNORM);
    EXPECT_TRUE(mentions(zentatest::hostProblems(), "selection sets not freed: 1"));
    acedSSFree(ss);
    EXPECT_TRUE(zentatest::hostProblems().empty());
}

// Works as a pair with EveryTestStartsFreshAgain. It first checks a clean host, then leaves input,
// printed text, a queued command string and a new document behind, so the next test can show that
// none of it carried over.
TEST_F(AppFixture, EveryTestStartsFresh)
{
    // Whatever an earlier test of this process did, the host is as new.
    EXPECT_EQ(acDocManager->documentCount(), 1);
    EXPECT_TRUE(zhost::remainingInput().empty());
    EXPECT_EQ(transcript(), "");
    EXPECT_TRUE(zhost::queuedStrings().empty());
    EXPECT_EQ(zhost::selectionSetsAllocated(), 0);
    EXPECT_EQ(zhost::openObjectCount(), 0);
    // Leave some of everything behind for the next one.
    pushInput({"1,1"});
    acutPrintf(L"x");
    acDocManager->sendStringToExecute(document(), L"REGENALL\n");
    zhost::newDocument();
}

TEST_F(AppFixture, EveryTestStartsFreshAgain)
{
    // One document named Drawing1.dxf is expected here, even though the test before this one
    // called newDocument.
    EXPECT_EQ(acDocManager->documentCount(), 1);
    EXPECT_STREQ(acDocManager->curDocument()->fileName(), L"Drawing1.dxf");
    EXPECT_TRUE(zhost::remainingInput().empty());
}

TEST_F(AppFixture, AnswersAMessageBoxByButtonText)
{
    // The answer is registered before the box opens because QMessageBox::question blocks until the
    // box is closed. The last argument is only a part of the box text, the full text being "Really
    // delete?", and the recorded text holds the whole of it.
    auto answer = zentatest::clickInNextModal(QStringLiteral("No"), QStringLiteral("Question"),
                                              QStringLiteral("Really"));
    const auto result = QMessageBox::question(nullptr, QStringLiteral("Question"),
                                              QStringLiteral("Really delete?"));
    EXPECT_EQ(result, QMessageBox::No);
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->title, QStringLiteral("Question"));
    EXPECT_EQ(answer->text, QStringLiteral("Really delete?"));
}

TEST_F(AppFixture, AnswersACriticalBoxWithOk)
{
    // No button text is given here. With a box that offers only Ok, the answer is still expected
    // to close it and to record the exact title and text.
    auto answer = zentatest::acceptNextModal();
    QMessageBox::critical(nullptr, QStringLiteral("QORM Error"), QStringLiteral("Exception:\nboom"),
                          QMessageBox::Ok);
    EXPECT_TRUE(answer->answered);
    EXPECT_EQ(answer->title, QStringLiteral("QORM Error"));
    EXPECT_EQ(answer->text, QStringLiteral("Exception:\nboom"));
}

TEST_F(AppFixture, AnswersADialogThroughAFunctorAndThenABoxItOpens)
{
    // A hand-built dialog with a named line edit, a Check button whose click opens a nested
    // information box, and an Ok/Cancel box wired to accept.
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Name"));
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("nameEdit"));
    auto* check = new QPushButton(QStringLiteral("&Check"), &dialog);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(check);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(check, &QPushButton::clicked, &dialog, [&dialog, edit] {
        QMessageBox::information(&dialog, QStringLiteral("Check"),
                                 QStringLiteral("Name: ") + edit->text());
    });
    // The dialog first: type, press Check (which opens a box), then OK once the box is gone.
    auto first = zentatest::answerNextModal([](QWidget* modal) {
        // findChild returns null when no child has this object name, so this name must match the
        // one set on the edit above.
        modal->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("CAM1"));
        for (QPushButton* b : modal->findChildren<QPushButton*>())
            if (zentatest::plainText(b->text()) == QStringLiteral("Check"))
                b->click();
        static_cast<QDialog*>(modal)->accept();
    });
    auto box = zentatest::clickInNextModal(QStringLiteral("OK"), QStringLiteral("Check"),
                                           QStringLiteral("Name: CAM1"));
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(first->answered);
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(edit->text(), QStringLiteral("CAM1"));
}

TEST_F(AppFixture, AnswerWaitingForAWindowIsCounted)
{
    // An answer with no window to take it stays pending. clearModalAnswers drops it and returns
    // how many answers it dropped, one here.
    zentatest::acceptNextModal();
    EXPECT_EQ(zentatest::pendingModalAnswers(), 1);
    EXPECT_EQ(zentatest::clearModalAnswers(), 1);
    EXPECT_EQ(zentatest::pendingModalAnswers(), 0);
}

TEST_F(AppFixture, TemporaryFolderIsWritableAndPrivate)
{
    // tempDir must name an existing, writable folder. When ZENTA_TEST_TMP is set, that folder must
    // also lie under the path it gives.
    const QString dir = tempDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_TRUE(QFileInfo(dir).isWritable());
    const QByteArray isolated = qgetenv("ZENTA_TEST_TMP");
    if (!isolated.isEmpty()) {
        EXPECT_TRUE(dir.startsWith(QString::fromLocal8Bit(isolated)));
    }
}
