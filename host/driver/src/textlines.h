// The lines of text an entity shows in the host's view, each where it stands: a text or an
// attribute one line; an attribute definition its tag loose in a space, its default text inside
// a block when it is constant, and nothing else; multiline text a line per "\P" and per wrap at
// its width, placed by its attachment. Invisible attributes and definitions show none. The
// renderer draws these lines and the drawn extents bound them, from one layout.
#pragma once

#include <string>
#include <vector>

#include "dbents.h"

struct TextLine
{
    std::wstring shown; // special codes (%%c, %%d, %%p, %%%) as their characters
    AcGePoint3d origin; // the left end of the base line
    double rotation = 0.0;
    double height = 0.0;
    double widthFactor = 1.0;
};

// The lines entity shows (inBlock: it lies in a block definition) into lines, cleared first.
// False when entity is no kind of text.
bool textLinesOf(const AcDbEntity* entity, bool inBlock, std::vector<TextLine>& lines);

// True when the line has nothing but blanks (nothing is drawn of it).
bool blankLine(const std::wstring& shown);
