#include "GUI/ConnectorCatalogueFile.h"

#include <QStringDecoder>

namespace {

// One line of a catalogue file. Files are UTF-8; a line that is not is read as Latin-1 so no
// byte of an older file is lost.
QString decodeLine(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace

QStringList ConnectorCatalogueFile::Names(const QByteArray& contents)
{
    QByteArray data = contents;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringList names;
    for (const QByteArray& line : data.split('\n')) {
        const QString name = decodeLine(line).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}
