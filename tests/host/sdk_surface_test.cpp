// The plug-in sees the host's SDK surface only: neither the plug-in library nor the SDK library
// it links carries the driver (scripts, window actions, DXF, dump, pictures).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <elf.h>

#include <cstring>
#include <ostream>
#include <string>

#include "zentatest.h"

namespace {

// The dynamic symbols of a library, demangled, as the build's own nm lists them.
QString dynamicSymbols(const QString& library, const QStringList& extra = {})
{
    QProcess nm;
    nm.start(QStringLiteral(ZENTA_NM), QStringList{QStringLiteral("-D"), QStringLiteral("-C")}
                                           + extra + QStringList{library});
    EXPECT_TRUE(nm.waitForFinished(60000));
    EXPECT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(nm.readAllStandardOutput());
}

// Whether the library's program headers hold a thread-local storage segment.
::testing::AssertionResult hasThreadLocals(const QString& library)
{
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "cannot read " << library.toStdString();
    const QByteArray bytes = file.readAll();
    Elf64_Ehdr header;
    if (bytes.size() < static_cast<qsizetype>(sizeof header))
        return ::testing::AssertionFailure() << "not an ELF file";
    std::memcpy(&header, bytes.constData(), sizeof header);
    for (int i = 0; i < header.e_phnum; ++i) {
        const qsizetype at = static_cast<qsizetype>(header.e_phoff + i * sizeof(Elf64_Phdr));
        Elf64_Phdr segment;
        if (at + static_cast<qsizetype>(sizeof segment) > bytes.size())
            return ::testing::AssertionFailure() << "program headers cut short";
        std::memcpy(&segment, bytes.constData() + at, sizeof segment);
        if (segment.p_type == PT_TLS)
            return ::testing::AssertionSuccess()
                   << "a TLS segment of " << segment.p_memsz << " bytes";
    }
    return ::testing::AssertionFailure() << "no TLS segment";
}

const char* const kDriverNames[] = {
    "zhost::ScriptRunner", "zhost::saveDxf",
    "zhost::loadDxf",      "zhost::dxfText",
    "zhost::dumpDatabase", "zhost::dumpDocument",
    "zhost::openDocument", "zhost::hostActions",
    "zhost::plainText",    "zhost::detail::addWindowActions",
    "DrawingRenderer",     "HostMainWindow",
    "InteractiveSession",  "runHostScript",
};

// A library the plug-in sees and a symbol it must show (so nm did read it).
struct SurfaceCase
{
    const char* name;
    const char* library;
    const char* present;
};

void PrintTo(const SurfaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class SdkSurface : public ::testing::TestWithParam<SurfaceCase>
{
};

} // namespace

TEST_P(SdkSurface, HoldsNoDriverSymbols)
{
    const SurfaceCase& c = GetParam();
    const QString symbols = dynamicSymbols(QString::fromUtf8(c.library));
    ASSERT_TRUE(symbols.contains(QLatin1String(c.present))) << "nm read nothing";
    for (const char* name : kDriverNames)
        EXPECT_FALSE(symbols.contains(QLatin1String(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Libraries, SdkSurface,
                         ::testing::Values(SurfaceCase{"SdkLibraryHoldsNoDriverSymbols",
                                                       ZENTA_HOSTSDK_PATH, "acedSSGet"},
                                           SurfaceCase{"PluginNeedsNoDriverSymbols",
                                                       ZENTA_PLUGIN_PATH, "acrxEntryPoint"}),
                         zentatest::CaseName());

// The host unloads the plug-in before it exits; the main thread's copy of a thread-local of the
// plug-in outlives the library, and LeakSanitizer's scan at exit crashed on it.
TEST(PluginLibrary, HoldsNoThreadLocals)
{
    EXPECT_FALSE(hasThreadLocals(QStringLiteral(ZENTA_PLUGIN_PATH)));
}
