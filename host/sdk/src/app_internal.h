// Shared internals of the application half of the host stand-in (documents, commands, editor,
// command line). Not installed: only host/src includes it.
#pragma once

#include <cstdarg>
#include <deque>
#include <string>
#include <vector>

#include "acstring.h"
#include "adesk.h"
#include "gegeom.h"
#include "zhost_sdk.h"

class AcApDocument;

namespace zhost::detail {

// ---- Text ------------------------------------------------------------------------------

// UTF-8 <-> code points, the conversions of AcString: values that are no code point and
// malformed bytes give U+FFFD.
inline std::string toUtf8(const std::wstring& text)
{
    return zhost::wideToUtf8(text);
}
inline std::string toUtf8(const wchar_t* text)
{
    return text ? zhost::wideToUtf8(text) : std::string();
}
inline std::wstring fromUtf8(const std::string& text)
{
    return zhost::utf8ToWide(text);
}
std::string trimmed(const std::string& text);
std::string lower(const std::string& text);
// Unicode case-insensitive equality.
bool equalsNoCase(const std::wstring& a, const std::wstring& b);

// ---- Command line ----------------------------------------------------------------------

void writeLine(const std::string& textUtf8); // appends to the command line as is
void writePrinted(const std::wstring& text); // acutPrintf output
void ensureLineStart();
// "prompt answer" on a line of its own.
void echoPrompt(const std::wstring& prompt, const std::string& answer);
void resetCommandLine();

// ---- Host commands ---------------------------------------------------------------------

// PLINE: asks a start point and next points until Enter (each from the last, rubber-banded)
// and appends a lightweight polyline through them to the current space; Escape, or fewer
// than two points, draws nothing.
void drawPolyline();

// ---- Editor input ----------------------------------------------------------------------

enum class AnswerKind { Point, Enter, Escape, Pick, Window, Crossing, Move, Other };

struct Answer
{
    AnswerKind kind = AnswerKind::Other;
    AcGePoint3d p1;
    AcGePoint3d p2;
    bool p1Has3d = false;
    std::string text; // the line as given (trimmed)
};

// Parses one answer line. Unknown forms give AnswerKind::Other with the text.
Answer parseAnswer(const std::string& line);
bool parsePoint(const std::string& text, AcGePoint3d& point, bool* has3d = nullptr);
// The next answer, or null when the input is exhausted. consumeInput() removes it.
const std::string* peekInput();
// The prompt an interactive input provider is asked for; every prompt announces itself.
void beginPrompt(const zhost::InputRequest& request);
void endPrompt();
// A point prompt of the host's own line drawing: from the last point of path, with the
// segments given so far shown to the person drawing (PLINE).
int getPointAlong(const std::vector<AcGePoint3d>& path, const ACHAR* prompt, ads_point result);
void consumeInput();
void resetInput();
// Lines waiting on the input.
size_t inputSize();

// What a prompt writes for Escape (also for an exhausted input or an answer that does not fit).
extern const char* const kCancelEcho;

// ---- Parts reset by zhost::resetForTest ------------------------------------------------

void resetDocuments();
void resetRuntimeRecords();
void resetSelections();
void resetJigRecords();
void noteJigInputControls(int controls);
// The prompt a person sees while a jig drags: the jig's own, or one saying what to do.
std::wstring dragPrompt(const std::wstring& jigPrompt);

// ---- Runtime ---------------------------------------------------------------------------

void queueString(AcApDocument* doc, const std::wstring& text, bool activate, bool echo);
// Strings queued for a document being closed are dropped when their turn comes.
void forgetQueuedFor(AcApDocument* doc);

// True while a command runs (queued strings wait for the outermost command to return).
bool commandRunning();

} // namespace zhost::detail
