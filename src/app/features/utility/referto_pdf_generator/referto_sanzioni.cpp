// The lower band of the sheet: sanctions table, observations, approval with the officials and
// their signatures.

#include "features/utility/referto_pdf_generator/referto_disegno.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace referto {

namespace {

// The sanction columns: where each code is written.
struct ColonnaSanzione {
    const char* codice;
    double x;
};
// This table decides which event codes count as sanctions; `colonnaSanzione` then gives the column
// index. A code added here must also be handled there, or it lands in the last column.
constexpr ColonnaSanzione kColonneSanzioni[] = {
    { "AV", 8.5 }, { "AR", 8.5 }, { "PE", 15.5 }, { "RG", 15.5 }, { "ES", 22.5 }, { "SQ", 29.5 },
};
struct IntestazioneSanzione {
    double x;
    const char* lettera;
    const char* nota;
};
constexpr IntestazioneSanzione kIntestazioniSanzioni[] = {
    { 8.5, "A", "(Avv.)" }, { 15.5, "P", "(Pen.)" }, { 22.5, "E", "(Esp.)" }, { 29.5, "S", "(Squal.)" },
};
// The four code columns (warning, penalty, expulsion, disqualification).
constexpr double kColonneSanzioniX[] = { 8.5, 15.5, 22.5, 29.5 };
// Centres of the three right-hand columns, whose rulings are at 33, 40, 47 and the border at 58:
// (33 + 40) / 2 = 36.5.
constexpr double kSanzioniSquadraX = 36.5;
constexpr double kSanzioniSetX = 43.5;
constexpr double kSanzioniPunteggioX = 52.5;

// The officials' rows of the approval box, with their signature places.
struct RigaArbitro {
    // Compared with the official's `ruolo` to find who belongs in the row.
    const char* ruolo;
    double y;
    // Top edge and greatest height of the signature, in mm; the signature is scaled to stay within
    // that height.
    double firmaTop;
    double firmaAltezza;
};
// The order must match the array of signatures in `disegnaApprovazione`, which is read with the
// same index.
constexpr RigaArbitro kArbitri[] = {
    { "1", 259.5, 255.6, 4.5 },
    { "2", 264.5, 260.9, 5 },
    { "S", 269.5, 265.6, 4.5 },
};

QString s(const char* t)
{
    return QString::fromUtf8(t);
}

bool setDelFoglio(const RefertoSet& set, bool goldenSet)
{
    return goldenSet ? set.goldenSet : !set.goldenSet;
}

// Returns an index into `kColonneSanzioniX`. Anything not named here gives 3, which is right for
// "SQ" only because `righeSanzioni` has already dropped codes outside its table.
int colonnaSanzione(const QString& codice)
{
    if (codice == QLatin1String("AV") || codice == QLatin1String("AR"))
        return 0;
    if (codice == QLatin1String("PE") || codice == QLatin1String("RG"))
        return 1;
    return codice == QLatin1String("ES") ? 2 : 3;
}

} // namespace

// The white patch stays 0.2 mm inside the cell, so it hides the column rulings that cross the note
// but leaves the cell's own borders visible. The baseline sits three quarters of the way down: a 5
// mm row starting at 273 is written at 276.75.
void notaSegue(Pittore& p, double x, double top, double w, double h)
{
    p.riempi(x + 0.2, top + 0.2, w - 0.4, h - 0.4, kBianco);
    p.testoInCella(testoSegue(), x + w / 2, top + h * 0.75, 7, Allinea::Centro, x + 0.5, x + w - 0.5);
}

QString testoSegue()
{
    return QStringLiteral("segue nel foglio aggiuntivo");
}

