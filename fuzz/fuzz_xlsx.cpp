// The spreadsheet import on arbitrary bytes as a workbook file: a device list or the reader's
// one refusal (std::runtime_error), never a crash.
#include <QFile>
#include <stdexcept>

#include "Classes/Excel/ExcelImport.h"
#include "common.h"

namespace {
std::string workbookPath()
{
    static QTemporaryDir dir;
    return (dir.path() + QStringLiteral("/input.xlsx")).toStdString();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = workbookPath();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    try {
        ExcelImport::ReadDevicesFromExcel(path);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
