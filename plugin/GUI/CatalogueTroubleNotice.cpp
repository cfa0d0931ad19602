/*
 * Shows one warning for the catalogue files that a window's work could not use. The constructor
 * counts itself in a file-wide counter of open notices and, when it is the outermost one, throws
 * away troubles noted earlier. tell() closes the notice and, when outermost, takes what was noted
 * meanwhile and warns about the files not yet told to that window. The files already told are kept
 * as a dynamic property on the window itself.
 */
#include "GUI/CatalogueTroubleNotice.h"

#include "GUI/CatalogueNotices.h"

#include <QMessageBox>
#include <QStringList>

namespace {

// Notices open on the main thread.
int openNotices = 0;

// The files a window has been told of, kept on the window itself.
const char* const kToldProperty = "zentaCatalogueTroublesTold";

// For example, a locked file "a.db" with NotChosen gives "The catalogue a.db is locked by another
// program: its devices cannot be chosen."
QString lineFor(const zenta::catalogue::Trouble& trouble,
                CatalogueTroubleNotice::Consequence consequence)
{
    const QString file = QString::fromStdString(trouble.path);
    const QString what =
        trouble.unreadable.empty()
            ? QStringLiteral("is locked by another program")
            : QStringLiteral("cannot be read (%1)").arg(QString::fromStdString(trouble.unreadable));
    const QString result =
        consequence == CatalogueTroubleNotice::Consequence::ListedWithoutDescriptions
            ? QStringLiteral("its devices are listed without their descriptions")
            : QStringLiteral("its devices cannot be chosen");
    return QStringLiteral("The catalogue %1 %2: %3.").arg(file, what, result);
}

} // namespace

CatalogueTroubleNotice::CatalogueTroubleNotice(QWidget* window, Consequence consequence)
    : m_window(window)
    , m_consequence(consequence)
    , m_outermost(openNotices == 0)
{
    ++openNotices;
    // Drops troubles noted before this notice began, so they are not reported against this window.
    if (m_outermost)
        zenta::catalogue::TakeTroubles();
}

CatalogueTroubleNotice::~CatalogueTroubleNotice()
{
    // A notice left without tell() still leaves the count, so a later notice can be outermost
    // again.
    if (m_open)
        --openNotices;
}

void CatalogueTroubleNotice::tell()
{
    if (!m_open)
        return;
    m_open = false;
    // Work run while the box waits for the user has notices of its own.
    --openNotices;
    if (!m_outermost)
        return;
    const std::vector<zenta::catalogue::Trouble> troubles = zenta::catalogue::TakeTroubles();
    if (troubles.empty() || !m_window)
        return;
    // The files already told to this window are read, added to, and stored back on it.
    QStringList told = m_window->property(kToldProperty).toStringList();
    QStringList lines;
    for (const zenta::catalogue::Trouble& trouble : troubles) {
        const QString file = QString::fromStdString(trouble.path);
        if (told.contains(file))
            continue;
        told.append(file);
        lines.append(lineFor(trouble, m_consequence));
    }
    // Stored before the box opens, even when no new line was added.
    m_window->setProperty(kToldProperty, told);
    if (!lines.isEmpty())
        QMessageBox::warning(m_window, QStringLiteral("Warning"), lines.join(QLatin1Char('\n')));
}
