// Stand-in only: the host's own control of its SDK state (documents, commands, editor input,
// command line, ledger), which the host program and the tests use. Plug-in code never includes
// this header. The driver (scripts, window actions, DXF, dump, pictures) is in zhost.h.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "acap.h"
#include "aced.h"
#include "acrx.h"
#include "zhost_db.h"

namespace zhost {

// ---- Documents -------------------------------------------------------------------------

// A new document with its own database, named "Drawing<N>.dxf" like an unsaved drawing, made
// current.
AcApDocument* newDocument();
// A new document with exactly this file name (empty allowed).
AcApDocument* newDocument(const std::wstring& fileName, bool makeCurrent = true);
// A new current document holding db (made by the caller, e.g. read from a file; the document
// owns it from now on), named fileName.
AcApDocument* adoptDocument(const std::wstring& fileName, AcDbDatabase* db);
// Null allowed: then no document is current and there is no working database.
void setCurrentDocument(AcApDocument* doc);
AcApDocument* currentDocument();
// Closes the document and deletes its database. Closing a locked document is a fault (reported
// and counted in documentFaults()). The last remaining document becomes current, if any.
void closeDocument(AcApDocument* doc);
void closeAllDocuments();
std::vector<AcApDocument*> documents();
void setDocumentFileName(AcApDocument* doc, const std::wstring& fileName);
// True when the document's drawing changed since the document was made or opened, or since the
// last markDocumentSaved.
bool isDocumentModified(const AcApDocument* doc);
// The drawing as it is now counts as saved.
void markDocumentSaved(AcApDocument* doc);

struct DocumentLock
{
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

struct CommandInfo
{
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

struct LinkerCall
{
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

struct InputRequest
{
    PromptKind kind = PromptKind::Selection;
    // The prompt as the command gave it ("Select objects: " for selections).
    std::wstring prompt;
    // Point prompts with a base point (a corner's first corner) and the jig's drag.
    bool hasBasePoint = false;
    AcGePoint3d basePoint;
    // While a jig drags: the entity it shows at the cursor (not opened; valid for the call).
    const AcDbEntity* dragEntity = nullptr;
    // The host's PLINE: the points given so far, the line drawn up to the base point.
    std::vector<AcGePoint3d> path;
    // A corner of a window or crossing selection: the second corner (acedGetCorner) and a
    // point prompt that asks to select or names a corner, as the first corner is asked for.
    // Such a point is taken where it is given, never snapped: snapped to a neighbour's end it
    // would select the neighbour.
    bool selectionCorner = false;
    // The other corner of the window a click beside everything started at a selection prompt
    // (its first corner the base point): left to right a window, right to left a crossing.
    bool selectionWindow = false;
    // At a selection prompt and that corner: the objects selected so far, which the host shows
    // highlighted until the selection ends.
    std::vector<AcDbObjectId> selected;
};

// When a prompt (of a running command, or of a modeless window's slot) finds the input empty it
// asks the provider, which may wait (the interactive host runs a nested event loop) and push
// answer lines with pushInput. Nothing pushed answers Escape, as an exhausted input does. The
// provider is not asked again while it runs, nor for a look at the input outside any prompt,
// so scripts and tests without one are unchanged.
using InputProvider = std::function<void(const InputRequest&)>;
void setInputProvider(InputProvider provider);
bool hasInputProvider();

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

// ---- Tests -----------------------------------------------------------------------------

// Closes every document and clears input, command line, queue, selection sets, faults and
// recorded calls; registered commands stay (clearCommands removes them). Pick box 1.0.
void resetForTest();

} // namespace zhost
