// Texts: the one text metric, single-line texts, attribute definitions, attributes and
// multiline texts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "db_internal.h"

// Measures and lays out text entities using one fixed width per shown character, so a width is
// always shown characters times kCharWidthFactor times height. Multiline contents are first
// reduced by mtextLines to plain shown lines, with formatting codes dropped and specials decoded.
// Single-line texts, attribute definitions, attributes and multiline texts can hold their string
// as UTF-8 and turn it into a wide string only on first read. Each entity builds a rotated
// four-corner box from its metric, and that box feeds both its extents and its outline. Transforms
// accept only similarity matrices, and adding an entity to a database replaces a style that is
// null, is not a text style or comes from another database with that database's current style.
ZHOST_RX_DEFINE_MEMBERS(AcDbText, AcDbEntity, L"TEXT")
ZHOST_RX_DEFINE_MEMBERS(AcDbAttributeDefinition, AcDbText, L"ATTDEF")
ZHOST_RX_DEFINE_MEMBERS(AcDbAttribute, AcDbText, L"ATTRIB")
ZHOST_RX_DEFINE_MEMBERS(AcDbMText, AcDbEntity, L"MTEXT")

// ---- the metric --------------------------------------------------------------------------------

namespace {

// Number of characters a single-line text shows: "%%c", "%%d", "%%p" and "%%%" are one each.
size_t shownLength(const std::wstring& s)
{
    // Every pass adds one to n, and a special adds 2 to i on top of the loop's own step, so
    // "%%d10" counts as 3.
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i, ++n) {
        // The bound check needs a third character to exist, so a "%%" at the very end counts as
        // two characters.
        if (s[i] == L'%' && i + 2 < s.size() && s[i + 1] == L'%'
            && std::wcschr(L"cdpCDP%", s[i + 2]))
            i += 2;
    }
    return n;
}

// The same of UTF-8 text, read as utf8ToWide reads it: the characters of a special are ASCII,
// one byte each.
size_t shownLengthUtf8(std::string_view s)
{
    // The loop relies on nextUtf8 moving i forward each pass, and n counts one per pass.
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) {
        // The NUL test is needed because strchr matches the terminating NUL of its set, so a '\0'
        // byte would otherwise pass as a special.
        if (s[i] == '%' && i + 2 < s.size() && s[i + 1] == '%' && s[i + 2] != '\0'
            && std::strchr("cdpCDP%", s[i + 2])) {
            i += 3;
            continue;
        }
        zhost::nextUtf8(s, i);
    }
    return n;
}

// Skips to just after the next ';' (or the end).
size_t skipArgument(const std::wstring& s, size_t i)
{
    // With no ';' the argument runs to the end, so the rest of the string is consumed.
    size_t semi = s.find(L';', i);
    return semi == std::wstring::npos ? s.size() : semi + 1;
}

} // namespace

double zhost::textWidth(const ACHAR* text, double height, double widthFactor)
{
    if (!text)
        return 0.0;
    // For example, "AB" at height 2 and width factor 1 gives 2 * kCharWidthFactor * 2.
    return static_cast<double>(shownLength(text)) * kCharWidthFactor * height * widthFactor;
}

