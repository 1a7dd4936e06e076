/*
 * Looks up the libmicrohttpd functions by name at run time and keeps them in one process-wide
 * table, which `carica` fills under a mutex and `get` hands out without locking.
 */
#include "core/tabellone/libreria_http.h"

#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

namespace {

struct Stato {
    QMutex mutex;
    LibreriaHttp funzioni;
    bool caricata = false;
};

Stato& stato()
{
    static Stato s;
    return s;
}

// The cast takes its type from the field passed as `f`; a missing symbol leaves it null and ends
// the && chain in `carica`.
template <typename F>
bool risolvi(QLibrary& lib, const char* nome, F& f)
{
    f = reinterpret_cast<F>(lib.resolve(nome));
    return f != nullptr;
}

} // namespace

const LibreriaHttp* LibreriaHttp::carica(QString* errore)
{
    Stato& s = stato();
    QMutexLocker lock(&s.mutex);
    if (s.caricata)
        return &s.funzioni;
    // The library of the package the program depends on, by its ABI version.
    QLibrary lib(QStringLiteral("microhttpd"), 12);
    // Filled aside, so a lookup failing halfway leaves the shared table untouched and the next
    // call starts over.
    LibreriaHttp f;
    const bool ok = lib.load() && risolvi(lib, "MHD_start_daemon", f.start_daemon)
        && risolvi(lib, "MHD_stop_daemon", f.stop_daemon) && risolvi(lib, "MHD_quiesce_daemon", f.quiesce_daemon)
        && risolvi(lib, "MHD_get_daemon_info", f.get_daemon_info)
        && risolvi(lib, "MHD_get_connection_info", f.get_connection_info)
        && risolvi(lib, "MHD_lookup_connection_value", f.lookup_connection_value)
        && risolvi(lib, "MHD_suspend_connection", f.suspend_connection)
        && risolvi(lib, "MHD_resume_connection", f.resume_connection)
        && risolvi(lib, "MHD_create_response_from_buffer", f.create_response_from_buffer)
        && risolvi(lib, "MHD_add_response_header", f.add_response_header)
        && risolvi(lib, "MHD_queue_response", f.queue_response) && risolvi(lib, "MHD_destroy_response", f.destroy_response);
    if (!ok) {
        if (errore)
            *errore = lib.errorString();
        // Still loaded here means that a symbol was missing, not the library.
        if (lib.isLoaded())
            lib.unload();
        return nullptr;
    }
    // Never unloaded: its threads may outlive any one server.
    s.funzioni = f;
    s.caricata = true;
    return &s.funzioni;
}

const LibreriaHttp& LibreriaHttp::get()
{
    // Needs no lock because the table is not written again after `carica` succeeds; before that
    // its pointers are null.
    return stato().funzioni;
}
