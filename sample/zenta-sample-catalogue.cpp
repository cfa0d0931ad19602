// Builds the sample catalogue under a home folder:
//   zenta-sample-catalogue HOME
#include <QDir>
#include <QString>
#include <cstdio>

#include "SampleCatalogue.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s HOME\n", argv[0]);
        return 2;
    }
    // A relative argument is resolved against the current folder. For example, "home" run in /tmp
    // gives /tmp/home.
    const QString home = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QString error;
    // Exit code 1 means the build failed, and 2 means the arguments were wrong.
    if (!zenta::sample::buildCatalogue(home, &error)) {
        std::fprintf(stderr, "zenta-sample-catalogue: %s\n", qPrintable(error));
        return 1;
    }
    const QString folder = zenta::sample::databasesFolder(home);
    std::printf("Sample catalogue written to %s\n", qPrintable(folder));
    // The names come from reading the scripts again, in the same file order the build used.
    for (const QString& name : zenta::sample::catalogueNames())
        std::printf("  %s.xml\n", name.toUtf8().constData());
    std::printf("  Parameters.sqlite3\n");
    std::printf("Layer list: %s\n",
                qPrintable(QDir(zenta::sample::zentaFolder(home)).filePath("Layers.txt")));
    return 0;
}
