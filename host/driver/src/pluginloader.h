// Loads a plug-in shared library and delivers the host's module messages to its entry point.
#pragma once

#include <QString>

#include "acrx.h"

class PluginLoader
{
public:
    PluginLoader() = default;
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Opens the library and finds acrxEntryPoint; false with *error set when either fails.
    bool load(const QString& path, QString* error);
    // Sends the initialise message (kInitAppMsg) with this load's application id.
    AcRx::AppRetCode initialise();
    // Sends the unload message (kUnloadAppMsg) once. The library stays mapped: windows it made
    // may outlive the message and still need its code.
    AcRx::AppRetCode unload();
    bool isLoaded() const { return m_handle != nullptr; }
    void* appId() const { return m_handle; }

private:
    using EntryPoint = AcRx::AppRetCode (*)(AcRx::AppMsgCode, void*);
    void* m_handle = nullptr;
    EntryPoint m_entry = nullptr;
    bool m_initialised = false;
};
