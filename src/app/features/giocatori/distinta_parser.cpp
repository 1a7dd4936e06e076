/*
 * Reads a team list from a PDF or a text file and returns its match data, players and officials.
 * For a PDF, LettorePdf gives words with boxes, righeDaCatene joins them into lines, and
 * parsePagine stacks the pages in one plane before fromLinesAndWords extracts the fields by
 * position. For text, the bytes are decoded and read either as delimited records or as plain
 * lines, and the lines get artificial positions so that both paths share the search for officials.
 * A field that is not found stays without a value instead of failing the whole document. The
 * functions share only constant tables and patterns, so the asynchronous entry points can run them
 * on pool threads.
 */
#include "features/giocatori/distinta_parser.h"

#include "features/giocatori/lettore_pdf.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>


#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using PosText = DistintaParser::PosText;
using Rx = QRegularExpression;

// Pages are stacked in one plane: each page is taken to be less than this high.
constexpr double kAltezzaPagina = 2000.0;


// Joins the nine captured digits and groups them two, three and four: 0 1 2 3 4 5 6 7 8 becomes
// "01.234.5678". The pattern passed in must have nine groups.
QString codiceDaCifre(const QRegularExpressionMatch& m)
{
    QString c;
    for (int i = 1; i <= 9; ++i)
        c += m.captured(i);
    return c.left(2) + QLatin1Char('.') + c.mid(2, 3) + QLatin1Char('.') + c.mid(5, 4);
}

// Names are compared with those of the database, written with the plain apostrophe.
void apostrofiSemplici(DistintaDati& d)
{
    for (DistintaGiocatore& g : d.giocatori)
        g.nome.replace(QChar(0x2019), QLatin1Char('\''));
    for (DistintaTesserato& t : d.tesserati)
        t.nome.replace(QChar(0x2019), QLatin1Char('\''));
}

// The simple word shapes of the players' table, tested without a regular expression: a long
// list has hundreds of thousands of words.
bool soloCifre(const QString& t, qsizetype min, qsizetype max)
{
    // Both limits are included, and the length test comes first so that most words are rejected
    // without looking at their characters.
    if (t.size() < min || t.size() > max)
        return false;
    // Accepts the digits 0 to 9 only; QChar::isDigit would also take digits of other scripts.
    return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// dd/mm/yyyy
bool eData(const QString& t)
{
    // Tests the shape, not the calendar: 99/99/9999 passes. The length test must come first, as it
    // makes the fixed positions below valid.
    if (t.size() != 10 || t.at(2) != QLatin1Char('/') || t.at(5) != QLatin1Char('/'))
        return false;
    for (int i : { 0, 1, 3, 4, 6, 7, 8, 9 }) {
        if (t.at(i) < QLatin1Char('0') || t.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

// K, L, K1, L2, KL1: the marks "^[KL]\d?$|^KL\d$".
bool eIndicatore(const QString& t)
{
    auto cifra = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const bool kl = !t.isEmpty() && (t.at(0) == QLatin1Char('K') || t.at(0) == QLatin1Char('L'));
    if (t.size() == 1)
        return kl;
    if (t.size() == 2)
        return kl && cifra(t.at(1));
    return t.size() == 3 && t.at(0) == QLatin1Char('K') && t.at(1) == QLatin1Char('L') && cifra(t.at(2));
}

bool contieneSocieta(const QString& t)
{
    // Both spellings are searched because the accent may be missing; the comparison is
    // case-sensitive.
    return t.contains(QLatin1String("SOCIETA")) || t.contains(QStringLiteral("SOCIETÀ"));
}

bool startsWithCognome(const QString& t)
{
    return t.startsWith(QLatin1String("Cognome"));
}

// Typeset PDFs carry ligatures as single characters ("Qualiﬁca"); the labels are matched on
// plain letters.
QString espandiLegature(QString text)
{
    // Indexed by the distance from U+FB00, so the order must follow the code points. The last two
    // characters are two forms of the same pair of letters.
    static const char* const legature[] = { "ff", "fi", "fl", "ffi", "ffl", "st", "st" };
    for (int i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u >= 0xFB00 && u <= 0xFB06) {
            const QString plain = QLatin1String(legature[u - 0xFB00]);
            text.replace(i, 1, plain);
            // Steps over the letters just inserted: "ffi" replaces one character with three, so
            // the index moves two further and the loop adds the last step.
            i += plain.size() - 1;
        }
    }
    return text;
}

} // namespace

// Brings text from any source to one form before matching: unusual spaces become plain ones,
// control characters go away and accents are composed. The line breaks stay, since parseText
// splits on them afterwards.
QString DistintaParser::normalizzaSpazi(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == 0x00A0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x202F || u == 0x205F
            || u == 0x3000 || u == 0xFEFF)
            c = QLatin1Char(' ');
    }
    // Stray control characters (a NUL in a name) are not text; accented letters written as a
    // letter and a combining mark become one letter.
    text.removeIf([](QChar c) {
        // Tab, line feed and carriage return are kept because they separate words and lines.
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\n' && u != u'\t' && u != u'\r') || u == 0x7F;
    });
    // Combining marks start at U+0300, so text below that needs no composing and skips the cost.
    // Composing matters because a letter followed by a separate mark would fail the name patterns,
    // which accept letters and not marks.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x0300; }))
        return text.normalized(QString::NormalizationForm_C);
    return text;
}

