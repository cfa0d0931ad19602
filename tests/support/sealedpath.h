// A folder that takes no new file while the files in it stay writable, or a file that cannot
// be written, for one scope: by permission bits for an ordinary user; for root, who ignores
// them, marked immutable. isSealed() tells whether this machine could do it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentatest {

class SealedPath
{
public:
    explicit SealedPath(const QString& path)
        : m_path(QFile::encodeName(path))
        , m_folder(QFileInfo(path).isDir())
    {
        struct stat before
        {
        };
        if (::stat(m_path.constData(), &before) != 0)
            return;
        m_mode = before.st_mode & 07777;
        if (::geteuid() != 0) {
            m_sealed = ::chmod(m_path.constData(), m_folder ? 0555 : 0444) == 0;
            m_byMode = true;
        } else {
            m_sealed = setImmutable(true);
        }
        // Whatever the means, the path must now refuse the write.
        if (m_sealed && writable(path))
            m_sealed = false;
    }
    ~SealedPath()
    {
        if (m_byMode)
            ::chmod(m_path.constData(), m_mode);
        else
            setImmutable(false);
    }
    SealedPath(const SealedPath&) = delete;
    SealedPath& operator=(const SealedPath&) = delete;

    bool isSealed() const { return m_sealed; }

private:
    bool writable(const QString& path) const
    {
        if (!m_folder)
            return QFile(path).open(QIODevice::WriteOnly | QIODevice::Append);
        QFile probe(path + "/probe");
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.close();
        probe.remove();
        return true;
    }

    bool setImmutable(bool on)
    {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QByteArray m_path;
    bool m_folder = false;
    mode_t m_mode = 0;
    bool m_sealed = false;
    bool m_byMode = false;
};

} // namespace zentatest
