// Shared set-up of the fuzz targets: a temporary home (the settings objects are built when the
// plug-in loads), the offscreen platform, one Qt application and one current drawing.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "arxhost.h"
#include "zhost.h"

namespace fuzzsupport {

inline void startHost()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/zenta-fuzz-XXXXXX"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    zhost::newDocument();
}

// Model space of the current drawing, open in mode; the caller closes it.
inline AcDbBlockTableRecord* openModelSpace(AcDb::OpenMode mode)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, mode);
    table->close();
    return space;
}

// Appends entity to model space of the current drawing and closes it; its id.
inline AcDbObjectId appendToModelSpace(AcDbEntity* entity)
{
    AcDbBlockTableRecord* space = openModelSpace(AcDb::kForWrite);
    AcDbObjectId id;
    space->appendAcDbEntity(id, entity);
    entity->close();
    space->close();
    return id;
}

// Ends the run as a crash when the code under test left an object open.
inline void abortIfObjectsOpen()
{
    if (zhost::openObjectCount() != 0)
        std::abort();
}

inline std::string text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

} // namespace fuzzsupport
