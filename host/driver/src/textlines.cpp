/*
 * Turns a text, attribute, attribute definition or multiline text entity into TextLine records,
 * one per line shown, each with its own base-line start, rotation, height and width factor.
 * shownText replaces the percent codes in single-line strings. shownLines breaks multiline
 * contents and wraps them by a fixed width per character, and addMTextLines then places each line
 * inside the box its attachment gives. textLinesOf picks the case by entity kind, and blankLine
 * lets a caller skip lines with nothing to draw.
 */
#include "textlines.h"

#include <QChar>
#include <cmath>
#include <cwctype>

#include "zhost_db.h"

namespace {

// What a single-line text shows: the special codes %%c, %%d, %%p and %%% as their characters
// (each counts one character in the metric).
std::wstring shownText(const std::wstring& text)
{
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A code needs three characters, '%', '%' and a letter; a shorter tail or an unknown
        // letter is copied as it stands, so "%%x" stays three characters.
        if (text[i] == L'%' && i + 2 < text.size() && text[i + 1] == L'%') {
            // The letter is lowered first, so %%C and %%c give the same character.
            const wchar_t code =
                static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i + 2])));
            const wchar_t special = code == L'c'   ? L'\x2300'
                                    : code == L'd' ? L'\x00B0'
                                    : code == L'p' ? L'\x00B1'
                                    : code == L'%' ? L'%'
                                                   : 0;
            if (special) {
                out += special;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The lines of multiline text as shown: broken at "\P", then wrapped at blanks to the width
// when one is set (the rule the extents follow).
std::vector<std::wstring> shownLines(const std::wstring& contents, double height, double width)
{
    std::vector<std::wstring> lines;
    // Every character counts the same width, so a line's width is its length times charWidth; with
    // a width of zero or less nothing wraps.
    const double charWidth = zhost::kCharWidthFactor * height;
    for (const std::wstring& line : zhost::mtextLines(contents.c_str())) {
        if (width <= 0.0) {
            lines.push_back(line);
            continue;
        }
        std::wstring current;
        bool any = false;
        size_t pos = 0;
        // Words are the pieces between single blanks, added while the joined length times
        // charWidth stays within width: with charWidth 1 and width 10, "aaaa bbbb cc" gives "aaaa
        // bbbb" (9) and then "cc", since adding " cc" makes 12. The first word on a line is never
        // broken however wide it is, and an empty line yields one empty string.
        while (pos <= line.size()) {
            const size_t blank = line.find(L' ', pos);
            const size_t end = blank == std::wstring::npos ? line.size() : blank;
            const std::wstring word = line.substr(pos, end - pos);
            const size_t candidate = any ? current.size() + 1 + word.size() : word.size();
            // The 1e-9 allowance keeps a line that fits exactly from breaking on rounding.
            if (any && static_cast<double>(candidate) * charWidth > width + 1e-9) {
                lines.push_back(current);
                current = word;
            } else {
                current = any ? current + L" " + word : word;
            }
            any = true;
            if (blank == std::wstring::npos)
                break;
            pos = blank + 1;
        }
        lines.push_back(current);
    }
    return lines;
}

void addLine(const AcDbText* text, const std::wstring& shown, std::vector<TextLine>& lines)
{
    lines.push_back(
        {shown, text->position(), text->rotation(), text->height(), text->widthFactor()});
}

void addMTextLines(const AcDbMText* mtext, std::vector<TextLine>& lines)
{
    const double h = mtext->textHeight();
    const std::vector<std::wstring> shown = shownLines(mtext->contentsConst(), h, mtext->width());
    if (shown.empty())
        return;
    const double boxWidth = mtext->actualWidth();
    const double boxHeight = mtext->actualHeight();
    const int attachment = static_cast<int>(mtext->attachment());
    // Attachment runs 1 to 9 row by row: 5 gives column 1 and row 1, so left is -boxWidth/2 and
    // top is boxHeight/2, centring the box on location.
    const int column = (attachment - 1) % 3; // 0 left, 1 centre, 2 right
    const int row = (attachment - 1) / 3;    // 0 top, 1 middle, 2 bottom
    const double left = -boxWidth * column / 2.0;
    const double top = row == 0 ? 0.0 : (row == 1 ? boxHeight / 2.0 : boxHeight);
    const double rotation = mtext->rotation();
    const AcGeVector3d u(std::cos(rotation), std::sin(rotation), 0.0);
    // v is u turned a quarter turn counterclockwise, so a negative baseline goes down the text's
    // own vertical.
    const AcGeVector3d v(-u.y, u.x, 0.0);
    const double charWidth = zhost::kCharWidthFactor * h;
    for (size_t i = 0; i < shown.size(); ++i) {
        const double lineWidth = static_cast<double>(shown[i].size()) * charWidth;
        // Each line moves inside the box by part of its slack: none on the left, half when
        // centred, all of it when right-aligned.
        const double x = left + (boxWidth - lineWidth) * column / 2.0;
        const double baseline =
            top - h * zhost::kLineHeightFactor
            - static_cast<double>(i) * h * (zhost::kLineHeightFactor + zhost::kLineGapFactor);
        // Lines of multiline text always take width factor 1.
        lines.push_back({shown[i], mtext->location() + u * x + v * baseline, rotation, h, 1.0});
    }
}

} // namespace

bool textLinesOf(const AcDbEntity* entity, bool inBlock, std::vector<TextLine>& lines)
{
    // Cleared first, so a true return with no lines means the entity is text that shows nothing,
    // such as an invisible attribute.
    lines.clear();
    // Definitions and attributes are tested before plain text: both pass to addLine as AcDbText,
    // so the text cast would take them too.
    if (auto* definition = AcDbAttributeDefinition::cast(entity)) {
        if (definition->isInvisible())
            return true;
        if (inBlock) {
            // In a definition only constant attributes show; references carry the others.
            if (definition->isConstant())
                addLine(definition, shownText(definition->textStringConst()), lines);
        } else {
            // Loose in a space an attribute definition shows its tag.
            addLine(definition, shownText(definition->tagConst()), lines);
        }
        return true;
    }
    if (auto* attribute = AcDbAttribute::cast(entity)) {
        if (!attribute->isInvisible())
            addLine(attribute, shownText(attribute->textStringConst()), lines);
        return true;
    }
    if (auto* text = AcDbText::cast(entity)) {
        addLine(text, shownText(text->textStringConst()), lines);
        return true;
    }
    if (auto* mtext = AcDbMText::cast(entity)) {
        addMTextLines(mtext, lines);
        return true;
    }
    return false;
}

bool blankLine(const std::wstring& shown)
{
    // Empty text counts as blank.
    for (const wchar_t c : shown)
        if (!QChar::isSpace(static_cast<char32_t>(c)))
            return false;
    return true;
}
