/*
 * Reads the active sheet of an XLSX workbook straight from its zip archive into an XlsxSheet.
 * ReadActiveSheet checks the path, opens a ZipReader and calls readActiveSheet. That follows the
 * package relationships to the workbook part, picks the sheet of the first view's active tab,
 * resolves its part through the workbook relationships, loads the shared strings, and then streams
 * the sheet XML through readSheet and readCell. Every failure throws std::runtime_error through
 * fail with the path in its message. XlsxReadStats counts shared strings and cells as they are
 * read and caps both, and the inflated bytes are recorded even when a read throws.
 */
#include "Classes/Excel/XlsxReader.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QXmlStreamReader>

#include "Classes/Excel/ZipReader.h"
#include "Classes/Platform/ResourceName.h"

#include <stdexcept>
#include <vector>

namespace {

// The sheet grid of the XLSX format, A1 to XFD1048576.
const int kMaxRows = 1048576;
const int kMaxColumns = 16384;

[[noreturn]] void fail(const std::string& path, const std::string& why)
{
    throw std::runtime_error("Cannot read the workbook " + path + ": " + why);
}

// Only the local name is compared, so any namespace prefix is ignored.
bool isNamed(const QXmlStreamReader& xml, const char* name)
{
    return xml.name() == QLatin1String(name);
}

// An attribute by its local name; a namespaced one (r:id) wins over a plain one.
QString attribute(const QXmlStreamReader& xml, const char* name)
{
    // Among several plain attributes of one name, the last wins, while the first namespaced one
    // returns at once. This is how readWorkbook's "id" finds r:id.
    QString plain;
    for (const QXmlStreamAttribute& a : xml.attributes()) {
        if (a.name() != QLatin1String(name))
            continue;
        if (!a.namespaceUri().isEmpty())
            return a.value().toString();
        plain = a.value().toString();
    }
    return plain;
}

// Excel writes characters that XML cannot carry as "_xHHHH_"; "_x005F_" protects a literal one.
QString decodeEscapes(const QString& text)
{
    // With no "_x" anywhere, the text is returned without a copy.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // Example: "_x000D_" becomes character 13. "_x005F_x0041_" becomes "_x0041_", because
        // scanning resumes after the decoded underscore and the remaining "x0041_" does not start
        // with '_'. When the four characters are not hex, the '_' is kept and scanning goes on.
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            bool ok = false;
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(code));
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The text of a string item (<si> or <is>): plain <t>, or the <t> of every rich text run.
// Phonetic runs (<rPh>) are readings, not part of the text.
QString readStringItem(QXmlStreamReader& xml)
{
    QString text;
    // The loop ends at the item's own end element, so the caller's reader stands after the item.
    while (xml.readNextStartElement()) {
        if (isNamed(xml, "t")) {
            text += xml.readElementText();
        } else if (isNamed(xml, "r")) {
            // Inside a run only <t> counts; run properties are skipped.
            while (xml.readNextStartElement()) {
                if (isNamed(xml, "t"))
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // Decoding after the join also decodes an escape split across two runs.
    return decodeEscapes(text);
}

struct Relationship
{
    QString id;
    QString type;
    QString target;
};

// The part a relationship points at, as an archive entry name.
QString resolvePart(const QString& baseFolder, QString target)
{
    // A leading slash means relative to the archive root. Example: base "xl" with
    // "worksheets/sheet1.xml", or target "/xl/worksheets/sheet1.xml", both give
    // "xl/worksheets/sheet1.xml", and cleanPath folds any "..".
    target.replace('\\', '/');
    if (target.startsWith('/'))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(baseFolder.isEmpty() ? target : baseFolder + '/' + target);
}

QString folderOf(const QString& part)
{
    // "xl/workbook.xml" gives "xl", and a name without a slash gives an empty folder.
    const int slash = part.lastIndexOf('/');
    return slash < 0 ? QString() : part.left(slash);
}

QString relationshipsPartOf(const QString& part)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and "workbook.xml" gives
    // "_rels/workbook.xml.rels".
    const QString folder = folderOf(part);
    const QString file = part.mid(part.lastIndexOf('/') + 1);
    return (folder.isEmpty() ? QString() : folder + '/') + "_rels/" + file + ".rels";
}

// A missing part reads as absent; a damaged one throws.
bool readPart(const ZipReader& zip, const QString& name, QByteArray& data)
{
    return zip.read(name.toStdString(), data);
}

void checkXml(const QXmlStreamReader& xml, const std::string& path, const QString& part)
{
    if (xml.hasError())
        fail(path, "the part " + part.toStdString() + " is not well-formed XML ("
                       + xml.errorString().toStdString() + ")");
}

std::vector<Relationship> readRelationships(const ZipReader& zip, const std::string& path,
                                            const QString& part)
{
    std::vector<Relationship> relationships;
    QByteArray data;
    // A missing relationships part gives an empty list, and the callers then fall back to the
    // usual part names.
    if (!readPart(zip, part, data))
        return relationships;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && isNamed(xml, "Relationship")) {
            relationships.push_back(
                {attribute(xml, "Id"), attribute(xml, "Type"), attribute(xml, "Target")});
        }
    }
    // Checked after the loop, because readNext stops at the first XML error and the reader then
    // reports atEnd.
    checkXml(xml, path, part);
    return relationships;
}

// The first relationship whose type ends with the suffix is returned, so the type URI's namespace
// does not matter.
const Relationship* findByType(const std::vector<Relationship>& relationships,
                               const char* typeSuffix)
{
    for (const Relationship& r : relationships)
        if (r.type.endsWith(QLatin1String(typeSuffix)))
            return &r;
    return nullptr;
}

struct SheetEntry
{
    QString name;
    QString relationshipId;
};

struct WorkbookInfo
{
    int activeTab = 0;
    std::vector<SheetEntry> sheets;
};

WorkbookInfo readWorkbook(const QByteArray& data, const std::string& path, const QString& part)
{
    WorkbookInfo info;
    bool viewSeen = false;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (isNamed(xml, "workbookView") && !viewSeen) {
            // Only the first view decides, as Excel opens the workbook with it.
            viewSeen = true;
            bool ok = false;
            // A negative or non-numeric activeTab keeps 0, and a tab past the last sheet is
            // handled by readActiveSheet.
            const int tab = attribute(xml, "activeTab").toInt(&ok);
            if (ok && tab >= 0)
                info.activeTab = tab;
        } else if (isNamed(xml, "sheet")) {
            info.sheets.push_back({attribute(xml, "name"), attribute(xml, "id")});
        }
    }
    checkXml(xml, path, part);
    return info;
}

