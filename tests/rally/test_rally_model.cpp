// The rules of the rally dialogs without widgets: which players a libero may replace and in what
// order, the age label, the injury dialog's lists, selection, options and answer, and the limits
// and reasons of the score correction.
#include "features/referee/dialogs/infortunio_model.h"
#include "features/referee/dialogs/libero_in_model.h"
#include "features/referee/dialogs/modifica_punteggio_model.h"

#include <QtTest>

namespace {

// Without a name the athlete is called "Atleta N" after the registered shirt. The expected names
// in the tables rely on this, so a name shows which athlete was found even when the shirt has
// changed.
AtletaConPersona atleta(int maglia, const QString& nome = QString())
{
    AtletaConPersona a;
    a.atleta.numeroMaglia = maglia;
    a.personaNome = nome.isEmpty() ? QStringLiteral("Atleta %1").arg(maglia) : nome;
    return a;
}

// Shirts 1..12: 10 first libero, 11 second libero, 4 captain, 12 excluded.
QList<AtletaConPersona> squadra()
{
    QList<AtletaConPersona> l;
    // Athlete n lands at index n - 1, which applica() relies on when an edit names an athlete by
    // number.
    for (int n = 1; n <= 12; ++n) {
        AtletaConPersona a = atleta(n);
        a.atleta.libero1 = n == 10;
        a.atleta.libero2 = n == 11;
        a.atleta.capitano = n == 4;
        a.atleta.escluso = n == 12;
        l << a;
    }
    return l;
}

// Positions 1..6 held by shirts 1..6.
QList<Formazione> formazione()
{
    QList<Formazione> l;
    // Position p lands at index p - 1, the index applica() uses. Shirt and position are equal at
    // the start, so an expected shirt can be read as a position until an edit changes it.
    for (int p = 1; p <= 6; ++p) {
        Formazione f;
        f.squadraAB = QStringLiteral("A");
        f.setNumero = 1;
        f.posizione = p;
        f.numeroMaglia = p;
        l << f;
    }
    return l;
}

// Small edits of the line-up and the roster, named in the tables: "sub:P:N" regular substitute N
// at position P, "rientro:P" the starter of P came back, "sz:P:N" exceptional substitute,
// "lib:P:N" libero N playing at P, "vuoto:P" an empty place, "tit:P:N" starter N at P,
// "cambiato:A:N" athlete A now wears N, "senza:A" athlete A has no shirt, "inf:A" athlete A is
// injured.
void applica(const QStringList& modifiche, QList<Formazione>& righe, QList<AtletaConPersona>& atleti)
{
    // Edits run in the order listed and add up: "sub:5:7" followed by "rientro:5" leaves both the
    // substitution and the return on the same row.
    for (const QString& m : modifiche) {
        const QStringList p = m.split(QLatin1Char(':'));
        // value() gives an empty string for a missing part, which converts to 0, so edits with one
        // argument need no special case.
        const int a = p.value(1).toInt();
        const int b = p.value(2).toInt();
        // The first number is a position for some edits and an athlete for others. "cambiato:9:15"
        // gives 9, outside the line-up, and leaves r null; the line-up edits therefore need a
        // position from 1 to 6.
        Formazione* r = a >= 1 && a <= 6 ? &righe[a - 1] : nullptr;
        if (p[0] == QLatin1String("sub"))
            r->cambioNumeroMaglia = b, r->cambioPunteggio = QStringLiteral("5:3");
        else if (p[0] == QLatin1String("rientro"))
            r->cambioPunteggio2 = QStringLiteral("9:8");
        else if (p[0] == QLatin1String("sz"))
            r->cambioNumeroMagliaSZ = b;
        else if (p[0] == QLatin1String("lib"))
            r->cambioNumeroMagliaLibero = b;
        else if (p[0] == QLatin1String("vuoto"))
            r->numeroMaglia = 0;
        else if (p[0] == QLatin1String("tit"))
            r->numeroMaglia = b;
        else if (p[0] == QLatin1String("cambiato"))
            atleti[a - 1].atleta.numeroMagliaCambiato = b;
        else if (p[0] == QLatin1String("senza"))
            atleti[a - 1].atleta.numeroMaglia.reset();
        else if (p[0] == QLatin1String("inf"))
            atleti[a - 1].atleta.infortunato = true;
        else
            qFatal("unknown edit");
    }
}

// An under rule covers players born in its year or later, an over rule those born in its year or
// earlier.
RegolaAtleti regola(bool under, int anno)
{
    RegolaAtleti r;
    r.tipoUnder = under;
    r.anno = anno;
    return r;
}

// Flattens the answer into one string so a table row can state it whole; the flags print as 0 or
// 1. The arg() calls are chained, so a description containing a marker such as %3 would be altered
// by a later call.
QString testo(const std::optional<InfortunioResult>& r)
{
    if (!r)
        return QStringLiteral("none");
    return QStringLiteral("%1|%2|sost=%3 campo=%4 out=%5 rid=%6 sc=%7")
        .arg(r->numero)
        .arg(r->descrizione)
        .arg(r->eseguiSostituzione)
        .arg(r->isInCampo)
        .arg(r->liberoOut)
        .arg(r->ridesignazione)
        .arg(r->scambioLibero);
}

} // namespace

