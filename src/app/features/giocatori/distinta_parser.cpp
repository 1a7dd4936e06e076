#include "features/giocatori/distinta_parser.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using PosText = DistintaParser::PosText;
using Rx = QRegularExpression;

// Pages are stacked in one plane: each page is taken to be less than this high.
constexpr double kAltezzaPagina = 2000.0;


QString codiceDaCifre(const QRegularExpressionMatch& m)
{
    QString c;
    for (int i = 1; i <= 9; ++i)
        c += m.captured(i);
    return c.left(2) + QLatin1Char('.') + c.mid(2, 3) + QLatin1Char('.') + c.mid(5, 4);
}

bool startsWithCognome(const QString& t)
{
    return t.startsWith(QLatin1String("Cognome"));
}

// Typeset PDFs carry ligatures as single characters ("Qualiﬁca"); the labels are matched on
// plain letters.
QString espandiLegature(QString text)
{
    static const char* const legature[] = { "ff", "fi", "fl", "ffi", "ffl", "st", "st" };
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= 0xFB00 && u <= 0xFB06) {
            const QString plain = QLatin1String(legature[u - 0xFB00]);
            text.replace(i, 1, plain);
            i += plain.size() - 1;
        }
    }
    return text;
}

} // namespace

QString DistintaParser::normalizzaSpazi(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x202F || u == 0x205F
            || u == 0x3000 || u == 0xFEFF)
            c = QLatin1Char(' ');
    }
    return text;
}

QString DistintaParser::decodificaTesto(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    // A byte-order mark is not part of the content.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

const QVector<QPair<QString, QString>>& DistintaParser::ruoliPatterns()
{
    static const QVector<QPair<QString, QString>> ruoli = {
        { QStringLiteral("D"), QStringLiteral("Dirigente") },
        { QStringLiteral("SC"), QStringLiteral("Smart\\s+Coach") },
        { QStringLiteral("1A"), QStringLiteral("1[°º]\\s*Allenatore") },
        { QStringLiteral("2A"), QStringLiteral("2[°º]\\s*Allenatore") },
        { QStringLiteral("AP"), QStringLiteral("All\\.\\s*Praticante") },
        { QStringLiteral("M"), QStringLiteral("Medico\\s+Sociale") },
        { QStringLiteral("FT"), QStringLiteral("Fisioterapista") },
        { QStringLiteral("AA"), QStringLiteral("Arbitro\\s+Associato") },
        { QStringLiteral("SP"), QStringLiteral("Segnapunti") },
    };
    return ruoli;
}

bool DistintaParser::isHeaderWord(const QString& text)
{
    static const QSet<QString> parole = {
        QStringLiteral("Cognome"), QStringLiteral("Nome"), QStringLiteral("Cognome e Nome"),
        QStringLiteral("Data"), QStringLiteral("Nascita"), QStringLiteral("Data Nascita"),
        QStringLiteral("Matricola"), QStringLiteral("Documento"), QStringLiteral("CAT"), QStringLiteral("CER"),
        QStringLiteral("OV"), QStringLiteral("PC"), QStringLiteral("CAT CER"), QStringLiteral("CAT CER OV"),
        QStringLiteral("CAT CER OV PC"), QStringLiteral("Documento ID"), QStringLiteral("Tessera CALVORA"),
        QStringLiteral("ELENCO"), QStringLiteral("PARTECIPANTI"), QStringLiteral("ALLA"), QStringLiteral("GARA"),
        QStringLiteral("MODULO"), QStringLiteral("DENOMINAZIONE"), QStringLiteral("DELLA"),
        QStringLiteral("SOCIETA"), QStringLiteral("CODICE"), QStringLiteral("AFFILIAZIONE"),
        QStringLiteral("Qualifica"), QStringLiteral("Firma"), QStringLiteral("Dirigente"),
        QStringLiteral("Allenatore"), QStringLiteral("Praticante"),
    };
    if (parole.contains(text))
        return true;
    const QString up = text.toUpper();
    return up.contains(QLatin1String("COGNOME")) || up.contains(QLatin1String("NASCITA"))
        || up.contains(QLatin1String("MATRICOLA")) || up.contains(QLatin1String("DOCUMENTO"));
}

bool DistintaParser::isPlayerName(const QString& text)
{
    static const Rx rx(QStringLiteral("^[A-ZÀÈÉÌÒÙÇ'][A-ZÀÈÉÌÒÙÇ' ]+$"));
    return text.size() >= 3 && rx.match(text).hasMatch();
}

std::optional<QString> DistintaParser::detectTipoFile(const QVector<PosText>& lines)
{
    for (const PosText& l : lines) {
        if (l.text.trimmed().toUpper().contains(QLatin1String("CAMP3")))
            return QStringLiteral("CAMP3");
    }
    return std::nullopt;
}

DistintaParser::Metadati DistintaParser::extractMetadataFromLines(const QVector<PosText>& lines)
{
    static const Rx rxGara(QStringLiteral("GARA\\s+N[°Â.º*]*.?\\s*(\\d+)"), Rx::CaseInsensitiveOption);
    static const Rx rxNome(QStringLiteral("^[A-ZÀÈÉÌÒÙ ]"));
    static const Rx rxCodice(
        QStringLiteral("^(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)"));
    static const Rx rxRif(QStringLiteral("(?:modello|elenco)\\s+numero\\s+(\\d+)"), Rx::CaseInsensitiveOption);
    static const Rx rxRifNext(QStringLiteral("^(\\d{5,})"));

    std::optional<QString> numeroGara, nomeSocieta, codiceSocieta, riferimento;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].text.trimmed();
        if (!numeroGara) {
            const auto m = rxGara.match(line);
            if (m.hasMatch())
                numeroGara = m.captured(1);
        }
        if (!nomeSocieta && line.contains(QLatin1String("DENOMINAZIONE")) && line.contains(QLatin1String("SOCIETA"))) {
            for (int j = i + 1; j <= i + 3 && j < lines.size(); ++j) {
                const QString next = lines[j].text.trimmed();
                if (next.isEmpty() || next.contains(QLatin1String("CODICE")) || next.contains(QLatin1String("AFFILIAZIONE")))
                    continue;
                if (rxNome.match(next).hasMatch()) {
                    nomeSocieta = next;
                    break;
                }
            }
        }
        if (!codiceSocieta) {
            const auto m = rxCodice.match(line);
            if (m.hasMatch())
                codiceSocieta = codiceDaCifre(m);
        }
        if (!riferimento) {
            const auto m = rxRif.match(line);
            if (m.hasMatch()) {
                riferimento = m.captured(1);
            } else if (line.contains(QLatin1String("elenco")) && line.contains(QLatin1String("numero"))
                       && i + 1 < lines.size()) {
                const auto n = rxRifNext.match(lines[i + 1].text.trimmed());
                if (n.hasMatch())
                    riferimento = n.captured(1);
            }
        }
    }
    return { { QStringLiteral("numeroGara"), numeroGara },
             { QStringLiteral("nomeSocieta"), nomeSocieta },
             { QStringLiteral("codiceSocieta"), codiceSocieta },
             { QStringLiteral("riferimento"), riferimento } };
}

