#pragma once
// Reading of a team list (distinta): the federation's PDF form, read by the positions of its words,
// or a text/CSV file read line by line. Touches no database and keeps no state.

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QVector>

#include <optional>

struct DistintaGiocatore {
    std::optional<QString> numero;
    QString nome;
    std::optional<QString> indicatore;
    std::optional<QString> dataNascita;
    std::optional<QString> matricola;
};

struct DistintaTesserato {
    QString ruolo;
    QString nome;
    QString matricola;
};

struct DistintaDati {
    std::optional<QString> tipoFile;
    std::optional<QString> riferimento;
    std::optional<QString> numeroGara;
    std::optional<QString> codiceSocieta;
    std::optional<QString> nomeSocieta;
    QVector<DistintaGiocatore> giocatori;
    QVector<DistintaTesserato> tesserati;
    // Said to the scorer with the list (a damaged PDF read only in part); empty when all went well.
    QString avviso;
};

// What the PDF text extractor gives: words with their boxes (page units, y growing downwards),
// grouped into lines.
struct DistintaParola {
    QString testo;
    QRectF box;
    // Index, in the same page's list, of the next word of the extractor's own line; -1 at the
    // line's end.
    int successiva = -1;
};

struct DistintaRiga {
    QString testo;
    QRectF box;
    QVector<DistintaParola> parole;
};

using DistintaPagina = QVector<DistintaRiga>;

// The outcome of reading a PDF: the data, or the reader's error text.
struct DistintaEsito {
    std::optional<DistintaDati> dati;
    QString errore;
    bool ok() const { return dati.has_value(); }
};

class DistintaParser {
public:
    // Reads a PDF on a worker thread; the future never throws, failures come back in `errore`.
    static QFuture<DistintaEsito> parsePdf(const QByteArray& bytes);
    // The same reading, on the calling thread.
    static DistintaEsito parsePdfSync(const QByteArray& bytes);
    // Reads the decoded text of a text or CSV file.
    static DistintaDati parseText(const QString& text);
    // Decodes and reads the bytes of a text or CSV file on a worker thread; a file larger than
    // `kMaxTesto` is refused with its message in `errore`.
    static QFuture<DistintaEsito> parseTextAsync(const QByteArray& bytes);
    static DistintaEsito parseTextBytes(const QByteArray& bytes);
    static constexpr qsizetype kMaxTesto = 4 * 1024 * 1024;

    // The geometric core, free of the PDF library: pages of positioned lines to data.
    static DistintaDati parsePagine(const QVector<DistintaPagina>& pagine);
    // Groups the words of one page into lines: words whose vertical centres are close share a
    // line, ordered left to right; lines are ordered top to bottom.
    static DistintaPagina raggruppaRighe(QVector<DistintaParola> parole);
    // The extractor's own lines: each chain of words (`successiva`), cut where the gap between
    // two words is wider than twice the text height, so that columns printed side by side stay
    // apart. Lines keep the extractor's order.
    static DistintaPagina righeDaCatene(const QVector<DistintaParola>& parole);

    // UTF-16 when the bytes open with its byte-order mark; else strict UTF-8, or Latin-1 (one character per byte) when the bytes are not valid UTF-8.
    static QString decodificaTesto(const QByteArray& bytes);
    // Every Unicode space (PDF text carries U+00A0) becomes a plain blank.
    static QString normalizzaSpazi(QString text);

    // Role code of the list -> pattern, in the order officials are searched.
    static const QVector<QPair<QString, QString>>& ruoliPatterns();
    static bool isHeaderWord(const QString& text);
    static bool isPlayerName(const QString& text);

    struct PosText {
        QString text;
        double x = 0;
        double y = 0;
    };
    using Metadati = QMap<QString, std::optional<QString>>;

    static std::optional<QString> detectTipoFile(const QVector<PosText>& lines);
    static Metadati extractMetadataFromLines(const QVector<PosText>& lines);
    static Metadati extractMetadata(const QString& text);
    static QVector<DistintaGiocatore> extractGiocatoriFromPositioned(const QVector<PosText>& words);
    static QVector<QVector<PosText>> groupByY(const QVector<PosText>& words);
    static QVector<DistintaGiocatore> extractGiocatoriFallback(const QString& text);
    static QVector<DistintaTesserato> extractTesseratiFromLines(const QVector<PosText>& lines);

private:
    static DistintaDati fromLinesAndWords(const QVector<PosText>& lines, const QVector<PosText>& words);
};
