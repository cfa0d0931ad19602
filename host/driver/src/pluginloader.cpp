/*
 * Loads a plug-in library with dlopen and finds its acrxEntryPoint, then sends it the init and
 * unload messages. initialise does something only after a successful load, and only once; unload
 * sends its message only after initialise, and the destructor calls it.
 */
#include "pluginloader.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>

PluginLoader::~PluginLoader()
{
    unload();
}

bool PluginLoader::load(const QString& path, QString* error)
{
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("plug-in \"%1\" not found").arg(path);
        return false;
    }
    // RTLD_NOW resolves every symbol now, so a missing one fails here; RTLD_LOCAL keeps the
    // plug-in's symbols away from libraries loaded later.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QStringLiteral("cannot load plug-in \"%1\": %2")
                         .arg(path, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    // Clears any earlier error, so that a failed dlsym is not mixed with a stale message.
    dlerror();
    void* symbol = dlsym(handle, "acrxEntryPoint");
    if (!symbol) {
        if (error)
            *error = QStringLiteral("plug-in \"%1\" has no entry point acrxEntryPoint").arg(path);
        dlclose(handle);
        return false;
    }
    m_handle = handle;
    m_entry = reinterpret_cast<EntryPoint>(symbol);
    return true;
}

AcRx::AppRetCode PluginLoader::initialise()
{
    if (!m_entry || m_initialised)
        return AcRx::kRetError;
    m_initialised = true;
    return m_entry(AcRx::kInitAppMsg, m_handle);
}

AcRx::AppRetCode PluginLoader::unload()
{
    if (!m_entry || !m_initialised)
        return AcRx::kRetOK;
    m_initialised = false;
    return m_entry(AcRx::kUnloadAppMsg, m_handle);
}
