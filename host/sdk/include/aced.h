// Editor of the host stand-in: prompts, selection sets, the command line and the jig.
//
// Every prompt takes its answer from the editor input (zhost::pushInput): one line per user
// action, "x,y" or "x,y,z" (a click or typed point), "enter", "escape", "pick x,y",
// "window x1,y1 x2,y2", "crossing x1,y1 x2,y2" and, inside a jig's drag, "move x,y" (the cursor
// moves without accepting). An exhausted input answers Escape; a line that does not fit the
// prompt stays in the input and the prompt answers Escape.
#pragma once

#include <cstddef>
#include <string>

#include "acdb.h"
#include "adesk.h"
#include "adsrb.h"
#include "gegeom.h"

class AcDbEntity;

// Points. RTNORM with the point, RTNONE for Enter, RTCAN for Escape. A 2D answer has z = 0.
int acedGetPoint(const ads_point basePoint, const ACHAR* prompt, ads_point result);
int acedGetCorner(const ads_point basePoint, const ACHAR* prompt, ads_point result);

// Text. Enter gives RTNORM with "". With cronly 0 the answer ends at its first blank, as a
// space ends the input on the host's command line. The result is cut to bufLen - 1 characters.
int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen);
template <size_t N>
int acedGetString(int cronly, const ACHAR* prompt, ACHAR (&result)[N])
{
    return acedGetString(cronly, prompt, result, N);
}

// Selection sets. Modes: none (select until Enter), ":S" (one operation), "+." (pick only),
// ":$" (pt1 points to two prompts {select, remove}), "_C"/"_W" (crossing/window between the
// points pt1 and pt2, no input), "_X" (all, filtered). A leading "_" is ignored. The filter may
// hold RTDXF0 (or group 0) entity names such as "INSERT" or "LWPOLYLINE" (comma lists allowed)
// and group 8 layer names. RTNORM only when something was selected; RTCAN on Escape, RTERROR
// when the selection is empty. The set must be freed with acedSSFree.
int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter,
              ads_name ss);
int acedSSLength(const ads_name ss, Adesk::Int32* len);
int acedSSName(const ads_name ss, Adesk::Int32 i, ads_name entity);
// Harmless on a name that holds no set (RTERROR, nothing else happens).
int acedSSFree(const ads_name ss);

// Records its tokens (RTSTR, RTREAL, RTSHORT, RTLONG, RTPOINT, RT3DPOINT, RTENAME, ended by
// RTNONE) for tests and changes nothing in the drawing.
int acedCommandS(int rtype, ...);
void acedPostCommandPrompt();

// printf to the command line. The directives are parsed here, not by the C library: %ls and
// %s take const ACHAR*, %hs a UTF-8 const char*, %c an ACHAR; %d %i %u %x %X %o with h, l, ll,
// z; %f %e %g %F %E %G; %p; %%; flags, width and precision (also *). Returns the number of
// characters written.
int acutPrintf(const ACHAR* format, ...);

// The drag loop. drag() reads one sample per input line: "move x,y" (cursor move), a point
// (accepted), "enter" or "escape". For every sample it calls sampler() and, unless that gives
// kNoChange, update(). An accepted point ends the drag with kNormal, Escape with kCancel,
// Enter with kNull (refused, and the drag goes on, without kNullResponseAccepted).
class AcEdJig
{
public:
    enum DragStatus { kNormal = 0, kNull = -1, kOther = -3, kCancel = -4, kNoChange = -6 };

    enum UserInputControls {
        kNoUserInputControls = 0,
        kNullResponseAccepted = 0x02,
        kAccept3dCoordinates = 0x80
    };

    AcEdJig();
    virtual ~AcEdJig();

    DragStatus drag();

    virtual DragStatus sampler();
    virtual Adesk::Boolean update();
    virtual AcDbEntity* entity() const;

    // The current sample: its point with kNormal for a move or an accepted point (z kept only
    // with kAccept3dCoordinates), kCancel or kNull with point left as it was.
    DragStatus acquirePoint(AcGePoint3d& point);
    DragStatus acquirePoint(AcGePoint3d& point, const AcGePoint3d& basePoint);

    void setUserInputControls(UserInputControls controls);
    UserInputControls userInputControls() const;

    void setDispPrompt(const ACHAR* prompt);
    const ACHAR* dispPrompt() const;

private:
    struct Sample;
    const Sample* m_sample = nullptr;
    UserInputControls m_controls = kNoUserInputControls;
    std::wstring m_prompt;
};