QString DistintaParser::decodificaTesto(const QByteArray& bytes)
{
    // Spreadsheets save "Unicode text" as UTF-16 with its byte-order mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The two bytes of the mark choose the byte order and are then left out of the decoding.
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        QString text = utf16.decode(bytes.mid(2));
        return text;
    }
    // Stateless decoding makes a sequence cut off at the end count as an error, instead of being
    // held back for a next block that will not come.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // The conversion happens when the result is assigned to the QString, so the error state is
    // meaningful only after that line. Latin-1 gives every byte a character, so this second
    // reading cannot fail.
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    // A byte-order mark is not part of the content.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Pairs each list code with the pattern of its printed label. The order is shared:
// extractTesseratiFromLines pairs its keywords with these entries by index and returns the
// officials in this order, so a new entry needs a keyword at the same place.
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
    // The exact words are tried first; the substring test below then catches longer or capitalised
    // headings such as "COGNOME E NOME".
    if (parole.contains(text))
        return true;
    const QString up = text.toUpper();
    return up.contains(QLatin1String("COGNOME")) || up.contains(QLatin1String("NASCITA"))
        || up.contains(QLatin1String("MATRICOLA")) || up.contains(QLatin1String("DOCUMENTO"));
}

bool DistintaParser::isPlayerName(const QString& text)
{
    // Accepts capitals of any script, with accents, plus both apostrophes and spaces. The pattern
    // alone would accept two characters; the length test raises the minimum to three.
    static const Rx rx(QStringLiteral("^[\\p{Lu}'\u2019][\\p{Lu}'\u2019 ]+$"));
    return text.size() >= 3 && rx.match(text).hasMatch();
}

std::optional<QString> DistintaParser::detectTipoFile(const QVector<PosText>& lines)
{
    for (const PosText& l : lines) {
        if (l.text.contains(QLatin1String("CAMP3"), Qt::CaseInsensitive))
            return QStringLiteral("CAMP3");
    }
    return std::nullopt;
}

