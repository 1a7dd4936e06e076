#pragma once
// The scoreboard server's ports, limits and durations. Production uses the defaults; tests shorten
// the durations and pick ports of their own.

#include <chrono>

struct TabelloneConfig {
    int primaPorta = 8080;
    int numeroPorte = 10;
    // Places for displays: connections holding one answer their requests; a request that would
    // need one more answers 503 and its address waits for its turn.
    int maxConnessioni = 200;
    // More requests than this from one address within one housekeeping tick answer 429.
    int maxRichiestePerTick = 20;
    // Waiting polls allowed at once from one address; the next one answers 429.
    int maxAttesePerIndirizzo = 4;
    // Open connections allowed at once from one address; further ones are closed on arrival, so
    // that one device can never take the places of the others.
    int maxConnessioniPerIndirizzo = 16;

    std::chrono::milliseconds attesaMax{20000};       // the long poll
    std::chrono::milliseconds pulizia{1000};          // housekeeping tick
    std::chrono::milliseconds scadenzaSchermo{45000}; // a display not seen for this long is gone
    std::chrono::milliseconds inattivita{30000};      // idle persistent connections are closed
    std::chrono::milliseconds testaMax{5000};         // a request's headers must be complete by then
    std::chrono::milliseconds turnoMax{6000};         // a refused display keeps its turn this long
    std::chrono::milliseconds avvioMax{10000};        // waiting for the worker to listen
    std::chrono::milliseconds stopMax{3000};          // waiting for the worker to stop
    std::chrono::milliseconds inVoloMax{2000};        // requests in flight finishing at the stop
};