DistintaParser::Metadati DistintaParser::extractMetadata(const QString& text)
{
    static const Rx rxGara(QStringLiteral("GARA\\s+N[°.]?\\s*(\\d+)"), Rx::CaseInsensitiveOption);
    static const Rx rxNome(QStringLiteral("DENOMINAZIONE DELLA SOCIETA['\u2019]?\\s*\\n+\\s*(.+)"),
                           Rx::CaseInsensitiveOption);
    static const Rx rxCodice(
        QStringLiteral("(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)"));
    static const Rx rxRif(QStringLiteral("elenco\\s+numero\\s+(\\d+)"), Rx::CaseInsensitiveOption);

    std::optional<QString> numeroGara, nomeSocieta, codiceSocieta, riferimento;
    if (const auto m = rxGara.match(text); m.hasMatch())
        numeroGara = m.captured(1);
    if (const auto m = rxNome.match(text); m.hasMatch()) {
        // `.` stops at a line feed but not at a carriage return; the trim takes that away.
        QString nome = m.captured(1).trimmed();
        const int codice = nome.indexOf(QLatin1String("CODICE"));
        if (codice >= 0)
            nome = nome.left(codice).trimmed();
        nomeSocieta = nome;
    }
    if (const auto m = rxCodice.match(text); m.hasMatch())
        codiceSocieta = codiceDaCifre(m);
    if (const auto m = rxRif.match(text); m.hasMatch())
        riferimento = m.captured(1);
    return { { QStringLiteral("numeroGara"), numeroGara },
             { QStringLiteral("nomeSocieta"), nomeSocieta },
             { QStringLiteral("codiceSocieta"), codiceSocieta },
             { QStringLiteral("riferimento"), riferimento } };
}