// Walks the lines once and keeps the first match for each field. The returned map holds all four
// keys, with no value for the fields that were not found.
DistintaParser::Metadati DistintaParser::extractMetadataFromLines(const QVector<PosText>& lines)
{
    // One stray character may stand between the sign and the number ("N°:"), never a digit of
    // the number itself.
    static const Rx rxGara(QStringLiteral("GARA\\s+N[°Â.º*]*[^\\d\\s]?\\s*(\\d+)"), Rx::CaseInsensitiveOption);
    static const Rx rxNome(QStringLiteral("^[\\p{Lu} ]"));
    static const Rx rxCodiceDopo(
        QStringLiteral("AFFILIAZIONE\\D*?(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)"));
    static const Rx rxCodice(
        QStringLiteral("^(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)\\s+(\\d)"));
    static const Rx rxRif(QStringLiteral("(?:modello|elenco)\\s+numero\\s+(\\d+)"), Rx::CaseInsensitiveOption);
    static const Rx rxRifNext(QStringLiteral("^(\\d{5,})"));

    std::optional<QString> numeroGara, nomeSocieta, codiceSocieta, riferimento;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].text.trimmed();
        if (!numeroGara) {
            // The plain text search spares most lines the cost of the regular expression; an empty
            // match object then answers that there is no match.
            const auto m = line.contains(QLatin1String("GARA"), Qt::CaseInsensitive) ? rxGara.match(line)
                                                                                     : QRegularExpressionMatch();
            if (m.hasMatch())
                numeroGara = m.captured(1);
        }
        if (!nomeSocieta && line.contains(QLatin1String("DENOMINAZIONE")) && contieneSocieta(line)) {
            // The club's name is printed below its label. Up to three lines are examined; blank
            // lines and those with the code's label are passed over but still use up one of the
            // three.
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
            // The code stands on a line of its own, or to the right of its label.
            QRegularExpressionMatch m;
            // The pattern is anchored at a digit, so other lines can be rejected by their first
            // character.
            if (!line.isEmpty() && line.at(0).isDigit())
                m = rxCodice.match(line);
            // Here label and digits share a line, so the nine digits are looked for after the word
            // AFFILIAZIONE.
            if (!m.hasMatch() && line.contains(QLatin1String("AFFILIAZIONE")))
                m = rxCodiceDopo.match(line);
            if (m.hasMatch())
                codiceSocieta = codiceDaCifre(m);
        }
        if (!riferimento) {
            const auto m = line.contains(QLatin1String("numero"), Qt::CaseInsensitive) ? rxRif.match(line)
                                                                                       : QRegularExpressionMatch();
            if (m.hasMatch()) {
                riferimento = m.captured(1);
            } else if (line.contains(QLatin1String("elenco")) && line.contains(QLatin1String("numero"))
                       && i + 1 < lines.size()) {
                // When the number falls on the line after "elenco ... numero", it must start that
                // line and have at least five digits; a shorter number there is not taken.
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

// The counterpart of extractMetadataFromLines for text files. It searches the whole text at once,
// so its patterns can cross line breaks, for instance from the club label to the name below it.
DistintaParser::Metadati DistintaParser::extractMetadata(const QString& text)
{
    static const Rx rxGara(QStringLiteral("GARA\\s+N[°º.]?\\s*(\\d+)"), Rx::CaseInsensitiveOption);
    static const Rx rxNome(QStringLiteral("DENOMINAZIONE DELLA SOCIET[AÀ]['\u2019]?\\s*\\n+\\s*(.+)"),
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
        // When the code's label follows the name on the same line, the name ends where that label
        // begins.
        const int codice = nome.indexOf(QLatin1String("CODICE"));
        if (codice >= 0)
            nome = nome.left(codice).trimmed();
        nomeSocieta = nome;
    }
    // Takes the first run of nine single digits separated by white space. parseText joins
    // spreadsheet cells with spaces, so a code spread over nine cells is found as well.
    if (const auto m = rxCodice.match(text); m.hasMatch())
        codiceSocieta = codiceDaCifre(m);
    if (const auto m = rxRif.match(text); m.hasMatch())
        riferimento = m.captured(1);
    return { { QStringLiteral("numeroGara"), numeroGara },
             { QStringLiteral("nomeSocieta"), nomeSocieta },
             { QStringLiteral("codiceSocieta"), codiceSocieta },
             { QStringLiteral("riferimento"), riferimento } };
}

// Groups words into rows by height, then orders each row from left to right. The input need not be
// sorted, because the work is done on a sorted copy.
QVector<QVector<PosText>> DistintaParser::groupByY(const QVector<PosText>& words)
{
    QVector<PosText> sorted = words;
    std::stable_sort(sorted.begin(), sorted.end(), [](const PosText& a, const PosText& b) { return a.y < b.y; });
    QVector<QVector<PosText>> rows;
    double anchorY = 0;
    for (const PosText& w : sorted) {
        // The distance is measured from the first word of the row, not from the previous word, so
        // a row cannot drift downwards. With heights 100, 103 and 105, the second joins the first
        // and the third starts a new row.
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

// Finds the players' table by its "Cognome" heading and reads each row by the shape and horizontal
// position of its words. An empty result means that no such table was recognised, and the caller
// then tries the text-based method.
QVector<DistintaGiocatore> DistintaParser::extractGiocatoriFromPositioned(const QVector<PosText>& words)
{
    constexpr double inf = std::numeric_limits<double>::infinity();

    if (words.isEmpty())
        return {};
    const auto head = std::find_if(words.begin(), words.end(), [](const PosText& w) { return startsWithCognome(w.text); });
    if (head == words.end())
        return {};
    // The heading's left edge separates shirt numbers from names, and its height marks the top of
    // the table.
    const double hx = head->x;
    const double hy = head->y;

    // The table ends at the first label of the officials' part more than 20 units below the
    // heading. Without one the limit stays infinite and the table runs to the end of the document.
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
        // The margin of 5 units leaves out the heading row and the row of the closing label: with
        // hy 100 and ey 500, words strictly between 105 and 495 are kept.
        if (w.y > hy + 5 && w.y < ey - 5)
            table.append(w);
    }
    if (table.isEmpty())
        return {};
    const auto rows = groupByY(table);

    // Left edge of the birth date column, which closes the name column on the right. It comes from
    // the heading row, else from the first date in the table, else it stays infinite and names
    // have no right limit.
    double dx = inf;
    bool dxFound = false;
    for (const PosText& w : words) {
        // Words within 10 units of the heading's height count as the same row, since the parts of
        // a heading may not be printed at one height.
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
            if (eData(w.text)) {
                dx = w.x;
                break;
            }
        }
    }

    QVector<DistintaGiocatore> righe;
    for (const auto& row : rows) {
        DistintaGiocatore g;
        QStringList nome;
        // Digits need a position as well as a shape. With hx 60 and dx 250, a "7" at 30 is the
        // shirt because it lies left of 60, "1234567" at 320 is the matricola because it lies
        // beyond 110, and capitals from 50 up to 240 belong to the name. Marks are tested before
        // the length check, which would otherwise drop "K" and "L1".
        for (const PosText& w : row) {
            const QString& t = w.text;
            if (eData(t))
                g.dataNascita = t;
            else if (soloCifre(t, 5, 8) && w.x > hx + 50)
                g.matricola = t;
            else if (eIndicatore(t))
                g.indicatore = t;
            else if (soloCifre(t, 1, 2) && w.x < hx)
                g.numero = t;
            else if (t.size() < 3)
                continue;
            else if (isPlayerName(t) && hx - 10 <= w.x && w.x < dx - 10)
                nome << t;
        }
        // A row without a name is dropped together with its numbers and dates; it cannot be tied
        // to a player.
        if (nome.isEmpty())
            continue;
        g.nome = nome.join(QLatin1Char(' '));
        // A heading printed again, as on a following page, can pass for a name and is removed
        // here.
        if (isHeaderWord(g.nome))
            continue;
        righe.append(g);
    }

    // A name wrapped onto a second row comes as a row with a name only: it goes after the first
    // word of the player above (ROSSI MARIO over ANTONIO gives ROSSI ANTONIO MARIO), each further
    // one again right after that first word. The pieces are kept apart and joined once, so that a
    // long run of such rows costs no more than its length.
    struct Unione {
        // An empty first word means that no wrapped row has been met for this player, so the name
        // needs no rebuilding.
        QString primo;
        QStringList inseriti; // in the order met; the latest stands first in the name
        QString resto;
    };
    QVector<DistintaGiocatore> out;
    // Runs parallel to the output list, with one entry per player at the same index; both lists
    // must grow together.
    QVector<Unione> unioni;
    for (const DistintaGiocatore& g : righe) {
        // A row counts as a continuation when it has no number, date or matricola and a player
        // stands above it. At the very start of the table such a row is kept as a player.
        if (!g.numero && !g.dataNascita && !g.matricola && !out.isEmpty()) {
            DistintaGiocatore& last = out.last();
            Unione& u = unioni.last();
            // Done at the first continuation only: the name above is split at its first space, so
            // ROSSI MARIO gives ROSSI as first word and MARIO as the rest.
            if (u.primo.isEmpty()) {
                const int spazio = last.nome.indexOf(QLatin1Char(' '));
                u.primo = spazio < 0 ? last.nome : last.nome.left(spazio);
                u.resto = spazio < 0 ? QString() : last.nome.mid(spazio + 1);
            }
            if (u.resto.isEmpty() && u.inseriti.isEmpty())
                u.resto = g.nome; // one word so far: the new name follows it
            else
                u.inseriti.append(g.nome);
            // A mark printed on the wrapped row belongs to the player above, unless that player
            // already has one.
            if (!last.indicatore)
                last.indicatore = g.indicatore;
            continue;
        }
        out.append(g);
        unioni.append(Unione());
    }
    for (int i = 0; i < out.size(); ++i) {
        const Unione& u = unioni[i];
        if (u.primo.isEmpty())
            continue;
        QStringList parti { u.primo };
        // Reverse order puts the latest piece right after the first word: ROSSI MARIO followed by
        // ANTONIO and then LUCA becomes ROSSI LUCA ANTONIO MARIO.
        for (auto it = u.inseriti.crbegin(); it != u.inseriti.crend(); ++it)
            parti << *it;
        if (!u.resto.isEmpty())
            parti << u.resto;
        out[i].nome = parti.join(QLatin1Char(' '));
    }
    return out;
}

// Reads players from lines of text without positions. A line may hold a name with its birth date
// and matricola, or names and pairs may come in separate blocks; two lists are filled and then
// joined by index.
QVector<DistintaGiocatore> DistintaParser::extractGiocatoriFallback(const QString& text)
{
    static const QSet<QString> skip = {
        QStringLiteral("ELENCO PARTECIPANTI"), QStringLiteral("ALLA GARA"),
        QStringLiteral("DENOMINAZIONE DELLA SOCIETA"), QStringLiteral("DENOMINAZIONE DELLA SOCIETÀ"),
        QStringLiteral("CODICE DI AFFILIAZIONE"), QStringLiteral("DATI DELLA GARA"),
        QStringLiteral("MODULO PER SERVIZIO"), QStringLiteral("MODULO"), QStringLiteral("CAMP3"),
        QStringLiteral("CAMPRISOC"), QStringLiteral("AI"),
    };
    // One capital and at least three more characters, so a name needs four; shorter fragments are
    // passed over.
    static const Rx rxNome(QStringLiteral("^\\p{Lu}[\\p{Lu}'\u2019 ]{3,}$"));
    static const Rx rxCoppia(QStringLiteral("(\\d{2}/\\d{2}/\\d{4})\\s+(\\d{5,8})"));
    // On a player's own line the shirt number may stand before the name and the marks after it.
    static const Rx rxNumeroMarche(QStringLiteral("^(?:(\\d{1,2})\\s+)?(.*?)(?:\\s+(KL\\d|[KL]\\d?))?$"));
    auto isNome = [](const QString& s) { return rxNome.match(s).hasMatch() && !skip.contains(s); };

    struct Nome {
        QString nome;
        std::optional<QString> numero;
        std::optional<QString> indicatore;
    };
    QVector<Nome> nomi;
    QVector<QPair<QString, QString>> coppie;
    // Limits only the names that stand alone on a line. Lines with a date and matricola are
    // recognised by their shape, inside the table or outside it.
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
            // What stands before the date is the candidate name, possibly with shirt number and
            // marks around it.
            const QString prima = line.left(m.capturedStart()).trimmed();
            if (prima.isEmpty()) {
                // Names and pairs listed in two blocks pair up by position.
                coppie.append({ m.captured(1), m.captured(2) });
                continue;
            }
            Nome n;
            // The plain name is tried first; the pattern with number and marks serves the texts
            // that are not a name as they stand.
            if (isNome(prima)) {
                n.nome = prima;
            } else {
                const auto nm = rxNumeroMarche.match(prima);
                if (nm.hasMatch() && isNome(nm.captured(2))) {
                    n.nome = nm.captured(2);
                    if (nm.hasCaptured(1) && !nm.captured(1).isEmpty())
                        n.numero = nm.captured(1);
                    if (nm.hasCaptured(3) && !nm.captured(3).isEmpty())
                        n.indicatore = nm.captured(3);
                }
            }
            // A pair whose name is not acceptable goes with it: kept alone, it would hand its
            // date and matricola to the next player, and every later one would be shifted.
            if (n.nome.isEmpty())
                continue;
            // The name pairs with this pair: names waiting without a pair are given none.
            while (coppie.size() < nomi.size())
                coppie.append({ QString(), QString() });
            nomi.append(n);
            coppie.append({ m.captured(1), m.captured(2) });
        } else if (inTabella && isNome(line) && line.size() >= 4 && !line.startsWith(QLatin1String("TORNEO"))
                   && !line.startsWith(QLatin1String("MODULO")) && !line.startsWith(QLatin1String("CAMP"))
                   && !contieneSocieta(line) && !line.contains(QLatin1String("SQUADRA"))
                   && !line.contains(QLatin1String("GARA"))) {
            // A name alone on its line has no number or marks and waits for the pair at the same
            // index.
            nomi.append({ line, std::nullopt, std::nullopt });
        }
    }
    QVector<DistintaGiocatore> out;
    for (int k = 0; k < nomi.size(); ++k) {
        DistintaGiocatore g;
        g.nome = nomi[k].nome;
        g.numero = nomi[k].numero;
        g.indicatore = nomi[k].indicatore;
        // An empty matricola marks a filler pair, and a name past the end of the pairs has none;
        // in both cases date and matricola stay without a value.
        if (k < coppie.size() && !coppie[k].second.isEmpty()) {
            g.dataNascita = coppie[k].first;
            g.matricola = coppie[k].second;
        }
        out.append(g);
    }
    return out;
}

