// Drawings of other programs opened in the host program and saved unchanged, read with ezdxf (a
// reader that is not ours): each reads, its audit finds no error and makes no fix the original
// did not need, and every record comes back with the groups and links it was read with.
#include "hostrun.h"
#include "hostscripttest.h"
#include "pythonscript.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <string>

namespace {

const char* const kOracle = ZENTA_SOURCE_DIR "/tests/commands/ezdxf_oracle.py";

struct Source
{
    const char* name;
    const char* maker; // the script that makes the drawings; null for the fuzz corpus
};

class EzdxfOracle : public HostScriptTest, public ::testing::WithParamInterface<Source>
{
};

} // namespace

TEST_P(EzdxfOracle, ReadsEachSavedDrawingAsTheFileRead)
{
    if (!zentatest::havePython())
        GTEST_SKIP() << "no " << zentatest::kPython;
    QStringList originals;
    int code = 0;
    if (GetParam().maker) {
        const QString made = m_work + QStringLiteral("/made");
        QDir().mkpath(made);
        const std::string out = zentatest::runPython(QString::fromLatin1(GetParam().maker),
                                                     {QStringLiteral("make"), made}, &code);
        ASSERT_EQ(code, 0) << out;
        for (const QFileInfo& f : QDir(made).entryInfoList({QStringLiteral("*.dxf")}, QDir::Files))
            originals << f.absoluteFilePath();
    } else {
        // Every drawing of the corpora the DXF fuzz targets start from.
        QDirIterator it(QStringLiteral(ZENTA_SOURCE_DIR "/fuzz/corpus"), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).dir().dirName().startsWith(QStringLiteral("dxf")))
                originals << path;
        }
        originals.sort();
    }
    ASSERT_FALSE(originals.isEmpty());

    QString list;
    for (int i = 0; i < originals.size(); ++i) {
        const QString saved =
            m_work
            + QStringLiteral("/saved-%1-%2.dxf").arg(i).arg(QFileInfo(originals[i]).baseName());
        const zentatest::HostRun run = commandstest::runHost(
            m_home, m_work, commandstest::writeScript(m_work, "save " + saved.toStdString() + "\n"),
            {originals[i]});
        ASSERT_TRUE(zentatest::endedCleanly(run))
            << originals[i].toStdString() << run.out << run.err;
        ASSERT_TRUE(QFile::exists(saved)) << originals[i].toStdString() << run.out;
        list += originals[i] + QStringLiteral("\n") + saved + QStringLiteral("\n");
    }
    const QString listPath = m_work + QStringLiteral("/pairs.txt");
    QFile file(listPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(list.toUtf8());
    file.close();
    const std::string report = zentatest::runPython(QString::fromLatin1(kOracle),
                                                    {QStringLiteral("check"), listPath}, &code);
    EXPECT_EQ(code, 0) << report;
    // The figures: drawings read back, records differing.
    std::printf("%s", report.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, EzdxfOracle,
    ::testing::Values(Source{"corpus", nullptr},
                      Source{"foreign", ZENTA_SOURCE_DIR "/tests/commands/foreign_drawings.py"},
                      Source{"generated", ZENTA_SOURCE_DIR "/tests/commands/ezdxf_oracle.py"}),
    [](const ::testing::TestParamInfo<Source>& source) { return std::string(source.param.name); });
