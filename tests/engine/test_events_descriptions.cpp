/*
 * Checks the Italian texts that events, sanctioned persons and times turn into, by calling the
 * conversion functions on values built here. Nothing is loaded or stored, so each row stands alone
 * and their order does not matter. Qt Test runs each slot ending in _data first, then calls the
 * slot of the same name once per row, and QFETCH picks the columns up by name and type. The
 * expected texts are compared whole, spaces included, so a change of wording in those functions
 * must be matched here.
 */
#include "providers/referee_provider/referee_provider.h"
#include "providers/referee_provider/scout_descriptions.h"
#include "motore_interno.h"

#include <QtTest>

namespace {

// Builds an event with just the fields the texts need. The set is fixed at 3, which is where the
// "3°" of the SE and AC rows comes from. A null squadra leaves the event without a team, and sx is
// the letter of the team on the left, used by the AC and MP rows.
Scout evento(const char* codice, const char* squadra, int casa, int ospite, const QString& dettagli = {},
             const QString& sx = QStringLiteral("A"), const QString& dataOra = QStringLiteral("2026-03-07T18:05:09.000"))
{
    Scout s;
    s.numeroSet = 3;
    s.azioneTipo = QString::fromLatin1(codice);
    if (squadra)
        s.squadra = QString::fromLatin1(squadra);
    s.puntiCasa = casa;
    s.puntiOspite = ospite;
    s.azioneVars = dettagli;
    s.squadraSxAB = sx;
    s.dataOra = dataOra;
    return s;
}

} // namespace

class TestEventsDescriptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Events store the team as C or O, while the texts name it by letter. The casa column gives
    // the home team's letter and the other team takes the remaining one: with home B, an event of
    // O reads "A".
    void descrizioni_data()
    {
        QTest::addColumn<Scout>("scout");
        QTest::addColumn<QString>("casa"); // "-" for no home letter
        QTest::addColumn<QString>("atteso");
        const QString A = QStringLiteral("A"), B = QStringLiteral("B"), nessuna = QStringLiteral("-");

        QTest::newRow("SS") << evento("SS", nullptr, 0, 0) << A << "INIZIO SET ORE 18:05";
        // A time that cannot be parsed leaves the hour blank, but the space after ORE stays.
        QTest::newRow("SS bad time") << evento("SS", nullptr, 0, 0, {}, A, QStringLiteral("ieri")) << A
                                     << "INIZIO SET ORE ";
        QTest::newRow("SE") << evento("SE", nullptr, 25, 20, QStringLiteral("21:35"), A,
                                      QStringLiteral("2026-03-07 21:35:00"))
                            << A << "3° FINE SET ORE 21:35";
        // The scorer's points come first: O scores at 10-12, so the text reads 12-10.
        QTest::newRow("PT home B away point") << evento("PT", "O", 10, 12) << B << "PUNTO A 12-10";
        QTest::newRow("PT home A") << evento("PT", "C", 10, 12) << A << "PUNTO A 10-12";
        // Without a home letter the stored C or O is shown as it is.
        QTest::newRow("PT no letter") << evento("PT", "O", 10, 12) << nessuna << "PUNTO O 12-10";
        QTest::newRow("TO no letter") << evento("TO", "C", 1, 1) << nessuna << "Timeout sq. C";
        QTest::newRow("TO away home B") << evento("TO", "O", 1, 1) << B << "Timeout sq. A";
        QTest::newRow("SO") << evento("SO", "C", 1, 1, QStringLiteral("AtletaId_In=7&AtletaId_Out=3")) << A
                            << "Sostituzione sq. A 7 al posto di 3";
        QTest::newRow("SZ") << evento("SZ", "O", 1, 1, QStringLiteral("AtletaId_In=27&AtletaId_Out=23")) << A
                            << "Sostituzione Eccezionale sq. B 27 al posto di 23";
        QTest::newRow("LI registered") << evento("LI", "C", 0, 0, QStringLiteral("AtletaId_In=10&AtletaId_Out=5")) << A
                                       << "Libero IN sq. A 10 al posto di 5";
        // AtletaId_InX, when present, replaces the number of the player coming in: 15 is shown
        // instead of 5. AtletaId_OutX does the same for the one going out in the next two rows.
        QTest::newRow("LI shown") << evento("LI", "C", 0, 0,
                                            QStringLiteral("AtletaId_In=5&AtletaId_Out=8&AtletaId_InX=15"))
                                  << A << "Libero IN sq. A 15 al posto di 8";
        QTest::newRow("LO shown") << evento("LO", "C", 0, 0,
                                            QStringLiteral("AtletaId_In=8&AtletaId_Out=5&AtletaId_OutX=15"))
                                  << A << "Libero OUT sq. A 8 al posto di 15";
        QTest::newRow("LS") << evento("LS", "C", 0, 0,
                                      QStringLiteral("AtletaId_In=11&AtletaId_Out=5&AtletaId_OutX=15"))
                            << A << "Scambio Libero sq. A 11 al posto di 15";
        // No scorer here, so the points stay in home-away order even when home is B.
        QTest::newRow("CC home B") << evento("CC", nullptr, 8, 5) << B << "Cambio Campo su punteggio 8 - 5";
        QTest::newRow("CP") << evento("CP", "O", 8, 5, QStringLiteral("MaxBattute=5")) << A
                            << "Cambio palla per limite di 5 battute: al servizio sq. B";
        QTest::newRow("IN") << evento("IN", "C", 8, 5, QStringLiteral("AtletaId=6")) << A << "Infortunio sq. A n° 6";
        QTest::newRow("RI") << evento("RI", "C", 8, 5) << A << "Sanzione Richiesta impropria sq. A";
        QTest::newRow("AR") << evento("AR", "O", 8, 5) << A << "Sanzione Avviso ritardo di gioco sq. B";
        QTest::newRow("RG") << evento("RG", "O", 8, 5) << A << "Sanzione Ritardo di gioco sq. B";
        QTest::newRow("AV athlete") << evento("AV", "C", 8, 5,
                                              QStringLiteral("PuntoPenalita=0&TipoPersona=A&Ruolo=7&Panchina=0"))
                                    << A << "Sanzione Avvertimento atleta 7 sq. A";
        QTest::newRow("PE coach") << evento("PE", "O", 8, 5, QStringLiteral("PuntoPenalita=1&TipoPersona=T&Ruolo=A"))
                                  << A << "Sanzione Penalità allenatore sq. B";
        // Without TipoPersona the role is printed raw, with no "atleta" before it.
        QTest::newRow("ES no kind") << evento("ES", "O", 8, 5, QStringLiteral("Ruolo=7")) << A
                                    << "Sanzione Espulsione 7 sq. B";
        QTest::newRow("SQ doctor") << evento("SQ", "C", 8, 5, QStringLiteral("TipoPersona=T&Ruolo=M")) << A
                                   << "Sanzione Squalifica medico sq. A";
        // The details carry 12-10, but the text shows the event's own score, 25 - 10.
        QTest::newRow("PS") << evento("PS", "O", 25, 10, QStringLiteral("PuntiCasa=12&PuntiOspite=10")) << A
                            << "Perdita Set per sq. B 25 - 10";
        QTest::newRow("PG") << evento("PG", "C", 0, 0) << B << "Perdita Gara per sq. B";
        // The left team's letter comes first, so only sx differs between these two rows.
        QTest::newRow("AC A") << evento("AC", nullptr, 0, 0, {}, A) << A << "Assegnazione Campo 3° set A-B";
        QTest::newRow("AC B") << evento("AC", nullptr, 0, 0, {}, B) << A << "Assegnazione Campo 3° set B-A";
        QTest::newRow("RD same number") << evento("RD", "C", 0, 0,
                                                  QStringLiteral("OldLibero=4&NewLibero=9&NewNumero=9"))
                                        << A << "Ridesignazione Libero sq. A n° 4 con n° 9";
        // The shirt number is added in brackets only when it differs from NewLibero: 21 against 9
        // here, 9 against 9 in the row above.
        QTest::newRow("RD new number") << evento("RD", "C", 0, 0,
                                                 QStringLiteral("OldLibero=4&NewLibero=9&NewNumero=21"))
                                       << A << "Ridesignazione Libero sq. A n° 4 con n° 9 (21)";
        QTest::newRow("DI") << evento("DI", "O", 0, 0, QStringLiteral("NumeroMaglia=30")) << A
                            << "Libero sq. B n° 30 Dichiarato Inabile";
        QTest::newRow("MP home left") << evento("MP", "C", 13, 12,
                                                QStringLiteral("CasaPrima=15&OspitePrima=12&CasaDopo=13&OspiteDopo=12"), A)
                                      << A << "Modifica Punteggio sq. A da 15:12 a 13:12";
        // Scores follow the sides of the court: with home A on the right, 15-12 is written 12:15.
        // The team named does not change.
        QTest::newRow("MP home right") << evento("MP", "C", 13, 12,
                                                 QStringLiteral("CasaPrima=15&OspitePrima=12&CasaDopo=13&OspiteDopo=12"), B)
                                       << A << "Modifica Punteggio sq. A da 12:15 a 12:13";
        QTest::newRow("EA") << evento("EA", "C", 0, 0, QStringLiteral("NumeroMaglia=3")) << A
                            << "Esclusione Atleta 3 sq. A";
        QTest::newRow("GT") << evento("GT", nullptr, 0, 0) << A << "Gara Sospesa";
        // An unknown code is printed itself, followed by the team letter, or by nothing but the
        // space when there is no team.
        QTest::newRow("unknown") << evento("ZZ", "O", 0, 0) << A << "ZZ B";
        QTest::newRow("unknown no team") << evento("ZZ", nullptr, 0, 0) << A << "ZZ ";
    }

    void descrizioni()
    {
        QFETCH(Scout, scout);
        QFETCH(QString, casa);
        QFETCH(QString, atteso);
        // The column is a plain QString, so "-" stands for the missing optional.
        const std::optional<QString> lettera = casa == QLatin1String("-") ? std::nullopt : std::optional<QString>(casa);
        QCOMPARE(scoutToString(scout, lettera), atteso);
    }

    void personaSanzionata_data()
    {
        QTest::addColumn<QString>("dettagli");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("athlete") << "TipoPersona=A&Ruolo=12" << "atleta 12";
        QTest::newRow("athlete no shirt") << "TipoPersona=A" << "atleta ";
        QTest::newRow("vice") << "TipoPersona=T&Ruolo=VA" << "vice allenatore";
        QTest::newRow("trainee") << "TipoPersona=T&Ruolo=AP" << "allenatore praticante allievo";
        QTest::newRow("physio") << "TipoPersona=T&Ruolo=FT" << "fisioterapista";
        QTest::newRow("manager") << "TipoPersona=T&Ruolo=D" << "dirigente";
        // An unlisted role falls through as its raw code.
        QTest::newRow("unknown role") << "TipoPersona=T&Ruolo=XY" << "XY";
        QTest::newRow("nothing") << "" << "";
        // Values are percent-decoded before use: %32 is the character 2, so 1%32 gives 12.
        QTest::newRow("encoded") << "TipoPersona=A&Ruolo=1%32" << "atleta 12";
    }

    void personaSanzionata()
    {
        QFETCH(QString, dettagli);
        QFETCH(QString, atteso);
        QCOMPARE(descSanzionePersonale(dettagli), atteso);
    }

    void orarioOsservazione_data()
    {
        QTest::addColumn<QString>("ora"); // "-" for none
        QTest::addColumn<QString>("atteso");
        // A missing time and an empty one both give the literal word null, not an empty text.
        QTest::newRow("none") << "-" << "null";
        QTest::newRow("empty") << "" << "null";
        QTest::newRow("five characters") << "09:05" << "09:05";
        // Short texts come back unchanged, with no leading zero added.
        QTest::newRow("four characters") << "9:05" << "9:05";
        // Longer texts are read as date and time, with a space or a T between them, and cut to
        // hours and minutes.
        QTest::newRow("with seconds") << "2026-03-07 12:30:15" << "12:30";
        QTest::newRow("iso") << "2026-03-07T08:04:00.000" << "08:04";
        // Unlike the SS event, text that is no time is returned as it came.
        QTest::newRow("not a time") << "dopo cena" << "dopo cena";
    }

    void orarioOsservazione()
    {
        QFETCH(QString, ora);
        QFETCH(QString, atteso);
        const std::optional<QString> valore = ora == QLatin1String("-") ? std::nullopt : std::optional<QString>(ora);
        QCOMPARE(MotoreInterno::dataOraToOrario(valore), atteso);
    }
};

// Runs on a core application, so no display is needed. The moc include below must stay, because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestEventsDescriptions)
#include "test_events_descriptions.moc"
