#pragma once

#include <string>

// One cell of a worksheet as the workbook stores it. Strings are the stored text (shared or
// inline, rich text runs joined); numbers keep the text written in the file, so 2 reads "2".
struct XlsxCell
{
    enum class Type { Empty, Number, String, Boolean, Error, Date };

    Type type = Type::Empty;
    std::string text; // UTF-8; booleans are "TRUE" or "FALSE"

    // A cell that only carries a style, or that the sheet does not hold at all, has no value.
    bool has_value() const { return type != Type::Empty; }
    std::string to_string() const { return text; }
};