// Finds the officials by their printed role labels, then looks for a name and number in the few
// lines after each label. It returns at most one person per role, in the order of ruoliPatterns.
QVector<DistintaTesserato> DistintaParser::extractTesseratiFromLines(const QVector<PosText>& lines)
{
    static const Rx rxNumero(QStringLiteral("\\b(\\d{4,8})\\b"));
    static const Rx rxNome(QStringLiteral("^\\p{Lu}[\\p{Lu}'\u2019 ]+$"));
    // The patterns are compiled once and keep the index of their role, which links them to the
    // keywords below.
    static const QVector<Rx> patterns = [] {
        QVector<Rx> v;
        for (const auto& [codice, pattern] : ruoliPatterns())
            v.append(Rx(pattern, Rx::CaseInsensitiveOption));
        return v;
    }();

    // A word every match of each pattern holds, checked before the pattern itself.
    static const QStringList parolaChiave = { QStringLiteral("Dirigente"), QStringLiteral("Coach"),
                                              QStringLiteral("Allenatore"), QStringLiteral("Allenatore"),
                                              QStringLiteral("Praticante"), QStringLiteral("Sociale"),
                                              QStringLiteral("Fisioterapista"), QStringLiteral("Associato"),
                                              QStringLiteral("Segnapunti") };
    Q_ASSERT(parolaChiave.size() == patterns.size());
    // Tells whether a text is the label of any role; used to detect neighbouring columns and the
    // end of an empty box.
    auto isEtichetta = [](const QString& t) {
        for (int r = 0; r < patterns.size(); ++r) {
            if (t.contains(parolaChiave[r], Qt::CaseInsensitive) && patterns[r].match(t).hasMatch())
                return true;
        }
        return false;
    };

    QVector<DistintaTesserato> out;
    const auto& ruoli = ruoliPatterns();
    for (int r = 0; r < ruoli.size(); ++r) {
        int label = -1;
        for (int i = 0; i < lines.size(); ++i) {
            // The first line that matches is taken as the label; later ones for the same role are
            // not examined.
            if (lines[i].text.contains(parolaChiave[r], Qt::CaseInsensitive) && patterns[r].match(lines[i].text).hasMatch()) {
                label = i;
                break;
            }
        }
        if (label < 0)
            continue;
        const PosText& etichetta = lines[label];
        // Labels printed side by side (two columns of officials) share their row: a line below
        // belongs to the label whose left edge is nearest to its own.
        QVector<double> colonne;
        // Other labels of the same printed row are looked for within eight lines on either side,
        // at a height difference of at most 4 units; their left edges mark the other columns.
        for (int i = std::max(0, label - 8); i < lines.size() && i <= label + 8; ++i) {
            if (i != label && std::abs(lines[i].y - etichetta.y) <= 4 && isEtichetta(lines[i].text))
                colonne.append(lines[i].x);
        }
        auto diQuestaColonna = [&](const PosText& l) {
            // With labels at 50 and 300, a line starting at 290 is 240 away from the first and 10
            // from the second, so it is left to the second. At equal distance the line stays with
            // this label.
            const double d = std::abs(l.x - etichetta.x);
            return std::none_of(colonne.begin(), colonne.end(), [&](double x) { return std::abs(l.x - x) < d; });
        };
        // The search covers the four lines after the label and 15 units of height. Lines of
        // another column are skipped but still count towards the four.
        for (int j = label + 1; j <= label + 4 && j < lines.size(); ++j) {
            if (std::abs(lines[j].y - etichetta.y) > 15 || !diQuestaColonna(lines[j]))
                continue;
            const QString line = lines[j].text.trimmed();
            // The next label below in this column: this label's box is empty.
            if (lines[j].y > etichetta.y + 4 && isEtichetta(line))
                break;
            // The first number of four to eight digits is the matricola, and the text before it
            // must be the name in capitals; a line that fails either test is passed over.
            const auto m = rxNumero.match(line);
            if (!m.hasMatch())
                continue;
            const QString nome = line.left(m.capturedStart()).trimmed();
            if (nome.size() < 4 || !rxNome.match(nome).hasMatch())
                continue;
            out.append({ ruoli[r].first, nome, m.captured(1) });
            // The first acceptable line settles the role.
            break;
        }
    }
    return out;
}

