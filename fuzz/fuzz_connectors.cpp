// The connector list text of a catalogue row and the block height drawn from it.
#include <QList>
#include <QString>

#include "Classes/AutoCAD/BlockCalculations.h"
#include "common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<Connector> all = BlockCalculations::GetConnectors(text, {});
    const QList<Connector> some =
        BlockCalculations::GetConnectors(text, {QStringLiteral("VideoD")});
    if (some.size() > all.size())
        std::abort();
    BlockCalculations::BlockHeight(all, some, false);
    BlockCalculations::BlockHeight(some, all, true);
    return 0;
}