// Nearly all tests are driven by tables. A row runs on a fresh line-up, roster or state, so its
// edits and actions do not reach the next one.
class TestRallyModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void liberoCandidati_data();
    void liberoCandidati();
    void categoriaLabel_data();
    void categoriaLabel();
    void anagraficaLibero_data();
    void anagraficaLibero();
    void infortunioListe_data();
    void infortunioListe();
    void infortunioScelte_data();
    void infortunioScelte();
    void infortunioAnnoETag();
    void modificaPunteggio_data();
    void modificaPunteggio();
    void motivazioni();
};

// Candidates come from back-row zones 5, 6 and 1, without zone 1 when the team serves. The offset
// turns zones into positions as (zone - 1 + offset) % 6 + 1: with offset 1, zone 5 is position 6,
// zone 6 is position 1 and zone 1 is position 2. The right side of the court lists the same zones
// in reverse.
void TestRallyModel::liberoCandidati_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("inServizio");
    QTest::addColumn<bool>("aSinistra");
    QTest::addColumn<QStringList>("modifiche");
    QTest::addColumn<QStringList>("attesi"); // "shirt:name", top to bottom

    const QStringList nessuna;
    QTest::newRow("serving, left: 5 and 6, never the server")
        << 0 << true << true << nessuna << QStringList{"5:Atleta 5", "6:Atleta 6"};
    QTest::newRow("receiving, left: 5, 6, 1")
        << 0 << false << true << nessuna << QStringList{"5:Atleta 5", "6:Atleta 6", "1:Atleta 1"};
    QTest::newRow("receiving, right: 1, 6, 5")
        << 0 << false << false << nessuna << QStringList{"1:Atleta 1", "6:Atleta 6", "5:Atleta 5"};
    QTest::newRow("serving, right: 6, 5") << 0 << true << false << nessuna << QStringList{"6:Atleta 6", "5:Atleta 5"};
    QTest::newRow("offset 1: zones 5, 6, 1 are positions 6, 1, 2")
        << 1 << false << true << nessuna << QStringList{"6:Atleta 6", "1:Atleta 1", "2:Atleta 2"};
    // Zones 1, 6, 5 with offset 5: (0 + 5) % 6 + 1 = 6, (5 + 5) % 6 + 1 = 5, (4 + 5) % 6 + 1 = 4.
    QTest::newRow("offset 5, right: positions 6, 5, 4")
        << 5 << false << false << nessuna << QStringList{"6:Atleta 6", "5:Atleta 5", "4:Atleta 4"};
    // The next three rows fix which shirt counts as on court: the regular substitute replaces the
    // starter, the starter counts again after coming back, and an exceptional substitute wins over
    // the regular one.
    QTest::newRow("substituted: the substitute")
        << 0 << true << true << QStringList{"sub:5:7"} << QStringList{"7:Atleta 7", "6:Atleta 6"};
    QTest::newRow("starter came back: the starter")
        << 0 << true << true << QStringList{"sub:5:7", "rientro:5"} << QStringList{"5:Atleta 5", "6:Atleta 6"};
    QTest::newRow("exceptional substitute on court")
        << 0 << true << true << QStringList{"sub:6:7", "sz:6:8"} << QStringList{"5:Atleta 5", "8:Atleta 8"};
    QTest::newRow("a libero already there is never offered")
        << 0 << false << true << QStringList{"lib:1:10"} << QStringList{"5:Atleta 5", "6:Atleta 6"};
    QTest::newRow("an empty place is skipped") << 0 << true << true << QStringList{"vuoto:6"} << QStringList{"5:Atleta 5"};
    // The place is still offered, with its shirt number and no athlete. Only an empty place or one
    // a libero already holds drops out of the list.
    QTest::newRow("no athlete wears the shirt") << 0 << true << true << QStringList{"tit:5:40"} << QStringList{"40:", "6:Atleta 6"};
    // Shirt 10 does belong to an athlete, but a libero cannot be the player a libero replaces, so
    // the name stays empty as if nobody wore it.
    QTest::newRow("a libero wearing the shirt is not the athlete")
        << 0 << true << true << QStringList{"tit:5:10"} << QStringList{"10:", "6:Atleta 6"};
    QTest::newRow("the changed shirt finds the athlete")
        << 0 << true << true << QStringList{"cambiato:9:15", "tit:5:15"} << QStringList{"15:Atleta 9", "6:Atleta 6"};
}

