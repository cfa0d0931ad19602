/*
 * Gives each test its own home and work folders under one folder for the whole process, empties
 * the settings store, and checks what the host was left holding after a test. startFreshTest must
 * run before each test. It moves the current test folder on to a new numbered one and removes the
 * previous one, so testTempDir then returns that test's work folder. Before the first such call,
 * testTempDir falls back to a shared work folder under the process folder. ZentaTest's SetUp
 * resets the host and opens a document; its TearDown reports hostProblems and the modal-window
 * counts, then resets the host again.
 */
#include "zentatest.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace zentatest {

namespace {

// The folder of the test that runs now (its home and work folders inside), empty before the
// first test starts.
QString& currentTestFolder()
{
    static QString folder;
    return folder;
}

// Where the tests' folders go: $ZENTA_TEST_TMP under tests/isolate.sh, else a temporary folder
// that lives until the process ends.
QString processFolder()
{
    const QByteArray isolated = qgetenv("ZENTA_TEST_TMP");
    if (!isolated.isEmpty())
        return QString::fromLocal8Bit(isolated);
    // Made on first need and held in a static, so every later call returns the same path until the
    // process ends and the object is destroyed.
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir)
        dir = std::make_unique<QTemporaryDir>();
    return dir->path();
}

} // namespace

QString testTempDir()
{
    // Before startFreshTest has run there is no test folder, so a shared work folder under the
    // process folder is made here on demand.
    if (currentTestFolder().isEmpty()) {
        const QString path = processFolder() + QStringLiteral("/work");
        QDir().mkpath(path);
        return path;
    }
    // startFreshTest already made this folder, so no mkpath is needed here.
    return currentTestFolder() + QStringLiteral("/work");
}

void clearSettings()
{
    QSettings store(QStringLiteral("QORM"), QStringLiteral("ZENTA"));
    store.clear();
    store.sync();
}

void startFreshTest()
{
    clearSettings();
    // Numbering keeps the folders apart: the first test gets test-1, the next test-2. Removing the
    // folder first drops anything left there by an earlier run under the same $ZENTA_TEST_TMP.
    static int count = 0;
    const QString previous = currentTestFolder();
    const QString folder = processFolder() + QStringLiteral("/test-%1").arg(++count);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/home"));
    QDir().mkpath(folder + QStringLiteral("/work"));
    qputenv("HOME", QFile::encodeName(folder + QStringLiteral("/home")));
    currentTestFolder() = folder;
    // The previous test's folder is removed only after the new one is current; on the first call
    // there is none.
    if (!previous.isEmpty())
        QDir(previous).removeRecursively();
}

std::vector<std::string> hostProblems(int expectedUnlockFaults, int expectedLedgerFaults)
{
    std::vector<std::string> problems;
    // Each check that fails adds one text, so a run reports every problem at once rather than only
    // the first.
    if (zhost::openObjectCount() != 0)
        problems.push_back("objects left open: " + std::to_string(zhost::openObjectCount()) + "\n"
                           + zhost::openObjectsDescription());
    if (zhost::faultCount() != expectedLedgerFaults) {
        std::string all;
        for (const std::string& f : zhost::faults())
            all += "\n" + f;
        problems.push_back("ledger faults: " + std::to_string(zhost::faultCount()) + " (expected "
                           + std::to_string(expectedLedgerFaults) + ")" + all);
    }
    // Each document whose lock depth is not zero is reported by its file name, with the depth.
    for (const zhost::DocumentLock& lock : zhost::lockDepths())
        if (lock.depth != 0)
            problems.push_back("document lock left on \""
                               + QString::fromStdWString(lock.fileName).toStdString() + "\": depth "
                               + std::to_string(lock.depth));
    if (zhost::unlockFaultCount() != expectedUnlockFaults)
        problems.push_back("unlocks without a lock: " + std::to_string(zhost::unlockFaultCount())
                           + " (expected " + std::to_string(expectedUnlockFaults) + ")");
    if (zhost::selectionSetsAllocated() != 0)
        problems.push_back("selection sets not freed: "
                           + std::to_string(zhost::selectionSetsAllocated()));
    return problems;
}

void input(std::initializer_list<std::string> lines)
{
    zhost::pushInput(lines);
}

} // namespace zentatest

AcDbDatabase* ZentaTest::database() const
{
    return m_document ? m_document->database() : nullptr;
}

void ZentaTest::SetUp()
{
    // The host is reset before the document is made, so the new document is the only one and no
    // fault from an earlier test is counted.
    zhost::resetForTest();
    zhost::resetLedger();
    zentatest::clearModalAnswers();
    zentatest::takeUnexpectedModalCount();
    zentatest::installModalGuard();
    m_document = zhost::newDocument();
    // Counted after newDocument, so non-resident objects that exist when the document is made are
    // not taken for leaks.
    m_nonResidentAtStart = zhost::liveNonResidentCount();
}

void ZentaTest::TearDown()
{
    // Each problem becomes its own non-fatal failure, so the checks below still run.
    for (const std::string& problem :
         zentatest::hostProblems(m_expectedUnlockFaults, m_expectedLedgerFaults))
        ADD_FAILURE() << problem;
    if (m_checkNonResident) {
        EXPECT_EQ(zhost::liveNonResidentCount(), m_nonResidentAtStart)
            << "objects in no database leaked (made with new, never appended or deleted)";
    }
    EXPECT_EQ(zentatest::clearModalAnswers(), 0) << "an expected modal window never appeared";
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0) << "unexpected modal windows";
    // Leave nothing for the next test of the process, and keep the ledger quiet when the
    // databases go.
    zhost::resetLedger();
    zhost::resetForTest();
    zhost::resetLedger();
    // Nulled so that document() and database() return null once the test is over.
    m_document = nullptr;
}
