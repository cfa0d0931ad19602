#pragma once

#include <QList>
#include <QString>

#include <string>
#include <vector>

#include "Classes/Records/CableItem.h"
#include "Classes/Records/EquipmentItem.h"

class QWidget;

// Writes the equipment list and the cable list as XLSX workbooks of one sheet each, with a
// formatted header row and every value as a text cell.
//
// A workbook is first written to a temporary file in the chosen folder and only then renamed
// over the chosen name, so a failed write never leaves half a file behind nor damages a
// workbook that was there before. Where the folder takes no new file but the chosen file can be
// written, it is written in place. A value a cell cannot hold (over 32,767 characters) stops
// the export before anything is written, with a box naming its row and column.
class ExcelExport
{
public:
    ExcelExport() = delete;

    // Asks for a file in a save dialog and writes the "Equipment" sheet: the fixed columns, then
    // one column per parameter name of the library database and one per project attribute
    // name of the project database. A cancelled dialog writes nothing.
    static void CreateExcelEquipmentList(QList<EquipmentItem>& items, QString projectDatabasePath,
                                         QWidget* parent);
    // Asks for a file in a save dialog and writes the "Cables" sheet.
    static void CreateExcelCableList(QList<CableItem>& items, QWidget* parent);

    // What the two above do after the dialog: read the names, write, and show the box
    // "Cannot write file" when the workbook cannot be written. True when it was written.
    static bool SaveEquipmentList(const QString& path, const QList<EquipmentItem>& items,
                                  const QString& projectDatabasePath, QWidget* parent);
    static bool SaveCableList(const QString& path, const QList<CableItem>& items, QWidget* parent);

    // The writers themselves: no dialog, no box. False when the workbook could not be written;
    // a file already at path is then left as it was (unless written in place). failure, when
    // given, then names the cell to blame, if one is.
    static bool WriteEquipmentWorkbook(const QString& path, const QList<EquipmentItem>& items,
                                       const std::vector<std::string>& libraryNames,
                                       const std::vector<std::string>& projectNames,
                                       QString* failure = nullptr);
    static bool WriteCableWorkbook(const QString& path, const QList<CableItem>& items,
                                   QString* failure = nullptr);

    // Fills each record's parameters from the library database and its project attributes
    // from the project database (by manufacturer and model, and for the attributes also by
    // system name), as the equipment export wants them.
    static void AttachParameters(QList<EquipmentItem>& items, const std::string& libraryPath,
                                 const std::string& projectDatabasePath);

    // The parameter and project attribute names, in the databases' row order.
    static std::vector<std::string> ParameterNames(const std::string& databasePath);

    // The header texts of the two sheets' fixed columns: the tables' columns without "Id".
    static const QList<QString>& EquipmentColumns();
    static const QList<QString>& CableColumns();
};
