// Stand-in-only services of the database half (namespace zhost): the open-object ledger for
// tests, the text metric, the host's own reading of a drawing and entity outlines for
// selections and drawing.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acdb.h"
#include "dbents.h"

namespace zhost {

// ---- The ledger ------------------------------------------------------------------------------
// Objects of any database that are open now (an object open for read twice counts once).
int openObjectCount();
// One line per open object, e.g. "#12 AcDbBlockTableRecord \"*Model_Space\" open for write".
// Empty when nothing is open.
std::string openObjectsDescription();
// Faults seen since the last reset: closing an object that is not open, changing an object
// that is not open for write, deleting an object of a database, deleting a database while
// objects of it are open.
int faultCount();
// One line per fault, oldest first.
std::vector<std::string> faults();
// Closes whatever is still open (without running close()) and forgets the faults.
void resetLedger();
// Objects alive that are in no database (made by new or on the stack and not yet appended,
// explode results, ...). Tests use it to find leaks.
int liveNonResidentCount();
// Result-buffer nodes made with acutNewRb (and the calls built on it) not yet released with
// acutRelRb. Tests use it to find leaked chains.
long liveResultBufferCount();

// ---- Colours ---------------------------------------------------------------------------------
// The red, green and blue of colour index 1..255 as CAD programs show it: 1..7 red, yellow, green,
// cyan, blue, magenta, white; 8 and 9 greys; 10..249 24 hues 15 degrees apart, each in five values
// from 255 down, full and (an odd index) pale; 250..255 greys. Black for any other index.
std::array<Adesk::UInt8, 3> colourIndexRgb(int index);
// The index 1..255 of the colour nearest (red, green, blue), the lowest of equals: what a true
// colour is written with for programs that read no true colours.
Adesk::UInt16 nearestColourIndex(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue);

// ---- Changes ----------------------------------------------------------------------------------
// Advances on every change to db (an object added, changed or erased, the current layer or text
// style set); 0 for null. The host program compares it to tell a changed drawing.
unsigned long long changeCount(const AcDbDatabase* db);
// True when db changed since markUnchanged (or since it was made): an object added, changed or
// erased, or the current layer or text style set to another. An object added since then and
// erased again (a temporary marker) leaves no change behind.
bool hasChanges(const AcDbDatabase* db);
// The objects of db changed (added, changed or erased) since its change count was `since`, each
// once, into ids: a reader that follows the drawing reads those again only. False when db no
// longer remembers that far back (after tens of thousands of changes), or `since` is ahead of
// it: the reader then reads everything again. Objects of attributes, block definitions and
// symbol tables are among them; what they stand for is the reader's to judge.
bool changedObjectsSince(const AcDbDatabase* db, unsigned long long since,
                         std::vector<AcDbObjectId>& ids);
void markUnchanged(AcDbDatabase* db);
// Called after every change to any database (and markUnchanged) and every string sent to execute:
// the host program's cue to look at the drawing again when it next goes idle. It must be cheap
// (it runs on every change); null for none.
void setActivityListener(void (*listener)());
// Calls the activity listener, when there is one.
void noteActivity();

// ---- Current space (tests) ------------------------------------------------------------------
// Makes a block table record of db the current space (e.g. paper space).
Acad::ErrorStatus setCurrentSpace(AcDbDatabase* db, AcDbObjectId spaceId);

// ---- The host's own reading (display, selection, hit tests) ---------------------------------
// The host draws and selects without opening objects, so both work while a command holds a space
// record or an entity open. An entity a command holds open for write is mid-change and the
// stand-in keeps no copy of its last closed state, so these readers skip it.
// Every entity of a block table record, in order, erased ones and those open for write left out.
// Nothing is opened; the pointer is valid during the call only.
void forEachReadableEntity(AcDbObjectId recordId,
                           const std::function<void(AcDbObjectId, const AcDbEntity*)>& visit);
// The entities of a block table record, in order, erased ones left out and those open for write
// kept: what a reader that follows the record starts from. Nothing is opened.
std::vector<AcDbObjectId> entityIds(AcDbObjectId recordId);
// The entity of that id when it may be read so (in a database, not erased, not open for write);
// null otherwise. Nothing is opened; the pointer is valid until the drawing next changes.
const AcDbEntity* readableEntity(AcDbObjectId id);
// The attributes of a reference, by the same rule.
void forEachReadableAttribute(const AcDbBlockReference* reference,
                              const std::function<void(const AcDbAttribute*)>& visit);
// The layer records of db (erased ones and those open for write left out).
void forEachReadableLayer(AcDbDatabase* db,
                          const std::function<void(const AcDbLayerTableRecord*)>& visit);
// The id of the named block table record of db ("*Model_Space" ...), found without opening the
// table; null when there is none.
AcDbObjectId blockRecordId(AcDbDatabase* db, const std::wstring& name);

// ---- The text metric (dbents.h) -------------------------------------------------------------
constexpr double kCharWidthFactor = 0.6;  // x height, per character
constexpr double kLineHeightFactor = 1.0; // x height, per line
constexpr double kLineGapFactor = 0.667;  // x height, between lines
// Width of a single-line text.
double textWidth(const ACHAR* text, double height, double widthFactor = 1.0);
// The lines of multiline contents without format codes (no wrapping).
std::vector<std::wstring> mtextLines(const ACHAR* contents);

// ---- Outlines ------------------------------------------------------------------------------
typedef std::vector<std::pair<AcGePoint3d, AcGePoint3d>> Segments;
// World-coordinate segments approximating what is drawn: a line; the segments of a polyline
// (arcs as chords of at most 1/32 turn; the closing segment when closed); a circle as a
// 64-gon; texts, attribute definitions, attributes and multiline texts as their box (nothing
// for empty text); a block reference as its definition's outline (as for extents: constant
// attribute definitions only, invisible entities never) transformed by its block transform,
// plus its visible attributes. Invisible entities give nothing. Appends to segments.
void entityOutline(const AcDbEntity* entity, Segments& segments);
// The same with the outlines of the block definitions it shows (a reference's, a dimension's)
// kept shared: `own` gets the entity's own segments, `shown` each definition's outline, in the
// definition's coordinates, with the matrix that places it. Nothing of a definition is copied,
// however many entities show it.
struct ShownOutline
{
    std::shared_ptr<const Segments> segments;
    AcGeMatrix3d placement;
};
void entityOutline(const AcDbEntity* entity, Segments& own, std::vector<ShownOutline>& shown);

} // namespace zhost
