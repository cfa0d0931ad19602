// Runtime of the host stand-in: module messages, the system registry, the dynamic linker and
// the command stack.
#pragma once

#include <string>

#include "acdb.h"
#include "adesk.h"

namespace AcRx {

// Messages the host sends to a module's entry point. Other values may arrive; modules ignore
// what they do not know.
enum AppMsgCode { kNullMsg = 0, kInitAppMsg = 1, kUnloadAppMsg = 2 };

enum AppRetCode { kRetOK = 0, kRetError = 3 };

} // namespace AcRx

// The host's command function type.
using AcRxFunctionPtr = void (*)();

// Command flags: 0 registers a plain modal command.
constexpr Adesk::Int32 ACRX_CMD_MODAL = 0;
constexpr Adesk::Int32 ACRX_CMD_TRANSPARENT = 1;

// Only ever passed as null by modules; it exists so the signatures are the host's.
class AcEdUIContext
{
public:
    virtual ~AcEdUIContext() = default;
};

// Resources of a module; the stand-in has none.
class AcRxResourceInstance
{
public:
    static AcRxResourceInstance empty() { return AcRxResourceInstance(); }
    bool isEmpty() const { return true; }
};

// A registered command, owned by the command stack.
class AcEdCommand
{
public:
    const ACHAR* groupName() const;
    const ACHAR* globalName() const;
    const ACHAR* localName() const;
    Adesk::Int32 commandFlags() const;
    AcRxFunctionPtr functionAddr() const;
    int functionCode() const;

private:
    friend class AcEdCommandStack;
    AcEdCommand() = default;
    std::wstring m_group;
    std::wstring m_global;
    std::wstring m_local;
    Adesk::Int32 m_flags = 0;
    AcRxFunctionPtr m_function = nullptr;
    int m_fcode = -1;
};

// The system registry. Keys: L"DynamicLinker" and L"ACAD_REGISTERED_COMMANDS".
class AcRxDictionary : public AcRxObject
{
    ZHOST_RX_DECLARE_MEMBERS(AcRxDictionary)
public:
    ~AcRxDictionary() override;
    // The entry stored under key (compared exactly), or null.
    virtual AcRxObject* at(const ACHAR* key) const;
};

class AcRxDynamicLinker : public AcRxObject
{
    ZHOST_RX_DECLARE_MEMBERS(AcRxDynamicLinker)
public:
    ~AcRxDynamicLinker() override;
    // Both are recorded for tests (zhost::linkerCalls()) and succeed for any non-null appId.
    bool unlockApplication(void* appId) const;
    bool registerAppMDIAware(void* appId) const;
};

// Commands by group, kept in registration order. Names are matched case-insensitively, against
// the global and the local name; a leading "_" asks for the global name only.
class AcEdCommandStack : public AcRxObject
{
    ZHOST_RX_DECLARE_MEMBERS(AcEdCommandStack)
public:
    ~AcEdCommandStack() override;

    // eInvalidInput for a missing group or name or a null function; eDuplicateRecordName when the
    // group already holds a command of that global or local name.
    Acad::ErrorStatus
    addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName, const ACHAR* cmdLocalName,
               Adesk::Int32 commandFlags, AcRxFunctionPtr functionAddr,
               AcEdUIContext* UIContext = nullptr, int fcode = -1,
               AcRxResourceInstance hResourceHandle = AcRxResourceInstance::empty(),
               AcEdCommand** cmdPtrRet = nullptr);
    // eKeyNotFound when no such command or group is registered.
    Acad::ErrorStatus removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName);
    Acad::ErrorStatus removeGroup(const ACHAR* groupName);
    // The command that a typed name runs (the group registered last wins), or null.
    AcEdCommand* lookupCmd(const ACHAR* cmdName) const;
};

AcRxDictionary* acrxSysRegistry();
