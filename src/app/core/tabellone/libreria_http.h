#pragma once
// The HTTP server library of the scoreboard, loaded when the scoreboard is first switched on
// rather than at start: it brings a TLS stack of its own (about ten shared libraries) that no
// other part of the application needs.

#include <microhttpd.h>

#include <QString>

struct LibreriaHttp {
    decltype(&::MHD_start_daemon) start_daemon = nullptr;
    decltype(&::MHD_stop_daemon) stop_daemon = nullptr;
    decltype(&::MHD_quiesce_daemon) quiesce_daemon = nullptr;
    decltype(&::MHD_get_daemon_info) get_daemon_info = nullptr;
    decltype(&::MHD_get_connection_info) get_connection_info = nullptr;
    decltype(&::MHD_lookup_connection_value) lookup_connection_value = nullptr;
    decltype(&::MHD_suspend_connection) suspend_connection = nullptr;
    decltype(&::MHD_resume_connection) resume_connection = nullptr;
    decltype(&::MHD_create_response_from_buffer) create_response_from_buffer = nullptr;
    decltype(&::MHD_add_response_header) add_response_header = nullptr;
    decltype(&::MHD_queue_response) queue_response = nullptr;
    decltype(&::MHD_destroy_response) destroy_response = nullptr;

    // The library, loaded on the first call (from any thread; kept loaded); null when it cannot be
    // loaded, with the reason in `errore`.
    static const LibreriaHttp* carica(QString* errore = nullptr);
    // The library once loaded (every call after a successful `carica`).
    static const LibreriaHttp& get();
};