std::vector<std::string> readSharedStrings(const QByteArray& data, const std::string& path,
                                           const QString& part, XlsxReadStats& stats)
{
    std::vector<std::string> strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && isNamed(xml, "si")) {
            // The cap is checked before adding, so the item after the limit throws.
            if (strings.size() >= XlsxReader::kMaxSharedStrings)
                fail(path, "it holds more than " + std::to_string(XlsxReader::kMaxSharedStrings)
                               + " shared strings");
            strings.push_back(readStringItem(xml).toStdString());
            // The count is updated per item, so a later throw still shows how many were read.
            stats.sharedStrings = strings.size();
        }
    }
    checkXml(xml, path, part);
    return strings;
}

// One <c> element, the reader standing on its start; leaves it on the cell's end.
void readCell(QXmlStreamReader& xml, int rowIndex, int& lastColumn,
              const std::vector<std::string>& sharedStrings, XlsxSheet& sheet,
              const std::string& path)
{
    const QString reference = attribute(xml, "r");
    const QString type = attribute(xml, "t");
    int row = rowIndex;
    // A cell without a reference follows the previous one in its row. The first such cell lands in
    // column 0, because readSheet resets lastColumn to -1 on each row.
    int column = lastColumn + 1;
    if (!reference.isEmpty()) {
        if (!XlsxReader::ParseCellReference(reference.toStdString(), row, column))
            fail(path, "the cell reference \"" + reference.toStdString() + "\" is invalid");
    }
    // A cell before any <row> still has rowIndex -1 and is refused here.
    if (row < 0 || row >= kMaxRows || column >= kMaxColumns)
        fail(path, "a cell lies outside the sheet");
    // This is kept even for referenced cells, so a following unreferenced cell comes right after
    // it.
    lastColumn = column;

    QString value;
    bool hasValue = false;
    QString inlineText;
    bool hasInline = false;
    while (xml.readNextStartElement()) {
        if (isNamed(xml, "v")) {
            value = xml.readElementText();
            hasValue = true;
        } else if (isNamed(xml, "is")) {
            inlineText = readStringItem(xml);
            hasInline = true;
        } else {
            xml.skipCurrentElement(); // the formula: its cached result is in <v>
        }
    }

    XlsxCell cell;
    // A shared string cell without <v> stays Empty. The index is trimmed, so " 3 " reads as 3.
    if (type == QLatin1String("s")) {
        if (hasValue) {
            bool ok = false;
            const qlonglong index = value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= static_cast<qlonglong>(sharedStrings.size()))
                fail(path, "a cell names a shared string that does not exist");
            cell.type = XlsxCell::Type::String;
            cell.text = sharedStrings[static_cast<size_t>(index)];
        }
    } else if (type == QLatin1String("inlineStr")) {
        // Inline text is preferred over <v> when both are present.
        if (hasInline || hasValue) {
            cell.type = XlsxCell::Type::String;
            cell.text = (hasInline ? inlineText : decodeEscapes(value)).toStdString();
        }
    } else if (type == QLatin1String("b")) {
        if (hasValue) {
            const QString flag = value.trimmed();
            cell.type = XlsxCell::Type::Boolean;
            // "0" or "false" in any case gives FALSE, and anything else, "1" included, gives TRUE.
            cell.text =
                (flag == QLatin1String("0") || flag.compare("false", Qt::CaseInsensitive) == 0)
                    ? "FALSE"
                    : "TRUE";
        }
    } else if (type == QLatin1String("e")) {
        if (hasValue) {
            cell.type = XlsxCell::Type::Error;
            cell.text = value.toStdString();
        }
    } else if (type == QLatin1String("d")) {
        if (hasValue) {
            cell.type = XlsxCell::Type::Date;
            cell.text = value.trimmed().toStdString();
        }
    } else if (type.isEmpty() || type == QLatin1String("n")) {
        // The number exactly as the writer put it down, so 2 stays "2".
        if (hasValue && !value.trimmed().isEmpty()) {
            cell.type = XlsxCell::Type::Number;
            cell.text = value.trimmed().toStdString();
        }
    } else if (hasValue) {
        // "str" (a formula's text result) and any kind this reader does not know: the text.
        cell.type = XlsxCell::Type::String;
        cell.text = decodeEscapes(value).toStdString();
    }
    // The cell is stored even when it holds no value.
    sheet.setCell(row, column, std::move(cell));
}

