// The host's own actions on drawings (open, save, dump, png), shared by scripts and the
// interactive command line.
#include "app_internal.h"

#include "renderer.h"
#include "zhost.h"
#include "zhost_dxf.h"
#include "zhost_files.h"

namespace zhost {

namespace {

void say(const std::string& text)
{
    // Starts the message on its own line before writing it.
    detail::ensureLineStart();
    detail::writeLine(text + "\n");
}

AcApDocument* currentOrFail()
{
    // Throws unless a document with a database is current, so every action after this check may
    // use doc->database() without testing it.
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc || !doc->database())
        throw ScriptError("no drawing is open");
    return doc;
}

void openAction(const std::string& argument)
{
    if (argument.empty())
        throw ScriptError("open: a file name is needed");
    std::string error;
    if (!openDocument(pathToWide(argument), &error))
        throw ScriptError("cannot open \"" + argument + "\": " + error);
    // Reports the name of the document that is current after the open, not the argument as typed.
    say("Opened " + detail::toUtf8(acDocManager->curDocument()->fileName()));
}

void saveAction(const std::string& argument)
{
    AcApDocument* doc = currentOrFail();
    // With no argument the drawing's own file is reused; savedFileOf gives empty for a new
    // drawing, which the next check turns into an error.
    const std::string path = argument.empty() ? savedFileOf(doc) : argument;
    if (path.empty())
        throw ScriptError("save: a file name is needed (the drawing was never saved)");
    std::string error, notice;
    if (!saveDxf(doc->database(), path, &error, &notice))
        throw ScriptError("cannot save \"" + path + "\": " + error);
    // The name and saved mark change only after saveDxf succeeded; a failed save throws first and
    // leaves both as they were.
    const std::string absolute = absolutePath(path);
    setDocumentFileName(doc, pathToWide(absolute));
    markDocumentSaved(doc);
    say("Saved " + absolute);
    if (!notice.empty())
        say(notice);
}

void dumpAction(const std::string& argument)
{
    AcApDocument* doc = currentOrFail();
    std::string text = dumpDocument(doc);
    if (argument.empty()) {
        // A trailing newline is added so the next output starts on a fresh line; empty text stays
        // empty.
        if (!text.empty() && text.back() != '\n')
            text += '\n';
        detail::ensureLineStart();
        detail::writeLine(text);
        return;
    }
    std::string error;
    if (!writeFileWhole(argument, text, &error))
        throw ScriptError(error);
    say("Drawing text written to " + argument);
}

void pngAction(const std::string& argument)
{
    AcApDocument* doc = currentOrFail();
    // The drawing is checked before the argument, so with nothing open the error is "no drawing is
    // open".
    if (argument.empty())
        throw ScriptError("png: a file name is needed");
    QString error;
    if (!DrawingRenderer::saveModelSpacePng(doc->database(), argument, QSize(1600, 1200),
                                            RenderStyle(), &error))
        throw ScriptError("cannot save the picture: " + error.toStdString());
    say("Picture saved to " + absolutePath(argument));
}

} // namespace

// A new drawing's name ("Drawing1.dxf") is no file of ours.
std::string savedFileOf(AcApDocument* doc)
{
    const std::string name = doc ? pathFromWide(doc->fileName()) : std::string();
    // "/tmp/a.DXF" passes, since the suffix is lower-cased first; "Drawing1.dxf" fails for lacking
    // the leading '/', and ".dxf" fails being only four characters.
    if (name.size() > 4 && name[0] == '/' && detail::lower(name.substr(name.size() - 4)) == ".dxf")
        return name;
    return std::string();
}

const std::vector<HostAction>& hostActions()
{
    // Built once on first call; findHostAction hands out pointers into this table, which stay
    // valid for the rest of the program.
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
    // Lower-cased first, so "SAVE" finds "save"; an unknown verb gives nullptr.
    const std::string key = detail::lower(verb);
    for (const HostAction& action : hostActions())
        if (action.verb == key)
            return &action;
    return nullptr;
}

} // namespace zhost
