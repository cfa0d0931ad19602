#pragma once

#include <QString>
#include <QStringList>

// The sample equipment catalogue: a few invented manufacturers, a library database and a
// layer list, built from the SQL text shipped with the project.
namespace zenta::sample {

// <home>/Library/Application Support/ZENTA
QString zentaFolder(const QString& homeFolder);
// <home>/Library/Application Support/ZENTA/Databases
QString databasesFolder(const QString& homeFolder);
// The catalogue names (manufacturers) of the sample, in file order.
QStringList catalogueNames();

// Runs SQL text into a new SQLite file at `file`, replacing any file of that name.
bool buildDatabase(const QString& file, const QString& sql, QString* error = nullptr);

// Writes <Manufacturer>.xml catalogues and Parameters.sqlite3 into the databases folder under
// homeFolder, and Layers.txt (one custom connector layer) into the ZENTA folder. Existing
// files of those names are replaced; other files are left alone.
bool buildCatalogue(const QString& homeFolder, QString* error = nullptr);

} // namespace zenta::sample