// Lists the sheet's sanctions in the order of the sets and of the events within each, with no
// limit on their number. The table and `seguitoFoglio` both cut this same list, so its order must
// stay the same for both.
QList<RigaSanzione> righeSanzioni(const RefertoGara& g, bool goldenSet)
{
    QList<RigaSanzione> out;
    const QString casa = g.letteraCasa();
    const QString ospite = g.letteraOspite();
    for (const RefertoSet& set : g.sets) {
        if (!setDelFoglio(set, goldenSet))
            continue;
        for (const RefertoEvento& e : set.scout) {
            const ColonnaSanzione* colonna = nullptr;
            for (const ColonnaSanzione& c : kColonneSanzioni)
                if (e.azioneTipo == QLatin1String(c.codice))
                    colonna = &c;
            // Other events are passed over, including improper requests ("RI"), which are marked
            // in the heading instead.
            if (!colonna)
                continue;
            const auto vars = leggiQuery(e.azioneVars);
            const bool ritardo = e.azioneTipo == QLatin1String("RG") || e.azioneTipo == QLatin1String("AR");
            RigaSanzione r;
            r.colonna = colonnaSanzione(e.azioneTipo);
            // Delays belong to no person, so they are written as "RG" whichever code they have. An
            // "AR" event therefore reads "RG" in the first column, and an "RG" event reads the
            // same in the second.
            r.voce = ritardo ? QStringLiteral("RG") : valoreQuery(vars, QStringLiteral("Ruolo"));
            // Both conditions must hold for the entry to be circled; a missing value does not
            // match and leaves it plain.
            r.cerchio = valoreQuery(vars, QStringLiteral("Panchina")) == QLatin1String("1")
                        && valoreQuery(vars, QStringLiteral("TipoPersona")) == QLatin1String("A");
            // "C" stands for the home team, and any other value is taken as the away team.
            r.lettera = e.squadra == QLatin1String("C") ? casa : ospite;
            r.set = goldenSet ? QString() : set.numeroTesto;
            r.punteggio = valoreQuery(vars, QStringLiteral("Punteggio"));
            out << r;
        }
    }
    return out;
}

// The text is measured in the same font and size that `disegnaOsservazioni` writes with; if the
// two differed, lines would be shrunk or fall short of the box.
QStringList righeOsservazioni(const Pittore& p, const RefertoGara& g, bool goldenSet)
{
    const QString testo = testoOsservazioni(g, goldenSet);
    // Without this an empty text would come back as one blank line, because splitting it still
    // yields one empty piece.
    if (testo.isEmpty())
        return {};
    const auto misura = [&p](const QString& t) { return p.larghezza(t, FontReferto::Stretto, kOsservazioniSize); };
    return spezzaTesto(testo, misura, kOsservazioniLarghezza);
}

// Collects what the main sheet has no room for. The last row goes to the note, so the rest starts
// one entry before the limit: with 14 sanctions and 12 rows, 11 are drawn and `mid(11)` carries
// over the other 3. A list that just fills its rows carries nothing over. The drawing functions
// must use the same cut, or entries would be lost or repeated.
Seguito seguitoFoglio(const Pittore& p, const RefertoGara& g, bool goldenSet)
{
    Seguito s;
    const QList<RigaSanzione> sanzioni = righeSanzioni(g, goldenSet);
    if (sanzioni.size() > kRigheSanzioni)
        s.sanzioni = sanzioni.mid(kRigheSanzioni - 1);
    const QStringList righe = righeOsservazioni(p, g, goldenSet);
    if (righe.size() > kRigheOsservazioni)
        s.osservazioni = righe.mid(kRigheOsservazioni - 1);
    return s;
}

