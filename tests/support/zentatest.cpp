#include "zentatest.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace zentatest {

QString testTempDir()
{
    const QByteArray isolated = qgetenv("ZENTA_TEST_TMP");
    if (!isolated.isEmpty()) {
        const QString path = QString::fromLocal8Bit(isolated) + QStringLiteral("/work");
        QDir().mkpath(path);
        return path;
    }
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir)
        dir = std::make_unique<QTemporaryDir>();
    return dir->path();
}

std::vector<std::string> hostProblems(int expectedUnlockFaults, int expectedLedgerFaults)
{
    std::vector<std::string> problems;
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
    zhost::resetForTest();
    zhost::resetLedger();
    zentatest::clearModalAnswers();
    zentatest::takeUnexpectedModalCount();
    zentatest::installModalGuard();
    m_document = zhost::newDocument();
    m_nonResidentAtStart = zhost::liveNonResidentCount();
}

void ZentaTest::TearDown()
{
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
    m_document = nullptr;
}