void readSheet(const QByteArray& data, const std::vector<std::string>& sharedStrings,
               XlsxSheet& sheet, const std::string& path, const QString& part, XlsxReadStats& stats)
{
    QXmlStreamReader xml(data);
    // Only rows and cells inside <sheetData> are read; elements of those names elsewhere are
    // ignored.
    bool inData = false;
    int rowIndex = -1;
    int lastColumn = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && isNamed(xml, "sheetData")) {
            inData = false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (isNamed(xml, "sheetData")) {
            inData = true;
        } else if (inData && isNamed(xml, "row")) {
            const QString number = attribute(xml, "r");
            if (number.isEmpty()) {
                // A row without a number follows the previous row, and the first such row gets
                // index 0.
                ++rowIndex;
            } else {
                bool ok = false;
                const int n = number.toInt(&ok);
                if (!ok || n < 1 || n > kMaxRows)
                    fail(path, "a row number is invalid");
                rowIndex = n - 1;
            }
            // Only reachable by counting past the last numbered row, for example a row without a
            // number right after row 1048576.
            if (rowIndex >= kMaxRows)
                fail(path, "a row lies outside the sheet");
            // A row with settings of its own extends the sheet even without cells.
            sheet.extendToRow(rowIndex);
            // Unreferenced cells in the new row start again at column 0.
            lastColumn = -1;
        } else if (inData && isNamed(xml, "c")) {
            // Blank cells count too: they cost the time to read them.
            if (stats.cells >= XlsxReader::kMaxCells)
                fail(path, "the sheet holds more than " + std::to_string(XlsxReader::kMaxCells)
                               + " cells");
            ++stats.cells;
            readCell(xml, rowIndex, lastColumn, sharedStrings, sheet, path);
        }
    }
    checkXml(xml, path, part);
}