// Common end of the PDF path. Lines serve the match data and the officials, while single words
// serve the players' table, where horizontal position tells the columns apart.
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
    // When the table cannot be read by position, the same lines are joined into plain text and
    // read by their shape.
    if (d.giocatori.isEmpty()) {
        QStringList testi;
        for (const PosText& l : lines)
            testi << l.text;
        d.giocatori = extractGiocatoriFallback(testi.join(QLatin1Char('\n')));
    }
    d.tesserati = extractTesseratiFromLines(lines);
    // Comes last because the name patterns accept both apostrophes, and one pass then covers
    // players and officials whichever method found them.
    apostrofiSemplici(d);
    return d;
}

DistintaDati DistintaParser::parsePagine(const QVector<DistintaPagina>& pagine)
{
    QVector<PosText> lines;
    QVector<PosText> words;
    for (int i = 0; i < pagine.size(); ++i) {
        // Adding the page offset keeps heights increasing through the document: a word at 100 on
        // the second page gets 2100. Without it, rows at the same height on different pages would
        // merge.
        const double offset = i * kAltezzaPagina;
        for (const DistintaRiga& riga : pagine[i]) {
            // Lines and words get the same cleaning, so a label is recognised equally in both.
            // Texts that become empty are left out.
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

// Builds lines from loose words by their boxes alone, without using the links between words that
// righeDaCatene follows.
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
        // The words arrive sorted by centre, so comparing with the latest line is enough.
        if (!righe.isEmpty()) {
            const QRectF& anchor = righe.last().parole.first().box;
            // For heights 10 and 12 the tolerance is 6. The reference to the first word is read
            // before the append below, which may move the stored words.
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
            // The first box is taken as it is; later ones extend it, so the line's box covers its
            // words.
            box = box.isNull() ? p.box : box.united(p.box);
        }
        r.testo = testi.join(QLatin1Char(' '));
        r.box = box;
    }
    // Lines were formed in order of centre, while the result is ordered by top edge; the two can
    // differ when heights differ.
    std::stable_sort(righe.begin(), righe.end(),
                     [](const DistintaRiga& a, const DistintaRiga& b) { return a.box.top() < b.box.top(); });
    return righe;
}

// Builds lines by following the index each word holds of its successor. The lines keep the order
// in which their chains start in the input.
DistintaPagina DistintaParser::righeDaCatene(const QVector<DistintaParola>& parole)
{
    // Marks the words that another word points to; the unmarked ones start a chain. An index
    // outside the list ends a chain.
    QVector<bool> seguita(parole.size(), false);
    for (const DistintaParola& p : parole) {
        if (p.successiva >= 0 && p.successiva < parole.size())
            seguita[p.successiva] = true;
    }
    DistintaPagina righe;
    // Completes a line with its text and box, moves it to the result and leaves an empty one
    // behind, so the caller can go on filling the same variable. An empty line adds nothing.
    auto chiudi = [&righe](DistintaRiga& r) {
        if (r.parole.isEmpty())
            return;
        QStringList testi;
        QRectF box;
        for (const DistintaParola& p : r.parole) {
            testi << p.testo;
            box = box.isNull() ? p.box : box.united(p.box);
        }
        r.testo = testi.join(QLatin1Char(' '));
        r.box = box;
        righe.append(std::move(r));
        r = DistintaRiga();
    };
    QVector<bool> visitata(parole.size(), false);
    for (int inizio = 0; inizio < parole.size(); ++inizio) {
        if (seguita[inizio] || visitata[inizio])
            continue;
        DistintaRiga riga;
        // The visited check ends the walk where two chains meet or a link leads back, so each word
        // is used once and the loop must finish.
        for (int i = inizio; i >= 0 && i < parole.size() && !visitata[i]; i = parole[i].successiva) {
            visitata[i] = true;
            const DistintaParola& p = parole[i];
            if (!riga.parole.isEmpty()) {
                const QRectF& prima = riga.parole.last().box;
                const double altezza = std::max(prima.height(), p.box.height());
                // With a height of 10, a gap above 20, a step back of more than 10 or a centre
                // more than 5 higher or lower splits the line. The chain itself goes on, and the
                // current word opens the new line.
                const double spazio = p.box.left() - prima.right();
                // A wide gap, or a step back or to another height, starts a line of its own.
                if (spazio > 2.0 * altezza || spazio < -altezza
                    || std::abs(p.box.center().y() - prima.center().y()) > 0.5 * altezza)
                    chiudi(riga);
            }
            riga.parole.append(p);
        }
        chiudi(riga);
    }
    // A word of a cycle (never met as a chain's start) still counts, as a line of its own.
    for (int i = 0; i < parole.size(); ++i) {
        // In a closed loop each word has a predecessor, so no word of it was taken as a start
        // above.
        if (!visitata[i]) {
            DistintaRiga r { QString(), QRectF(), { parole[i] } };
            chiudi(r);
        }
    }
    return righe;
}

DistintaEsito DistintaParser::parsePdfSync(const QByteArray& bytes)
{
    LettorePdf::Esito letto = LettorePdf::leggi(bytes);
    // Without words there is nothing to parse; the reader's error text is passed on, and the
    // result holds no data.
    if (!letto.parole)
        return { std::nullopt, letto.errore };
    QVector<DistintaPagina> pagine;
    pagine.reserve(letto.parole->pagine.size());
    for (const QVector<DistintaParola>& parole : std::as_const(letto.parole->pagine))
        pagine.append(righeDaCatene(parole));
    DistintaDati dati = parsePagine(pagine);
    // A partly damaged file still gives its data, with a warning for the user instead of an error.
    if (letto.parole->erroriRecuperati > 0)
        dati.avviso = QStringLiteral("Il PDF è danneggiato ed è stato letto solo in parte: confrontare giocatori e "
                                     "tesserati con il documento originale.");
    return { std::move(dati), QString() };
}

QFuture<DistintaEsito> DistintaParser::parsePdf(const QByteArray& bytes)
{
    // The bytes are captured by value, so they outlive the caller while the pool thread works.
    // Exceptions become an error result here, so the receiver of the future has one way to learn
    // of a failure.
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

namespace {

// One record of a delimited file (quoted cells may hold the delimiter, doubled quotes and line
// breaks).
QVector<QStringList> recordCsv(const QString& text, QChar sep)
{
    // Reads character by character with one flag for being inside quotes; there the separator and
    // the line feed are ordinary content.
    QVector<QStringList> out;
    QStringList rec;
    QString cella;
    bool tra = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (tra) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted cell stand for one: "a ""b""" gives a "b". The extra
                // step skips the second of the pair.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cella += c;
                    ++i;
                } else {
                    tra = false;
                }
            } else {
                cella += c;
            }
        } else if (c == QLatin1Char('"')) {
            tra = true;
        } else if (c == sep) {
            rec << cella.trimmed();
            cella.clear();
        } else if (c == QLatin1Char('\n')) {
            rec << cella.trimmed();
            cella.clear();
            out.append(rec);
            rec.clear();
        } else {
            cella += c;
        }
    }
    // The last record may lack a line feed, so it is stored here. Text that ends with a line feed
    // gives a final record with one empty cell, which the readers skip as blank.
    rec << cella.trimmed();
    out.append(rec);
    return out;
}

