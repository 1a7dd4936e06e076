#pragma once
// The scoreboard server's ports, limits and durations. Production uses the defaults; tests shorten
// the durations and pick ports of their own.

#include <chrono>

struct TabelloneConfig {
    int primaPorta = 8080;
    int numeroPorte = 10;
    // More open connections than this answer 503.
    int maxConnessioni = 200;
    // More requests than this from one address within one housekeeping tick answer 429.
    int maxRichiestePerTick = 20;
    // Waiting polls allowed at once from one address; the next one answers 429.
    int maxAttesePerIndirizzo = 4;

    std::chrono::milliseconds attesaMax{20000};       // the long poll
    std::chrono::milliseconds pulizia{1000};          // housekeeping tick
    std::chrono::milliseconds scadenzaSchermo{45000}; // a display not seen for this long is gone
    std::chrono::milliseconds inattivita{30000};      // idle persistent connections are closed
    std::chrono::milliseconds avvioMax{10000};        // waiting for the worker to listen
    std::chrono::milliseconds stopMax{3000};          // waiting for the worker to stop
    std::chrono::milliseconds inVoloMax{2000};        // requests in flight finishing at the stop
};
