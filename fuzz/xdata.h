// Turns fuzz bytes into extended-data chains. chainFromBytes: each group is one byte choosing
// the code, one byte giving the length, then that many bytes of UTF-8 text (or the value for a
// number); chainWithAnyNumbers: values chosen by a FuzzedDataProvider, numbers of any bits.
#pragma once

#include <QString>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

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

namespace fuzzsupport {

// A double of whatever bit pattern the next eight bytes give (missing bytes are zero).
inline double anyDouble(FuzzedDataProvider& in)
{
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(sizeof(double));
    bytes.resize(sizeof(double), 0);
    double value = 0;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

// An extended-data chain of the application whose values the provider chooses, numbers
// included with any bit pattern (infinities, NaNs, huge and tiny values): text, control
// string, layer and handle texts, points, reals, 16- and 32-bit integers.
inline resbuf* chainWithAnyNumbers(const ACHAR* application, FuzzedDataProvider& in, int maxNodes)
{
    static const short codes[] = {1000, 1000, 1000, 1002, 1003, 1005, 1010,
                                  1011, 1040, 1041, 1042, 1070, 1071};
    resbuf* head = acutNewRb(1001);
    acutNewString(application, head->resval.rstring);
    resbuf* tail = head;
    const int nodes = in.ConsumeIntegralInRange(0, maxNodes);
    for (int i = 0; i < nodes && in.remaining_bytes() > 0; ++i) {
        const short code = in.PickValueInArray(codes);
        resbuf* node = acutNewRb(code);
        if (code >= 1010 && code <= 1013) {
            for (double& coordinate : node->resval.rpoint)
                coordinate = anyDouble(in);
        } else if (code >= 1040 && code <= 1042) {
            node->resval.rreal = anyDouble(in);
        } else if (code == 1070) {
            node->resval.rint = in.ConsumeIntegral<short>();
        } else if (code == 1071) {
            node->resval.rlong = in.ConsumeIntegral<Adesk::Int32>();
        } else {
            const std::string bytes = in.ConsumeRandomLengthString(64);
            const std::wstring value =
                QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))
                    .toStdWString();
            acutNewString(value.c_str(), node->resval.rstring);
        }
        tail->rbnext = node;
        tail = node;
    }
    return head;
}

} // namespace fuzzsupport
