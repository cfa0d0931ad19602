// The host's own actions on drawings (open, save, dump, png), shared by scripts and the
// interactive command line.
#include "app_internal.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "renderer.h"
#include "zhost.h"
#include "zhost_dxf.h"

namespace zhost {

namespace {

void say(const std::string& text)
{
    detail::ensureLineStart();
    detail::writeLine(text + "\n");
}

AcApDocument* currentOrFail()
{
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc || !doc->database())
        throw ScriptError("no drawing is open");
    return doc;
}

QString localPath(const std::string& argument)
{
    return QString::fromStdString(argument);
}

void openAction(const std::string& argument)
{
    if (argument.empty())
        throw ScriptError("open: a file name is needed");
    std::string error;
    if (!openDocument(detail::fromUtf8(argument), &error))
        throw ScriptError("cannot open \"" + argument + "\": " + error);
    say("Opened " + detail::toUtf8(acDocManager->curDocument()->fileName()));
}

void saveAction(const std::string& argument)
{
    AcApDocument* doc = currentOrFail();
    const std::string path = argument.empty() ? savedFileOf(doc) : argument;
    if (path.empty())
        throw ScriptError("save: a file name is needed (the drawing was never saved)");
    std::string error;
    if (!saveDxf(doc->database(), QFile::encodeName(localPath(path)).toStdString(), &error))
        throw ScriptError("cannot save \"" + path + "\": " + error);
    const QString absolute = QFileInfo(localPath(path)).absoluteFilePath();
    setDocumentFileName(doc, absolute.toStdWString());
    markDocumentSaved(doc);
    say("Saved " + absolute.toStdString());
}

void dumpAction(const std::string& argument)
{
    AcApDocument* doc = currentOrFail();
    std::string text = dumpDocument(doc);
    if (argument.empty()) {
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        detail::ensureLineStart();
        detail::writeLine(text);
        return;
    }
    // Written beside and moved into place: a failed write keeps the old file whole.
    QSaveFile out(localPath(argument));
    const bool written = out.open(QIODevice::WriteOnly)
                         && out.write(text.data(), static_cast<qint64>(text.size()))
                                == static_cast<qint64>(text.size())
                         && out.commit();
    if (!written)
        throw ScriptError("cannot write \"" + argument + "\"");
    say("Drawing text written to " + argument);
}

void pngAction(const std::string& argument)
{
    AcApDocument* doc = currentOrFail();
    if (argument.empty())
        throw ScriptError("png: a file name is needed");
    QString error;
    if (!DrawingRenderer::saveModelSpacePng(doc->database(), localPath(argument), QSize(1600, 1200),
                                            RenderStyle(), &error))
        throw ScriptError("cannot save the picture: " + error.toStdString());
    say("Picture saved to " + QFileInfo(localPath(argument)).absoluteFilePath().toStdString());
}

} // namespace

// A new drawing's name ("Drawing1.dwg") is no file of ours.
std::string savedFileOf(AcApDocument* doc)
{
    const QString name = doc ? QString::fromStdWString(doc->fileName()) : QString();
    if (name.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive) && QFileInfo(name).isAbsolute())
        return name.toStdString();
    return std::string();
}

const std::vector<HostAction>& hostActions()
{
    static const std::vector<HostAction> actions = {
        {"open", openAction},
        {"save", saveAction},
        {"dump", dumpAction},
        {"png", pngAction},
    };
    return actions;
}

const HostAction* findHostAction(const std::string& verb)
{
    const std::string key = detail::lower(verb);
    for (const HostAction& action : hostActions())
        if (action.verb == key)
            return &action;
    return nullptr;
}

} // namespace zhost