// Cells outside quotes in one line.
int celleFuoriVirgolette(const QString& line, QChar sep)
{
    // Cells are one more than the separators. A doubled quote flips the flag twice and so leaves
    // it unchanged.
    int n = 1;
    bool tra = false;
    for (QChar c : line) {
        if (c == QLatin1Char('"'))
            tra = !tra;
        else if (c == sep && !tra)
            ++n;
    }
    return n;
}

// The separator of a spreadsheet export: the one that cuts the heading of the players' table (or,
// without one, most lines) into cells.
std::optional<QChar> separatoreCsv(const QStringList& righe)
{
    for (const QString& r : righe) {
        if (!r.contains(QLatin1String("Cognome"), Qt::CaseInsensitive))
            continue;
        // The heading decides alone: the first separator that gives at least three cells wins,
        // semicolon before comma. When neither does, the text is not treated as a spreadsheet,
        // whatever its other lines hold.
        for (QChar sep : { QLatin1Char(';'), QLatin1Char(',') }) {
            if (celleFuoriVirgolette(r, sep) >= 3)
                return sep;
        }
        return std::nullopt;
    }
    for (QChar sep : { QLatin1Char(';'), QLatin1Char(',') }) {
        int conLe = 0, piene = 0;
        for (const QString& r : righe) {
            if (r.trimmed().isEmpty())
                continue;
            ++piene;
            if (celleFuoriVirgolette(r, sep) >= 2)
                ++conLe;
        }
        // Needs more than half of the lines that are not blank: six of ten are enough, five are
        // not.
        if (piene > 0 && conLe * 2 > piene)
            return sep;
    }
    return std::nullopt;
}