// Null or empty contents give no lines at all; any other contents give at least one line, because
// the last line is always pushed.
std::vector<std::wstring> zhost::mtextLines(const ACHAR* contents)
{
    std::vector<std::wstring> lines;
    if (!contents || !*contents)
        return lines;
    std::wstring s(contents);
    std::wstring line;
    for (size_t i = 0; i < s.size();) {
        ACHAR c = s[i];
        // Unescaped braces only group formatting and show nothing, and '\r' is dropped so a "\r\n"
        // pair makes a single break.
        if (c == L'{' || c == L'}' || c == L'\r') {
            ++i;
            continue;
        }
        if (c == L'\n') {
            lines.push_back(line);
            line.clear();
            ++i;
            continue;
        }
        // Each special becomes the one character it shows: diameter sign, degree sign, plus-minus
        // sign, or '%' for "%%%".
        if (c == L'%' && i + 2 < s.size() && s[i + 1] == L'%'
            && std::wcschr(L"cdpCDP%", s[i + 2])) {
            ACHAR special = s[i + 2];
            line += special == L'c' || special == L'C'   ? L'\x2300'
                    : special == L'd' || special == L'D' ? L'\x00B0'
                    : special == L'p' || special == L'P' ? L'\x00B1'
                                                         : L'%';
            i += 3;
            continue;
        }
        // A backslash that is the last character is kept as a literal backslash.
        if (c != L'\\' || i + 1 >= s.size()) {
            line += c;
            ++i;
            continue;
        }
        ACHAR code = s[i + 1];
        switch (code) {
        case L'P':
        case L'N':
            lines.push_back(line);
            line.clear();
            i += 2;
            break;
        // A non-breaking space shows as a plain blank, so shownLineLengths may wrap at it.
        case L'~':
            line += L' ';
            i += 2;
            break;
        case L'\\':
        case L'{':
        case L'}':
            line += code;
            i += 2;
            break;
        // These switches take no argument, so only the two characters of the code are dropped.
        case L'L':
        case L'l':
        case L'O':
        case L'o':
        case L'K':
        case L'k':
            i += 2;
            break;
        // These codes carry an argument ended by ';', and the code and its argument are skipped
        // together. Lowercase 'p' is here while uppercase 'P' is a line break.
        case L'A':
        case L'C':
        case L'c':
        case L'F':
        case L'f':
        case L'H':
        case L'h':
        case L'Q':
        case L'q':
        case L'T':
        case L't':
        case L'W':
        case L'w':
        case L'p':
            i = skipArgument(s, i + 2);
            break;
        // For example, "\S1/16;" splits at '/' into "1" and "16" and shows "16". Without a ';',
        // end is the size, and i then passes the end, which stops the loop.
        case L'S': {
            // A stacked fraction shows as wide as its longer part.
            size_t end = s.find(L';', i + 2);
            if (end == std::wstring::npos)
                end = s.size();
            std::wstring body = s.substr(i + 2, end - (i + 2));
            size_t sep = body.find_first_of(L"^/#");
            std::wstring top = sep == std::wstring::npos ? body : body.substr(0, sep);
            std::wstring bottom = sep == std::wstring::npos ? std::wstring() : body.substr(sep + 1);
            line += top.size() >= bottom.size() ? top : bottom;
            i = end + 1;
            break;
        }
        // At most six hex digits are read, so "\U+00B0" gives 0xB0. With no digits cp stays 0 and
        // U+FFFD is shown instead. Without '+', only the 'U' is kept.
        case L'U':
            // \U+XXXX: one character.
            if (i + 2 < s.size() && s[i + 2] == L'+') {
                size_t j = i + 3;
                unsigned long cp = 0;
                while (j < s.size() && j < i + 3 + 6 && std::iswxdigit(static_cast<wint_t>(s[j]))) {
                    cp = cp * 16
                         + static_cast<unsigned long>(
                             std::stoul(std::wstring(1, s[j]), nullptr, 16));
                    ++j;
                }
                line += static_cast<ACHAR>(cp ? cp : 0xFFFD);
                i = j;
            } else {
                line += code;
                i += 2;
            }
            break;
        // For any other code the backslash is dropped and the character after it is kept.
        default:
            line += code;
            i += 2;
            break;
        }
    }
    // The last line is pushed even when empty, so "abc\P" gives two lines, "abc" and "".
    lines.push_back(line);
    return lines;
}

// ---- single-line text --------------------------------------------------------------------------

namespace {

AcDbObjectId currentTextStyle()
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    // With no working database the style is the null id, and zOnAddedToDatabase later replaces it.
    return db ? db->textstyle() : AcDbObjectId::kNull;
}

} // namespace

AcDbText::AcDbText() : m_style(currentTextStyle())
{
}

// Null text becomes empty, a height that is not positive becomes 2.5, and a null style becomes the
// working database's current style.
AcDbText::AcDbText(const AcGePoint3d& position, const ACHAR* text, AcDbObjectId style,
                   double height, double rotation)
    : m_position(position)
    , m_text(text ? text : L"")
    , m_height(height > 0 ? height : 2.5)
    , m_rotation(rotation)
    , m_style(style.isNull() ? currentTextStyle() : style)
{
}

AcDbText::~AcDbText() = default;

// On first read the UTF-8 copy is turned into m_text and then dropped, so every later read returns
// m_text directly.
const std::wstring& AcDbText::wideText() const
{
    if (m_utf8Text) {
        m_text = zhost::utf8ToWide(*m_utf8Text);
        m_utf8Text.reset();
    }
    return m_text;
}
AcRxObject* AcDbText::clone() const
{
    return new AcDbText(*this);
}

