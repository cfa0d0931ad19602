// Basic types of the host stand-in.
#pragma once

#include <cstddef>
#include <cstdint>

// Wide characters are 32 bits here: one Unicode code point per element.
typedef wchar_t ACHAR;

namespace Adesk {

typedef std::int8_t Int8;
typedef std::int16_t Int16;
typedef std::int32_t Int32;
typedef std::int64_t Int64;
typedef std::uint8_t UInt8;
typedef std::uint16_t UInt16;
typedef std::uint32_t UInt32;
typedef std::uint64_t UInt64;
typedef bool Boolean;
constexpr Boolean kFalse = false;
constexpr Boolean kTrue = true;

// The value of AcDbObjectId::asOldId() and of the cells of an ads_name: a 64-bit handle,
// unique in the process.
typedef std::int64_t IntDbId;

// Graphics sub-entity marker (only ever passed as 0).
typedef std::intptr_t GsMarker;

typedef std::intptr_t LongPtr;
typedef std::uintptr_t ULongPtr;
typedef std::intptr_t IntPtr;
typedef std::uintptr_t UIntPtr;

} // namespace Adesk
