// The plug-in sees the host's SDK surface only: neither the plug-in library nor the SDK library
// it links carries the driver (scripts, window actions, DXF, dump, pictures).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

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

} // namespace

TEST(SdkSurface, SdkLibraryHoldsNoDriverSymbols)
{
    const QString symbols = dynamicSymbols(QStringLiteral(ZENTA_HOSTSDK_PATH));
    ASSERT_TRUE(symbols.contains(QStringLiteral("acedSSGet"))) << "nm read nothing";
    for (const char* name : kDriverNames)
        EXPECT_FALSE(symbols.contains(QLatin1String(name))) << name;
}

TEST(SdkSurface, PluginNeedsNoDriverSymbols)
{
    const QString symbols = dynamicSymbols(QStringLiteral(ZENTA_PLUGIN_PATH));
    ASSERT_TRUE(symbols.contains(QStringLiteral("acrxEntryPoint"))) << "nm read nothing";
    for (const char* name : kDriverNames)
        EXPECT_FALSE(symbols.contains(QLatin1String(name))) << name;
}
