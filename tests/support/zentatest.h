// The test fixture every host and plug-in test derives from.
//
// SetUp: a fresh host (no documents, empty input and command line, no queued strings, no
// selection sets, no faults) with one new current document "Drawing1.dxf" whose database is
// the working database. TearDown checks what the host would punish: no object left open, no
// ledger fault, every document lock released, no unlock without a lock, no selection set left,
// no object in no database leaked (made and never deleted), no modal answer left waiting, no
// unexpected modal window.
#pragma once

#include <QObject>
#include <QString>
#include <cctype>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "modalanswer.h"
#include "zhost.h"

namespace zentatest {

// The child of parent with this object name; a missing one is a test failure (and null).
template <class T>
T* namedChild(const QObject* parent, const char* name)
{
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The test's own temporary folder, a fresh one for every test (under $ZENTA_TEST_TMP when the
// test runs under tests/isolate.sh, else under a temporary folder that lives until the process
// ends).
QString testTempDir();

// What the host would punish, one text per problem: objects left open, ledger faults other
// than the expected number, document locks held, unlocks without a lock other than expected,
// selection sets not freed. Empty when all is well. ZentaTest's TearDown fails on each.
std::vector<std::string> hostProblems(int expectedUnlockFaults = 0, int expectedLedgerFaults = 0);

// Empties the plug-in's settings store (the one every AppSettings object reads, including those
// built when the library loaded).
void clearSettings();

// What the test entry does before every test, whatever its fixture, so a test binary run whole
// as one process behaves as ctest's one process per test: an empty settings store, and a new
// home folder (HOME) and temporary folder of the test's own; the previous test's are removed.
void startFreshTest();

// Lines a test gives the editor input, e.g. input({"1,2", "pick 3,4", "enter"}).
void input(std::initializer_list<std::string> lines);

// The name of a case of a table whose rows carry a `name` text, for INSTANTIATE_TEST_SUITE_P:
// the text's letters and digits, anything else as '_'.
struct CaseName
{
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        std::string made;
        for (const char* c = info.param.name; *c; ++c)
            made += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return made;
    }
};

} // namespace zentatest

class ZentaTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    AcApDocument* document() const { return m_document; }
    AcDbDatabase* database() const;

    void pushInput(std::initializer_list<std::string> lines) { zhost::pushInput(lines); }
    void pushInput(const std::string& line) { zhost::pushInput(line); }
    std::string transcript() const { return zhost::transcript(); }
    std::string printed() const { return zhost::printed(); }
    QString tempDir() const { return zentatest::testTempDir(); }

    // For tests that provoke faults on purpose: TearDown then expects exactly this many.
    void expectUnlockFaults(int count) { m_expectedUnlockFaults = count; }
    void expectLedgerFaults(int count) { m_expectedLedgerFaults = count; }
    // For tests that keep objects in no database alive past their body (fixture members).
    void allowNonResidentObjects() { m_checkNonResident = false; }

private:
    AcApDocument* m_document = nullptr;
    int m_expectedUnlockFaults = 0;
    int m_expectedLedgerFaults = 0;
    int m_nonResidentAtStart = 0;
    bool m_checkNonResident = true;
};