XlsxSheet readActiveSheet(const ZipReader& zip, const std::string& path, XlsxReadStats& stats)
{
    // The package relationships name the workbook part; the usual place otherwise.
    QString workbookPart = "xl/workbook.xml";
    const std::vector<Relationship> packageRelationships =
        readRelationships(zip, path, "_rels/.rels");
    // An empty base folder makes the target relative to the archive root.
    if (const Relationship* office = findByType(packageRelationships, "/officeDocument"))
        workbookPart = resolvePart(QString(), office->target);

    QByteArray data;
    if (!readPart(zip, workbookPart, data))
        fail(path, "the workbook part is missing");
    const WorkbookInfo workbook = readWorkbook(data, path, workbookPart);
    if (workbook.sheets.empty())
        fail(path, "the workbook has no sheet");
    // An active tab past the last sheet falls back to the first. Example: activeTab 5 with 3
    // sheets reads sheet 0.
    const size_t index = static_cast<size_t>(workbook.activeTab) < workbook.sheets.size()
                             ? static_cast<size_t>(workbook.activeTab)
                             : 0;
    const SheetEntry& entry = workbook.sheets[index];

    const QString folder = folderOf(workbookPart);
    const std::vector<Relationship> relationships =
        readRelationships(zip, path, relationshipsPartOf(workbookPart));
    QString sheetPart;
    // There is no break, so the last relationship with the matching id wins.
    for (const Relationship& r : relationships)
        if (r.id == entry.relationshipId)
            sheetPart = resolvePart(folder, r.target);
    if (sheetPart.isEmpty())
        fail(path, "the sheet " + entry.name.toStdString() + " has no part");

    std::vector<std::string> sharedStrings;
    // The part is found by type, otherwise "sharedStrings.xml" beside the workbook. When it is
    // absent, the list stays empty, and any "s" cell then fails in readCell.
    const Relationship* strings = findByType(relationships, "/sharedStrings");
    const QString stringsPart =
        strings ? resolvePart(folder, strings->target) : resolvePart(folder, "sharedStrings.xml");
    if (readPart(zip, stringsPart, data))
        sharedStrings = readSharedStrings(data, path, stringsPart, stats);

    // data is reused, so it now holds the sheet part.
    if (!readPart(zip, sheetPart, data))
        fail(path, "the part " + sheetPart.toStdString() + " is missing");
    XlsxSheet sheet;
    sheet.setName(entry.name.toStdString());
    readSheet(data, sharedStrings, sheet, path, sheetPart, stats);
    return sheet;
}

} // namespace

bool XlsxReader::ParseCellReference(const std::string& reference, int& row, int& column)
{
    // Up to four letters are read, case-insensitively. "$A$1" fails because '$' stops the letters
    // at 0. Example: "XFD" gives 24·676 + 6·26 + 4 = 16384, the last column, while "AAAA" exceeds
    // it and fails.
    size_t i = 0;
    long long col = 0;
    while (i < reference.size() && i < 4) {
        char c = reference[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + (c - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > kMaxColumns)
        return false;
    const size_t digitsStart = i;
    long long r = 0;
    while (i < reference.size() && reference[i] >= '0' && reference[i] <= '9'
           && i - digitsStart < 8) {
        r = r * 10 + (reference[i] - '0');
        ++i;
    }
    // Trailing characters, or more than eight digits, leave i short of the end and fail. Example:
    // "B3" gives row 2, column 1, and "A01" is accepted as row 0.
    if (i == digitsStart || i != reference.size() || r < 1 || r > kMaxRows)
        return false;
    row = static_cast<int>(r - 1);
    column = static_cast<int>(col - 1);
    return true;
}

XlsxSheet XlsxReader::ReadActiveSheet(const std::string& path, XlsxReadStats* stats)
{
    XlsxReadStats ownStats;
    XlsxReadStats& counted = stats != nullptr ? *stats : ownStats;
    // Counters from an earlier read start again at zero.
    counted = XlsxReadStats();
    const QString name = QString::fromStdString(path);
    // A name that IsResourceName accepts, or one that is not a regular file, is reported as "no
    // such file".
    if (zenta::IsResourceName(name) || !QFileInfo(name).isFile())
        fail(path, "no such file");
    const ZipReader zip(path);
    try {
        XlsxSheet sheet = readActiveSheet(zip, path, counted);
        counted.inflatedBytes = zip.inflatedBytes();
        return sheet;
    } catch (...) {
        counted.inflatedBytes = zip.inflatedBytes();
        throw;
    }
}
