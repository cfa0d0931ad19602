/*
 * Writes a file through a uniquely named sibling that is renamed over the target, and writes the
 * target in place only when the folder refuses new files. The constructor resolves the target,
 * create() makes the sibling, the caller writes it and commit() renames it; the destructor unlinks
 * a sibling that was never committed.
 */
#include "GUI/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "Classes/Platform/ResourceName.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileReplacement::FileReplacement(const QString& target)
{
    // No file at all: create() fails.
    if (zenta::IsResourceName(target))
        return;
    QFileInfo info(target);
    if (info.isSymLink())
        info = QFileInfo(info.symLinkTarget());
    m_target = QFile::encodeName(info.absoluteFilePath());
}

FileReplacement::~FileReplacement()
{
    if (m_created)
        ::unlink(m_temporary.constData());
}

bool FileReplacement::create()
{
    if (m_target.isEmpty())
        return false;
    // For "/a/b.txt", the candidate is "/a/.~b.txt." plus six random letters or digits, such as
    // "/a/.~b.txt.k3x9q0"; the absolute path always holds a slash.
    const QByteArray folder = m_target.left(m_target.lastIndexOf('/') + 1);
    const QByteArray name = m_target.mid(m_target.lastIndexOf('/') + 1);
    struct stat existing
    {
    };
    const bool replaces = ::stat(m_target.constData(), &existing) == 0;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray candidate = folder + ".~" + name + ".";
        for (int i = 0; i < 6; ++i)
            candidate += letters[QRandomGenerator::global()->bounded(36)];
        // 0666: the kernel applies the umask, as to any file the program writes.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL never opens an existing file: a name taken by chance gives EEXIST and another
        // name is drawn, for up to 100 tries.
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            // Any other error is kept for canWriteInPlace, which treats only EACCES or EPERM as a
            // refusal by the folder.
            m_createError = errno;
            return false;
        }
        if (replaces)
            ::fchmod(fd, existing.st_mode & 07777);
        ::close(fd);
        m_temporary = candidate;
        m_created = true;
        return true;
    }
    m_createError = EEXIST;
    return false;
}

bool FileReplacement::canWriteInPlace() const
{
    // Only a refusal of the folder: a full disk or quota would fail the write in place too, and
    // that after the target was emptied.
    if (m_created || (m_createError != EACCES && m_createError != EPERM))
        return false;
    struct stat target
    {
    };
    if (::stat(m_target.constData(), &target) != 0 || !S_ISREG(target.st_mode))
        return false;
    // Opening for writing without O_TRUNC tests the permission and leaves the contents as they
    // were.
    const int fd = ::open(m_target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool FileReplacement::commit()
{
    if (!m_created)
        return false;
    // On failure m_created stays true, so the destructor still removes the new file.
    if (std::rename(m_temporary.constData(), m_target.constData()) != 0)
        return false;
    m_created = false;
    return true;
}

bool FileReplacement::Write(const QString& target,
                            const std::function<bool(const QByteArray&)>& write)
{
    if (target.isEmpty())
        return false;
    FileReplacement file(target);
    // A failed write skips commit; the destructor then unlinks the new file and the target is
    // untouched.
    if (file.create())
        return write(file.temporaryPath()) && file.commit();
    return file.canWriteInPlace() && write(file.targetPath());
}
