#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The Panels window's connector catalogue as a text file: one connector name a line.
class ConnectorCatalogueFile
{
public:
    ConnectorCatalogueFile() = delete;

    // The most a catalogue file may hold; thousands of names take a small part of it.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

    // The names of an imported file, blank lines and surrounding blanks dropped.
    static QStringList Names(const QByteArray& contents);

    // The names of the file at path; nothing when it is not a regular file (a device, a pipe),
    // holds more than kMaxFileBytes or cannot be read.
    static std::optional<QStringList> Read(const QString& path);

    // Writes names, one a line, as the workbook export writes its file: to a new file beside
    // path moved over it once every byte is written (false, with what stood at path left whole,
    // when any step fails), or in place where the folder takes no new file.
    static bool Write(const QString& path, const QStringList& names);
};