void TestRallyModel::liberoCandidati()
{
    QFETCH(int, offset);
    QFETCH(bool, inServizio);
    QFETCH(bool, aSinistra);
    QFETCH(QStringList, modifiche);
    QFETCH(QStringList, attesi);
    QList<Formazione> righe = formazione();
    QList<AtletaConPersona> atleti = squadra();
    applica(modifiche, righe, atleti);
    QStringList visti;
    // The order of the result is part of the check, since the attesi column lists the rows from
    // top to bottom.
    for (const LiberoIn::Candidato& c : LiberoIn::candidati(atleti, righe, offset, inServizio, aSinistra)) {
        visti << QStringLiteral("%1:%2").arg(c.maglia).arg(c.atleta ? c.atleta->personaNome : QString());
        // The zone reported must agree with the row's own position under the same offset; the
        // table does not state it.
        QCOMPARE(c.zona, LiberoIn::zona(c.riga.posizione, offset));
    }
    QCOMPARE(visti, attesi);
}

// The number in a label is the year the season ends minus the rule's year, and a season starts on
// 1 July. A match on 15 September 2024 is in the season ending in 2025, so 2025 - 2009 gives U16;
// on 30 June 2024 it is still 2024 - 2009, U15. Without a date the rule's year itself is shown.
void TestRallyModel::categoriaLabel_data()
{
    QTest::addColumn<int>("anno");
    QTest::addColumn<QList<RegolaAtleti>>("regole");
    QTest::addColumn<QDate>("data"); // invalid: no match date
    QTest::addColumn<QString>("atteso");

    const QList<RegolaAtleti> u2009{regola(true, 2009)};
    QTest::newRow("under, autumn match: next season") << 2010 << u2009 << QDate(2024, 9, 15) << "U16";
    QTest::newRow("under, spring match: same season") << 2010 << u2009 << QDate(2025, 3, 15) << "U16";
    QTest::newRow("under, July starts the season") << 2010 << u2009 << QDate(2024, 7, 1) << "U16";
    QTest::newRow("under, June is the old season") << 2010 << u2009 << QDate(2024, 6, 30) << "U15";
    QTest::newRow("under, no date: the rule's year") << 2010 << u2009 << QDate() << "U2009";
    QTest::newRow("under, born the rule's year") << 2009 << u2009 << QDate(2025, 1, 1) << "U16";
    // 2008 is before 2009, so the under rule does not cover the player. The row for 2009 above
    // fixes the boundary as inclusive.
    QTest::newRow("under, born earlier: no label") << 2008 << u2009 << QDate(2025, 1, 1) << "";
    QTest::newRow("over, born the rule's year") << 2008 << QList<RegolaAtleti>{regola(false, 2008)} << QDate() << "O2008";
    QTest::newRow("over, born later: no label") << 2009 << QList<RegolaAtleti>{regola(false, 2008)} << QDate() << "";
    // Born in 2010, the player is too old for the 2012 rule, which is passed over. The 2009 rule
    // applies and ends the search; the 2005 rule would also apply and give U20.
    QTest::newRow("only the first rule that applies")
        << 2010 << QList<RegolaAtleti>{regola(true, 2012), regola(true, 2009), regola(true, 2005)} << QDate(2025, 1, 1)
        << "U16";
    QTest::newRow("no rules") << 2010 << QList<RegolaAtleti>{} << QDate(2025, 1, 1) << "";
}

