// Stand-in only: what the host program and the tests use to drive the host and look inside it.
// Plug-in code never includes this header.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "acap.h"
#include "aced.h"
#include "acrx.h"
#include "zhost_db.h"

namespace zhost {

// ---- Documents -------------------------------------------------------------------------

// A new document with its own database, named "Drawing<N>.dwg" like an unsaved drawing, made
// current.
AcApDocument* newDocument();
// A new document with exactly this file name (empty allowed).
AcApDocument* newDocument(const std::wstring& fileName, bool makeCurrent = true);
// A new current document holding the drawing of a DXF file, named by the file's absolute path;
// null with *error set when the file cannot be read.
AcApDocument* openDocument(const std::wstring& path, std::string* error);
// Null allowed: then no document is current and there is no working database.
void setCurrentDocument(AcApDocument* doc);
AcApDocument* currentDocument();
// Closes the document and deletes its database. Closing a locked document is a fault (reported
// and counted in documentFaults()). The last remaining document becomes current, if any.
void closeDocument(AcApDocument* doc);
void closeAllDocuments();
std::vector<AcApDocument*> documents();
void setDocumentFileName(AcApDocument* doc, const std::wstring& fileName);

struct DocumentLock {
    AcApDocument* document;
    std::wstring fileName;
    int depth;
};
// Lock depth of every open document, in the order they were made.
std::vector<DocumentLock> lockDepths();
int lockDepth(const AcApDocument* doc);
int totalLockDepth();
// Unlocks of documents holding no lock.
int unlockFaultCount();
// Every document fault so far (unlock without lock, closing a locked document), as text.
std::vector<std::string> documentFaults();
void clearDocumentFaults();

// ---- Commands --------------------------------------------------------------------------

struct CommandInfo {
    std::wstring group;
    std::wstring globalName;
    std::wstring localName;
    Adesk::Int32 flags;
};
// Groups and commands in registration order.
std::vector<std::wstring> commandGroups();
std::vector<CommandInfo> registeredCommands();
std::vector<std::wstring> commandNames(const std::wstring& group);
// Host commands (REGENALL) or registered commands, case-insensitively.
bool isCommand(const std::wstring& name);
// Removes every registered command (host commands stay).
void clearCommands();

// Runs a command by name (case-insensitive; host commands included) as the command line does:
// "Command: NAME" on the command line, then the command, then every string queued with
// sendStringToExecute meanwhile. An unknown name prints `Unknown command "NAME".` and gives
// false. An exception leaving a command is caught, reported and counted.
bool runCommand(const std::wstring& name);
bool runCommand(const std::string& nameUtf8);
// Runs the queued strings (also those queued while they run) and returns how many commands ran.
// Strings sent outside a command (from a window's button) wait for this call or the next
// runCommand; the host program's command loop calls it after every action.
int runQueuedCommands();
// Strings queued and not yet run.
std::vector<std::wstring> queuedStrings();
// Every string sent since the last reset, run or not.
std::vector<std::wstring> sentStrings();
// Name of the command running, or "".
std::wstring activeCommand();
int commandExceptionCount();
// REGENALL runs.
int regenCount();

struct LinkerCall {
    std::string function; // "unlockApplication" or "registerAppMDIAware"
    void* appId;
};
std::vector<LinkerCall> linkerCalls();

// Token lists of acedCommandS calls, each token as text ("_SELECT", "(1,2,0)", ...).
std::vector<std::vector<std::wstring>> commandSCalls();
int postCommandPromptCount();

// ---- Editor input ----------------------------------------------------------------------

void pushInput(const std::string& line);
void pushInput(std::initializer_list<std::string> lines);
void pushInput(const std::vector<std::string>& lines);
void clearInput();
std::vector<std::string> remainingInput();

// Half the side of the square a pick looks in, in drawing units (default 1.0).
void setPickBox(double halfSize);
double pickBox();
// When on, acedSSGet answers RTNORM with an empty set and consumes no input.
void setForceEmptySelection(bool on);
// Selection sets made by acedSSGet and not yet freed.
int selectionSetsAllocated();
// Last controls a jig set (setUserInputControls), -1 when none since the reset.
int lastJigInputControls();

// ---- Interactive input ------------------------------------------------------------------

// What a prompt waits for when its answer has to come from a person.
enum class PromptKind { Point, Corner, String, Selection, Drag };

struct InputRequest {
    PromptKind kind = PromptKind::Selection;
    // The prompt as the command gave it ("Select objects: " for selections).
    std::wstring prompt;
    // Point prompts with a base point (a corner's first corner) and the jig's drag.
    bool hasBasePoint = false;
    AcGePoint3d basePoint;
    // While a jig drags: the entity it shows at the cursor (not opened; valid for the call).
    const AcDbEntity* dragEntity = nullptr;
};

// When a prompt (of a running command, or of a modeless window's slot) finds the input empty it
// asks the provider, which may wait (the interactive host runs a nested event loop) and push
// answer lines with pushInput. Nothing pushed answers Escape, as an exhausted input does. The
// provider is not asked again while it runs, nor for a look at the input outside any prompt,
// so scripts and tests without one are unchanged.
using InputProvider = std::function<void(const InputRequest&)>;
void setInputProvider(InputProvider provider);
bool hasInputProvider();

// A button or item text without its '&' accelerator markers ("&&" is a literal '&').
QString plainText(const QString& text);

// ---- Command line ----------------------------------------------------------------------

// Everything written to the command line (prompts with their answers, commands, acutPrintf),
// UTF-8.
std::string transcript();
// Only what acutPrintf wrote, UTF-8.
std::string printed();
void clearTranscript();
void writeCommandLine(const std::string& textUtf8);
// Receives every text written to the command line (the host program prints it on stdout).
void setCommandLineSink(std::function<void(const std::string&)> sink);

// ---- Scripts ---------------------------------------------------------------------------

// One action line of a script with its line number in the script file.
struct ScriptLine {
    int number = 0;
    std::string text;
};

// Thrown by an action to stop the script; the runner reports "Script line N: <what>." on the
// command line and runs nothing more.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs host scripts. Each action line is a command name, a prompt answer taken by the running
// command, or one of the actions: "dump" (the current drawing as text on the command line),
// "dump FILE" (that text into a file), "save FILE" (the drawing as DXF; the document takes the
// file's name) and "open FILE" (a DXF drawing as the new current document). Lines starting with
// ";" and blank lines are dropped before running.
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
class ScriptRunner {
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

    int unknownCommands() const { return m_unknown; }
    int commandsRun() const { return m_commands; }
    // True when the last run was stopped by an action; error() is its message
    // ("Script line 7: no widget named \"X\".").
    bool stopped() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    struct Run; // the state of a running script
    struct Entry {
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
    std::string m_error;
};

// The drawing of doc (current when null) as text, from zhost::dumpDatabase.
std::string dumpDocument(AcApDocument* doc = nullptr);

// ---- Tests -----------------------------------------------------------------------------

// Closes every document and clears input, command line, queue, selection sets, faults and
// recorded calls; registered commands stay (clearCommands removes them). Pick box 1.0.
void resetForTest();

} // namespace zhost
