/*
 * Classifies what stands at a path with lstat, so a link is reported as Link and not followed; a
 * failed lookup is Missing only for ENOENT or ENOTDIR.
 */
#include "GUI/FileKind.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

FileKind FileKindOf(const QString& path)
{
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileKind::Missing : FileKind::Other;
    if (S_ISLNK(status.st_mode))
        return FileKind::Link;
    return S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Other;
}