// The players of a spreadsheet: between the heading with "Cognome" and the officials, each cell
// is read by what it holds (shirt number, name or its parts, marks, birth date, matricola),
// whatever the order of the columns.
QVector<DistintaGiocatore> giocatoriDaCsv(const QVector<QStringList>& records, bool& tabella)
{
    // Day and month may have one digit, and slash, dot or hyphen separate them; the year-first
    // form has a pattern of its own.
    static const Rx rxData(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})$"));
    static const Rx rxIso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const Rx rxMatricola(QStringLiteral("^\\d{5,8}$"));
    static const Rx rxIndicatore(QStringLiteral("^[KL]\\d?$|^KL\\d$"));
    static const Rx rxNumero(QStringLiteral("^\\d{1,2}$"));
    static const Rx rxNome(QStringLiteral("^[\\p{L}'\u2019][\\p{L}'\u2019 ]+$"));
    static const Rx rxSpazi(QStringLiteral("\\s+"));

    QVector<DistintaGiocatore> out;
    tabella = false;
    bool dentro = false;
    for (const QStringList& rec : records) {
        const QString riga = rec.join(QLatin1Char(' '));
        if (!dentro) {
            if (riga.contains(QLatin1String("Cognome"), Qt::CaseInsensitive)) {
                dentro = true;
                // Tells the caller that a heading was found, which is different from finding
                // players: an empty table is still a table.
                tabella = true;
            }
            continue;
        }
        // The officials' part ends the table, so their names and numbers are not read as players.
        if (riga.contains(QLatin1String("Qualifica")) || riga.contains(QLatin1String("Dirigente"))
            || riga.contains(QLatin1String("Firma del")))
            break;
        DistintaGiocatore g;
        QStringList nome;
        for (const QString& cella : rec) {
            const QString t = cella.simplified();
            if (t.isEmpty())
                continue;
            if (const auto m = rxData.match(t); m.hasMatch()) {
                // Dates are brought to two-digit day and month: 3.4.2004 becomes 03/04/2004, the
                // form used by the other readers.
                g.dataNascita = QStringLiteral("%1/%2/%3")
                                    .arg(m.captured(1).rightJustified(2, QLatin1Char('0')),
                                         m.captured(2).rightJustified(2, QLatin1Char('0')), m.captured(3));
            } else if (const auto iso = rxIso.match(t); iso.hasMatch()) {
                g.dataNascita = iso.captured(3) + QLatin1Char('/') + iso.captured(2) + QLatin1Char('/') + iso.captured(1);
            } else if (rxMatricola.match(t).hasMatch()) {
                g.matricola = t;
            } else if (rxIndicatore.match(t).hasMatch()) {
                g.indicatore = t;
            } else if (rxNumero.match(t).hasMatch()) {
                // The first number of one or two digits is taken as the shirt; later ones, from
                // other columns, do not replace it.
                if (!g.numero)
                    g.numero = t;
            } else if (rxNome.match(t).hasMatch() && !DistintaParser::isHeaderWord(t)) {
                // Spreadsheets may hold names in mixed case. Capitals make them pass isPlayerName
                // below, and surname and first name in separate cells are joined in column order.
                nome << t.toUpper();
            }
        }
        const QString n = nome.join(QLatin1Char(' ')).replace(rxSpazi, QStringLiteral(" "));
        // Records without a usable name are dropped, which also removes blank lines.
        if (n.size() < 3 || !DistintaParser::isPlayerName(n))
            continue;
        g.nome = n;
        out.append(g);
    }
    return out;
}

} // namespace