void TestRallyModel::categoriaLabel()
{
    QFETCH(int, anno);
    QFETCH(QList<RegolaAtleti>, regole);
    QFETCH(QDate, data);
    QFETCH(QString, atteso);
    // An invalid QDate is the table's way to write "no date", because the column holds plain dates
    // while the function takes an optional.
    const std::optional<QDate> d = data.isValid() ? std::optional<QDate>(data) : std::nullopt;
    QCOMPARE(LiberoIn::categoriaLabel(anno, regole, d), atteso);
}

// The year is the first four characters of the birth date, and the category comes from that year.
// With no rules both stay empty, so the year is never shown alone for want of a rule.
void TestRallyModel::anagraficaLibero_data()
{
    QTest::addColumn<QString>("nascita"); // "-": none
    QTest::addColumn<bool>("conRegole");
    QTest::addColumn<QString>("anno");
    QTest::addColumn<QString>("categoria");

    QTest::newRow("year and category") << "2010-05-14" << true << "2010" << "U16";
    QTest::newRow("no rules: nothing, even with a birth date") << "2010-05-14" << false << "" << "";
    QTest::newRow("no birth date") << "-" << true << "" << "";
    QTest::newRow("shorter than four characters") << "201" << true << "" << "";
    // The first four characters, "14/0", are still returned as the year. They do not convert to a
    // number, so there is no category.
    QTest::newRow("not a number: the characters, no category") << "14/05/2010" << true << "14/0" << "";
}

void TestRallyModel::anagraficaLibero()
{
    QFETCH(QString, nascita);
    QFETCH(bool, conRegole);
    QFETCH(QString, anno);
    QFETCH(QString, categoria);
    const std::optional<QString> n = nascita == QLatin1String("-") ? std::nullopt : std::optional<QString>(nascita);
    const QList<RegolaAtleti> regole = conRegole ? QList<RegolaAtleti>{regola(true, 2009)} : QList<RegolaAtleti>{};
    // A fixed autumn date with the 2009 rule, hence 2025 - 2009 = U16 in the one row that has a
    // category.
    const LiberoIn::Anagrafica a = LiberoIn::anagrafica(n, regole, QDate(2024, 9, 15));
    QCOMPARE(a.anno, anno);
    QCOMPARE(a.categoria, categoria);
}

// A player is on court when the line-up currently shows their shirt, counting substitutes and
// liberos; the other listed players are on the bench. Athlete 12 is excluded and appears in
// neither list.
void TestRallyModel::infortunioListe_data()
{
    QTest::addColumn<QStringList>("modifiche");
    QTest::addColumn<QString>("inCampo");  // shown shirts, "*" after a libero on court
    QTest::addColumn<QString>("panchina");

    QTest::newRow("six on court, excluded left out") << QStringList{} << "1 2 3 4 5 6" << "7 8 9 10 11";
    // Libero 10 plays in place of shirt 1, so 10 moves to the court list with its mark and 1 moves
    // to the bench.
    QTest::newRow("libero on court") << QStringList{"lib:1:10"} << "2 3 4 5 6 10*" << "1 7 8 9 11";
    QTest::newRow("second libero on court") << QStringList{"lib:5:11"} << "1 2 3 4 6 11*" << "5 7 8 9 10";
    QTest::newRow("substitute on court") << QStringList{"sub:3:8"} << "1 2 4 5 6 8" << "3 7 9 10 11";
    // Athlete 9 now wears 15. The line-up may name either number, 9 in this row and 15 in the
    // next, and both must find the same athlete, shown and sorted as 15.
    QTest::newRow("changed shirt, registered on court")
        << QStringList{"cambiato:9:15", "tit:2:9"} << "1 3 4 5 6 15" << "2 7 8 10 11";
    QTest::newRow("changed shirt on court") << QStringList{"cambiato:9:15", "tit:2:15"} << "1 3 4 5 6 15" << "2 7 8 10 11";
    QTest::newRow("no shirt: left out") << QStringList{"senza:7"} << "1 2 3 4 5 6" << "8 9 10 11";
    // An injury already recorded does not hide a player, on court or on the bench.
    QTest::newRow("injured: listed") << QStringList{"inf:2", "inf:8"} << "1 2 3 4 5 6" << "7 8 9 10 11";
    // Shirt 6 is no longer named in the line-up, so its athlete is listed on the bench.
    QTest::newRow("empty place counts nobody") << QStringList{"vuoto:6"} << "1 2 3 4 5" << "6 7 8 9 10 11";
}

