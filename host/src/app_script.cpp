// Host scripts: every line not taken by a prompt of the running command is an action.
#include "app_internal.h"

#include <fstream>
#include <sstream>

#include <QFileInfo>

#include "zhost.h"
#include "zhost_dxf.h"

namespace zhost {

// A null doc means the current document; when no document is open, or it has no database, the
// result is an empty string.
std::string dumpDocument(AcApDocument* doc)
{
    if (!doc)
        doc = acDocManager->curDocument();
    if (!doc || !doc->database())
        return std::string();
    return dumpDatabase(doc->database());
}

namespace {

// Returns the current document, or returns null after writing the notice on a fresh line, so each
// action can stop at once when nothing is open.
AcApDocument* currentOrReport()
{
    AcApDocument* doc = acDocManager->curDocument();
    if (!doc) {
        detail::ensureLineStart();
        detail::writeLine("No drawing is open.\n");
    }
    return doc;
}

} // namespace

ScriptRunner::ScriptRunner()
{
    // With no argument the text goes to the output and ends in a newline. Otherwise it replaces
    // the named file's content byte for byte, and the stream state after close, which also
    // reflects a failed flush, chooses the success or the error message.
    setAction("dump", [](const std::string& argument) {
        AcApDocument* doc = currentOrReport();
        if (!doc)
            return;
        std::string text = dumpDocument(doc);
        detail::ensureLineStart();
        if (argument.empty()) {
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            detail::writeLine(text);
            return;
        }
        std::ofstream out(argument, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        detail::writeLine(out ? "Drawing text written to " + argument + "\n"
                              : "Cannot write \"" + argument + "\".\n");
    });
    setAction("save", [](const std::string& argument) {
        AcApDocument* doc = currentOrReport();
        if (!doc)
            return;
        detail::ensureLineStart();
        if (argument.empty()) {
            detail::writeLine("save: a file name is needed.\n");
            return;
        }
        std::string error;
        // The document's file name changes only after saveDxf succeeds, and it becomes the
        // absolute path, so a failed save leaves the old name and "Saved" shows the full location.
        if (!saveDxf(doc->database(), argument, &error)) {
            detail::writeLine("Cannot save \"" + argument + "\": " + error + "\n");
            return;
        }
        const QString absolute = QFileInfo(QString::fromStdString(argument)).absoluteFilePath();
        setDocumentFileName(doc, absolute.toStdWString());
        detail::writeLine("Saved " + absolute.toStdString() + "\n");
    });
    setAction("open", [](const std::string& argument) {
        detail::ensureLineStart();
        std::string error;
        // The UTF-8 argument is converted to wide text for openDocument; on success the reported
        // name is read back from the current document.
        if (!openDocument(detail::fromUtf8(argument), &error)) {
            detail::writeLine("Cannot open \"" + argument + "\": " + error + "\n");
            return;
        }
        detail::writeLine("Opened " + detail::toUtf8(acDocManager->curDocument()->fileName()) + "\n");
    });
}

// Verbs are stored lowercased to match the lookup in run; a verb already present has its action
// replaced in place, so registering "DUMP" after "dump" keeps a single entry.
void ScriptRunner::setAction(const std::string& verb, Action action)
{
    const std::string key = detail::lower(verb);
    for (auto& entry : m_actions) {
        if (entry.first == key) {
            entry.second = std::move(action);
            return;
        }
    }
    m_actions.emplace_back(key, std::move(action));
}

// Splits the text on '\n' and trims each line, which also drops a '\r' before the newline; blank
// lines and lines whose first non-blank character is ';' are skipped.
std::vector<std::string> ScriptRunner::parse(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        // This three-byte prefix is removed only from the first line, and only when it stands at
        // the very start.
        if (first && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        first = false;
        const std::string t = detail::trimmed(line);
        if (t.empty() || t[0] == ';')
            continue;
        lines.push_back(t);
    }
    return lines;
}

// On failure, lines is left as it was and error, if given, names the path.
bool ScriptRunner::loadFile(const std::string& path, std::vector<std::string>& lines,
                            std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read script \"" + path + "\"";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    lines = parse(text.str());
    return true;
}

void ScriptRunner::run(const std::vector<std::string>& lines)
{
    // The lines go into the shared input queue instead of being looped over directly, so the
    // prompts of a running command can take lines from it too.
    pushInput(lines);
    while (const std::string* next = detail::peekInput()) {
        const std::string line = detail::trimmed(*next);
        // The line is consumed before it is dispatched, so while the action or command runs, the
        // head of the queue is the line after it.
        detail::consumeInput();
        if (line.empty())
            continue;
        // e.g. "SAVE   out.dxf" gives verb "save" and argument "out.dxf"; a line with no blank or
        // tab has an empty argument.
        const size_t blank = line.find_first_of(" \t");
        const std::string verb = detail::lower(line.substr(0, blank));
        const std::string argument = blank == std::string::npos ? std::string()
                                                                : detail::trimmed(line.substr(blank));
        bool handled = false;
        for (const auto& entry : m_actions) {
            if (entry.first == verb) {
                entry.second(argument);
                handled = true;
                break;
            }
        }
        if (handled) {
            runQueuedCommands();
            continue;
        }
        // A line that matches no action goes to runCommand whole, arguments included, and the
        // result counts it as a command or as unknown.
        if (runCommand(line))
            ++m_commands;
        else
            ++m_unknown;
    }
}

} // namespace zhost
