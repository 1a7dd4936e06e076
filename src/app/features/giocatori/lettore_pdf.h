#pragma once
// The PDF reader module, loaded the first time a PDF is read (see lettore_pdf_modulo.h): the
// application starts without the PDF-reading stack.

#include "features/giocatori/distinta_parser.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

namespace LettorePdf {

struct Parole {
    QVector<QVector<DistintaParola>> pagine;
    // Faults the reader met and got past (a damaged file read in part).
    int erroriRecuperati = 0;
};

// The words of every page, or the Italian text of why there are none.
struct Esito {
    std::optional<Parole> parole;
    QString errore;
};

// Reads a PDF through the module, loading it on first use; safe from any thread.
Esito leggi(const QByteArray& bytes);

// Where the module is looked for: the folder of the library that holds this code. Another file
// can be named (a test names one that cannot be loaded); an empty text restores the default.
QString percorsoModulo();
void impostaPercorsoModulo(const QString& file);

} // namespace LettorePdf
