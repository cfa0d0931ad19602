// Stand-in only: the host's driver, what the host program, the tests and the benchmarks use to
// work the host from outside: drawings opened from files, the drawing dump, scripts and their
// window actions, the host actions shared by scripts and the interactive command line. Plug-in
// code never includes this header (nor links the driver).
#pragma once

#include <QString>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "zhost_sdk.h"

namespace zhost {

// ---- Documents from files --------------------------------------------------------------

// A new current document holding the drawing of a DXF file, named by the file's absolute path;
// null with *error set when the file cannot be read.
AcApDocument* openDocument(const std::wstring& path, std::string* error);

// ---- Dump ------------------------------------------------------------------------------

// The drawing as stable UTF-8 text, one line per item, numbers with 4 decimals, no handles:
//   the layers (sorted by name, with colour, linetype, lineweight, on/off, frozen, locked),
//   the block definitions used by model or paper space, directly or through other definitions
//   (sorted by name, each with its entities in order), then model space in order (and paper
//   space, under its own heading, when it holds anything): one line per entity
//   with its kind, layer, key geometry and properties (an entity kept as read from a file: its
//   DXF type, the number of its groups and its extents), each attribute of a reference on its
//   own indented line (tag=value), extended data per application on indented lines.
// Erased entities are left out.
std::string dumpDatabase(AcDbDatabase* db);
// The drawing of doc (current when null) as text.
std::string dumpDocument(AcApDocument* doc = nullptr);

// ---- Host actions ----------------------------------------------------------------------

// The host's own actions on drawings, one table for scripts and the interactive command line:
//   "open FILE"    the DXF drawing as the new current document;
//   "save [FILE]"  the drawing as DXF, and the document takes the file's name; without FILE the
//                  file the document was opened from or last saved to (a drawing never saved
//                  needs a name);
//   "dump [FILE]"  the drawing as text on the command line, or into FILE;
//   "png FILE"     model space zoomed to its extents as a 1600x1200 PNG picture.
// Each writes its outcome on the command line. A failure throws ScriptError with the message
// (a script stops on it; the interactive command line shows it); a file is replaced only when
// it was written whole.
struct HostAction
{
    std::string verb;
    std::function<void(const std::string& argument)> run;
};
const std::vector<HostAction>& hostActions();
// The file "save" without a name writes: the DXF file the document was opened from or last
// saved to; empty for a drawing never saved.
std::string savedFileOf(AcApDocument* doc);
// The action of that verb (case-insensitive), or null.
const HostAction* findHostAction(const std::string& verb);

// ---- What commands leave behind ---------------------------------------------------------

// Watches the ledger between commands: objects left open, documents left locked, and the
// ledger's and the documents' faults. check() gives the lines to report for what is new since
// the last check (empty when all is well); troubled() tells whether anything was ever found.
class LedgerWatch
{
public:
    std::string check();
    bool troubled() const { return m_troubled; }

private:
    std::string m_lastState;
    size_t m_faultsSeen = 0;
    size_t m_documentFaultsSeen = 0;
    bool m_troubled = false;
};

// ---- Window texts ----------------------------------------------------------------------

// A button or item text without its '&' accelerator markers ("&&" is a literal '&').
QString plainText(const QString& text);

// ---- Scripts ---------------------------------------------------------------------------

// One action line of a script with its line number in the script file.
struct ScriptLine
{
    int number = 0;
    std::string text;
};

// Thrown by an action to stop the script; the runner reports "Script line N: <what>." on the
// command line and runs nothing more.
class ScriptError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Runs host scripts. Each action line is a command name, a prompt answer taken by the running
// command, or one of the host actions (hostActions(): open, save, dump, png). Lines starting
// with ";" and blank lines are dropped before running.
//
// The window actions act on the application's windows by the object names of their widgets:
// "click NAME", "type NAME TEXT", "check NAME on|off", "choose NAME TEXT", "answer TEXT" (a
// button of the current message box or modal dialog) and "close NAME". A name is looked up in
// every window, visible and most recently shown first; "Window.Child" looks within one window.
// A name that matches nothing stops the script.
//
// With a Qt application the lines run from its event loop, so a modal window that a line opens
// (exec) is driven by the window actions that follow while it runs; other lines wait for it to
// close: a prompt answer stays for the prompt, a command for the end of the running one.
class ScriptRunner
{
public:
    using Action = std::function<void(const std::string& argument)>;

    ScriptRunner();
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Adds or replaces an action; verbs compare case-insensitively.
    void setAction(const std::string& verb, Action action);
    // An action that also runs while a modal window opened by an earlier line waits (the window
    // actions).
    void setWindowAction(const std::string& verb, Action action);
    // The action lines of a script text.
    static std::vector<std::string> parse(const std::string& text);
    // The same with their line numbers (1 = the first line of the text).
    static std::vector<ScriptLine> parseLines(const std::string& text);
    // False with *error set when the file cannot be read.
    bool loadFile(const std::string& path, std::vector<std::string>& lines, std::string* error);
    bool loadFile(const std::string& path, std::vector<ScriptLine>& lines, std::string* error);
    // Puts the lines on the editor input and runs until the input is exhausted or an action
    // stops the script. Plain lines are numbered 1, 2, ... in messages.
    void run(const std::vector<std::string>& lines);
    void runLines(const std::vector<ScriptLine>& lines);

    // On: a modal window that no remaining line can answer is reported on the command line and
    // closed, so an unattended run never waits (the host program). Off (default): it is left to
    // whoever answers it (a test).
    void setCloseUnansweredModals(bool on) { m_closeUnanswered = on; }
    // On: after every line the ledger is checked and what a command left behind (objects
    // open, documents locked, ledger faults) is reported on the command line (the host
    // program). ledgerTroubled() then tells whether the run left anything.
    void setWatchLedger(bool on) { m_watchLedger = on; }
    bool ledgerTroubled() const { return m_ledger.troubled(); }

    // An unknown command stops the script (it is counted first).
    int unknownCommands() const { return m_unknown; }
    int commandsRun() const { return m_commands; }
    // True when the last run was stopped by an action; error() is its message
    // ("Script line 7: no widget named \"X\".").
    bool stopped() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    struct Run; // the state of a running script
    struct Entry
    {
        std::string verb;
        Action action;
        bool inModal = false;
    };
    const Entry* find(const std::string& verb) const;
    void addEntry(const std::string& verb, Action action, bool inModal);
    // Runs the next input line (script line number) as an action or a command.
    void runNext(Run* run, int number);

    std::vector<Entry> m_actions;
    int m_unknown = 0;
    int m_commands = 0;
    bool m_closeUnanswered = false;
    bool m_watchLedger = false;
    LedgerWatch m_ledger;
    std::string m_error;
};

} // namespace zhost
