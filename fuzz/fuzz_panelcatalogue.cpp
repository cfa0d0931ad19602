// The Panels window's connector catalogue import on arbitrary file contents.
#include "GUI/ConnectorCatalogueFile.h"
#include "common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray contents(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList names = ConnectorCatalogueFile::Names(contents);
    // Every name is a trimmed, non-empty line.
    for (const QString& name : names)
        if (name.isEmpty() || name != name.trimmed())
            std::abort();
    return 0;
}