void disegnaSanzioni(Pittore& p, const RefertoGara& g, bool goldenSet)
{
    for (const double y : { 210.5, 218.0, 278.0 })
        p.linea(5, y, 58, y, kInchiostro, 0.35);
    // Eleven inner rulings between 218 and 278 make the twelve 5 mm rows. The step is a whole
    // number, so the sum stays exact and the line at 273 is not missed.
    for (double y = 223; y <= 273; y += 5)
        p.linea(5, y, 58, y);
    for (const double x : { 12.0, 19.0, 26.0, 33.0, 40.0, 47.0 })
        p.linea(x, 210.5, x, 278);

    p.banda(QStringLiteral("SANZIONI"), 5, 203, 28, 7.5);
    p.testo(QStringLiteral("RICHIESTE IMPROPRIE"), 45.5, 206, 8.5, Allinea::Centro);
    p.testo(QStringLiteral("SQUADRA"), 33.5, 209.5, 8.5);
    p.ellisse(42.5, 207, 2, 3, 0.1);
    p.testo(QStringLiteral("A"), 43, 209.25, 6);
    p.testo(QStringLiteral("SQUADRA"), 46, 209.5, 8.5);
    p.ellisse(55, 207, 2, 3, 0.1);
    p.testo(QStringLiteral("B"), 55.5, 209.25, 6);

    for (const IntestazioneSanzione& i : kIntestazioniSanzioni) {
        p.testo(s(i.lettera), i.x, 215, 8.5, Allinea::Centro);
        p.testo(s(i.nota), i.x, 217.5, 6, Allinea::Centro);
    }
    p.testo(QStringLiteral("SET"), kSanzioniSetX, 215, 8.5, Allinea::Centro);
    p.testo(QStringLiteral("PUNTEGGIO"), kSanzioniPunteggioX, 215, 8.5, Allinea::Centro);
    p.ellisse(35.5, 211.25, 2, 3, 0.1);
    p.ellisse(35.5, 214.25, 2, 3, 0.1);
    p.testo(QStringLiteral("A"), 36.5, 213.5, 6, Allinea::Centro);
    p.testo(QStringLiteral("B"), 36.5, 216.5, 6, Allinea::Centro);

    p.testo(QStringLiteral("Riportare la corrispondente abbreviazione: N=giocatore; A=Allenatore;"), 6, 280.5, 4,
            Allinea::Sinistra, FontReferto::Normale);
    p.testo(QStringLiteral("VA=Assistente Allenatore; FT=Fisioterapista; M=Medico; D=Dirigente; RG=Ritardo"), 6,
            282.5, 4, Allinea::Sinistra, FontReferto::Normale);
    p.testo(QStringLiteral("di Gioco. Per le richieste improprie, barrare con X la lettera nel riquadro in alto."),
            6, 284.5, 4, Allinea::Sinistra, FontReferto::Normale);

    // Improper requests cross their team's box in the heading.
    for (const RefertoSet& set : g.sets) {
        if (!setDelFoglio(set, goldenSet))
            continue;
        for (const RefertoEvento& e : set.scout) {
            if (e.azioneTipo != QLatin1String("RI"))
                continue;
            const QString lettera = e.squadra == QLatin1String("C") ? g.letteraCasa() : g.letteraOspite();
            // Left edge of the team's 2 mm wide ellipse in the heading; the cross spans it from
            // 207 to 210. Repeated requests draw over the same cross.
            const double x = lettera == QLatin1String("A") ? 42.5 : 55;
            p.linea(x, 210, x + 2, 207, kInchiostroDati, 0.1);
            p.linea(x, 207, x + 2, 210, kInchiostroDati, 0.1);
        }
    }

    // Twelve rows; when there are more entries the last row says where the list goes on.
    const QList<RigaSanzione> righe = righeSanzioni(g, goldenSet);
    const bool continua = righe.size() > kRigheSanzioni;
    // One row is given up for the note when the list is too long: 12 entries are all drawn, while
    // 13 leave 11 drawn.
    const qsizetype qui = continua ? kRigheSanzioni - 1 : righe.size();
    for (qsizetype i = 0; i < qui; ++i) {
        const RigaSanzione& r = righe.at(i);
        // Baseline 3.5 mm below the top of the row: 221.5 in the row from 218 to 223, and 276.5 in
        // the twelfth.
        const double riga = 221.5 + 5.0 * i;
        const double x = kColonneSanzioniX[r.colonna];
        // The 3.3 mm on either side keep the text just inside its 7 mm column.
        p.valore(r.voce, x, riga, x - 3.3, x + 3.3, 8.5);
        if (r.cerchio)
            p.ellisse(x - 2, riga - 2.5, 4, 3, 0.1);
        p.valore(r.lettera, kSanzioniSquadraX, riga, kSanzioniSquadraX - 3.3, kSanzioniSquadraX + 3.3, 8.5);
        p.valore(r.set, kSanzioniSetX, riga, kSanzioniSetX - 3.3, kSanzioniSetX + 3.3, 8.5);
        p.valore(r.punteggio, kSanzioniPunteggioX, riga, 47.3, 57.7, 8.5);
    }
    // Subtracting 3.5 turns the baseline back into the top of the row: with 11 drawn it is 221.5 +
    // 55 - 3.5 = 273, so the note covers the twelfth row down to 278.
    if (continua)
        notaSegue(p, 5, 221.5 + 5.0 * qui - 3.5, 53, 5);
    p.rettangolo(5, 203, 53, 83);
}

