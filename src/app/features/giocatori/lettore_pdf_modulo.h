#pragma once
// The narrow interface of the PDF reader module: a library of its own, beside the application
// library, that alone links the PDF-reading stack. The application loads it the first time a team
// list in PDF is read, so a start never pays for loading that stack.

#include "features/giocatori/distinta_parser.h"

#include <QByteArray>
#include <QVector>

// The module's file name without prefix and suffix (liblettore_pdf.so, lettore_pdf.dll).
#define ORVENTO_LETTORE_PDF_NOME "lettore_pdf"

// Changes whenever the entry's signature or the structures it fills change: a module left from
// another build is refused instead of being called with the wrong layout.
#define ORVENTO_LETTORE_PDF_VERSIONE 1

enum OrventoLetturaPdf {
    OrventoPdfLetto = 0,
    OrventoPdfNonValido = 1, // not a PDF document
    OrventoPdfProtetto = 2,  // locked by a password
    OrventoPdfGuasto = 3,    // the reader itself failed
};

extern "C" {
// The module's version (ORVENTO_LETTORE_PDF_VERSIONE as it was built).
typedef int (*OrventoLettorePdfVersioneFn)(void);
// Reads the words of every page of the PDF held in `bytes` into `pagine` (one list per page; an
// unreadable page gives an empty list) and counts in `erroriRecuperati` the faults the reader
// met and got past. Returns an OrventoLetturaPdf value. Never throws.
typedef int (*OrventoLeggiParolePdfFn)(const QByteArray* bytes, QVector<QVector<DistintaParola>>* pagine,
                                       int* erroriRecuperati);
}
