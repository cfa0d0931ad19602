// Workbooks for the spreadsheet import tests, written the ways users' files are: by
// libxlsxwriter (shared strings, or inline strings in its constant-memory mode), by openpyxl
// (another writer, run through python3); zipwriter.h writes them part by part for what writers
// rarely do.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <link.h>
#include <xlsxwriter.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace workbooks {

// One cell as written: nothing, a text, a number, a boolean, or rich text in fragments
// (every second fragment bold).
struct Value
{
    // Kind selects which of the fields below the writers read; the others are ignored.
    enum class Kind { None, Text, Number, Boolean, Rich };
    Kind kind = Kind::None;
    std::string text;
    double number = 0;
    bool flag = false;
    std::vector<std::string> fragments;

    Value() = default;
    // The constructors are implicit so rows can be written as {"a", 1, 2.5}. A bare bool would
    // take the int constructor by promotion and become the number 1, which is why boolean()
    // exists.
    Value(const char* t) : kind(Kind::Text), text(t) {}
    Value(int n) : kind(Kind::Number), number(n) {}
    Value(double n) : kind(Kind::Number), number(n) {}
    static Value boolean(bool b)
    {
        Value v;
        v.kind = Kind::Boolean;
        v.flag = b;
        return v;
    }
    // Fragments alternate plain and bold, starting plain at index 0.
    static Value rich(std::vector<std::string> parts)
    {
        Value v;
        v.kind = Kind::Rich;
        v.fragments = std::move(parts);
        return v;
    }
};

using Rows = std::vector<std::vector<Value>>;

struct Sheet
{
    std::string name;
    Rows rows;
    // Both writers let the last sheet marked active win; with none marked, the first sheet is
    // active.
    bool active = false;
};

enum class Writer { XlsxWriterShared, XlsxWriterInline, Openpyxl };

inline const char* writerName(Writer writer)
{
    switch (writer) {
    case Writer::XlsxWriterShared:
        return "XlsxWriterShared";
    case Writer::XlsxWriterInline:
        return "XlsxWriterInline";
    case Writer::Openpyxl:
        return "Openpyxl";
    }
    // Reached only for a value outside the enum.
    return "";
}

// Whether a loaded library's file name contains the text.
inline bool libraryLoaded(const char* namePart)
{
    // The data travels through void* because the callback is a captureless lambda converted to a
    // function pointer.
    struct Search
    {
        const char* part;
        bool found;
    } search{namePart, false};
    // dl_iterate_phdr calls the callback once for each loaded object; returning 0 keeps the
    // iteration going, so found may be set by any of them.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name && std::string(info->dlpi_name).find(s->part) != std::string::npos)
                s->found = true;
            return 0;
        },
        &search);
    return search.found;
}

// Writes with libxlsxwriter; inlineStrings selects its constant-memory mode, which stores
// every string in its cell.
inline void writeWithXlsxwriter(const std::string& path, const std::vector<Sheet>& sheets,
                                bool inlineStrings)
{
    // QuaZip exports its own minizip under minizip's names; libxlsxwriter's zip calls then
    // land there and crash the process when the workbook is closed.
    ASSERT_FALSE(libraryLoaded("libquazip"))
        << "libquazip is loaded in this process: libxlsxwriter cannot write a workbook here";
    // Value-initialised so every option not set here keeps its default; constant-memory mode
    // writes rows as it goes and stores strings in the cells.
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    // ASSERT macros return from this void function, so nothing further runs on failure.
    ASSERT_NE(workbook, nullptr);
    // One bold format, shared by every rich-text fragment in the workbook.
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    for (const Sheet& sheet : sheets) {
        lxw_worksheet* ws = workbook_add_worksheet(workbook, sheet.name.c_str());
        for (size_t r = 0; r < sheet.rows.size(); ++r) {
            for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const Value& v = sheet.rows[r][c];
                const auto row = static_cast<lxw_row_t>(r);
                const auto col = static_cast<lxw_col_t>(c);
                switch (v.kind) {
                // The cell is not written at all, so it stays absent rather than becoming an empty
                // string.
                case Value::Kind::None:
                    break;
                case Value::Kind::Text:
                    worksheet_write_string(ws, row, col, v.text.c_str(), nullptr);
                    break;
                case Value::Kind::Number:
                    worksheet_write_number(ws, row, col, v.number, nullptr);
                    break;
                case Value::Kind::Boolean:
                    worksheet_write_boolean(ws, row, col, v.flag ? 1 : 0, nullptr);
                    break;
                case Value::Kind::Rich: {
                    // parts owns the tuples and list holds pointers to them, ending in nullptr as
                    // worksheet_write_rich_string expects; both vectors, and the fragment strings,
                    // must outlive the call.
                    std::vector<lxw_rich_string_tuple> parts(v.fragments.size());
                    std::vector<lxw_rich_string_tuple*> list;
                    for (size_t i = 0; i < v.fragments.size(); ++i) {
                        // Odd indices are bold: for {"a", "b", "c"} only "b" is bold.
                        parts[i].format = i % 2 ? bold : nullptr;
                        parts[i].string = const_cast<char*>(v.fragments[i].c_str());
                        list.push_back(&parts[i]);
                    }
                    list.push_back(nullptr);
                    worksheet_write_rich_string(ws, row, col, list.data(), nullptr);
                    break;
                }
                }
            }
        }
        if (sheet.active)
            worksheet_activate(ws);
    }
    // Closing writes the file; any error code fails the test.
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
}