// Gives one line per observation, its filled parts joined by spaces: set 2 at 12-10 for team A
// starts "2° set 12-10 sq. A". Line breaks inside an observation's own text survive and later
// start new lines too.
QString testoOsservazioni(const RefertoGara& g, bool goldenSet)
{
    QStringList righe;
    for (const RefertoOsservazione& o : g.osservazioni) {
        if (o.goldenSet != goldenSet)
            continue;
        QStringList parti;
        // The score is added only along with a set number, since it would mean nothing without
        // one.
        if (!o.numeroSet.isEmpty()) {
            parti << o.numeroSet + QStringLiteral("° set");
            if (o.haPunti)
                parti << o.puntiCasa + QLatin1Char('-') + o.puntiOspite;
        }
        if (!o.orario.isEmpty())
            parti << QStringLiteral("ore ") + o.orario;
        if (!o.squadraAB.isEmpty())
            parti << QStringLiteral("sq. ") + o.squadraAB;
        if (!o.testo.isEmpty())
            parti << o.testo;
        // An observation with no filled part adds no line, not even a blank one.
        if (!parti.isEmpty())
            righe << parti.join(QLatin1Char(' '));
    }
    return righe.join(QLatin1Char('\n'));
}

// Fills each line with as many words as fit. The measure is passed in, so the splitting itself
// knows nothing of fonts; `massimo` must be in the unit that the measure returns.
QStringList spezzaTesto(const QString& testo, const std::function<double(const QString&)>& larghezza, double massimo)
{
    QStringList out;
    // A word wider than the line is cut where it fills the line, so that nothing runs past it.
    const auto spezzaParola = [&](QString parola, QString& riga) {
        // At least one character is cut off on every pass, so the loop ends even when a single
        // character is wider than the line. With 5 characters to a line, "abcdefgh" sends out
        // "abcde" and keeps "fgh".
        while (larghezza(parola) > massimo && parola.size() > 1) {
            qsizetype n = 1;
            while (n < parola.size() && larghezza(parola.left(n + 1)) <= massimo)
                ++n;
            out << parola.left(n);
            parola = parola.mid(n);
        }
        // The remainder becomes the current line instead of being sent out, so the next word can
        // still follow it.
        riga = parola;
    };
    for (const QString& pezzo : testo.split(QLatin1Char('\n'))) {
        // A blank line in the text is kept as a blank line in the result.
        if (pezzo.isEmpty()) {
            out << QString();
            continue;
        }
        QString riga;
        // Repeated spaces yield empty words: inside a line they keep the extra space, while at the
        // start of a line they vanish.
        for (const QString& parola : pezzo.split(QLatin1Char(' '))) {
            if (riga.isEmpty()) {
                spezzaParola(parola, riga);
                continue;
            }
            const QString unita = riga + QLatin1Char(' ') + parola;
            if (larghezza(unita) <= massimo) {
                riga = unita;
                continue;
            }
            // The word that did not fit starts a new line, and is cut only if it is too wide for a
            // whole one.
            out << riga;
            spezzaParola(parola, riga);
        }
        if (!riga.isEmpty())
            out << riga;
    }
    return out;
}

void disegnaOsservazioni(Pittore& p, const RefertoGara& g, bool goldenSet)
{
    p.banda(QStringLiteral("OSSERVAZIONI"), 61, 203, 120, 5);
    // Lines as wide as the box; ten fit above its bottom edge. When there are more, the tenth line
    // says where they go on.
    const QStringList righe = righeOsservazioni(p, g, goldenSet);
    const bool continua = righe.size() > kRigheOsservazioni;
    // As in the sanctions table, one line is given up for the note, and `seguitoFoglio` takes over
    // from the same point.
    const qsizetype qui = continua ? kRigheOsservazioni - 1 : righe.size();
    for (qsizetype i = 0; i < qui; ++i)
        p.testoInCella(righe.at(i), 62, 211 + i * kOsservazioniPasso, kOsservazioniSize, Allinea::Sinistra, 62, 180,
                       FontReferto::Stretto, kInchiostroDati);
    if (continua)
        notaSegue(p, 61.5, 211 + qui * kOsservazioniPasso - 2.6, 119, 3.2);
    p.rettangolo(61, 203, 120, 40);
}

