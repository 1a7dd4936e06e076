/*
 * Turns queued sync items, stored as query strings, into display rows with set, score, side,
 * label, detail and colours. parseSincroRows walks the list, drops items that generaRiga refuses
 * and hands the rest to decodificaRiga, which splits the text with qs2dic and lets decodifica fill
 * the row. A deletion counter is shared along the walk, so items must arrive newest first and the
 * count must pass from one item to the next. cosaDi, generaRiga and eliminazioniDopo answer the
 * same questions from the raw bytes, so their rules must stay in step with the full decoding.
 */
#include "features/utility/coda_sincro_decodifica.h"

#include "core/utils/helpers.h"

#include <QDateTime>
#include <QRegularExpression>

#include <exception>
#include <string_view>

namespace CodaSincro {

namespace {

// The first two are text colours, for a deletion and for the items it marks; the last two are row
// backgrounds, for team B and team A.
const QColor kRossoScuro(0xAA, 0x00, 0x00);
const QColor kOliva(0xAA, 0xAA, 0x00);
const QColor kArancioChiaro(0xFF, 0xEE, 0xCC);
const QColor kAzzurro(0xCC, 0xEE, 0xFF);

// An unknown code comes back unchanged, so the detail still shows something.
QString ruolo(const QString& codice)
{
    static const QHash<QString, QString> kRuoli{
        {QStringLiteral("Atl"), QStringLiteral("Atleta")},
        {QStringLiteral("A"), QStringLiteral("Allenatore")},
        {QStringLiteral("D"), QStringLiteral("Dirigente")},
        {QStringLiteral("S"), QStringLiteral("Segnapunti")},
        {QStringLiteral("AA"), QStringLiteral("Arbitro Associato")},
        {QStringLiteral("VA"), QStringLiteral("Vice Allenatore")},
        {QStringLiteral("U"), QStringLiteral("Ufficiale di gara")},
        {QStringLiteral("FT"), QStringLiteral("Fisioterapista")},
        {QStringLiteral("M"), QStringLiteral("Medico")},
        {QStringLiteral("AP"), QStringLiteral("Allenatore Praticante")},
    };
    return kRuoli.value(codice, codice);
}

// Unlike ruolo, an unknown code gives an empty string, which leaves the label with no action name.
QString azione(const QString& codice)
{
    static const QHash<QString, QString> kAzioni{
        {QStringLiteral("AC"), QStringLiteral("ASSEGNAZIONE CAMPO")},
        {QStringLiteral("AR"), QStringLiteral("AVVERTIMENTO RITARDO DI GIOCO")},
        {QStringLiteral("AV"), QStringLiteral("AVVERTIMENTO")},
        {QStringLiteral("CC"), QStringLiteral("CAMBIO CAMPO")},
        {QStringLiteral("DI"), QStringLiteral("LIBERO INABILE")},
        {QStringLiteral("ES"), QStringLiteral("ESPULSIONE")},
        {QStringLiteral("IN"), QStringLiteral("INFORTUNIO")},
        {QStringLiteral("LI"), QStringLiteral("LIBERO IN")},
        {QStringLiteral("LO"), QStringLiteral("LIBERO OUT")},
        {QStringLiteral("LS"), QStringLiteral("LIBERO SCAMBIO")},
        {QStringLiteral("MP"), QStringLiteral("MODIFICA PUNTEGGIO")},
        {QStringLiteral("PE"), QStringLiteral("PENALITA'")},
        {QStringLiteral("PG"), QStringLiteral("PERDITA GARA")},
        {QStringLiteral("PS"), QStringLiteral("PERDITA SET")},
        {QStringLiteral("PT"), QStringLiteral("PUNTO")},
        {QStringLiteral("RD"), QStringLiteral("RIDESIGNAZIONE")},
        {QStringLiteral("RG"), QStringLiteral("RITARDO DI GIOCO")},
        {QStringLiteral("RI"), QStringLiteral("RICHIESTA IMPROPRIA")},
        {QStringLiteral("SO"), QStringLiteral("SOSTITUZIONE")},
        {QStringLiteral("SS"), QStringLiteral("INIZIO SET")},
        {QStringLiteral("SZ"), QStringLiteral("SOSTITUZIONE ECCEZIONALE")},
        {QStringLiteral("TO"), QStringLiteral("TIMEOUT")},
        {QStringLiteral("SQ"), QStringLiteral("SQUALIFICA")},
        {QStringLiteral("SE"), QStringLiteral("SET TERMINATO")},
    };
    return kAzioni.value(codice);
}

// Removes the quote in its encoded form, the one qs2dic leaves in the values. The text is taken by
// value, so the caller's string stays as it was.
QString senzaApici(QString t)
{
    return t.remove(QStringLiteral("%27"));
}

// The details of a scout event: decoded, unquoted, split into pairs.
QHash<QString, QString> dettagliScout(const QString& grezzo)
{
    // Quotes must go after decoding, which uncovers the encoded ones, and before qs2dic, which
    // would turn each one left into %27.
    return qs2dic(Helpers::decodificaSicura(grezzo).remove(QLatin1Char('\'')));
}

// Matches text that is still encoded, where %3D stands for "=" and %26 for "&". Each capture stops
// at the next percent sign: "AtletaId_In%3D12%26AtletaId_Out%3D7" gives 12 and 7, the entering one
// first.
QRegularExpressionMatch p1(const QString& t)
{
    static const QRegularExpression re(QStringLiteral("AtletaId_In%3D([^%]+)%26AtletaId_Out%3D([^%]+)"));
    return re.match(t);
}

// Reads hours and minutes by position: three characters of encoded quote, ten of date and one
// separator put the hour at index 14. The seven characters "18%3A30" become "18:30", hence the
// minimum length of 21; shorter text gives an empty string.
QString orarioEvento(const QString& grezzo)
{
    if (grezzo.size() < 21)
        return QString();
    return grezzo.mid(14, 7).replace(QStringLiteral("%3A"), QStringLiteral(":"));
}

// Plus signs become spaces before decoding; in the other order a plus sign that was itself encoded
// would be lost as well.
QString nomeDecodificato(const QString& nome)
{
    return Helpers::decodificaSicura(QString(nome).replace(QLatin1Char('+'), QLatin1Char(' ')));
}

// Looks for the side anywhere in a field name: "GaraSquadraCasaFirmaCapitano" gives "C", while
// "GaraFirmaSegnapunti" names no side and gives an empty string. The match is case-sensitive, and
// "Ospite" wins if both words occur.
QString latoDa(const QString& valore)
{
    if (valore.contains(QStringLiteral("Ospite")))
        return QStringLiteral("O");
    if (valore.contains(QStringLiteral("Casa")))
        return QStringLiteral("C");
    return QString();
}

// Builds text such as "[123] maglia 7 L1 (K)", where K is the captain's letter passed in. A flag
// counts only when its value is exactly "1"; a missing number leaves its place blank.
QString atleta(const QHash<QString, QString>& p, const QString& capitano)
{
    QString t = QStringLiteral("[%1] maglia %2").arg(p.value(QStringLiteral("Matricola")), p.value(QStringLiteral("NumeroMaglia")));
    if (p.value(QStringLiteral("L1")) == QLatin1String("1"))
        t += QStringLiteral(" L1");
    if (p.value(QStringLiteral("L2")) == QLatin1String("1"))
        t += QStringLiteral(" L2");
    if (p.value(QStringLiteral("C")) == QLatin1String("1"))
        t += QStringLiteral(" (%1)").arg(capitano);
    return t;
}

// Fills the row from the pairs in p. It needs r.item already set, because the last detail branch
// reads the raw text from it, and it updates eliminazioni for the next item. The steps depend on
// each other: the detail branches test the label and use the score, and the background needs the
// final team letter.
void decodifica(SincroRowData& r, const QHash<QString, QString>& p, const std::optional<QString>& casaAB,
                const QString& capitano, int& eliminazioni)
{
    const QString cosa = p.value(QStringLiteral("cosa"));
    auto ha = [&p](const char* k) { return p.contains(QLatin1String(k)); };
    auto v = [&p](const char* k) { return p.value(QLatin1String(k)); };
    // A missing key reads as an empty string, so this rejects missing, empty and literal "null"
    // values alike, whereas ha accepts any key that is present.
    auto pieno = [&](const char* k) { return !v(k).isEmpty() && v(k) != QLatin1String("null"); };

    // Set and score.
    r.set = !v("SetNumero").isEmpty() ? v("SetNumero") : !v("ScoutNumeroSet").isEmpty() ? v("ScoutNumeroSet")
                                                                                          : v("OsservazioneNumeroSet");
    // The choice above tests only for emptiness, so a "null" in an earlier key hides the later
    // ones and ends here as no set.
    if (r.set == QLatin1String("null"))
        r.set.clear();
    // PuntiCasa and PuntiOspite replace a score taken from the Scout pair; the remaining sources
    // are tried only while there is still no score. A pair counts only when both of its keys are
    // present.
    QString punti;
    if (ha("ScoutPuntiCasa") && ha("ScoutPuntiOspite"))
        punti = v("ScoutPuntiCasa") + QLatin1Char('-') + v("ScoutPuntiOspite");
    if (ha("PuntiCasa") && ha("PuntiOspite"))
        punti = v("PuntiCasa") + QLatin1Char('-') + v("PuntiOspite");
    if (punti.isEmpty() && pieno("Punteggio"))
        punti = v("Punteggio");
    if (punti.isEmpty() && ha("OsservazionePuntiCasa") && ha("OsservazionePuntiOspite"))
        punti = v("OsservazionePuntiCasa") + QLatin1Char('-') + v("OsservazionePuntiOspite");
    // Quotes are stripped before the comparison, so a quoted null also ends as an empty score.
    punti = senzaApici(punti).remove(QLatin1Char('\''));
    r.punteggio = punti == QLatin1String("null") ? QString() : punti;

    // Side and letter: the first rule that gives a side decides both.
    auto daLettera = [&](const QString& l) {
        r.ab = l;
        r.co = ab2co(l, casaAB);
    };
    // The value may arrive quoted: "%27C%27" becomes "C", and co2ab then gives the home team's
    // letter. Here the side is known and the letter derived; the rules that go through daLettera
    // work the other way round.
    if (pieno("ScoutSquadra")) {
        r.co = senzaApici(v("ScoutSquadra"));
        r.ab = co2ab(r.co, casaAB);
    } else if (pieno("SquadraAB")) {
        daLettera(v("SquadraAB"));
    } else if (!v("possesso").isEmpty()) {
        daLettera(v("possesso"));
    } else if (!v("OsservazioneSquadraAB").isEmpty()) {
        daLettera(v("OsservazioneSquadraAB"));
    } else if (!v("ab").isEmpty()) {
        daLettera(v("ab"));
    } else if (!v("Casa").isEmpty()) {
        // Any value other than "1" means the visiting side.
        r.co = v("Casa") == QLatin1String("1") ? QStringLiteral("C") : QStringLiteral("O");
        r.ab = co2ab(r.co, casaAB);
    } else if (!v("quale").isEmpty() && !latoDa(v("quale")).isEmpty()) {
        // This rule applies only if the text names a side; otherwise the chain goes on to "campo".
        r.co = latoDa(v("quale"));
        r.ab = co2ab(r.co, casaAB);
    } else if (ha("campo")) {
        r.co = latoDa(v("campo"));
        r.ab = r.co.isEmpty() ? QString() : co2ab(r.co, casaAB);
    }

    // Label.
    QString etichetta;
    // The action name is glued to cosa, and the replacements below turn the prefix into its
    // display form: SalvaScout with type PT gives "SalvaScoutPUNTO" and then "PUNTO", while
    // EliminaScout gives "Elimina PUNTO".
    if (ha("ScoutAzioneTipo"))
        etichetta = cosa + azione(senzaApici(v("ScoutAzioneTipo")));
    else
        etichetta = cosa == QLatin1String("SalvaOsservazione") ? QStringLiteral("OSSERVAZIONE") : cosa;
    // Only the encoded quote is removed, so the plain apostrophe in "PENALITA'" survives and the
    // comparison further down still matches.
    etichetta = senzaApici(etichetta);
    etichetta.replace(QStringLiteral("EliminaScout"), QStringLiteral("Elimina "));
    etichetta.remove(QStringLiteral("SalvaScout"));
    r.etichetta = etichetta;

    // A deletion marks in olive as many of the older items that follow.
    QColor colore = Qt::black;
    // A deletion raises the count and does not use it up; any other item lowers it by one. Two
    // deletions followed by a point, a timeout and a substitution give counts 1, 2, 1, 0, 0: the
    // point and the timeout turn olive, the substitution stays black. eliminazioniDopo repeats
    // this arithmetic, so change both together.
    if (cosa == QLatin1String("EliminaScout")) {
        ++eliminazioni;
        colore = kRossoScuro;
    } else if (eliminazioni >= 1) {
        --eliminazioni;
        colore = kOliva;
    }

    // Detail.
    const QString& l = r.etichetta;
    // Event details are kept encoded here: p1 and the pattern for a redesignation match the
    // escapes themselves, while the other branches decode through dettagliScout.
    const QString vars = v("ScoutAzioneVars");
    // The sentence is composed only when both athletes are found; otherwise the detail stays empty
    // rather than half filled.
    auto conP1 = [&](const QString& testo, auto componi) {
        const QRegularExpressionMatch m = p1(testo);
        return m.hasMatch() ? componi(m.captured(1), m.captured(2)) : QString();
    };
    QString d;
    // The first matching branch wins. Some test cosa, others the label, through l, which refers to
    // r.etichetta itself: once a branch renames the label, l changes too. Labels of deleted events
    // begin with "Elimina ", so they do not match the branches for the plain event names.
    if (cosa == QLatin1String("UfficialiGara")) {
        r.etichetta = QStringLiteral("ASSEGNAZIONE UFFICIALI DI GARA");
        QStringList parti;
        if (!v("ug1").isEmpty())
            parti << QStringLiteral("1° Arbitro [%1]").arg(v("ug1"));
        if (!v("ug2").isEmpty())
            parti << QStringLiteral("2° Arbitro [%1]").arg(v("ug2"));
        if (!v("ugs").isEmpty())
            parti << QStringLiteral("Segnapunti [%1]").arg(v("ugs"));
        d = parti.join(QStringLiteral(", "));
    } else if (cosa == QLatin1String("Firma")) {
        r.etichetta = QStringLiteral("FIRMA");
        const QString q = v("quale");
        if (q == QLatin1String("GaraSquadraCasaFirmaCapitano") || q == QLatin1String("GaraSquadraOspiteFirmaCapitano"))
            d = QStringLiteral("Capitano");
        else if (q == QLatin1String("GaraSquadraCasaFirmaAllenatore") ||
                 q == QLatin1String("GaraSquadraOspiteFirmaAllenatore"))
            d = QStringLiteral("Allenatore");
        else if (q == QLatin1String("GaraFirmaSegnapunti") || q == QLatin1String("GaraFirmaGsSegnapunti"))
            d = QStringLiteral("Segnapunti");
        else if (q == QLatin1String("GaraFirmaSecondoArbitro") || q == QLatin1String("GaraFirmaGsSecondoArbitro"))
            d = QStringLiteral("Secondo Arbitro");
        else if (q == QLatin1String("GaraFirmaPrimoArbitro") || q == QLatin1String("GaraFirmaGsPrimoArbitro"))
            d = QStringLiteral("Primo Arbitro");
    } else if (cosa == QLatin1String("ModificaStatoReferto")) {
        r.etichetta = QStringLiteral("MODIFICA STATO REFERTO");
        d = QStringLiteral("Referto Iniziato");
    } else if (cosa == QLatin1String("SquadraCasaAB")) {
        r.etichetta = QStringLiteral("SORTEGGIO SQUADRA");
        d = QStringLiteral("Squadra Casa ") + v("SquadraCasaAB");
    } else if (cosa == QLatin1String("GaraConCambioCampo")) {
        r.etichetta = QStringLiteral("GARA CON CAMBIO CAMPO");
        d = v("GaraConCambioCampo") == QLatin1String("1")   ? QStringLiteral("Sì")
            : v("GaraConCambioCampo") == QLatin1String("0") ? QStringLiteral("No")
                                                            : QString();
    } else if (l == QLatin1String("ASSEGNAZIONE CAMPO")) {
        // Only the left team is stored and the right one is derived: "A" gives "Sinistra squadra A
        // - Destra squadra B", and any other value puts A on the right.
        const QString x = senzaApici(v("ScoutSquadraSxAB"));
        d = QStringLiteral("Sinistra squadra %1 - Destra squadra %2")
                .arg(x, x == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A"));
        // The text names both teams, so the letter is cleared and the row gets the white
        // background.
        r.ab.clear();
    } else if (cosa == QLatin1String("PossessoPalla")) {
        r.etichetta = QStringLiteral("POSSESSO PALLA");
    } else if (cosa == QLatin1String("InsFormazione") || cosa == QLatin1String("ModFormazione") ||
               cosa == QLatin1String("CancFormazione")) {
        r.etichetta = cosa == QLatin1String("InsFormazione")   ? QStringLiteral("METTI IN FORMAZIONE")
                      : cosa == QLatin1String("ModFormazione") ? QStringLiteral("MODIFICA FORMAZIONE")
                                                               : QStringLiteral("TOGLI DALLA FORMAZIONE");
        d = QStringLiteral("Zona %1: Maglia %2").arg(v("posizione"), v("maglia"));
    } else if (cosa == QLatin1String("InsFormazionePrec")) {
        r.etichetta = QStringLiteral("INSERIMENTO FORMAZIONE PRECEDENTE");
        d = QStringList{v("p1"), v("p2"), v("p3"), v("p4"), v("p5"), v("p6")}.join(QStringLiteral(" - "));
    } else if (cosa == QLatin1String("RuotaFormazioneDX")) {
        r.etichetta = QStringLiteral("RUOTA FORMAZIONE A DESTRA");
    } else if (cosa == QLatin1String("RuotaFormazioneSX")) {
        r.etichetta = QStringLiteral("RUOTA FORMAZIONE A SINISTRA");
    } else if (cosa == QLatin1String("SvuotaFormazione")) {
        r.etichetta = QStringLiteral("SVUOTA FORMAZIONE");
    } else if (cosa == QLatin1String("ModificaFormazioneAtleta")) {
        r.etichetta = QStringLiteral("MODIFICA FORMAZIONE");
        // The pair comes from the key "vars" here, not from ScoutAzioneVars as for the scout
        // events.
        d = conP1(v("vars"), [](const QString& a, const QString& b) {
            return QStringLiteral("Maglia %1 al posto di Maglia %2").arg(a, b);
        });
    } else if (cosa == QLatin1String("TogliAtleta") || cosa == QLatin1String("EliminaAtleta")) {
        r.etichetta = cosa == QLatin1String("TogliAtleta") ? QStringLiteral("TOGLI ATLETA") : QStringLiteral("ELIMINA ATLETA");
        d = QStringLiteral("Matricola ") + v("Matricola");
    } else if (cosa == QLatin1String("ModificaAtleta")) {
        r.etichetta = QStringLiteral("MODIFICA ATLETA");
        d = atleta(p, capitano);
    } else if (cosa == QLatin1String("InsertPersonaSJ")) {
        r.etichetta = v("RifTipoPersona") == QLatin1String("4")   ? QStringLiteral("INSERIMENTO SEGNAPUNTI")
                      : v("RifTipoPersona") == QLatin1String("7") ? QStringLiteral("INSERIMENTO ARBITRO")
                                                                  : QStringLiteral("INSERIMENTO ATLETA");
        d = nomeDecodificato(v("Nome")) + QStringLiteral(" [%1]").arg(v("Matricola"));
    } else if (cosa == QLatin1String("InsertAtleta")) {
        r.etichetta = QStringLiteral("ATLETA A REFERTO");
        d = atleta(p, capitano);
    } else if (cosa == QLatin1String("AssegnaNuovoTesserato")) {
        r.etichetta = QStringLiteral("INSERIMENTO TESSERATO");
        d = nomeDecodificato(v("Nome")) + QStringLiteral(" [%1] ").arg(v("Matricola")) + tipoTesseratoDaCampo(v("campo"));
    } else if (cosa == QLatin1String("AssegnaTesserato")) {
        r.etichetta = QStringLiteral("TESSERATO A REFERTO");
        // An assignment without a number, or with "null", means that the post was cleared, and the
        // text says so.
        d = pieno("Matricola") ? QStringLiteral("[%1] ").arg(v("Matricola")) + tipoTesseratoDaCampo(v("campo"))
                               : QStringLiteral("Tolto tesserato ") + tipoTesseratoDaCampo(v("campo"));
    } else if (cosa == QLatin1String("EliminaTesserato")) {
        r.etichetta = QStringLiteral("ELIMINA TESSERATO");
        d = QStringLiteral("Eliminato da elenco tesserato ") + tipoTesseratoDaCampo(v("campo"));
    } else if (cosa == QLatin1String("AnnullaFirmePrePartita")) {
        r.etichetta = QStringLiteral("ANNULLAMENTO FIRME");
        d = QStringLiteral("Annullate firme pre-partita");
    } else if (l == QLatin1String("INIZIO SET")) {
        const QString t = orarioEvento(v("ScoutDataOra"));
        d = t.isEmpty() ? QString() : QStringLiteral("Orario di Inizio: ") + t;
    } else if (l == QLatin1String("LIBERO IN")) {
        d = conP1(vars, [](const QString& a, const QString& b) {
            return QStringLiteral("Entra Libero %1 al posto di Atleta %2").arg(a, b);
        });
    } else if (l == QLatin1String("LIBERO OUT")) {
        d = conP1(vars, [](const QString& a, const QString& b) {
            // The arguments are swapped on purpose: when the libero leaves, the entering id is the
            // returning athlete. In 9 and Out 1 give "Esce Libero 1 rientra Atleta 9".
            return QStringLiteral("Esce Libero %1 rientra Atleta %2").arg(b, a);
        });
    } else if (l == QLatin1String("LIBERO SCAMBIO")) {
        d = conP1(vars, [](const QString& a, const QString& b) {
            return QStringLiteral("Entra Libero %1 al posto di Libero %2").arg(a, b);
        });
    } else if (l == QLatin1String("LIBERO INABILE")) {
        const QHash<QString, QString> dd = dettagliScout(vars);
        d = dd.contains(QStringLiteral("NumeroMaglia"))
                ? QStringLiteral("Dichiarato Inabile Libero ") + dd.value(QStringLiteral("NumeroMaglia"))
                : QString();
    } else if (l == QLatin1String("RIDESIGNAZIONE")) {
        // The captures are old libero, new libero and new number, and the sentence uses them as 2,
        // 3, 1. With 5, 8 and 14 it reads "Atleta 8 con maglia 14 al posto di Libero 5". The
        // pattern needs the encoded quote in front and a percent sign after the number.
        static const QRegularExpression p2(
            QStringLiteral("%27OldLibero%3D([^%]+)%26NewLibero%3D([^%]+)%26NewNumero%3D([^%]+)%"));
        const QRegularExpressionMatch m = p2.match(vars);
        d = m.hasMatch() ? QStringLiteral("Atleta %1 con maglia %2 al posto di Libero %3")
                               .arg(m.captured(2), m.captured(3), m.captured(1))
                         : QString();
    } else if (l == QLatin1String("RITARDO DI GIOCO") || l == QLatin1String("AVVERTIMENTO RITARDO DI GIOCO") ||
               l == QLatin1String("RICHIESTA IMPROPRIA")) {
        // The branch matters although there is nothing to add: without it these rows would reach
        // the final one and show their raw text.
        d.clear();
    } else if (l == QLatin1String("AVVERTIMENTO") || l == QLatin1String("PENALITA'") || l == QLatin1String("SQUALIFICA") ||
               l == QLatin1String("ESPULSIONE")) {
        const QHash<QString, QString> dd = dettagliScout(vars);
        // "A" describes an athlete, on court only if Panchina is exactly "0" and on the bench
        // otherwise; "T" shows the role's full name. Other types leave the detail empty.
        const QString tipo = dd.value(QStringLiteral("TipoPersona"));
        if (tipo == QLatin1String("A"))
            d = QStringLiteral("Atleta ") +
                (dd.value(QStringLiteral("Panchina")) == QLatin1String("0") ? QStringLiteral("in campo ")
                                                                            : QStringLiteral("in panchina ")) +
                dd.value(QStringLiteral("Ruolo"));
        else if (tipo == QLatin1String("T"))
            d = ruolo(dd.value(QStringLiteral("Ruolo")));
    } else if (l == QLatin1String("INFORTUNIO")) {
        d = QStringLiteral("Atleta ") + dettagliScout(vars).value(QStringLiteral("AtletaId"));
    } else if (l == QLatin1String("PUNTO")) {
        d = r.punteggio;
    } else if (l == QLatin1String("OSSERVAZIONE") || cosa == QLatin1String("SalvaOsservazione")) {
        if (v("esegui") == QLatin1String("update"))
            r.etichetta = QStringLiteral("MODIFICA OSSERVAZIONE");
        else if (v("esegui") == QLatin1String("insert"))
            r.etichetta = QStringLiteral("NUOVA OSSERVAZIONE");
        d = Helpers::decodificaSicura(v("OsservazioneTesto"));
        // An observation shows neither set nor score, so the values worked out above are dropped.
        r.set.clear();
        r.punteggio.clear();
    } else if (cosa == QLatin1String("EliminaOsservazione")) {
        r.etichetta = QStringLiteral("ELIMINA OSSERVAZIONE");
        d = Helpers::decodificaSicura(v("RefertoOsservazioneTesto"));
    } else if (l == QLatin1String("SOSTITUZIONE") || l == QLatin1String("SOSTITUZIONE ECCEZIONALE")) {
        d = conP1(vars, [](const QString& a, const QString& b) {
            return QStringLiteral("Entra Atleta %1 al posto di Atleta %2").arg(a, b);
        });
    } else if (l == QLatin1String("TIMEOUT") || l == QLatin1String("CAMBIO CAMPO")) {
        d.clear();
    } else if (l == QLatin1String("SET TERMINATO")) {
        const QString t = orarioEvento(v("ScoutDataOra"));
        d = t.isEmpty() ? QString() : QStringLiteral("Orario di Fine: ") + t;
    } else if (l == QLatin1String("MODIFICA PUNTEGGIO")) {
        const QHash<QString, QString> dd = dettagliScout(vars);
        // Old and new score, home first: 10, 8, 11 and 8 give "da 10-8 a 11-8".
        d = QStringLiteral("da %1-%2 a %3-%4")
                .arg(dd.value(QStringLiteral("CasaPrima")), dd.value(QStringLiteral("OspitePrima")),
                     dd.value(QStringLiteral("CasaDopo")), dd.value(QStringLiteral("OspiteDopo")));
    } else if (cosa == QLatin1String("AnnullaGaraFirmaSegnapunti") || cosa == QLatin1String("AnnullaGaraFirmaGsSegnapunti")) {
        r.etichetta = QStringLiteral("ANNULLA FIRMA");
        d = QStringLiteral("Segnapunti");
    } else if (cosa == QLatin1String("AnnullaGaraFirmaSecondoArbitro") ||
               cosa == QLatin1String("AnnullaGaraFirmaGsSecondoArbitro")) {
        r.etichetta = QStringLiteral("ANNULLA FIRMA");
        d = QStringLiteral("Secondo Arbitro");
    } else if (l == QLatin1String("PERDITA SET")) {
        d = v("ScoutNumeroSet") + QStringLiteral("° Set dato perso con punteggio ") + r.punteggio;
    } else if (l == QLatin1String("PERDITA GARA")) {
        const QHash<QString, QString> dd = dettagliScout(vars);
        d = QStringLiteral("Gara persa %1 con parziali %2")
                .arg(dd.value(QStringLiteral("risultato")), dd.value(QStringLiteral("parziali")));
    } else if (cosa == QLatin1String("EliminaScout")) {
        d.clear();
    } else {
        // Items no branch knows show their raw text with secret values masked. The emptiness test
        // comes first because dati is optional and is dereferenced in the last part of the
        // expression.
        const bool senzaTesto = !r.item.dati || r.item.dati->isEmpty();
        d = (l.startsWith(QStringLiteral("Elimina ")) || senzaTesto) ? QString() : maschera(*r.item.dati);
    }

    if (cosa == QLatin1String("EliminaScout"))
        d.clear();
    r.dettaglio = d.replace(QStringLiteral("%3A"), QStringLiteral(":"));
    // Must follow the detail branches, since one of them clears the letter. Rows without a team
    // stay white.
    r.sfondo = r.ab == QLatin1String("B") ? kArancioChiaro : r.ab == QLatin1String("A") ? kAzzurro : QColor(Qt::white);
    // The mere presence of NoteGara, even empty, makes the text blue and overrides the deletion
    // colours.
    r.colore = p.contains(QStringLiteral("NoteGara")) ? QColor(Qt::blue) : colore;
}

} // namespace

// Splits the part before the first "|POST|" into pairs, each cut at its first "=", so a value may
// contain more of them. Pieces without "=" or with an empty key are dropped, and a repeated key
// keeps its last value. Values are not decoded.
QHash<QString, QString> qs2dic(const QString& testo)
{
    QHash<QString, QString> out;
    const QString t = testo.section(QStringLiteral("|POST|"), 0, 0);
    if (t.isEmpty())
        return out;
    for (const QString& pezzo : t.split(QLatin1Char('&'))) {
        const qsizetype i = pezzo.indexOf(QLatin1Char('='));
        if (i <= 0)
            continue;
        // Plain quotes become %27, so the later steps meet one form of quote only: 'C' is stored
        // as "%27C%27".
        out.insert(pezzo.left(i), pezzo.mid(i + 1).replace(QLatin1Char('\''), QStringLiteral("%27")));
    }
    return out;
}

// Accepts epoch numbers or ISO text and gives the time of day; text that is neither comes back
// unchanged.
QString formatDataOra(const QString& testo)
{
    bool ok = false;
    const qint64 n = testo.toLongLong(&ok);
    if (ok) {
        // Numbers below ten billion are taken as seconds, larger ones as milliseconds. 1700000000
        // is multiplied by 1000, while 1700000000000 is used as it is.
        const qint64 ms = n < 10'000'000'000LL ? n * 1000 : n;
        return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
    }
    QDateTime d = QDateTime::fromString(testo, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(testo, Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("HH:mm:ss")) : testo;
}

// Turns a side into a team letter, with A as the home letter when none is known. If home is B, "O"
// gives "A". Case does not matter, and an unknown side gives an empty string.
QString co2ab(const QString& co, const std::optional<QString>& casaAB)
{
    const QString casa = casaAB.value_or(QStringLiteral("A"));
    const QString c = co.toUpper();
    if (c == QLatin1String("C") || c == QLatin1String("CASA"))
        return casa;
    if (c == QLatin1String("O") || c == QLatin1String("OSPITE"))
        return casa == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
    return QString();
}

// Anything that differs from the home letter counts as the visiting side, an empty string
// included, so callers check for a letter first. With home B, "b" gives "C" and "A" gives "O".
QString ab2co(const QString& ab, const std::optional<QString>& casaAB)
{
    return ab.toUpper() == casaAB.value_or(QStringLiteral("A")) ? QStringLiteral("C") : QStringLiteral("O");
}

// Strips the side prefix and looks up what is left: "SquadraCasaMatricolaVA" becomes "VA" and then
// "Vice Allenatore".
QString tipoTesseratoDaCampo(const QString& campo)
{
    QString resto = campo;
    resto.remove(QStringLiteral("SquadraCasaMatricola")).remove(QStringLiteral("SquadraOspiteMatricola"));
    return ruolo(resto);
}

// Hides the values of the listed keys and keeps the key and the separator before it:
// "a=1&PIN=1234" gives "a=1&PIN=***". The key must be whole, so "xpin=5" is untouched; the value
// ends at "&" or "|".
QString maschera(const QString& testo)
{
    static const QRegularExpression re(
        QStringLiteral("(^|[?&]|\\|POST\\|)(pass|password|pwd|token|psw|pin|otp|pc|csr|csrcrypt)=[^&|]*"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = testo;
    return out.replace(re, QStringLiteral("\\1\\2=***"));
}

QString formatSincroDati(const QString& testo)
{
    auto query = [](const QString& q) {
        if (q.isEmpty())
            return QStringLiteral("(vuoto)");
        QStringList righe;
        for (const QString& pezzo : q.split(QLatin1Char('&'))) {
            const QStringList kv = pezzo.split(QLatin1Char('='));
            // Only a piece with exactly one "=" is shown as key and value; any other is kept as it
            // stands.
            if (kv.size() != 2) {
                righe << pezzo;
                continue;
            }
            const QString chiave = Helpers::decodificaSicura(kv.at(0));
            // Asks maschera whether it would change a dummy pair, so the list of secret keys lives
            // in one place: "pwd=x" becomes "pwd=***" and counts as secret, "set=x" stays the
            // same.
            const bool segreta = maschera(chiave + QStringLiteral("=x")) != chiave + QStringLiteral("=x");
            righe << chiave + QStringLiteral(": ") + (segreta ? QStringLiteral("***") : Helpers::decodificaSicura(kv.at(1)));
        }
        return righe.join(QLatin1Char('\n'));
    };
    if (!testo.contains(QStringLiteral("|POST|")))
        return query(testo);
    const QStringList parti = testo.split(QStringLiteral("|POST|"));
    QString out = query(parti.at(0)) + QStringLiteral("\n\n[POST DATA]\n");
    if (parti.size() > 1)
        out += query(parti.at(1));
    return out;
}

// Decodes one item. The item is stored in the row before decodifica runs, because that reads it,
// and eliminazioni carries over to the next call.
SincroRowData decodificaRiga(const Sincro& s, const std::optional<QString>& casaAB, const QString& letteraCapitano,
                             int& eliminazioni)
{
    const QHash<QString, QString> p = qs2dic(s.dati.value_or(QString()));
    SincroRowData r;
    r.item = s;
    r.orario = formatDataOra(s.dataOra);
    if (s.dataOraFineElaborazione)
        r.orarioFine = formatDataOra(*s.dataOraFineElaborazione);
    // An item without a processing end time is still pending.
    r.pendente = !r.orarioFine.has_value();
    try {
        decodifica(r, p, casaAB, letteraCapitano, eliminazioni);
    } catch (const std::exception&) {
        // A failed decoding may leave the row half filled, so each field that decodifica sets is
        // reset; the times stay. Changes already made to the deletion count are kept.
        r.set.clear();
        r.punteggio.clear();
        r.co.clear();
        r.ab.clear();
        r.etichetta = QStringLiteral("?");
        r.dettaglio = maschera(s.dati.value_or(QString()));
        r.sfondo = Qt::white;
        r.colore = Qt::black;
    }
    return r;
}

QList<SincroRowData> parseSincroRows(const QList<Sincro>& items, const std::optional<QString>& casaAB,
                                     const QString& letteraCapitano)
{
    QList<SincroRowData> out;
    int eliminazioni = 0;
    for (const Sincro& s : items) {
        // The bytes made by toUtf8 live only until the end of this full expression and cosaDi
        // returns a view into them, so the result must be used here and not kept. Skipped items do
        // not touch the deletion count.
        if (!generaRiga(cosaDi(s.dati.value_or(QString()).toUtf8())))
            continue;
        out.append(decodificaRiga(s, casaAB, letteraCapitano, eliminazioni));
    }
    return out;
}

// The result points into dati, which must outlive it. Without the key it is empty, and generaRiga
// then still allows a row.
QByteArrayView cosaDi(QByteArrayView dati)
{
    // As qs2dic reads it: the pairs before any "|POST|", the last "cosa" wins. Found by searching
    // for the key rather than by walking the pairs (the standard search runs on memchr, the
    // fastest way through a short text): a queue of any length is indexed this way.
    std::string_view testo(dati.data(), size_t(dati.size()));
    if (const size_t post = testo.find("|POST|"); post != std::string_view::npos)
        testo = testo.substr(0, post);
    constexpr std::string_view chiave = "cosa=";
    QByteArrayView cosa;
    for (size_t at = testo.find(chiave); at != std::string_view::npos; at = testo.find(chiave, at + 1)) {
        // The key must open the text or follow "&": in "xcosa=1" the match is skipped.
        if (at > 0 && testo[at - 1] != '&')
            continue; // inside another pair's key or value
        const size_t inizio = at + chiave.size();
        // For the last pair no "&" is found, and the huge "not found" value is cut down to the end
        // of the text. "cosa=InsSet&x=1" gives the range 5 to 11, "InsSet".
        const size_t fine = std::min(testo.find('&', inizio), testo.size());
        cosa = QByteArrayView(testo.data() + inizio, qsizetype(fine - inizio));
    }
    return cosa;
}

// Ask this before counting deletions: an item without a row must not use up a deletion mark.
bool generaRiga(QByteArrayView cosa)
{
    return cosa != QByteArrayView("InsSet");
}

// Takes the count before an item and returns the count after it, without decoding the row. From 2,
// a deletion gives 3 and another item gives 1; the count does not fall below 0.
int eliminazioniDopo(QByteArrayView cosa, int eliminazioni)
{
    if (cosa == QByteArrayView("EliminaScout"))
        return eliminazioni + 1;
    return eliminazioni >= 1 ? eliminazioni - 1 : 0;
}

} // namespace CodaSincro
