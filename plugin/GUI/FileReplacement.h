#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A new file written beside its target and renamed over it once whole, so a failed write
// leaves the target as it was. A link is followed: the file it names gets the new contents and
// the link stays.
class FileReplacement
{
public:
    explicit FileReplacement(const QString& target);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the new file beside the target: with the permissions of the file it replaces, or
    // for a new file those the process umask leaves. False when the folder takes no new file.
    bool create();
    // After a failed create(): whether the folder refused the new file for want of permission
    // while the target is a regular file that can be written, so it may be written in place.
    bool canWriteInPlace() const;

    // File names as the file system takes them.
    const QByteArray& temporaryPath() const { return m_temporary; }
    const QByteArray& targetPath() const { return m_target; }

    // Renames the new file over the target. False, the new file removed, when it cannot.
    bool commit();

    // The one writer of the exports: write(path) writes the whole file at path, a new file
    // beside target that then replaces it; where the folder takes no new file but target is a
    // writable file, path is target itself, written in place. False when write fails (target
    // then stays as it was, unless written in place) or no file can be written.
    static bool Write(const QString& target, const std::function<bool(const QByteArray&)>& write);

private:
    QByteArray m_target;
    QByteArray m_temporary;
    int m_createError = 0;
    bool m_created = false;
};
