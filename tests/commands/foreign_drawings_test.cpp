// Drawings made by another CAD program (here ezdxf), opened in the real host program, a device
// placed from the catalogue window and saved: everything the drawing held comes back with the
// same values (checked with ezdxf), and the device stands where it was placed.
#include "hostrun.h"
#include "hostscripttest.h"
#include "pythonscript.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <string>

#include "SampleCatalogue.h"

using zentatest::occurrences;

namespace {

// foreign_drawings.py with arguments; its output, exitCode -1 when it did not finish.
std::string runDrawings(const QStringList& arguments, int* exitCode)
{
    return zentatest::runPython(
        QStringLiteral(ZENTA_SOURCE_DIR "/tests/commands/foreign_drawings.py"), arguments,
        exitCode);
}

struct Drawing
{
    const char* name;
    const char* units;   // said on opening, or null when nothing is said
    const char* leftOut; // what is named as not kept on opening (a pattern), or null for none
};

// The host's folders with the sample catalogue in its home.
class ForeignDrawings : public HostScriptTest, public ::testing::WithParamInterface<Drawing>
{
protected:
    void SetUp() override
    {
        HostScriptTest::SetUp();
        QString error;
        ASSERT_TRUE(zenta::sample::buildCatalogue(m_home, &error)) << error.toStdString();
    }
};

} // namespace

TEST_P(ForeignDrawings, ComeBackAsTheyWereWithTheDevicePlaced)
{
    if (!zentatest::havePython())
        GTEST_SKIP() << "no " << zentatest::kPython;
    int code = 0;
    const std::string made = runDrawings({QStringLiteral("make"), m_work}, &code);
    ASSERT_EQ(code, 0) << made;

    const std::string name = GetParam().name;
    const QString original = m_work + "/" + QString::fromStdString(name) + ".dxf";
    const QString saved = m_work + "/" + QString::fromStdString(name) + "-saved.dxf";
    // An intercom station placed from the catalogue window at 700,900.
    const std::string script = "QORM\n"
                               "choose manufacturersComboBox Orbilon\n"
                               "choose groupsCombobox Intercom\n"
                               "choose devicesListView OB-IC4\n"
                               "click addToDrawingButton\n"
                               "type SysnameTextBox IC\n"
                               "type QuantityTextBox 1\n"
                               "type LocationTextBox Stage\n"
                               "answer Ok\n"
                               "700,900\n"
                               "close QORM\n"
                               "save "
                               + saved.toStdString() + "\n";
    const zentatest::HostRun run = commandstest::runHost(
        m_home, m_work, commandstest::writeScript(m_work, script), {original});
    ASSERT_TRUE(zentatest::endedCleanly(run)) << run.out << run.err;
    // Nothing of these drawings is left out but what their version cannot hold; their units
    // are said once.
    if (GetParam().leftOut) {
        EXPECT_EQ(occurrences(run.out, "Not kept from " + original.toStdString() + ":\n"), 1u)
            << run.out;
        EXPECT_TRUE(QString::fromStdString(run.out).contains(
            QRegularExpression(QString::fromLatin1(GetParam().leftOut))))
            << run.out;
    } else {
        EXPECT_EQ(run.out.find("Not kept from"), std::string::npos) << run.out;
    }
    if (GetParam().units) {
        const std::string said = "The units of " + original.toStdString() + " are "
                                 + GetParam().units + "; ZENTA draws 1 unit = 10 mm.\n";
        EXPECT_EQ(occurrences(run.out, said), 1u) << run.out;
    } else {
        EXPECT_EQ(run.out.find("The units of"), std::string::npos) << run.out;
    }

    const std::string problems = runDrawings(
        {QStringLiteral("check"), original, saved, QStringLiteral("700"), QStringLiteral("900")},
        &code);
    EXPECT_EQ(code, 0) << problems;

    // Opened and saved again unchanged: the same text, no handle added.
    const QString again = m_work + "/" + QString::fromStdString(name) + "-again.dxf";
    const zentatest::HostRun second = commandstest::runHost(
        m_home, m_work, commandstest::writeScript(m_work, "save " + again.toStdString() + "\n"),
        {saved});
    ASSERT_TRUE(zentatest::endedCleanly(second)) << second.out << second.err;
    EXPECT_EQ(second.out.find("Not kept from"), std::string::npos) << second.out;
    QFile first(saved), next(again);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && next.open(QIODevice::ReadOnly));
    const QByteArray firstText = first.readAll(), nextText = next.readAll();
    EXPECT_TRUE(firstText == nextText) << "the second save differs from the first";
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, ForeignDrawings,
    ::testing::Values(Drawing{"mirrored", "millimetres", nullptr},
                      Drawing{"properties", "inches", nullptr},
                      Drawing{"layouts", "metres", nullptr}, Drawing{"r12", nullptr, nullptr},
                      Drawing{"solids", "metres", nullptr},
                      Drawing{"r12layouts", nullptr,
                              "\\n  LAYOUT \\(line \\d+\\): left out: a drawing of version "
                              "AC1009 holds no objects \\(2 like it in all\\)\\n"}),
    zentatest::CaseName());