void TestRallyModel::infortunioListe()
{
    QFETCH(QStringList, modifiche);
    QFETCH(QString, inCampo);
    QFETCH(QString, panchina);
    QList<Formazione> righe = formazione();
    QList<AtletaConPersona> atleti = squadra();
    applica(modifiche, righe, atleti);
    // squadra() is already in shirt order, so without the reversal a missing sort would go
    // unnoticed.
    std::reverse(atleti.begin(), atleti.end()); // the lists sort by shirt whatever the order given
    const Infortunio::Liste l = Infortunio::buildPlayerLists(righe, atleti);
    const auto testoLista = [](const QList<Infortunio::PlayerInfo>& lista) {
        QStringList s;
        for (const Infortunio::PlayerInfo& p : lista)
            s << QString::number(p.numero) + (p.liberoInCampo ? QStringLiteral("*") : QString());
        return s.join(QLatin1Char(' '));
    };
    QCOMPARE(testoLista(l.inCampo), inCampo);
    QCOMPARE(testoLista(l.panchina), panchina);
    // Captain and first-libero flags follow the athlete into either list. They are separate from
    // liberoInCampo, which is set only while a libero is playing.
    for (const Infortunio::PlayerInfo& p : l.inCampo + l.panchina) {
        QCOMPARE(p.capitano, p.numero == 4);
        QCOMPARE(p.libero1, p.numero == 10);
    }
}