void disegnaApprovazione(Pittore& p, const RefertoGara& g, bool goldenSet)
{
    p.linea(61, 256, 181, 256, kInchiostro, 0.3);
    p.linea(61, 261, 181, 261);
    p.linea(61, 266, 181, 266);
    p.linea(61, 271, 181, 271, kInchiostro, 0.3);
    p.linea(61, 276, 117, 276);
    p.linea(125, 276, 181, 276);
    p.linea(61, 281, 181, 281, kInchiostro, 0.3);
    for (const double x : { 68.0, 117.0, 144.0 })
        p.linea(x, 251, x, 271);
    p.linea(117, 271, 117, 286, kInchiostro, 0.3);
    p.linea(125, 271, 125, 286, kInchiostro, 0.3);

    p.testo(QStringLiteral("Arbitri"), 64.5, 254.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("Cognome e Nome"), 90, 254.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("Città"), 130.5, 254.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("Firma"), 162.5, 254.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("1°"), 64.5, 259.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("2°"), 64.5, 264.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("Seg."), 64.5, 269.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("Giudici"), 121, 275.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("di linea"), 121, 278.5, 8, Allinea::Centro);
    p.testo(QStringLiteral("1"), 116, 274.5, 8, Allinea::Destra);
    p.testo(QStringLiteral("2"), 126, 274.5, 8, Allinea::Sinistra);
    p.testo(QStringLiteral("3"), 116, 279.5, 8, Allinea::Destra);
    p.testo(QStringLiteral("4"), 126, 279.5, 8, Allinea::Sinistra);
    p.testo(QStringLiteral("Capitani"), 121, 284.5, 8, Allinea::Centro);
    p.ellisse(112.5, 282, 3, 3.25);
    p.ellisse(126, 282, 3, 3.25);
    p.testo(QStringLiteral("A"), 114, 284.5, 6.5, Allinea::Centro);
    p.testo(QStringLiteral("B"), 127.5, 284.5, 6.5, Allinea::Centro);

    p.banda(QStringLiteral("APPROVAZIONE"), 61, 246, 120, 5);

    // Officials are matched by role and not by their place in the list, so their order does not
    // matter; a role nobody holds leaves its row blank.
    for (const RigaArbitro& r : kArbitri) {
        for (const RefertoUfficiale& u : g.ufficiali) {
            if (u.ruolo != QLatin1String(r.ruolo))
                continue;
            QString nome = u.nome;
            if (!u.matricola.isEmpty())
                nome += QStringLiteral(" (") + u.matricola + QLatin1Char(')');
            p.testoInCella(nome, 69, r.y, 9, Allinea::Sinistra, 69, 116.5, FontReferto::Stretto, kInchiostroDati);
            p.testoInCella(u.comitato, 130.5, r.y, 9, Allinea::Centro, 117.5, 143.5, FontReferto::Stretto,
                           kInchiostroDati);
        }
    }
    // Same order as `kArbitri`: first referee, second referee, scorer. The golden set sheet has
    // signatures of its own and does not fall back on those of the match.
    const QString firme[3] = {
        goldenSet ? g.firmaGsPrimoArbitro : g.firmaPrimoArbitro,
        goldenSet ? g.firmaGsSecondoArbitro : g.firmaSecondoArbitro,
        goldenSet ? g.firmaGsSegnapunti : g.firmaSegnapunti,
    };
    for (int i = 0; i < 3; ++i)
        disegnaFirma(p, firme[i], 145, kArbitri[i].firmaTop, kArbitri[i].firmaAltezza);

    p.rettangolo(61, 246, 120, 40);
}