// While the UTF-8 copy is still held, it is counted directly with the same rule as shownLength.
double AcDbText::shownWidth() const
{
    // A long text the file gave is measured as it is held, never made wide for it.
    if (m_utf8Text)
        return static_cast<double>(shownLengthUtf8(*m_utf8Text)) * zhost::kCharWidthFactor
               * m_height * m_widthFactor;
    return zhost::textWidth(m_text.c_str(), m_height, m_widthFactor);
}

// Left/base, aligned and fit texts keep their stored position. Every other mode derives the start
// from the alignment point. For example, right-aligned text of width 10 at rotation 0 with
// alignment (20,5) starts at (10,5).
AcGePoint3d AcDbText::position() const
{
    if (isDefaultAlignment() || m_horzMode == AcDb::kTextAlign || m_horzMode == AcDb::kTextFit)
        return m_position;
    double w = shownWidth();
    double h = m_height;
    double dx = 0.0, dy = 0.0;
    switch (m_horzMode) {
    case AcDb::kTextCenter:
        dx = w / 2.0;
        break;
    case AcDb::kTextMid:
        dx = w / 2.0;
        break;
    case AcDb::kTextRight:
        dx = w;
        break;
    default:
        break;
    }
    // The middle mode centres vertically at half the height, whatever the vertical mode is.
    if (m_horzMode == AcDb::kTextMid) {
        dy = h / 2.0;
    } else {
        switch (m_vertMode) {
        case AcDb::kTextVertMid:
            dy = h / 2.0;
            break;
        case AcDb::kTextTop:
            dy = h;
            break;
        default:
            break;
        }
    }
    // The offset (dx, dy) is rotated by the text's rotation and then subtracted from the alignment
    // point.
    double c = std::cos(m_rotation), s = std::sin(m_rotation);
    return AcGePoint3d(m_alignment.x - (dx * c - dy * s), m_alignment.y - (dx * s + dy * c),
                       m_alignment.z);
}

