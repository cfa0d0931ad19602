// The plug-in sees the host's SDK surface only: neither the plug-in library nor the SDK library
// it links carries the driver (scripts, window actions, DXF, dump, pictures).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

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