// The options depend on who is selected. A court player gets the substitution, ticked at once; a
// libero on court gets "libero out" ticked plus one alternative; a bench player gets none. The
// alternative is re-designation with one usable libero and exchange with two. At most one of the
// three libero options is ticked at a time.
void TestRallyModel::infortunioScelte_data()
{
    QTest::addColumn<int>("liberi");       // usable liberos
    QTest::addColumn<QStringList>("azioni"); // "desc:<text>", "tap:<shirt>", "tab:panchina"/"tab:campo", "sost", "out", "rid", "sc"
    QTest::addColumn<QString>("atteso");

    const QString d = QStringLiteral("desc:caviglia");
    QTest::newRow("on-court player: substitution ticked") << 1 << QStringList{d, "tap:3"} << "3|caviglia|sost=1 campo=1 out=0 rid=0 sc=0";
    QTest::newRow("substitution unticked") << 1 << QStringList{d, "tap:3", "sost"} << "3|caviglia|sost=0 campo=1 out=0 rid=0 sc=0";
    // All four toggles are tried on purpose: each must be ignored, not merely start unticked.
    QTest::newRow("bench player: no option can be ticked")
        << 1 << QStringList{d, "tab:panchina", "tap:8", "sost", "out", "rid", "sc"} << "8|caviglia|sost=0 campo=0 out=0 rid=0 sc=0";
    QTest::newRow("libero on court: libero out") << 1 << QStringList{d, "tap:10"} << "10|caviglia|sost=0 campo=1 out=1 rid=0 sc=0";
    QTest::newRow("libero, one usable: re-designation clears libero out")
        << 1 << QStringList{d, "tap:10", "rid"} << "10|caviglia|sost=0 campo=1 out=0 rid=1 sc=0";
    QTest::newRow("libero, one usable: no exchange offered")
        << 1 << QStringList{d, "tap:10", "sc"} << "10|caviglia|sost=0 campo=1 out=1 rid=0 sc=0";
    QTest::newRow("libero, two usable: exchange clears libero out")
        << 2 << QStringList{d, "tap:10", "sc"} << "10|caviglia|sost=0 campo=1 out=0 rid=0 sc=1";
    QTest::newRow("libero, two usable: no re-designation offered")
        << 2 << QStringList{d, "tap:10", "rid"} << "10|caviglia|sost=0 campo=1 out=1 rid=0 sc=0";
    QTest::newRow("libero out ticked again clears the exchange")
        << 2 << QStringList{d, "tap:10", "sc", "out"} << "10|caviglia|sost=0 campo=1 out=1 rid=0 sc=0";
    // Unticking does not fall back to "libero out": all three may be off, and the answer is still
    // valid.
    QTest::newRow("unticking the exchange leaves all unticked")
        << 2 << QStringList{d, "tap:10", "sc", "sc"} << "10|caviglia|sost=0 campo=1 out=0 rid=0 sc=0";
    QTest::newRow("libero mode leaves the substitution alone")
        << 1 << QStringList{d, "tap:10", "sost"} << "10|caviglia|sost=0 campo=1 out=1 rid=0 sc=0";
    // A new selection starts from its own defaults, so the re-designation chosen for the libero
    // does not carry over to shirt 3.
    QTest::newRow("from the libero to another player")
        << 1 << QStringList{d, "tap:10", "rid", "tap:3"} << "3|caviglia|sost=1 campo=1 out=0 rid=0 sc=0";
    QTest::newRow("tapping the selected row clears it") << 1 << QStringList{d, "tap:3", "tap:3"} << "none";
    QTest::newRow("no player selected") << 1 << QStringList{d} << "none";
    // Blanks and line breaks trim to nothing, and an empty description gives no answer even with a
    // player selected.
    QTest::newRow("blank description") << 1 << QStringList{"desc:   \n ", "tap:3"} << "none";
    QTest::newRow("description trimmed")
        << 1 << QStringList{"desc:  distorsione caviglia \n", "tap:3"} << "3|distorsione caviglia|sost=1 campo=1 out=0 rid=0 sc=0";
    QTest::newRow("changing tab clears the selection") << 1 << QStringList{d, "tap:3", "tab:panchina"} << "none";
    // The substitution was unticked before leaving the tab. Changing tab drops the selection, so
    // tapping 3 again ticks it as on a first tap.
    QTest::newRow("back on court the substitution is ticked again")
        << 1 << QStringList{d, "tap:3", "sost", "tab:panchina", "tab:campo", "tap:3"} << "3|caviglia|sost=1 campo=1 out=0 rid=0 sc=0";
}

void TestRallyModel::infortunioScelte()
{
    QFETCH(int, liberi);
    QFETCH(QStringList, azioni);
    QFETCH(QString, atteso);
    QList<Formazione> righe = formazione();
    QList<AtletaConPersona> atleti = squadra();
    // Libero 10 stands in for shirt 1 in each row, so the court list is 2 to 6 and 10. A "tap" in
    // the table must name a shirt from the tab open at that moment.
    applica({QStringLiteral("lib:1:10")}, righe, atleti);
    const Infortunio::Liste l = Infortunio::buildPlayerLists(righe, atleti);
    Infortunio::Stato s;
    s.liberiUtilizzabili = liberi;
    for (const QString& a : azioni) {
        if (a.startsWith(QLatin1String("desc:"))) {
            s.descrizione = a.mid(5);
        } else if (a.startsWith(QLatin1String("tap:"))) {
            const int n = a.mid(4).toInt();
            // Follows the state's own tab, as the dialog would: the same shirt can be tapped only
            // where it is listed.
            const auto& lista = s.tab == Infortunio::Tab::inCampo ? l.inCampo : l.panchina;
            const auto it = std::find_if(lista.cbegin(), lista.cend(), [n](const auto& p) { return p.numero == n; });
            // A shirt missing from the open tab fails the row here, before the end iterator would
            // be dereferenced.
            QVERIFY2(it != lista.cend(), qPrintable(a));
            s.tocca(*it);
        } else if (a == QLatin1String("tab:panchina")) {
            s.cambiaTab(Infortunio::Tab::panchina);
        } else if (a == QLatin1String("tab:campo")) {
            s.cambiaTab(Infortunio::Tab::inCampo);
        } else if (a == QLatin1String("sost")) {
            s.toggleSostituzione();
        } else if (a == QLatin1String("out")) {
            s.toggleLiberoOut();
        } else if (a == QLatin1String("rid")) {
            s.toggleRidesignazione();
        } else if (a == QLatin1String("sc")) {
            s.toggleScambioLibero();
        }
    }
    QCOMPARE(testo(s.risultato()), atteso);
    // The confirm button and the answer must agree: confirmation is possible exactly when there is
    // a result.
    QCOMPARE(s.canConfirm(), atteso != QLatin1String("none"));
}