QVector<QVector<PosText>> DistintaParser::groupByY(const QVector<PosText>& words)
{
    QVector<PosText> sorted = words;
    std::stable_sort(sorted.begin(), sorted.end(), [](const PosText& a, const PosText& b) { return a.y < b.y; });
    QVector<QVector<PosText>> rows;
    double anchorY = 0;
    for (const PosText& w : sorted) {
        if (rows.isEmpty() || std::abs(w.y - anchorY) > 4.0) {
            rows.append({ w });
            anchorY = w.y;
        } else {
            rows.last().append(w);
        }
    }
    for (auto& row : rows)
        std::stable_sort(row.begin(), row.end(), [](const PosText& a, const PosText& b) { return a.x < b.x; });
    return rows;
}

QVector<DistintaGiocatore> DistintaParser::extractGiocatoriFromPositioned(const QVector<PosText>& words)
{
    static const Rx rxData(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    static const Rx rxMatricola(QStringLiteral("^\\d{5,8}$"));
    static const Rx rxIndicatore(QStringLiteral("^[KL]\\d?$|^KL\\d$"));
    static const Rx rxNumero(QStringLiteral("^\\d{1,2}$"));
    constexpr double inf = std::numeric_limits<double>::infinity();

    if (words.isEmpty())
        return {};
    const auto head = std::find_if(words.begin(), words.end(), [](const PosText& w) { return startsWithCognome(w.text); });
    if (head == words.end())
        return {};
    const double hx = head->x;
    const double hy = head->y;

    double ey = inf;
    for (const PosText& w : words) {
        if (w.y > hy + 20
            && (w.text == QLatin1String("Qualifica") || w.text.startsWith(QLatin1String("Dirigente"))
                || w.text.startsWith(QLatin1String("Firma del")))) {
            ey = w.y;
            break;
        }
    }
    QVector<PosText> table;
    for (const PosText& w : words) {
        if (w.y > hy + 5 && w.y < ey - 5)
            table.append(w);
    }
    if (table.isEmpty())
        return {};
    const auto rows = groupByY(table);

    double dx = inf;
    bool dxFound = false;
    for (const PosText& w : words) {
        if (std::abs(w.y - hy) < 10
            && (w.text == QLatin1String("Data") || w.text == QLatin1String("Nascita")
                || w.text.contains(QLatin1String("Nascita")))) {
            dx = w.x;
            dxFound = true;
            break;
        }
    }
    if (!dxFound) {
        for (const PosText& w : table) {
            if (rxData.match(w.text).hasMatch()) {
                dx = w.x;
                break;
            }
        }
    }

    QVector<DistintaGiocatore> righe;
    for (const auto& row : rows) {
        DistintaGiocatore g;
        QStringList nome;
        for (const PosText& w : row) {
            const QString& t = w.text;
            if (rxData.match(t).hasMatch())
                g.dataNascita = t;
            else if (rxMatricola.match(t).hasMatch() && w.x > hx + 50)
                g.matricola = t;
            else if (rxIndicatore.match(t).hasMatch())
                g.indicatore = t;
            else if (rxNumero.match(t).hasMatch() && w.x < hx)
                g.numero = t;
            else if (t.size() < 3)
                continue;
            else if (isPlayerName(t) && hx - 10 <= w.x && w.x < dx - 10)
                nome << t;
        }
        if (nome.isEmpty())
            continue;
        g.nome = nome.join(QLatin1Char(' '));
        if (isHeaderWord(g.nome))
            continue;
        righe.append(g);
    }

    // A name wrapped onto a second row comes as a row with a name only.
    QVector<DistintaGiocatore> out;
    for (const DistintaGiocatore& g : righe) {
        if (!g.numero && !g.dataNascita && !g.matricola && !out.isEmpty()) {
            DistintaGiocatore& last = out.last();
            QStringList parti = last.nome.split(QLatin1Char(' '));
            if (parti.size() <= 1)
                last.nome = last.nome + QLatin1Char(' ') + g.nome;
            else {
                parti.insert(1, g.nome);
                last.nome = parti.join(QLatin1Char(' '));
            }
            if (!last.indicatore)
                last.indicatore = g.indicatore;
            continue;
        }
        out.append(g);
    }
    return out;
}

QVector<DistintaGiocatore> DistintaParser::extractGiocatoriFallback(const QString& text)
{
    static const QSet<QString> skip = {
        QStringLiteral("ELENCO PARTECIPANTI"), QStringLiteral("ALLA GARA"),
        QStringLiteral("DENOMINAZIONE DELLA SOCIETA"), QStringLiteral("CODICE DI AFFILIAZIONE"),
        QStringLiteral("DATI DELLA GARA"), QStringLiteral("MODULO PER SERVIZIO"), QStringLiteral("MODULO"),
        QStringLiteral("CAMP3"), QStringLiteral("CAMPRISOC"), QStringLiteral("AI"),
    };
    static const Rx rxNome(QStringLiteral("^[A-ZÀÈÉÌÒÙ][A-ZÀÈÉÌÒÙ ]{3,}$"));
    static const Rx rxCoppia(QStringLiteral("(\\d{2}/\\d{2}/\\d{4})\\s+(\\d{5,8})"));
    auto isNome = [](const QString& s) { return rxNome.match(s).hasMatch() && !skip.contains(s); };

    QStringList nomi;
    QVector<QPair<QString, QString>> coppie;
    bool inTabella = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.contains(QLatin1String("Cognome")) && line.contains(QLatin1String("Nome"))) {
            inTabella = true;
            continue;
        }
        if (line.contains(QLatin1String("Qualifica")) || line.contains(QLatin1String("Dirigente"))
            || line.contains(QLatin1String("Firma del")))
            inTabella = false;
        const auto m = rxCoppia.match(line);
        if (m.hasMatch()) {
            coppie.append({ m.captured(1), m.captured(2) });
            const QString prima = line.left(m.capturedStart()).trimmed();
            if (isNome(prima))
                nomi << prima;
        } else if (inTabella && isNome(line) && line.size() >= 4 && !line.startsWith(QLatin1String("TORNEO"))
                   && !line.startsWith(QLatin1String("MODULO")) && !line.startsWith(QLatin1String("CAMP"))
                   && !line.contains(QLatin1String("SOCIETA")) && !line.contains(QLatin1String("SQUADRA"))
                   && !line.contains(QLatin1String("GARA"))) {
            nomi << line;
        }
    }
    QVector<DistintaGiocatore> out;
    for (int k = 0; k < nomi.size(); ++k) {
        DistintaGiocatore g;
        g.nome = nomi[k];
        if (k < coppie.size()) {
            g.dataNascita = coppie[k].first;
            g.matricola = coppie[k].second;
        }
        out.append(g);
    }
    return out;
}

