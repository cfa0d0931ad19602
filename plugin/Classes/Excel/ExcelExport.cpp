#include "Classes/Excel/ExcelExport.h"

#include "Classes/Records/ItemToMapConversion.h"
#include "GUI/FileReplacement.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/SqliteMethods.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Sky blue header fill as libxlsxwriter takes it; the workbook stores FF87CEEB.
constexpr lxw_color_t kHeaderFill = 0xFF87CEEB;

// Length of a UTF-8 text in UTF-16 code units, as the column widths count.
size_t utf16Length(const char* text, size_t bytes)
{
    size_t units = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// One sheet being written: the two formats, and the widest text seen per column. The first
// cell libxlsxwriter refuses stops the sheet; failure() then names it.
class SheetWriter
{
public:
    SheetWriter(lxw_workbook* workbook, const char* name, const QList<QString>& headers)
        : m_sheet(workbook_add_worksheet(workbook, name))
        , m_headerFormat(workbook_add_format(workbook))
        , m_cellFormat(workbook_add_format(workbook))
        , m_headerTexts(headers)
    {
        format_set_bold(m_headerFormat);
        format_set_font_color(m_headerFormat, LXW_COLOR_BLACK);
        format_set_bg_color(m_headerFormat, kHeaderFill);
        format_set_border(m_headerFormat, LXW_BORDER_THIN);
        format_set_border(m_cellFormat, LXW_BORDER_THIN);
        for (const QString& header : headers) {
            m_headers.push_back(header.toUtf8());
            m_widths.push_back(static_cast<size_t>(header.size()));
        }
    }

    bool isValid() const { return m_sheet != nullptr && m_headerFormat && m_cellFormat; }

    // The header row, before any other: rows go to the file in order as they are written.
    bool start()
    {
        for (size_t c = 0; c < m_headers.size(); ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            if (!check(worksheet_write_string(m_sheet, 0, column, m_headers[c].constData(),
                                              m_headerFormat),
                       0, column))
                return false;
        }
        return true;
    }

    bool write(lxw_row_t row, lxw_col_t column, const char* text, size_t bytes)
    {
        if (!check(worksheet_write_string(m_sheet, row, column, text, m_cellFormat), row, column))
            return false;
        m_widths[column] = std::max(m_widths[column], utf16Length(text, bytes));
        return true;
    }
    bool write(lxw_row_t row, lxw_col_t column, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        if (!check(worksheet_write_string(m_sheet, row, column, utf8.constData(), m_cellFormat),
                   row, column))
            return false;
        m_widths[column] = std::max(m_widths[column], static_cast<size_t>(text.size()));
        return true;
    }
    bool write(lxw_row_t row, lxw_col_t column, const std::string& text)
    {
        return write(row, column, text.c_str(), text.size());
    }

    // The column widths, once every row is written; false when the rows did not all reach the
    // temporary file (libxlsxwriter would assemble the workbook from what did).
    bool finish()
    {
        lxw_worksheet_write_single_row(m_sheet);
        if (FILE* rows = m_sheet->optimize_tmpfile; rows && (fflush(rows) != 0 || ferror(rows)))
            return false;
        for (size_t c = 0; c < m_headers.size(); ++c) {
            const auto column = static_cast<lxw_col_t>(c);
            if (worksheet_set_column(m_sheet, column, column, static_cast<double>(m_widths[c] + 2),
                                     nullptr)
                != LXW_NO_ERROR)
                return false;
        }
        return true;
    }

    const QString& failure() const { return m_failure; }

private:
    bool check(lxw_error error, lxw_row_t row, lxw_col_t column)
    {
        if (error == LXW_NO_ERROR)
            return true;
        // Rows as the spreadsheet numbers them, columns by their header.
        const QString where = QString("Row %1, column \"%2\"")
                                  .arg(row + 1)
                                  .arg(m_headerTexts.value(static_cast<qsizetype>(column)));
        if (error == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED)
            m_failure = where
                        + ": the text is longer than 32,767 characters, the most a cell holds. "
                          "Nothing was written.";
        else
            m_failure =
                where + ": " + QString::fromUtf8(lxw_strerror(error)) + ". Nothing was written.";
        return false;
    }

    lxw_worksheet* m_sheet;
    lxw_format* m_headerFormat;
    lxw_format* m_cellFormat;
    QList<QString> m_headerTexts;
    std::vector<QByteArray> m_headers;
    std::vector<size_t> m_widths;
    QString m_failure;
};

// Writes the workbook that fill() builds to a new file beside path, then renames it over path,
// so a failed write leaves an earlier workbook whole. Where the folder takes no new file but
// path is a writable file, path is written in place. A fill that fails writes nothing at all.
// False, with *failure set when fill() named the cause, when the workbook was not written.
bool writeWorkbook(const QString& path, const std::function<bool(lxw_workbook*, QString*)>& fill,
                   QString* failure)
{
    return FileReplacement::Write(path, [&](const QByteArray& destination) {
        // Each row goes to a temporary file as the next one starts, its texts inline: no table
        // of every cell and every text grows with the list.
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* workbook = workbook_new_opt(destination.constData(), &options);
        if (workbook == nullptr)
            return false;
        QString cause;
        if (!fill(workbook, &cause)) {
            // Not closed: closing is what writes the file.
            lxw_workbook_free(workbook);
            if (failure)
                *failure = cause;
            return false;
        }
        return workbook_close(workbook) == LXW_NO_ERROR;
    });
}

// The box of a workbook not written: the cell to blame when there is one.
void showWriteError(QWidget* parent, const QString& failure)
{
    QMessageBox::warning(parent, "Error",
                         failure.isEmpty() ? QString("Cannot write file") : failure);
}

// The value of the first entry whose manufacturer, model and name match; empty otherwise.
template <typename Entry>
const std::string* findValue(const std::vector<Entry>& entries, const std::string& manufacturer,
                             const std::string& model, const std::string& name)
{
    for (const Entry& entry : entries) {
        if (entry.parameter == name && entry.manufacturer == manufacturer && entry.model == model)
            return &entry.value;
    }
    return nullptr;
}

} // namespace

