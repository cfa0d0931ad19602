// Turns fuzz bytes into an extended-data chain: each group is one byte choosing the code, one
// byte giving the length, then that many bytes of UTF-8 text (or the value for a number).
#pragma once

#include <QString>
#include <cstring>

#include "acdb.h"
#include "adsrb.h"

namespace fuzzsupport {

inline resbuf* chainFromBytes(const ACHAR* application, const uint8_t* data, size_t size)
{
    static const short codes[] = {1000, 1000, 1000, 1001, 1002, 1040, 1070, 1071};
    resbuf* head = acutNewRb(1001);
    const std::wstring app(application);
    head->resval.rstring = new ACHAR[app.size() + 1];
    std::wcscpy(head->resval.rstring, app.c_str());
    resbuf* tail = head;
    size_t at = 0;
    while (at + 2 <= size) {
        const short code = codes[data[at] % 8];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at)
            length = size - at;
        resbuf* node = acutNewRb(code);
        if (code == 1040) {
            node->resval.rreal = static_cast<double>(length);
        } else if (code == 1070) {
            node->resval.rint = static_cast<short>(length);
        } else if (code == 1071) {
            node->resval.rlong = static_cast<int>(length);
        } else {
            const std::wstring value = QString::fromUtf8(reinterpret_cast<const char*>(data + at),
                                                         static_cast<qsizetype>(length))
                                           .toStdWString();
            node->resval.rstring = new ACHAR[value.size() + 1];
            std::wcscpy(node->resval.rstring, value.c_str());
        }
        at += length;
        tail->rbnext = node;
        tail = node;
    }
    return head;
}

} // namespace fuzzsupport