namespace {

// One SVG path of a signature: moves, lines and quadratic pieces (drawn as cubic curves with both
// control points at the quadratic's one).
void disegnaPercorsoSvg(Pittore& p, const QString& d, double origineX, double origineY, double scala)
{
    // The lookahead splits before each command letter without consuming it: "M10 20L30 40" gives
    // "M10 20" and "L30 40", after an empty piece that is skipped below.
    static const QRegularExpression kPezzi(QStringLiteral("(?=[MLQCZ])"));
    static const QRegularExpression kNumero(QStringLiteral("-?\\d+\\.?\\d*"));
    QPainterPath path;
    // The origin is already in device units, while `scala` is in points per SVG unit. A coordinate
    // of 50 at scale 0.2 is 10 points, or 3.53 mm, which `u` turns into 100 device units.
    const auto punto = [&](double u, double v) {
        return QPointF(origineX + Pittore::u(u * scala * 25.4 / 72.0), origineY + Pittore::u(v * scala * 25.4 / 72.0));
    };
    for (QString pezzo : d.split(kPezzi)) {
        pezzo = pezzo.trimmed();
        if (pezzo.isEmpty())
            continue;
        const QChar comando = pezzo.at(0);
        QList<double> n;
        auto it = kNumero.globalMatch(pezzo);
        while (it.hasNext())
            n << it.next().captured(0).toDouble();
        // Coordinates are read as absolute. The count is checked first, so a piece with too few
        // numbers is passed over instead of being read out of range.
        if (comando == QLatin1Char('M') && n.size() >= 2)
            path.moveTo(punto(n[0], n[1]));
        else if (comando == QLatin1Char('L') && n.size() >= 2)
            path.lineTo(punto(n[0], n[1]));
        else if (comando == QLatin1Char('Q') && n.size() >= 4)
            path.cubicTo(punto(n[0], n[1]), punto(n[0], n[1]), punto(n[2], n[3]));
    }
    QPainter& q = p.painter();
    // Saving and restoring keeps the grey pen and the empty brush from leaking into whatever is
    // drawn next.
    q.save();
    // One point wide, that is 10 device units, whatever the scale of the signature.
    q.setPen(QPen(QColor(102, 102, 102), 1.0 * kRisoluzione / 72.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    q.setBrush(Qt::NoBrush);
    q.drawPath(path);
    q.restore();
}

} // namespace

// Takes the signature as plain SVG text or as a base64 data URI and fits it into a space 30 mm
// wide and `altezzaMax` high, from the top-left corner at `x`, `top`. Input that cannot be read
// leaves the place empty and the rest of the sheet is drawn as usual.
void disegnaFirma(Pittore& p, const QString& firma, double x, double top, double altezzaMax)
{
    if (firma.isEmpty())
        return;
    QString svg = firma;
    if (firma.startsWith(QLatin1String("data:"))) {
        // Base64 has no comma, so the last one always ends the URI's header. With no comma at all
        // the whole string is taken, and its colon makes the strict decoding fail.
        const QByteArray b64 = firma.mid(firma.lastIndexOf(QLatin1Char(',')) + 1).toLatin1();
        const auto decodificato
            = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decodificato)
            return;
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The assignment to a QString is what runs the conversion, so the error check has to come
        // after it.
        svg = utf8.decode(*decodificato);
        if (utf8.hasError())
            return;
    }
    // The lookbehind keeps attributes such as stroke-width from being taken for the width. Only
    // whole numbers match, so a size with a unit or a percentage counts as missing.
    static const QRegularExpression kLarghezza(QStringLiteral("(?<![-\\w])width=\"(\\d+)\""));
    static const QRegularExpression kAltezza(QStringLiteral("(?<![-\\w])height=\"(\\d+)\""));
    // The space required before the "d" keeps attributes that merely end in that letter, such as
    // id, from matching.
    static const QRegularExpression kPercorso(QStringLiteral("\\sd=\"([^\"]*)\""));
    const auto w = kLarghezza.match(svg);
    const auto h = kAltezza.match(svg);
    if (!w.hasMatch() || !h.hasMatch())
        return;
    const double larghezza = w.captured(1).toDouble();
    const double altezza = h.captured(1).toDouble();
    // Both sizes are divisors in the scale below, so zero must stop here.
    if (larghezza <= 0 || altezza <= 0)
        return;
    // The smaller ratio keeps the proportions and fits both limits. For 300 x 150 units and a
    // height of 4.5 mm the ratios are about 0.283 and 0.085; the second wins and the signature
    // comes out 9 mm wide.
    const double scala = std::min(30 * kPuntiPerMm / larghezza, altezzaMax * kPuntiPerMm / altezza);
    // A signature may consist of several strokes; they share one origin and scale, so they keep
    // their places relative to each other.
    auto it = kPercorso.globalMatch(svg);
    while (it.hasNext())
        disegnaPercorsoSvg(p, it.next().captured(1), Pittore::u(x), Pittore::u(top), scala);
}

} // namespace referto