QVector<DistintaTesserato> DistintaParser::extractTesseratiFromLines(const QVector<PosText>& lines)
{
    static const Rx rxNumero(QStringLiteral("\\b(\\d{4,8})\\b"));
    static const Rx rxNome(QStringLiteral("^[A-ZÀÈÉÌÒÙÇ][A-ZÀÈÉÌÒÙÇ ]+$"));
    static const QVector<Rx> patterns = [] {
        QVector<Rx> v;
        for (const auto& [codice, pattern] : ruoliPatterns())
            v.append(Rx(pattern, Rx::CaseInsensitiveOption));
        return v;
    }();

    QVector<DistintaTesserato> out;
    const auto& ruoli = ruoliPatterns();
    for (int r = 0; r < ruoli.size(); ++r) {
        int label = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (patterns[r].match(lines[i].text).hasMatch()) {
                label = i;
                break;
            }
        }
        if (label < 0)
            continue;
        for (int j = label + 1; j <= label + 4 && j < lines.size(); ++j) {
            if (std::abs(lines[j].y - lines[label].y) > 15)
                continue;
            const QString line = lines[j].text.trimmed();
            const auto m = rxNumero.match(line);
            if (!m.hasMatch())
                continue;
            const QString nome = line.left(m.capturedStart()).trimmed();
            if (nome.size() < 4 || !rxNome.match(nome).hasMatch())
                continue;
            out.append({ ruoli[r].first, nome, m.captured(1) });
            break;
        }
    }
    return out;
}

DistintaDati DistintaParser::fromLinesAndWords(const QVector<PosText>& lines, const QVector<PosText>& words)
{
    DistintaDati d;
    d.tipoFile = detectTipoFile(lines);
    const Metadati meta = extractMetadataFromLines(lines);
    d.numeroGara = meta.value(QStringLiteral("numeroGara"));
    d.nomeSocieta = meta.value(QStringLiteral("nomeSocieta"));
    d.codiceSocieta = meta.value(QStringLiteral("codiceSocieta"));
    d.riferimento = meta.value(QStringLiteral("riferimento"));
    d.giocatori = extractGiocatoriFromPositioned(words);
    if (d.giocatori.isEmpty()) {
        QStringList testi;
        for (const PosText& l : lines)
            testi << l.text;
        d.giocatori = extractGiocatoriFallback(testi.join(QLatin1Char('\n')));
    }
    d.tesserati = extractTesseratiFromLines(lines);
    return d;
}