Acad::ErrorStatus AcDbText::setPosition(const AcGePoint3d& position)
{
    if (!zWritable("setPosition"))
        return Acad::eNotOpenForWrite;
    m_position = position;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setAlignmentPoint(const AcGePoint3d& point)
{
    if (!zWritable("setAlignmentPoint"))
        return Acad::eNotOpenForWrite;
    m_alignment = point;
    return Acad::eOk;
}

// Only the left/base pair counts as default, so any other pair makes position() derive the start
// from m_alignment.
Adesk::Boolean AcDbText::isDefaultAlignment() const
{
    return m_horzMode == AcDb::kTextLeft && m_vertMode == AcDb::kTextBase;
}

// Nothing is recomputed here; eOk is returned as is.
Acad::ErrorStatus AcDbText::adjustAlignment(const AcDbDatabase*)
{
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setRotation(double angle)
{
    if (!zWritable("setRotation"))
        return Acad::eNotOpenForWrite;
    m_rotation = angle;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setHeight(double height)
{
    // Input is checked before write access, so a bad height reports eInvalidInput even when not
    // open for write. The negated form also rejects NaN.
    if (!(height > 0))
        return Acad::eInvalidInput;
    if (!zWritable("setHeight"))
        return Acad::eNotOpenForWrite;
    m_height = height;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setWidthFactor(double factor)
{
    if (!(factor > 0))
        return Acad::eInvalidInput;
    if (!zWritable("setWidthFactor"))
        return Acad::eNotOpenForWrite;
    m_widthFactor = factor;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::textString(AcString& text) const
{
    text = wideText();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setTextString(const ACHAR* text)
{
    if (!zWritable("setTextString"))
        return Acad::eNotOpenForWrite;
    m_text = text ? text : L"";
    // The UTF-8 copy must be dropped, or the next wideText call would overwrite the new text with
    // it.
    m_utf8Text.reset();
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setTextStyle(AcDbObjectId style)
{
    // A null style is accepted. A non-null one must resolve to a text style record, but its
    // database is not checked until zOnAddedToDatabase.
    if (!style.isNull() && !AcDbTextStyleTableRecord::cast(ZDb::lookup(style)))
        return Acad::eInvalidInput;
    if (!zWritable("setTextStyle"))
        return Acad::eNotOpenForWrite;
    m_style = style;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setHorizontalMode(AcDb::TextHorzMode mode)
{
    if (!zWritable("setHorizontalMode"))
        return Acad::eNotOpenForWrite;
    m_horzMode = mode;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::setVerticalMode(AcDb::TextVertMode mode)
{
    if (!zWritable("setVerticalMode"))
        return Acad::eNotOpenForWrite;
    m_vertMode = mode;
    return Acad::eOk;
}

// Texts with neither a wide nor a UTF-8 string have no box. Otherwise the corners run
// counter-clockwise from the start point, along the baseline u, then up v by the height.
bool AcDbText::zCorners(AcGePoint3d corners[4]) const
{
    if (m_text.empty() && !m_utf8Text)
        return false;
    double w = shownWidth();
    double h = m_height;
    AcGePoint3d p = position();
    AcGeVector3d u(std::cos(m_rotation), std::sin(m_rotation), 0.0);
    AcGeVector3d v(-u.y, u.x, 0.0);
    corners[0] = p;
    corners[1] = p + u * w;
    corners[2] = p + u * w + v * h;
    corners[3] = p + v * h;
    return true;
}

Acad::ErrorStatus AcDbText::getGeomExtents(AcDbExtents& extents) const
{
    return AcDbEntity::getGeomExtents(extents);
}

// Empty text reports eInvalidExtents and leaves extents untouched. Otherwise all four corners are
// added after mapping through m.
Acad::ErrorStatus AcDbText::zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const
{
    AcGePoint3d c[4];
    if (!zCorners(c))
        return Acad::eInvalidExtents;
    for (const AcGePoint3d& p : c)
        extents.addPoint(m * p);
    return Acad::eOk;
}

void AcDbText::zOutline(const AcGeMatrix3d& m, zhost::Segments& segments) const
{
    AcGePoint3d c[4];
    if (!zCorners(c))
        return;
    // (i + 1) % 4 joins the last corner back to the first, closing the box with four segments.
    for (int i = 0; i < 4; ++i)
        segments.emplace_back(m * c[i], m * c[(i + 1) % 4]);
}

// Similarity is checked here as well, so this can be called directly. The height scales by
// m.scale(), while the width factor is left as it is.
Acad::ErrorStatus ZDb::transformText(AcDbText* text, const AcGeMatrix3d& m)
{
    if (!similarity(m))
        return Acad::eCannotScaleNonUniformly;
    text->m_position.transformBy(m);
    text->m_alignment.transformBy(m);
    text->m_height *= m.scale();
    text->m_rotation = zhost::mappedAngle(m, text->m_rotation);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbText::transformBy(const AcGeMatrix3d& xform)
{
    // Similarity is checked before write access, so a non-uniform matrix reports
    // eCannotScaleNonUniformly even when not open for write.
    if (!ZDb::similarity(xform))
        return Acad::eCannotScaleNonUniformly;
    if (!zWritable("transformBy"))
        return Acad::eNotOpenForWrite;
    return ZDb::transformText(this, xform);
}

void AcDbText::zOnAddedToDatabase()
{
    AcDbEntity::zOnAddedToDatabase();
    // The style is kept only if it is a text style record of this same database; otherwise the
    // database's current style is used.
    auto* style = AcDbTextStyleTableRecord::cast(ZDb::lookup(m_style));
    if (!style || style->database() != database())
        m_style = database()->textstyle();
}

// ---- attribute definitions ---------------------------------------------------------------------

AcDbAttributeDefinition::AcDbAttributeDefinition() = default;

// Null tag or prompt strings become empty. Height and rotation are not passed, so the defaults of
// the AcDbText constructor apply.
AcDbAttributeDefinition::AcDbAttributeDefinition(const AcGePoint3d& position, const ACHAR* text,
                                                 const ACHAR* tag, const ACHAR* prompt,
                                                 AcDbObjectId style)
    : AcDbText(position, text, style)
    , m_tag(tag ? tag : L"")
    , m_prompt(prompt ? prompt : L"")
{
}

AcDbAttributeDefinition::~AcDbAttributeDefinition() = default;
AcRxObject* AcDbAttributeDefinition::clone() const
{
    return new AcDbAttributeDefinition(*this);
}

Acad::ErrorStatus AcDbAttributeDefinition::setPrompt(const ACHAR* prompt)
{
    if (!zWritable("setPrompt"))
        return Acad::eNotOpenForWrite;
    m_prompt = prompt ? prompt : L"";
    return Acad::eOk;
}

Acad::ErrorStatus AcDbAttributeDefinition::setTag(const ACHAR* tag)
{
    if (!zWritable("setTag"))
        return Acad::eNotOpenForWrite;
    m_tag = tag ? tag : L"";
    return Acad::eOk;
}

// Defines a bool setter that checks write access, passing the setter's name as a string, and then
// stores the value.
#define ZHOST_FLAG_SETTER(CLASS, NAME, MEMBER)                                                     \
    Acad::ErrorStatus CLASS::NAME(bool value)                                                      \
    {                                                                                              \
        if (!zWritable(#NAME))                                                                     \
            return Acad::eNotOpenForWrite;                                                         \
        MEMBER = value;                                                                            \
        return Acad::eOk;                                                                          \
    }

ZHOST_FLAG_SETTER(AcDbAttributeDefinition, setInvisible, m_invisible)
ZHOST_FLAG_SETTER(AcDbAttributeDefinition, setConstant, m_constant)
ZHOST_FLAG_SETTER(AcDbAttributeDefinition, setVerifiable, m_verifiable)
ZHOST_FLAG_SETTER(AcDbAttributeDefinition, setPreset, m_preset)
ZHOST_FLAG_SETTER(AcDbAttributeDefinition, setLockPositionInBlock, m_lockPosition)
ZHOST_FLAG_SETTER(AcDbAttribute, setInvisible, m_invisible)
ZHOST_FLAG_SETTER(AcDbAttribute, setLockPositionInBlock, m_lockPosition)

Acad::ErrorStatus AcDbAttributeDefinition::setFieldLength(Adesk::UInt16 length)
{
    if (!zWritable("setFieldLength"))
        return Acad::eNotOpenForWrite;
    m_fieldLength = length;
    return Acad::eOk;
}

std::wstring AcDbAttributeDefinition::zDescribe() const
{
    return L"tag \"" + m_tag + L"\"";
}

// ---- attributes --------------------------------------------------------------------------------

AcDbAttribute::AcDbAttribute() = default;

AcDbAttribute::AcDbAttribute(const AcGePoint3d& position, const ACHAR* text, const ACHAR* tag,
                             AcDbObjectId style)
    : AcDbText(position, text, style)
    , m_tag(tag ? tag : L"")
{
}

AcDbAttribute::~AcDbAttribute() = default;

// The copy is marked as not owned by an object, so it does not take on the original's owner.
AcRxObject* AcDbAttribute::clone() const
{
    auto* copy = new AcDbAttribute(*this);
    ZDb::setOwnedByObject(copy, false);
    return copy;
}

Acad::ErrorStatus AcDbAttribute::setTag(const ACHAR* tag)
{
    if (!zWritable("setTag"))
        return Acad::eNotOpenForWrite;
    m_tag = tag ? tag : L"";
    return Acad::eOk;
}

// Entity properties, text and alignment modes are copied, and geometry is mapped through m. Height
// scales by m.scale() while the width factor does not. The text is taken as wide, so the target's
// UTF-8 copy is dropped. The tag and flags are left to the caller.
void ZDb::copyTextFrom(AcDbText* to, const AcDbText* from, const AcGeMatrix3d& m)
{
    to->m_layer = from->m_layer;
    to->m_color = from->m_color;
    to->m_linetype = from->m_linetype;
    to->m_lineWeight = from->m_lineWeight;
    to->m_visibility = from->m_visibility;
    to->m_text = from->wideText();
    to->m_utf8Text.reset();
    to->m_height = from->m_height * m.scale();
    to->m_widthFactor = from->m_widthFactor;
    to->m_rotation = zhost::mappedAngle(m, from->m_rotation);
    to->m_style = from->m_style;
    to->m_horzMode = from->m_horzMode;
    to->m_vertMode = from->m_vertMode;
    to->m_position = m * from->m_position;
    to->m_alignment = m * from->m_alignment;
}

Acad::ErrorStatus AcDbAttribute::setAttributeFromBlock(const AcDbAttributeDefinition* definition,
                                                       const AcGeMatrix3d& blockTransform)
{
    // A null definition is checked before write access, so it reports eNullObjectPointer first.
    if (!definition)
        return Acad::eNullObjectPointer;
    if (!zWritable("setAttributeFromBlock"))
        return Acad::eNotOpenForWrite;
    ZDb::copyTextFrom(this, definition, blockTransform);
    // The constant, verifiable and preset flags are copied from the definition, even though this
    // file gives attributes no setters for them.
    m_tag = definition->tagConst();
    m_invisible = definition->isInvisible();
    m_constant = definition->isConstant();
    m_verifiable = definition->isVerifiable();
    m_preset = definition->isPreset();
    m_lockPosition = definition->lockPositionInBlock();
    return Acad::eOk;
}

std::wstring AcDbAttribute::zDescribe() const
{
    return L"tag \"" + m_tag + L"\"";
}

// ---- multiline text ----------------------------------------------------------------------------

AcDbMText::AcDbMText() : m_style(currentTextStyle())
{
}
AcDbMText::~AcDbMText() = default;

const std::wstring& AcDbMText::wideContents() const
{
    // Uses the same lazy conversion as wideText: the UTF-8 copy is turned into m_contents once and
    // then dropped.
    if (m_utf8Contents) {
        m_contents = zhost::utf8ToWide(*m_utf8Contents);
        m_utf8Contents.reset();
    }
    return m_contents;
}
AcRxObject* AcDbMText::clone() const
{
    return new AcDbMText(*this);
}

Acad::ErrorStatus AcDbMText::setLocation(const AcGePoint3d& location)
{
    if (!zWritable("setLocation"))
        return Acad::eNotOpenForWrite;
    m_location = location;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setContents(const ACHAR* contents)
{
    if (!zWritable("setContents"))
        return Acad::eNotOpenForWrite;
    m_contents = contents ? contents : L"";
    m_utf8Contents.reset();
    return Acad::eOk;
}

// Formatting codes are stripped and line breaks become '\n', so empty contents give an empty
// string.
AcString AcDbMText::text() const
{
    std::wstring joined;
    std::vector<std::wstring> lines = zhost::mtextLines(wideContents().c_str());
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i ? L"\n" : L"") + lines[i];
    return AcString(joined);
}

Acad::ErrorStatus AcDbMText::setTextHeight(double height)
{
    if (!(height > 0))
        return Acad::eInvalidInput;
    if (!zWritable("setTextHeight"))
        return Acad::eNotOpenForWrite;
    m_height = height;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setWidth(double width)
{
    // A width of zero is allowed and means no wrapping in shownLineLengths; only negative widths
    // are rejected.
    if (width < 0)
        return Acad::eInvalidInput;
    if (!zWritable("setWidth"))
        return Acad::eNotOpenForWrite;
    m_width = width;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setAttachment(AttachmentPoint attachment)
{
    // zCorners reads attachment - 1 as a column and a row of three, so values outside this range
    // would give a box outside the grid.
    if (attachment < kTopLeft || attachment > kBottomRight)
        return Acad::eInvalidInput;
    if (!zWritable("setAttachment"))
        return Acad::eNotOpenForWrite;
    m_attachment = attachment;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setRotation(double angle)
{
    if (!zWritable("setRotation"))
        return Acad::eNotOpenForWrite;
    m_rotation = angle;
    return Acad::eOk;
}

Acad::ErrorStatus AcDbMText::setTextStyle(AcDbObjectId style)
{
    if (!style.isNull() && !AcDbTextStyleTableRecord::cast(ZDb::lookup(style)))
        return Acad::eInvalidInput;
    if (!zWritable("setTextStyle"))
        return Acad::eNotOpenForWrite;
    m_style = style;
    return Acad::eOk;
}

namespace {

// The lines as shown: broken at "\P", then wrapped at blanks to the width when one is set.
std::vector<size_t> shownLineLengths(const std::wstring& contents, double height, double width)
{
    // Each line is wrapped greedily at single blanks. The first word of a line never wraps, and a
    // word wider than the width stays whole on its own line. For example, with a char width of 1
    // and a width of 5, "ab cd ef" gives lengths 5 and 2.
    std::vector<size_t> lengths;
    double charWidth = zhost::kCharWidthFactor * height;
    for (const std::wstring& line : zhost::mtextLines(contents.c_str())) {
        if (width <= 0.0) {
            lengths.push_back(line.size());
            continue;
        }
        size_t current = 0;
        bool any = false;
        size_t pos = 0;
        // Using <= lets an empty line, or a trailing blank, still yield one word, possibly of zero
        // length. Consecutive blanks make empty words that each add 1.
        while (pos <= line.size()) {
            size_t blank = line.find(L' ', pos);
            size_t end = blank == std::wstring::npos ? line.size() : blank;
            size_t word = end - pos;
            size_t candidate = any ? current + 1 + word : word;
            // The 1e-9 tolerance lets a line that exactly fills the width stay on one line despite
            // rounding.
            if (any && static_cast<double>(candidate) * charWidth > width + 1e-9) {
                lengths.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            any = true;
            if (blank == std::wstring::npos)
                break;
            pos = blank + 1;
        }
        lengths.push_back(current);
    }
    return lengths;
}

} // namespace

// The width is that of the longest wrapped line. It ignores the width factor and does not widen to
// m_width.
double AcDbMText::actualWidth() const
{
    size_t longest = 0;
    for (size_t n : shownLineLengths(wideContents(), m_height, m_width))
        longest = std::max(longest, n);
    return static_cast<double>(longest) * zhost::kCharWidthFactor * m_height;
}

// n lines take n line heights plus n - 1 gaps, all scaled by the text height. Zero lines, which
// only empty contents give, have height 0.
double AcDbMText::actualHeight() const
{
    size_t n = shownLineLengths(wideContents(), m_height, m_width).size();
    if (n == 0)
        return 0.0;
    return (zhost::kLineHeightFactor * static_cast<double>(n)
            + zhost::kLineGapFactor * static_cast<double>(n - 1))
           * m_height;
}

// Empty contents have no box. The box is placed so that location falls on the attachment point of
// its grid.
bool AcDbMText::zCorners(AcGePoint3d corners[4]) const
{
    if (m_contents.empty() && !m_utf8Contents)
        return false;
    double w = actualWidth(), h = actualHeight();
    int column = (m_attachment - 1) % 3; // 0 left, 1 centre, 2 right
    int row = (m_attachment - 1) / 3;    // 0 top, 1 middle, 2 bottom
    // Column 0 starts at the location, column 1 starts half the width to the left, and column 2
    // starts a full width to the left.
    double left = -w * column / 2.0;
    // A top row puts the bottom one height below the location, and a middle row puts it half a
    // height below. For example, the middle-centre attachment centres the box on the location.
    double bottom = row == 0 ? -h : (row == 1 ? -h / 2.0 : 0.0);
    AcGeVector3d u(std::cos(m_rotation), std::sin(m_rotation), 0.0);
    AcGeVector3d v(-u.y, u.x, 0.0);
    AcGePoint3d origin = m_location + u * left + v * bottom;
    corners[0] = origin;
    corners[1] = origin + u * w;
    corners[2] = origin + u * w + v * h;
    corners[3] = origin + v * h;
    return true;
}

Acad::ErrorStatus AcDbMText::getGeomExtents(AcDbExtents& extents) const
{
    return AcDbEntity::getGeomExtents(extents);
}

Acad::ErrorStatus AcDbMText::zExtentsUnder(const AcGeMatrix3d& m, AcDbExtents& extents) const
{
    AcGePoint3d c[4];
    if (!zCorners(c))
        return Acad::eInvalidExtents;
    for (const AcGePoint3d& p : c)
        extents.addPoint(m * p);
    return Acad::eOk;
}

void AcDbMText::zOutline(const AcGeMatrix3d& m, zhost::Segments& segments) const
{
    AcGePoint3d c[4];
    if (!zCorners(c))
        return;
    for (int i = 0; i < 4; ++i)
        segments.emplace_back(m * c[i], m * c[(i + 1) % 4]);
}

Acad::ErrorStatus AcDbMText::transformBy(const AcGeMatrix3d& xform)
{
    if (!ZDb::similarity(xform))
        return Acad::eCannotScaleNonUniformly;
    if (!zWritable("transformBy"))
        return Acad::eNotOpenForWrite;
    // The wrap width scales with the height, so the lines wrap at the same words after the
    // transform.
    double s = xform.scale();
    m_location.transformBy(xform);
    m_height *= s;
    m_width *= s;
    m_rotation = zhost::mappedAngle(xform, m_rotation);
    return Acad::eOk;
}

void AcDbMText::zOnAddedToDatabase()
{
    AcDbEntity::zOnAddedToDatabase();
    // Uses the same rule as single-line text: a null style, a style that is not a text style, or a
    // style from another database becomes this database's current style.
    auto* style = AcDbTextStyleTableRecord::cast(ZDb::lookup(m_style));
    if (!style || style->database() != database())
        m_style = database()->textstyle();
}