// Normalises the text, decides whether it is a spreadsheet export, then extracts match data,
// players and officials. Records give the players; text rebuilt from them gives the rest.
DistintaDati DistintaParser::parseText(const QString& input)
{
    QString text = normalizzaSpazi(input);
    // Line ends of any platform, including the bare carriage return of old spreadsheets.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Must follow the replacement of the pair; the other way round, each Windows line end would
    // become two line feeds and add blank lines.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // A spreadsheet export: its records are read as lines of cells; the lines of text built from
    // them serve the data and the officials.
    std::optional<QVector<QStringList>> records;
    QVector<QStringList> righeUfficiali; // per record: the lines it gives for the officials
    // Any separator found sends the text through the record reader; without one the text stays as
    // it is and both record lists stay empty.
    if (const auto sep = separatoreCsv(text.split(QLatin1Char('\n')))) {
        records = recordCsv(text, *sep);
        QStringList linee;
        static const QVector<Rx> ruoli = [] {
            QVector<Rx> v;
            for (const auto& [codice, pattern] : ruoliPatterns())
                v.append(Rx(pattern, Rx::CaseInsensitiveOption));
            return v;
        }();
        QStringList testoOfficiali;
        for (const QStringList& rec : *records) {
            QStringList piene;
            for (const QString& c : rec) {
                const QString t = c.simplified();
                if (!t.isEmpty())
                    piene << t;
            }
            // Empty cells are left out, so the rebuilt line reads like printed text with single
            // spaces.
            linee << piene.join(QLatin1Char(' '));
            // A role label in a cell stands on a line of its own, its person on the next.
            int etichetta = -1;
            // Stops at the first cell that holds a role label.
            for (int k = 0; k < piene.size() && etichetta < 0; ++k) {
                for (const Rx& rx : ruoli) {
                    if (rx.match(piene[k]).hasMatch()) {
                        etichetta = k;
                        break;
                    }
                }
            }
            if (etichetta < 0) {
                testoOfficiali << piene.join(QLatin1Char(' '));
            } else {
                // The cells "1° Allenatore", "ROSSI MARIO" and "123456" give the line "1°
                // Allenatore" and then "ROSSI MARIO 123456", as extractTesseratiFromLines looks
                // for the person only after the label's line.
                testoOfficiali << piene.mid(0, etichetta + 1).join(QLatin1Char(' '));
                const QString resto = piene.mid(etichetta + 1).join(QLatin1Char(' '));
                if (!resto.isEmpty())
                    testoOfficiali << resto;
            }
        }
        text = linee.join(QLatin1Char('\n'));
        // Adds one list with the lines of all the records together; an empty outer list later
        // means that the input was plain text.
        righeUfficiali.append(testoOfficiali);
    }

    DistintaDati d;
    const Metadati meta = extractMetadata(text);
    d.numeroGara = meta.value(QStringLiteral("numeroGara"));
    d.nomeSocieta = meta.value(QStringLiteral("nomeSocieta"));
    d.codiceSocieta = meta.value(QStringLiteral("codiceSocieta"));
    d.riferimento = meta.value(QStringLiteral("riferimento"));
    bool tabella = false;
    if (records)
        d.giocatori = giocatoriDaCsv(*records, tabella);
    // The text method runs when no table heading was met in the records. A heading without valid
    // players leaves the list empty instead of guessing from the text.
    if (!tabella)
        d.giocatori = extractGiocatoriFallback(text);
    // Lines of a text file are placed 5 units apart, so that the three lines after an official's
    // label fall within the window in which its name and number are looked for (in a PDF that
    // window covers the next printed line or two); the next label ends the search.
    QVector<PosText> lines;
    const QStringList raw = righeUfficiali.isEmpty() ? text.split(QLatin1Char('\n')) : righeUfficiali.first();
    for (int i = 0; i < raw.size(); ++i) {
        const QString t = raw[i].trimmed();
        if (!t.isEmpty())
            lines.append({ t, 0, i * 5.0 });
    }
    d.tesserati = extractTesseratiFromLines(lines);
    apostrofiSemplici(d);
    return d;
}

DistintaEsito DistintaParser::parseTextBytes(const QByteArray& bytes)
{
    // The size is checked before decoding, so an oversized file costs no conversion. A file of
    // exactly the maximum size is accepted.
    if (bytes.size() > kMaxTesto) {
        return { std::nullopt,
                 QStringLiteral("il file è troppo grande per una distinta (%1 MB; al massimo %2 MB)")
                     .arg(QString::number(double(bytes.size()) / (1024 * 1024), 'f', 1))
                     .arg(kMaxTesto / (1024 * 1024)) };
    }
    return { parseText(decodificaTesto(bytes)), QString() };
}

QFuture<DistintaEsito> DistintaParser::parseTextAsync(const QByteArray& bytes)
{
    // Works like parsePdf: the bytes are captured by value for the pool thread, and exceptions
    // come back as the error text of the result.
    return QtConcurrent::run([bytes]() {
        try {
            return parseTextBytes(bytes);
        } catch (const std::exception& e) {
            return DistintaEsito { std::nullopt, QString::fromLocal8Bit(e.what()) };
        } catch (...) {
            return DistintaEsito { std::nullopt, QStringLiteral("errore sconosciuto nella lettura del testo") };
        }
    });
}