void TestRallyModel::infortunioAnnoETag()
{
    QCOMPARE(Infortunio::annoNascita(QStringLiteral("2007-05-14")), std::optional<int>(2007));
    // Unlike LiberoIn::anagrafica(), which keeps the four characters "14/0", this returns no year
    // when they are not a number.
    QCOMPARE(Infortunio::annoNascita(QStringLiteral("14/05/2007")), std::nullopt);
    QCOMPARE(Infortunio::annoNascita(QStringLiteral("200")), std::nullopt);
    QCOMPARE(Infortunio::annoNascita(std::nullopt), std::nullopt);
    const QList<RegolaAtleti> regole{regola(true, 2007), regola(false, 2010)};
    // Every rule that applies, unlike the libero-in label.
    QCOMPARE(Infortunio::categoriaTags(2007, regole, QDate(2024, 10, 1)), QStringLiteral("U18 O15"));
    QCOMPARE(Infortunio::categoriaTags(std::nullopt, regole, QDate(2024, 10, 1)), QString());
    QCOMPARE(Infortunio::categoriaTags(2007, {}, QDate(2024, 10, 1)), QString());
}

// Points can only be taken away, and from one side at a time. Lowering a side locks both buttons
// of the other until the first is back at its starting points. An answer needs a lowered side and
// a reason.
void TestRallyModel::modificaPunteggio_data()
{
    QTest::addColumn<int>("sx");
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("casaSx");
    QTest::addColumn<QStringList>("azioni"); // "-sx", "+sx", "-dx", "+dx", "mot:<index>", "altro:<text>"
    QTest::addColumn<QString>("bottoni");    // enabled: "-sx +sx -dx +dx" as 0/1
    QTest::addColumn<QString>("atteso");     // "home-away|reason" or "none"

    // Home is on the right, so the right side goes from 15 to 13 and the answer reads 13-12, home
    // first. In "0011" the left side is locked, while the right can go lower or back up.
    QTest::newRow("home on the right lowered to 13")
        << 12 << 15 << false << QStringList{"-dx", "-dx", "mot:0"} << "0011" << "13-12|fallo di rotazione";
    QTest::newRow("home on the left lowered") << 15 << 12 << true << QStringList{"-sx", "mot:3"} << "1100"
                                              << "14-12|fallo di formazione per libero non regolare";
    QTest::newRow("one side lowered locks the other") << 15 << 12 << true << QStringList{"-sx"} << "1100" << "none";
    // Back at 15 the left side counts as unchanged: both sides can be lowered again, and neither
    // can be raised above where it started.
    QTest::newRow("back to its points unlocks the other") << 15 << 12 << true << QStringList{"-sx", "+sx"} << "1010" << "none";
    // Both taps on the right are ignored, so it stays at 12 and only the left one counts: 14-12.
    QTest::newRow("the other side ignores taps while locked")
        << 15 << 12 << true << QStringList{"-sx", "-dx", "+dx", "mot:0"} << "1100" << "14-12|fallo di rotazione";
    QTest::newRow("never above the current points") << 15 << 12 << true << QStringList{"+sx", "+dx", "mot:0"} << "1010" << "none";
    // The tap changes nothing, so the right side stays unlocked and the reason alone gives no
    // answer.
    QTest::newRow("a side at 0 cannot go lower") << 0 << 3 << true << QStringList{"-sx", "mot:0"} << "0010" << "none";
    // Five taps on a side with 4 points: 3, 2, 1, 0, and the fifth is ignored. At 0 the side can
    // only go back up, hence "0100".
    QTest::newRow("down to 0 is allowed")
        << 4 << 7 << true << QStringList{"-sx", "-sx", "-sx", "-sx", "-sx", "mot:1"} << "0100"
        << "0-7|atleta non corrispondente a tagliando formazione inizio gara";
    QTest::newRow("a reason without a change") << 15 << 12 << true << QStringList{"mot:0"} << "1010" << "none";
    QTest::newRow("a change without a reason") << 15 << 12 << true << QStringList{"-dx"} << "0011" << "none";
    QTest::newRow("Altro with two letters") << 15 << 12 << true << QStringList{"-dx", "mot:5", "altro:ab"} << "0011" << "none";
    // The minimum of three characters applies after trimming, so three blanks count as none, while
    // "  abc  " in the next row just reaches it.
    QTest::newRow("Altro with three blanks") << 15 << 12 << true << QStringList{"-dx", "mot:5", "altro:   "} << "0011" << "none";
    QTest::newRow("Altro with three letters, trimmed")
        << 15 << 12 << true << QStringList{"-dx", "mot:5", "altro:  abc  "} << "0011" << "15-11|abc";
    // The text "ab" is too short, but it is checked only while the free-text reason is chosen.
    // Reason 2 supplies its own wording.
    QTest::newRow("free text kept but another reason chosen")
        << 15 << 12 << true << QStringList{"-dx", "mot:5", "altro:ab", "mot:2"} << "0011"
        << "15-11|fallo di formazione per sostituzione irregolare";
}

