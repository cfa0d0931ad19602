// The one writer of the exports as an ordinary user meets it: a folder that refuses a new file by
// its permissions (the system answers EACCES; root meets EPERM from an immutable folder, which
// the workbook tests take) gets a file the user may write written in place; a file the user may
// not write, or a new one, is not written, and nothing is left behind.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "GUI/FileReplacement.h"
#include "ordinaryuser.h"

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes, mode_t mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
           && (file.close(), ::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

TEST(FileReplacementAsAUser, AFolderRefusingNewFilesByItsModeGetsAWritableFileWrittenInPlace)
{
    // Outside the test's own folder, which only root may enter.
    QByteArray made = QFile::encodeName(QDir::tempPath() + "/zenta-user-XXXXXX");
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    const QString folder = QFile::decodeName(made);
    ASSERT_TRUE(writeFile(folder + "/writable.txt", "before", 0666));
    ASSERT_TRUE(writeFile(folder + "/readonly.txt", "before", 0444));
    ASSERT_EQ(::chmod(made.constData(), 0555), 0);

    const struct
    {
        const char* name;
        bool written;
        QByteArray after;
    } cases[] = {
        {"writable.txt", true, "after"},
        {"readonly.txt", false, "before"},
        {"new.txt", false, "<missing>"},
    };
    bool asUser = false;
    {
        const zentatest::OrdinaryUser user;
        asUser = user.active();
        for (const auto& c : cases) {
            if (!asUser)
                break;
            const bool written =
                FileReplacement::Write(folder + "/" + c.name, [](const QByteArray& path) {
                    QFile file(QFile::decodeName(path));
                    return file.open(QIODevice::WriteOnly) && file.write("after") == 5;
                });
            EXPECT_EQ(written, c.written) << c.name;
        }
    }
    ::chmod(made.constData(), 0755);
    for (const auto& c : cases)
        EXPECT_TRUE(!asUser || bytesOf(folder + "/" + c.name) == c.after) << c.name;
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"readonly.txt", "writable.txt"}));
    QDir(folder).removeRecursively();
    if (!asUser)
        GTEST_SKIP() << "this process cannot take an ordinary user's file permissions";
}

} // namespace