const QList<QString>& ExcelExport::EquipmentColumns()
{
    // The equipment table's columns without its key "Id".
    static const QList<QString> columns = [] {
        QList<QString> all = ItemToMapConversion::EquipmentColumns();
        all.removeAll(QStringLiteral("Id"));
        return all;
    }();
    return columns;
}

const QList<QString>& ExcelExport::CableColumns()
{
    return ItemToMapConversion::CableColumns();
}

bool ExcelExport::WriteEquipmentWorkbook(const QString& path, const QList<EquipmentItem>& items,
                                         const std::vector<std::string>& libraryNames,
                                         const std::vector<std::string>& projectNames,
                                         QString* failure)
{
    QList<QString> headers = EquipmentColumns();
    for (const std::string& name : libraryNames)
        headers.append(QString::fromStdString(name));
    for (const std::string& name : projectNames)
        headers.append(QString::fromStdString(name));

    return writeWorkbook(
        path,
        [&](lxw_workbook* workbook, QString* cause) {
            SheetWriter sheet(workbook, "Equipment", headers);
            if (!sheet.isValid())
                return false;
            const bool written = [&] {
                static const std::string empty;
                if (!sheet.start())
                    return false;
                lxw_row_t row = 1;
                for (const EquipmentItem& item : items) {
                    const QString* fixed[] = {
                        &item.Type,     &item.Number,      &item.Sysname,  &item.Manufacturer,
                        &item.Model,    &item.Description, &item.Quantity, &item.Power,
                        &item.Location, &item.IP};
                    lxw_col_t column = 0;
                    for (const QString* value : fixed)
                        if (!sheet.write(row, column++, *value))
                            return false;

                    const std::string manufacturer = item.Manufacturer.toStdString();
                    const std::string model = item.Model.toStdString();
                    for (const std::string& name : libraryNames) {
                        const std::string* value =
                            findValue(item.parameters, manufacturer, model, name);
                        if (!sheet.write(row, column++, value ? *value : empty))
                            return false;
                    }
                    for (const std::string& name : projectNames) {
                        const std::string* value =
                            findValue(item.projectAttributes, manufacturer, model, name);
                        if (!sheet.write(row, column++, value ? *value : empty))
                            return false;
                    }
                    ++row;
                }
                return sheet.finish();
            }();
            *cause = sheet.failure();
            return written;
        },
        failure);
}

