// Drawings as DXF files (stand-in only; plug-in code never includes this header).
//
// The files the host makes are ASCII DXF of AutoCAD 2007 (AC1021): strings in UTF-8, so every
// Unicode text (Cyrillic, umlauts, emoji) is kept as it is, with the DXF convention for control
// characters (a control character c as "^" followed by c + 64, a caret as "^ "). A file holds
// the header (one unit a centimetre), an empty CLASSES section, the tables (VPORT "*ACTIVE",
// LTYPE, LAYER, STYLE, VIEW, UCS, APPID, DIMSTYLE "Standard", BLOCK_RECORD), every block
// definition, model and paper space, and a minimal OBJECTS section; handles and owner handles
// are consistent, extended data is written group by group as it is kept.
//
// Reading takes files of R12 to AutoCAD 2018; those before 2007 in code page ANSI_1252 or
// ANSI_1251 with "\U+XXXX" escapes. What a file gave and nothing changed goes back as it was
// read, under the file's own handles (new objects are numbered above $HANDSEED), in the file's
// version from 2007 on (older ones as 2007, R12 records given the subclass markers that version
// needs): the header variables, classes, objects and other sections, the viewports, linetypes,
// views, coordinate systems and dimension styles, and the groups of a modelled object the
// model does not hold (thickness, transparency, text flags, layout links, reference paths).
// Entities of kinds the stand-in does not model (arcs, ellipses, splines, hatches, dimensions,
// images, ...) and those it cannot place (a text, polyline or reference seen from below, a
// block array) are kept as read (zhost::ForeignEntity) and drawn where they stand. What the
// drawing cannot keep (extended data over the host's limit, ...) is named, never dropped
// silently. A file that is not DXF, is cut short or breaks the structure is refused with a
// message naming the line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "acdb.h"

