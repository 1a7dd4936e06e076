/*
 * Loads the PDF reader library the first time a document has to be read and turns its numeric
 * result into an Esito. One process-wide record holds the chosen path and the loaded entry, and
 * every access to it takes its mutex. carica fills that record once, and leggi then calls the
 * entry with the mutex already released, so a long read does not hold up other callers. A failed
 * load stores nothing, so the next read tries again.
 */
#include "features/giocatori/lettore_pdf.h"

#include "features/giocatori/lettore_pdf_modulo.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#if defined(Q_OS_WIN)
#  include <QCoreApplication>
#else
#  include <dlfcn.h>
#endif

namespace LettorePdf {

namespace {

// Outside Windows, dladdr is given the address of this very function, so it reports the library
// that contains it, whatever the working directory is.
QString cartellaDiQuestoCodice()
{
#if defined(Q_OS_WIN)
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&cartellaDiQuestoCodice), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    // Reached only when dladdr cannot tell which file the code came from.
    return QDir::currentPath();
#endif
}

QString fileModuloPredefinito()
{
#if defined(Q_OS_WIN)
    const QString nome = QStringLiteral(ORVENTO_LETTORE_PDF_NOME ".dll");
#else
    const QString nome = QStringLiteral("lib" ORVENTO_LETTORE_PDF_NOME ".so");
#endif
    return QDir(cartellaDiQuestoCodice()).filePath(nome);
}

// The mutex guards the three other fields; leggi and libreria are set together, and only after the
// version check.
struct Modulo {
    QMutex mutex;
    // Empty means the default file beside this code.
    QString percorso;
    // Kept once loaded (never unloaded: a worker may still be inside it at exit).
    OrventoLeggiParolePdfFn leggi = nullptr;
    QLibrary* libreria = nullptr;
};

Modulo& modulo()
{
    static Modulo m;
    return m;
}

// Loads the module unless it already is; returns its entry, or null with the reason in `errore`.
OrventoLeggiParolePdfFn carica(QString& errore)
{
    Modulo& m = modulo();
    // Held during the whole load: a second thread arriving meanwhile waits, then finds leggi set
    // and returns it.
    QMutexLocker lock(&m.mutex);
    if (m.leggi)
        return m.leggi;
    const QString file = m.percorso.isEmpty() ? fileModuloPredefinito() : m.percorso;
    const QString nome = QFileInfo(file).fileName();
    auto* libreria = new QLibrary(file);
    if (!libreria->load()) {
        errore = QStringLiteral("il lettore dei PDF (%1) non può essere caricato: il file manca o è danneggiato. "
                                "Reinstallare il programma.")
                     .arg(nome);
        qWarning().noquote() << "Lettore PDF non caricato:" << file << libreria->errorString();
        delete libreria;
        return nullptr;
    }
    auto versione = reinterpret_cast<OrventoLettorePdfVersioneFn>(libreria->resolve("orvento_lettore_pdf_versione"));
    auto leggi = reinterpret_cast<OrventoLeggiParolePdfFn>(libreria->resolve("orvento_lettore_pdf_leggi"));
    // The order matters: versione is called only once both symbols are resolved, and the entry is
    // not handed out until the numbers agree.
    if (!versione || !leggi || versione() != ORVENTO_LETTORE_PDF_VERSIONE) {
        errore = QStringLiteral("il lettore dei PDF (%1) non è della versione di questo programma. "
                                "Reinstallare il programma.")
                     .arg(nome);
        qWarning().noquote() << "Lettore PDF di un'altra versione:" << file;
        // No pointer into the library has left this function yet, so it can still be unloaded
        // here.
        libreria->unload();
        delete libreria;
        return nullptr;
    }
    m.libreria = libreria;
    m.leggi = leggi;
    return leggi;
}

} // namespace

Esito leggi(const QByteArray& bytes)
{
    QString errore;
    const OrventoLeggiParolePdfFn entrata = carica(errore);
    if (!entrata)
        return {std::nullopt, errore};
    // Filled in place by the module; on any result other than OrventoPdfLetto it is dropped, even
    // if partly filled.
    Parole p;
    switch (entrata(&bytes, &p.pagine, &p.erroriRecuperati)) {
    case OrventoPdfLetto:
        return {std::move(p), QString()};
    case OrventoPdfProtetto:
        return {std::nullopt, QStringLiteral("il documento PDF è protetto da password")};
    case OrventoPdfNonValido:
        return {std::nullopt, QStringLiteral("il file non è un documento PDF valido")};
    // Covers OrventoPdfGuasto and any value outside the enum.
    default:
        return {std::nullopt, QStringLiteral("errore sconosciuto del lettore PDF")};
    }
}

QString percorsoModulo()
{
    // This is the path a load would try, so after a change it can differ from the module already
    // in use.
    Modulo& m = modulo();
    QMutexLocker lock(&m.mutex);
    return m.percorso.isEmpty() ? fileModuloPredefinito() : m.percorso;
}

void impostaPercorsoModulo(const QString& file)
{
    Modulo& m = modulo();
    QMutexLocker lock(&m.mutex);
    m.percorso = file;
    // A module already loaded is kept (it cannot be unloaded safely); the new path counts for a
    // module not loaded yet.
}

} // namespace LettorePdf
