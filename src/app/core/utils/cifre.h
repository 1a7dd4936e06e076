#pragma once
// Whole numbers written digit by digit into a buffer, zero-padded to a fixed width: the time
// stamps written for every event and every log line, where a format string would be parsed again
// on every call.

// Writes the last `quante` decimal digits of `valore` (>= 0) at `p` and moves `p` past them.
template <typename Carattere>
void scriviCifre(Carattere*& p, int valore, int quante)
{
    for (int i = quante - 1; i >= 0; --i) {
        p[i] = Carattere(u'0' + valore % 10);
        valore /= 10;
    }
    p += quante;
}
