/*
 * Builds the sample catalogue files from SQL scripts compiled in as Qt resources. Every .sql
 * resource except Parameters.sql is a catalogue script, whose first line names its manufacturer.
 * buildCatalogue runs each catalogue script into an SQLite file named <name>.xml, then
 * Parameters.sql into Parameters.sqlite3, then copies Layers.txt. It stops at the first failure,
 * and files already written stay in place. Each failure is reported through the optional error
 * pointer.
 */
#include "SampleCatalogue.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <sqlite3.h>

// Resources of a static library must be registered by hand.
static void initSampleResources()
{
    // Called from catalogueScripts, so the resources are registered before every listing of the
    // folder.
    Q_INIT_RESOURCE(zentasample_sql);
}

namespace zenta::sample {
namespace {

// The ":" prefix makes this a path inside the Qt resource system, not on disk.
const char* const kResourceFolder = ":/zenta/sample/sql";
const char* const kCatalogueTag = "-- Catalogue: ";
const char* const kLibraryFile = "Parameters.sql";

// A null pointer means the caller wants no message.
void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

bool readText(const QString& path, QString* text, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        return false;
    }
    *text = QString::fromUtf8(file.readAll());
    return true;
}

// The manufacturer named by the first line of a catalogue script.
QString catalogueName(const QString& sql)
{
    // Take the first line. For example, "-- Catalogue:  X  \n..." gives "-- Catalogue:  X", and
    // mid(14) trimmed gives "X". A bare "-- Catalogue:" loses its trailing space to trimmed(),
    // does not match the tag, and gives an empty name.
    const QString firstLine = sql.section('\n', 0, 0).trimmed();
    if (!firstLine.startsWith(QLatin1String(kCatalogueTag)))
        return QString();
    return firstLine.mid(int(qstrlen(kCatalogueTag))).trimmed();
}

QStringList catalogueScripts()
{
    initSampleResources();
    QStringList scripts;
    // Sorted by file name, so both the build order and the name order follow the file names.
    const QStringList files = QDir(kResourceFolder).entryList({"*.sql"}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        // The library script is excluded because buildCatalogue runs it separately into
        // Parameters.sqlite3.
        if (file != QLatin1String(kLibraryFile))
            scripts.append(QDir(kResourceFolder).filePath(file));
    }
    return scripts;
}

} // namespace

QString zentaFolder(const QString& homeFolder)
{
    return homeFolder + "/Library/Application Support/ZENTA";
}

QString databasesFolder(const QString& homeFolder)
{
    return zentaFolder(homeFolder) + "/Databases";
}

QStringList catalogueNames()
{
    QStringList names;
    for (const QString& script : catalogueScripts()) {
        QString sql;
        // Unreadable scripts are skipped without a message, and a script without the tag adds an
        // empty name.
        if (readText(script, &sql, nullptr))
            names.append(catalogueName(sql));
    }
    return names;
}

bool buildDatabase(const QString& file, const QString& sql, QString* error)
{
    // An old file is removed first, so the script runs into a new, empty database rather than on
    // top of old tables.
    if (QFile::exists(file) && !QFile::remove(file)) {
        setError(error, QStringLiteral("Cannot replace %1").arg(file));
        return false;
    }
    sqlite3* db = nullptr;
    const QByteArray path = file.toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        setError(error, QStringLiteral("Cannot create %1: %2")
                            .arg(file, QString::fromUtf8(db ? sqlite3_errmsg(db) : "no memory")));
        sqlite3_close(db);
        return false;
    }
    // One transaction: the file holds the whole script or nothing of it.
    const QByteArray script = ("BEGIN;\n" + sql + "\nCOMMIT;").toUtf8();
    char* message = nullptr;
    const int rc = sqlite3_exec(db, script.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        setError(error, QStringLiteral("SQL error in %1: %2")
                            .arg(file, QString::fromUtf8(message ? message : sqlite3_errmsg(db))));
        sqlite3_free(message);
        sqlite3_close(db);
        // A failed script leaves no partial database behind.
        QFile::remove(file);
        return false;
    }
    sqlite3_close(db);
    return true;
}

bool buildCatalogue(const QString& homeFolder, QString* error)
{
    if (homeFolder.isEmpty()) {
        setError(error, QStringLiteral("No home folder given"));
        return false;
    }
    const QString databases = databasesFolder(homeFolder);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(databases)) {
        setError(error, QStringLiteral("Cannot create %1").arg(databases));
        return false;
    }

    const QStringList scripts = catalogueScripts();
    if (scripts.isEmpty()) {
        setError(error, QStringLiteral("The sample catalogue scripts are missing"));
        return false;
    }
    for (const QString& script : scripts) {
        QString sql;
        if (!readText(script, &sql, error))
            return false;
        const QString name = catalogueName(sql);
        if (name.isEmpty()) {
            setError(error, QStringLiteral("%1 does not name its catalogue").arg(script));
            return false;
        }
        // For example, the name "X" gives <home>/Library/Application
        // Support/ZENTA/Databases/X.xml, which is an SQLite file despite its extension.
        if (!buildDatabase(QDir(databases).filePath(name + ".xml"), sql, error))
            return false;
    }

    QString librarySql;
    if (!readText(QDir(kResourceFolder).filePath(kLibraryFile), &librarySql, error))
        return false;
    if (!buildDatabase(QDir(databases).filePath("Parameters.sqlite3"), librarySql, error))
        return false;

    QString layers;
    if (!readText(QDir(kResourceFolder).filePath("Layers.txt"), &layers, error))
        return false;
    // QSaveFile writes to a temporary file and replaces Layers.txt only on commit, so a failed
    // write leaves any earlier file whole.
    QSaveFile layerFile(QDir(zentaFolder(homeFolder)).filePath("Layers.txt"));
    if (!layerFile.open(QIODevice::WriteOnly) || layerFile.write(layers.toUtf8()) < 0
        || !layerFile.commit()) {
        setError(error, QStringLiteral("Cannot write %1: %2")
                            .arg(layerFile.fileName(), layerFile.errorString()));
        return false;
    }
    return true;
}

} // namespace zenta::sample
