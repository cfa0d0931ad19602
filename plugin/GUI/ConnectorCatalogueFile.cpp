#include "GUI/ConnectorCatalogueFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "Classes/Platform/ResourceName.h"
#include "GUI/FileReplacement.h"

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

std::optional<QStringList> ConnectorCatalogueFile::Read(const QString& path)
{
    // A device (a link to /dev/zero) or a pipe would be read without end.
    const QFileInfo info(path);
    if (zenta::IsResourceName(path) || !info.isFile() || info.size() > kMaxFileBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The file may have grown since it was looked at.
    const QByteArray contents = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError || contents.size() > kMaxFileBytes)
        return std::nullopt;
    return Names(contents);
}

bool ConnectorCatalogueFile::Write(const QString& path, const QStringList& names)
{
    // A resource name is refused by the writer, as for every export.
    QByteArray contents;
    for (const QString& name : names)
        contents += name.toUtf8() + '\n';
    return FileReplacement::Write(path, [&contents](const QByteArray& destination) {
        QFile file(QFile::decodeName(destination));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // The flush is checked: buffered bytes the disk refused show there.
        return file.write(contents) == contents.size() && file.flush();
    });
}