DistintaDati DistintaParser::parsePagine(const QVector<DistintaPagina>& pagine)
{
    QVector<PosText> lines;
    QVector<PosText> words;
    for (int i = 0; i < pagine.size(); ++i) {
        const double offset = i * kAltezzaPagina;
        for (const DistintaRiga& riga : pagine[i]) {
            const QString t = espandiLegature(normalizzaSpazi(riga.testo)).trimmed();
            if (!t.isEmpty())
                lines.append({ t, riga.box.left(), riga.box.top() + offset });
            for (const DistintaParola& p : riga.parole) {
                const QString w = espandiLegature(normalizzaSpazi(p.testo)).trimmed();
                if (!w.isEmpty())
                    words.append({ w, p.box.left(), p.box.top() + offset });
            }
        }
    }
    return fromLinesAndWords(lines, words);
}

DistintaPagina DistintaParser::raggruppaRighe(QVector<DistintaParola> parole)
{
    std::stable_sort(parole.begin(), parole.end(), [](const DistintaParola& a, const DistintaParola& b) {
        return a.box.center().y() < b.box.center().y();
    });
    // A word belongs to a line when its vertical centre lies within half the height of the
    // line's first word (or of itself, when taller) from that word's centre.
    DistintaPagina righe;
    for (const DistintaParola& p : parole) {
        bool placed = false;
        if (!righe.isEmpty()) {
            const QRectF& anchor = righe.last().parole.first().box;
            const double tol = 0.5 * std::max(anchor.height(), p.box.height());
            if (std::abs(p.box.center().y() - anchor.center().y()) <= tol) {
                righe.last().parole.append(p);
                placed = true;
            }
        }
        if (!placed)
            righe.append(DistintaRiga { QString(), QRectF(), { p } });
    }
    for (DistintaRiga& r : righe) {
        std::stable_sort(r.parole.begin(), r.parole.end(),
                         [](const DistintaParola& a, const DistintaParola& b) { return a.box.left() < b.box.left(); });
        QStringList testi;
        QRectF box;
        for (const DistintaParola& p : r.parole) {
            testi << p.testo;
            box = box.isNull() ? p.box : box.united(p.box);
        }
        r.testo = testi.join(QLatin1Char(' '));
        r.box = box;
    }
    std::stable_sort(righe.begin(), righe.end(),
                     [](const DistintaRiga& a, const DistintaRiga& b) { return a.box.top() < b.box.top(); });
    return righe;
}

DistintaEsito DistintaParser::parsePdfSync(const QByteArray& bytes)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(bytes);
    if (!doc)
        return { std::nullopt, QStringLiteral("il file non è un documento PDF valido") };
    if (doc->isLocked())
        return { std::nullopt, QStringLiteral("il documento PDF è protetto da password") };
    QVector<DistintaPagina> pagine;
    const int n = doc->numPages();
    for (int i = 0; i < n; ++i) {
        std::unique_ptr<Poppler::Page> page = doc->page(i);
        if (!page) {
            pagine.append(DistintaPagina());
            continue;
        }
        QVector<DistintaParola> parole;
        for (const auto& box : page->textList())
            parole.append({ box->text(), box->boundingBox() });
        pagine.append(raggruppaRighe(std::move(parole)));
    }
    return { parsePagine(pagine), QString() };
}

QFuture<DistintaEsito> DistintaParser::parsePdf(const QByteArray& bytes)
{
    return QtConcurrent::run([bytes]() {
        try {
            return parsePdfSync(bytes);
        } catch (const std::exception& e) {
            return DistintaEsito { std::nullopt, QString::fromLocal8Bit(e.what()) };
        } catch (...) {
            return DistintaEsito { std::nullopt, QStringLiteral("errore sconosciuto del lettore PDF") };
        }
    });
}

DistintaDati DistintaParser::parseText(const QString& input)
{
    const QString text = normalizzaSpazi(input);
    DistintaDati d;
    const Metadati meta = extractMetadata(text);
    d.numeroGara = meta.value(QStringLiteral("numeroGara"));
    d.nomeSocieta = meta.value(QStringLiteral("nomeSocieta"));
    d.codiceSocieta = meta.value(QStringLiteral("codiceSocieta"));
    d.riferimento = meta.value(QStringLiteral("riferimento"));
    d.giocatori = extractGiocatoriFallback(text);
    // Lines of a text file are placed 5 units apart, so that the three lines after an official's
    // label fall within the window in which its name and number are looked for (in a PDF that
    // window covers the next printed line or two).
    QVector<PosText> lines;
    const QStringList raw = text.split(QLatin1Char('\n'));
    for (int i = 0; i < raw.size(); ++i) {
        const QString t = raw[i].trimmed();
        if (!t.isEmpty())
            lines.append({ t, 0, i * 5.0 });
    }
    d.tesserati = extractTesseratiFromLines(lines);
    return d;
}