void TestRallyModel::modificaPunteggio()
{
    QFETCH(int, sx);
    QFETCH(int, dx);
    QFETCH(bool, casaSx);
    QFETCH(QStringList, azioni);
    QFETCH(QString, bottoni);
    QFETCH(QString, atteso);
    using ModificaPunteggio::Lato;
    ModificaPunteggio::Stato s = ModificaPunteggio::Stato::iniziale(sx, dx);
    for (const QString& a : azioni) {
        if (a == QLatin1String("-sx"))
            s.abbassa(Lato::sx);
        else if (a == QLatin1String("+sx"))
            s.alza(Lato::sx);
        else if (a == QLatin1String("-dx"))
            s.abbassa(Lato::dx);
        else if (a == QLatin1String("+dx"))
            s.alza(Lato::dx);
        else if (a.startsWith(QLatin1String("mot:")))
            s.motivazione = ModificaPunteggio::motivazioni().at(a.mid(4).toInt()).valore;
        else if (a.startsWith(QLatin1String("altro:")))
            s.testoAltro = a.mid(6);
    }
    // Left lower, left raise, right lower, right raise: the same order as the digits in the
    // bottoni column.
    const QString b = QStringLiteral("%1%2%3%4")
                          .arg(int(s.puoAbbassare(Lato::sx)))
                          .arg(int(s.puoAlzare(Lato::sx)))
                          .arg(int(s.puoAbbassare(Lato::dx)))
                          .arg(int(s.puoAlzare(Lato::dx)));
    QCOMPARE(b, bottoni);
    // The state works in left and right throughout; casaSx matters only here, where the answer is
    // turned into home and away.
    const auto r = s.risultato(casaSx);
    QCOMPARE(r ? QStringLiteral("%1-%2|%3").arg(r->puntiCasa).arg(r->puntiOspite).arg(r->motivazione) : QStringLiteral("none"),
             atteso);
    QCOMPARE(s.puoConfermare(), r.has_value());
}

// The order of this list is relied on elsewhere: the "mot" entries in the table above and the live
// tests pick reasons by index, 0 for the rotation fault and 5 for free text.
void TestRallyModel::motivazioni()
{
    const auto& m = ModificaPunteggio::motivazioni();
    QCOMPARE(m.size(), 6);
    QCOMPARE(m.first().testo, QStringLiteral("fallo di rotazione"));
    QCOMPARE(m.at(4).valore, QStringLiteral("fallo di formazione per giocatore non presenta in lista atleti"));
    QCOMPARE(m.last().testo, QStringLiteral("Altro..."));
    // The last entry is shown with dots but stored without them.
    QCOMPARE(m.last().valore, QStringLiteral("Altro"));
}

// No QGuiApplication is created, so these tests run without a display; the models must stay free
// of widgets.
QTEST_GUILESS_MAIN(TestRallyModel)
#include "test_rally_model.moc"