namespace zhost {

// Writes db to path (UTF-8 file name), replacing the file only when the whole drawing was
// written (writeFileWhole). False with *error (when given) set on failure; *notice (when given)
// says what the user should know of a save that succeeded.
bool saveDxf(AcDbDatabase* db, const std::string& path, std::string* error,
             std::string* notice = nullptr);

// Largest drawing file loadDxf reads: a drawing takes many times its size in memory, yet what
// the host saves must open again (100,000 devices save as about 171 MB).
constexpr long long kMaxDxfFileSize = 512LL * 1024 * 1024;

// Most memory reading a drawing may take, and what it takes of each part of the file, counted
// before reading with the text itself: per group as read (16 bytes) and per record (object), per
// byte of a long string value past those a group holds in itself (held as UTF-8, or wide as 4
// bytes a character, as a text the model holds or extended data): a file under the size limit
// can hold 70 million small records. A bare line takes about 370 bytes, an arc kept as read
// about 730 with its eight groups.
constexpr long long kMaxDxfMemory = 4LL * 1024 * 1024 * 1024;
constexpr unsigned long long kDxfBytesPerGroup = 32;
constexpr unsigned long long kDxfBytesPerRecord = 600;
constexpr unsigned long long kDxfBytesPerStringByte = 5;
// The groups of a record of more than kDxfManyGroups (a hatch's boundary, a spline) take more
// each while the entity is made: the group as read and as kept, and the points of its outline
// (a hatch of a million bulges holds about 140 bytes a group at its peak).
constexpr unsigned long long kDxfManyGroups = 1000;
constexpr unsigned long long kDxfBytesPerGroupOfMany = 140;
// What a group kept as read takes besides: one of an object, a class, the header or a record of
// a table the model does not hold (a group each, as read); one of an entity kept whole (packed
// with its entity); one an entity or record the model holds keeps beside what the model holds
// (with the name of its subclass). An XRECORD's group takes about 96 bytes in all, a text's group
// of no use to the host 144.
constexpr unsigned long long kDxfBytesPerKeptGroup = 72;
constexpr unsigned long long kDxfBytesPerPackedGroup = 24;
constexpr unsigned long long kDxfBytesPerGroupBeside = 128;
// What a group of extended data of an object of the drawing takes besides: a result buffer, held
// apart from the groups as read (its string, if any, wide: 4 bytes a character).
constexpr unsigned long long kDxfBytesPerXDataGroup = 80;
constexpr unsigned long long kDxfBytesPerWideChar = 4;
// What a record that becomes a symbol of the drawing (a layer, text style, application or block)
// takes besides: its table record with its name and the indices that find it (1,000 to 1,300
// bytes in all).
constexpr unsigned long long kDxfBytesPerSymbol = 600;
// What a vertex of a lightweight polyline takes besides its groups: its place in the polyline
// and while it is read (about 95 bytes in all).
constexpr unsigned long long kDxfBytesPerVertex = 48;

// What opening DXF text would take, counted before any of it is read from what the reader holds:
// the text, every group, every record (a group whose code is 0 as the reader reads codes:
// "0", "00", " 0", "\t0", "0\t", ...), the groups of records of many groups again, each string
// value by its bytes past those a group holds in itself (15), the groups kept as read by how they
// are kept (by section, record type and code), extended data, strings held wide, symbols and
// vertices, and the drawing's one room for outlines. loadDxf refuses a file whose bytes pass
// kMaxDxfMemory.
struct DxfMemoryNeed
{
    unsigned long long groups = 0;
    unsigned long long records = 0;
    unsigned long long groupsOfMany = 0; // of records of more than kDxfManyGroups groups
    unsigned long long keptGroups = 0;   // of objects, classes, the header, tables not modelled
    unsigned long long packedGroups = 0; // of entities kept whole
    unsigned long long groupsBeside = 0; // kept beside what the model holds of a record
    unsigned long long xdataGroups = 0;  // of extended data held apart as result buffers
    unsigned long long wideChars = 0;    // of strings held wide, up to those a group holds
    unsigned long long symbols = 0;      // records that become layers, text styles, ... blocks
    unsigned long long vertices = 0;     // of lightweight polylines
    unsigned long long stringBytes = 0;
    unsigned long long bytes = 0;
};
DxfMemoryNeed dxfMemoryNeed(std::string_view text);

// A new database with the drawing of the file (the caller deletes it), or null with *error
// (when given) set when the file is missing, is no regular file (a folder, a device, a pipe),
// is larger than kMaxDxfFileSize, is unreadable or is not a well-formed DXF file. Nothing is
// left open; the working database is not changed. *leftOut (when given) receives one line per
// kind of data the drawing could not keep, naming the first object and the reason, e.g.
// "LINE (line 812, handle 2F): its extended data is left out: over the host's limit ...".
AcDbDatabase* loadDxf(const std::string& path, std::string* error,
                      std::vector<std::string>* leftOut = nullptr);

// What a drawing read from a file declares of its units when they are other than centimetres
// (its $INSUNITS), said once on opening: "The units of FILE are millimetres; ZENTA draws 1 unit
// = 10 mm."; empty for centimetres, no units and drawings the host made.
std::string unitsNotice(AcDbDatabase* db, const std::string& file);

// The same on text in memory: the DXF text of db (empty with *error set on failure), and a
// new database from DXF text (source names the text in messages).
std::string dxfText(AcDbDatabase* db, std::string* error = nullptr);
AcDbDatabase* loadDxfText(const std::string& text, std::string* error,
                          const std::string& source = "DXF text",
                          std::vector<std::string>* leftOut = nullptr);

// Tests only: the room a save leaves before the body for the header, which it writes last,
// besides what the header kept from a file takes (4096 bytes: every value the host writes of its
// own fits); returns the room it replaces.
size_t setDxfHeaderRoomForTest(size_t room);

// How the strings of a file are coded.
enum class DxfCodepage {
    kUtf8,     // AC1021 and later
    kAnsi1252, // older files: Western European, with \U+XXXX escapes
    kAnsi1251  // older files: Cyrillic, with \U+XXXX escapes
};

// One string value as written: UTF-8 with control characters and carets in caret notation.
std::string dxfEncodeString(const std::wstring& text);
// The same of text in UTF-8, appended to out.
void dxfAppendEncoded(std::string& out, std::string_view utf8);
// One string value as it stands in a file, in UTF-8: a UTF-8 file's as it is, an older code
// page's decoded with its "\\U+XXXX" escapes, carets and control characters as they stand (an
// escaped one in caret notation). Written back, it is read as the value was.
std::string dxfSpelledUtf8(std::string_view value, DxfCodepage codepage);
// True when a value is spelled otherwise than dxfEncodeString spells what it reads as: a caret
// standing alone (not before a blank or a character "@".."_") or a control character as it is.
bool dxfSpelledOtherwise(std::string_view value);
// One string value as read: decoded from the code page, caret notation undone and, for the
// older code pages, "\U+XXXX" escapes (surrogate pairs joined) turned into characters. Bad
// bytes become U+FFFD.
std::wstring dxfDecodeString(std::string_view value, DxfCodepage codepage);
// A string value of a UTF-8 file with the caret notation undone, still UTF-8: made wide it is
// what dxfDecodeString gives (carets stand for control characters and the caret, never for a
// part of a character).
std::string dxfDecodeUtf8(std::string value);
// The pieces of one value (a multiline text's), read as one, decoded as dxfDecodeString does but
// into UTF-8: made wide it is what dxfDecodeString gives on the pieces joined. Measured before it
// is made, so a long value is held once, at its size, and never four bytes a character. read
// (when given) is told, a megabyte at a time, of the bytes of a piece read for the last time: each
// time from the piece's start, so a part may be told again.
std::string dxfDecodeToUtf8(const std::vector<std::string_view>& pieces, DxfCodepage codepage,
                            const std::function<void(std::string_view)>& read = nullptr);

} // namespace zhost
