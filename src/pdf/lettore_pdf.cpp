// The PDF reader module: the words of every page of a PDF, with their boxes and the reader's own
// chaining of words into lines. Loaded on demand by the application library.

#include "features/giocatori/lettore_pdf_modulo.h"

#include <QDebug>
#include <QHash>

#include <poppler-qt6.h>

#include <memory>

#if defined(_WIN32)
#  define ORVENTO_LETTORE_PDF_API __declspec(dllexport)
#else
#  define ORVENTO_LETTORE_PDF_API __attribute__((visibility("default")))
#endif

namespace {

// The reader reports the faults it meets (and recovers from) through one process-wide function;
// each thread counts those of the document it is reading.
thread_local int* t_erroriPdf = nullptr;

void erroreDalLettore(const QString& messaggio, const QVariant&)
{
    if (t_erroriPdf)
        ++*t_erroriPdf;
    qDebug().noquote() << messaggio;
}

struct ContaErrori {
    explicit ContaErrori(int* errori)
    {
        static const bool installata = [] {
            Poppler::setDebugErrorFunction(&erroreDalLettore, QVariant());
            return true;
        }();
        Q_UNUSED(installata);
        t_erroriPdf = errori;
    }
    ~ContaErrori() { t_erroriPdf = nullptr; }
    ContaErrori(const ContaErrori&) = delete;
    ContaErrori& operator=(const ContaErrori&) = delete;
};

int leggi(const QByteArray& bytes, QVector<QVector<DistintaParola>>& pagine, int& errori)
{
    ContaErrori conta(&errori);
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(bytes);
    if (!doc)
        return OrventoPdfNonValido;
    if (doc->isLocked())
        return OrventoPdfProtetto;
    const int n = doc->numPages();
    pagine.reserve(n);
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<Poppler::Page> page = doc->page(i);
        if (!page) {
            pagine.append(QVector<DistintaParola>());
            continue;
        }
        const auto boxes = page->textList();
        QHash<const Poppler::TextBox*, int> indici;
        for (int k = 0; k < int(boxes.size()); ++k)
            indici.insert(boxes[k].get(), k);
        QVector<DistintaParola> parole;
        parole.reserve(int(boxes.size()));
        for (const auto& box : boxes)
            parole.append({box->text(), box->boundingBox(), indici.value(box->nextWord(), -1)});
        pagine.append(std::move(parole));
    }
    return OrventoPdfLetto;
}

} // namespace

extern "C" {

ORVENTO_LETTORE_PDF_API int orvento_lettore_pdf_versione(void)
{
    return ORVENTO_LETTORE_PDF_VERSIONE;
}

ORVENTO_LETTORE_PDF_API int orvento_lettore_pdf_leggi(const QByteArray* bytes,
                                                      QVector<QVector<DistintaParola>>* pagine,
                                                      int* erroriRecuperati)
{
    *erroriRecuperati = 0;
    pagine->clear();
    try {
        return leggi(*bytes, *pagine, *erroriRecuperati);
    } catch (...) {
        // Nothing thrown crosses into the application.
        pagine->clear();
        return OrventoPdfGuasto;
    }
}

} // extern "C"
