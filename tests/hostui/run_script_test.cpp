// scripts/run.sh runs the user story again and again: before the story writes its files anew,
// every one of them that was changed since the last run wrote it is moved aside
// (scripts/keep-changed.sh), so nothing the user saved is deleted or overwritten.
#include "zentatest.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

class RunScript : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        out = tempDir() + QStringLiteral("/demo");
        keep = tempDir() + QStringLiteral("/work");
        QDir().mkpath(out);
    }

    static void write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    // keep-changed.sh with these arguments; what it printed.
    static QString keepChanged(const QStringList& arguments)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"),
                     QStringList{QStringLiteral(ZENTA_SOURCE_DIR "/scripts/keep-changed.sh")}
                         + arguments);
        EXPECT_TRUE(script.waitForFinished(30000));
        EXPECT_EQ(script.exitCode(), 0) << script.readAll().toStdString();
        return QString::fromLocal8Bit(script.readAll());
    }

    QString out;
    QString keep;
};

TEST_F(RunScript, FilesChangedSinceTheRunWroteThemAreKept)
{
    const QStringList story = {QStringLiteral("user-story.dxf"), QStringLiteral("user-story.png"),
                               QStringLiteral("ZentaParameters.sqlite3")};
    // A first run, before any record: whatever stands there may be the user's.
    write(out + "/user-story.dxf", "saved by an older run, edited since");
    QString said = keepChanged(QStringList{out, keep} + story);
    EXPECT_EQ(read(keep + "/user-story.dxf"), "saved by an older run, edited since");
    EXPECT_FALSE(QFile::exists(out + "/user-story.dxf"));
    EXPECT_TRUE(said.contains(QStringLiteral("user-story.dxf"))) << said.toStdString();

    // The run writes its files and records them.
    for (const QString& name : story)
        write(out + "/" + name, "the run's " + name.toUtf8());
    keepChanged(QStringList{QStringLiteral("--record"), out} + story);

    // The user saves the drawing; the picture and the database stay as the run wrote them.
    write(out + "/user-story.dxf", "the user's drawing");
    said = keepChanged(QStringList{out, keep} + story);
    EXPECT_EQ(read(keep + "/user-story-kept-1.dxf"), "the user's drawing")
        << "the name taken, the next free one";
    EXPECT_EQ(read(keep + "/user-story.dxf"), "saved by an older run, edited since");
    EXPECT_EQ(read(out + "/user-story.png"), "the run's user-story.png") << "the run's own stays";
    EXPECT_EQ(read(out + "/ZentaParameters.sqlite3"), "the run's ZentaParameters.sqlite3");
    EXPECT_FALSE(QFile::exists(keep + "/user-story.png"));
    EXPECT_TRUE(said.contains(QStringLiteral("user-story-kept-1.dxf"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("png"))) << said.toStdString();
}

} // namespace