// A python3 that can import openpyxl, or an empty text.
inline QString pythonWithOpenpyxl()
{
    // PATH's python3 is tried first, then /usr/bin/python3, each probe allowed up to 60 s; the
    // first that imports openpyxl is used.
    for (const QString& candidate : {QString("python3"), QString("/usr/bin/python3")}) {
        QProcess probe;
        probe.start(candidate, {"-c", "import openpyxl"});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit
            && probe.exitCode() == 0)
            return candidate;
    }
    return QString();
}

// Writes with openpyxl; rich text is written as its plain text.
inline void writeWithOpenpyxl(const QString& python, const std::string& path,
                              const std::vector<Sheet>& sheets)
{
    // The sheets go to the script as one JSON text in sys.argv[1], with the output path in
    // sys.argv[2].
    QJsonArray sheetsJson;
    for (const Sheet& sheet : sheets) {
        QJsonArray rows;
        for (const auto& row : sheet.rows) {
            QJsonArray cells;
            for (const Value& v : row) {
                switch (v.kind) {
                case Value::Kind::None:
                    // JSON null tells the script to skip the cell and leave it empty.
                    cells.append(QJsonValue());
                    break;
                case Value::Kind::Text:
                    cells.append(QString::fromStdString(v.text));
                    break;
                case Value::Kind::Number:
                    cells.append(v.number);
                    break;
                case Value::Kind::Boolean:
                    cells.append(v.flag);
                    break;
                case Value::Kind::Rich: {
                    std::string joined;
                    // Fragments {"a", "b"} are written as "ab", and the bold is lost.
                    for (const std::string& part : v.fragments)
                        joined += part;
                    cells.append(QString::fromStdString(joined));
                    break;
                }
                }
            }
            rows.append(cells);
        }
        sheetsJson.append(QJsonObject{{"name", QString::fromStdString(sheet.name)},
                                      {"rows", rows},
                                      {"active", sheet.active}});
    }
    // The script drops openpyxl's default sheet, turns 0-based indices into 1-based cell
    // coordinates, and stores a float such as 3.0 as the integer 3; active defaults to the first
    // sheet.
    const char* script = R"(
import json, sys
from openpyxl import Workbook
sheets = json.loads(sys.argv[1])
wb = Workbook()
wb.remove(wb.active)
active = 0
for i, sheet in enumerate(sheets):
    ws = wb.create_sheet(sheet["name"])
    for r, row in enumerate(sheet["rows"]):
        for c, v in enumerate(row):
            if v is None:
                continue
            if isinstance(v, float) and v.is_integer():
                v = int(v)
            ws.cell(row=r + 1, column=c + 1, value=v)
    if sheet["active"]:
        active = i
wb.active = active
wb.save(sys.argv[2])
)";
    QProcess process;
    process.start(python, {"-c", script, QString::fromUtf8(QJsonDocument(sheetsJson).toJson()),
                           QString::fromStdString(path)});
    // At most 60 s; a nonzero exit code fails the test and reports the script's stderr.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace workbooks
