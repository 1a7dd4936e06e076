#pragma once
// One substitution as the substitution dialog confirms it.

#include <QString>

struct CoppiaSostituzione {
    bool isRientro = false; // the starter comes back in place of his substitute
    int magliaIn = 0;
    int magliaOut = 0;
    QString tipo; // "SO" regular or return, "SZ" exceptional, "RIFIUTO" refusal marker
    bool operator==(const CoppiaSostituzione&) const = default;
};