bool ExcelExport::WriteCableWorkbook(const QString& path, const QList<CableItem>& items,
                                     QString* failure)
{
    return writeWorkbook(
        path,
        [&](lxw_workbook* workbook, QString* cause) {
            SheetWriter sheet(workbook, "Cables", CableColumns());
            if (!sheet.isValid())
                return false;
            const bool written = [&] {
                if (!sheet.start())
                    return false;
                lxw_row_t row = 1;
                for (const CableItem& item : items) {
                    const QString* values[] = {
                        &item.CableNumber, &item.SysnameOut, &item.ConnectorOut, &item.PortOut,
                        &item.LocationOut, &item.ModelOut,   &item.SysnameIn,    &item.ConnectorIn,
                        &item.PortIn,      &item.LocationIn, &item.ModelIn,      &item.CableType,
                        &item.CableLength};
                    lxw_col_t column = 0;
                    for (const QString* value : values)
                        if (!sheet.write(row, column++, *value))
                            return false;
                    ++row;
                }
                return sheet.finish();
            }();
            *cause = sheet.failure();
            return written;
        },
        failure);
}

std::vector<std::string> ExcelExport::ParameterNames(const std::string& databasePath)
{
    return SqliteMethods::ReturnList(databasePath, "SELECT * FROM Parameters", "parameter");
}

void ExcelExport::AttachParameters(QList<EquipmentItem>& items, const std::string& libraryPath,
                                   const std::string& projectDatabasePath)
{
    // One connection and one prepared statement per database for the whole list, each device
    // key and each parameter id asked once; the rows and their order are those of a statement
    // per device.
    std::vector<SqliteMethods::Params> libraryKeys;
    std::vector<SqliteMethods::Params> projectKeys;
    libraryKeys.reserve(static_cast<size_t>(items.size()));
    projectKeys.reserve(static_cast<size_t>(items.size()));
    for (const EquipmentItem& item : items) {
        std::string manufacturer = item.Manufacturer.toStdString();
        std::string model = item.Model.toStdString();
        projectKeys.push_back({manufacturer, model, item.Sysname.toStdString()});
        libraryKeys.push_back({std::move(manufacturer), std::move(model)});
    }
    std::vector<std::vector<Parameter>> parameters =
        SqliteMethods::ReturnDeviceParameters(libraryPath, libraryKeys);
    // A file that may not serve as the project database gives no attributes.
    if (!ProjectDatabase::Exists(QString::fromStdString(projectDatabasePath)))
        projectKeys.clear();
    std::vector<std::vector<ProjectAttribute>> attributes =
        SqliteMethods::ReturnProjectAttributesForKeys(
            projectDatabasePath,
            "SELECT * FROM Devices WHERE manufacturer = ?1 AND model = ?2 AND sysname = ?3",
            projectKeys);
    attributes.resize(static_cast<size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i].parameters = std::move(parameters[static_cast<size_t>(i)]);
        items[i].projectAttributes = std::move(attributes[static_cast<size_t>(i)]);
    }
}

bool ExcelExport::SaveEquipmentList(const QString& path, const QList<EquipmentItem>& items,
                                    const QString& projectDatabasePath, QWidget* parent)
{
    const std::vector<std::string> libraryNames =
        ParameterNames(SqliteMethods::GetLibraryDatabasePath());
    const std::vector<std::string> projectNames =
        ProjectDatabase::Exists(projectDatabasePath)
            ? ParameterNames(projectDatabasePath.toStdString())
            : std::vector<std::string>();
    QString failure;
    if (WriteEquipmentWorkbook(path, items, libraryNames, projectNames, &failure))
        return true;
    showWriteError(parent, failure);
    return false;
}

bool ExcelExport::SaveCableList(const QString& path, const QList<CableItem>& items, QWidget* parent)
{
    QString failure;
    if (WriteCableWorkbook(path, items, &failure))
        return true;
    showWriteError(parent, failure);
    return false;
}

void ExcelExport::CreateExcelEquipmentList(QList<EquipmentItem>& items, QString projectDatabasePath,
                                           QWidget* parent)
{
    const QString path = QFileDialog::getSaveFileName(parent, "Save Excel-file",
                                                      QDir::homePath() + "/EquipmentList.xlsx",
                                                      "Excel Files (*.xlsx)");
    if (path.isEmpty())
        return;
    SaveEquipmentList(path, items, projectDatabasePath, parent);
}

void ExcelExport::CreateExcelCableList(QList<CableItem>& items, QWidget* parent)
{
    const QString path = QFileDialog::getSaveFileName(
        parent, "Save Excel-file", QDir::homePath() + "/CableList.xlsx", "Excel Files (*.xlsx)");
    if (path.isEmpty())
        return;
    SaveCableList(path, items, parent);
}
