// acutPrintf: the host's directives (%s and %ls wide, %hs narrow UTF-8) through the formatter
// AcString::format uses, written to the command line.
#include "app_internal.h"

#include <cstdarg>

#include "aced.h"
#include "acstring.h"

int acutPrintf(const ACHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = zhost::formatWide(format, args);
    va_end(args);
    zhost::detail::writePrinted(text);
    return static_cast<int>(text.size());
}
