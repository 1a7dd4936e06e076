#pragma once
// Matches played through the real match engine on a real platform database, then exported as the
// match data document the scoresheet reads: a long five-set match with real-length names, many
// libero exchanges, substitutions, time-outs, a dozen and more sanctions and observations, score
// corrections, a penalty point carried into the next set and a deciding set lost 6-15 by the team
// that starts on the left; and a short match decided by a golden set.

#include "core/documents/gara_json_export.h"
#include "engine_fixture.h"
#include "providers/referee_provider/referee_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace partitamotore {

// Names as the portal sends them: 25 to 45 characters.
inline const QString kCasaNome = QStringLiteral("POLISPORTIVA VOLLEY LAGO VERDE SAN MARTINO ASD");
inline const QString kCasaNome2 = QStringLiteral("VOLLEY LAGO VERDE SAN MARTINO AL CIMINO");
inline const QString kOspiteNome = QStringLiteral("ASSOCIAZIONE PALLAVOLO BORGO ANTICO CASTELNUOVO");
inline const QString kOspiteNome2 = QStringLiteral("PALLAVOLO BORGO ANTICO CASTELNUOVO DI SOTTO");

// The numbers the script produces, checked by the tests against the sheet.
struct Partita {
    QJsonObject gara;           // the match object of the exported document
    int sanzioni = 0;           // sanction rows of the main sheet
    int osservazioni = 0;       // observations written
    int setCorretto = 0;        // the set with a score correction
    int setConRiporto = 0;      // the set whose end carried a penalty point into the next
    QStringList errori;         // operations the engine did not carry out
};

class Giocatore {
public:
    explicit Giocatore(EngineFixture& f)
        : m_f(f)
    {
    }

    RefereeNotifier& e() { return m_f.engine(); }

    void avanza() { m_f.clock->advanceMs(20000); }

    // Records an operation that did not go through; the tests check that none did.
    bool ok(const Esito& esito, const char* cosa)
    {
        if (esito.isFatto())
            return true;
        m_errori << QStringLiteral("%1: %2").arg(QString::fromLatin1(cosa), esito.testo());
        return false;
    }
    QStringList errori() const { return m_errori; }

    int punti(bool casa) const
    {
        const auto s = m_f.engine().state().currentSet();
        return static_cast<int>(casa ? s->puntiCasa.value_or(0) : s->puntiOspite.value_or(0));
    }

    // A libero of the team enters for the player in zone 5 or 6 when none is on court.
    void liberoDentro(const QString& ab)
    {
        const RefereeState& st = e().state();
        const int offset = ab == QLatin1String("A") ? st.formazioneCasaOffset() : st.formazioneOspiteOffset();
        const QList<Formazione> righe = st.formazioniSquadra(ab);
        for (const Formazione& f : righe)
            if (f.setNumero == st.currentSetNumber && f.cambioNumeroMagliaLibero.value_or(0) > 0)
                return;
        for (const Formazione& f : righe) {
            if (f.setNumero != st.currentSetNumber)
                continue;
            const int z = RefereeRules::zona(static_cast<int>(f.posizione), offset);
            if (z == 5 || z == 6) {
                const int libero = ab == QLatin1String("A") ? 10 : 30;
                avanza();
                ok(e().registraLiberoIn(libero, static_cast<int>(f.numeroMagliaSottoLibero()), ab,
                                        ab == QLatin1String("A") ? QStringLiteral("C") : QStringLiteral("O")),
                   "libero in");
                return;
            }
        }
    }

    // The libero of the team on court goes out and the player it replaced comes back.
    void liberoFuori(const QString& ab)
    {
        const RefereeState& st = e().state();
        for (const Formazione& f : st.formazioniSquadra(ab)) {
            if (f.setNumero == st.currentSetNumber && f.cambioNumeroMagliaLibero.value_or(0) > 0) {
                avanza();
                ok(e().registraLiberoOut(static_cast<int>(*f.cambioNumeroMagliaLibero),
                                         static_cast<int>(f.numeroMagliaSottoLibero()), ab,
                                         ab == QLatin1String("A") ? QStringLiteral("C") : QStringLiteral("O")),
                   "libero out");
                return;
            }
        }
    }

    // The home team's two liberos change places, when one of them is on court.
    void liberoPerLibero()
    {
        const RefereeState& st = e().state();
        for (const Formazione& f : st.formazioniSquadra(QStringLiteral("A"))) {
            if (f.setNumero == st.currentSetNumber && f.cambioNumeroMagliaLibero.value_or(0) > 0) {
                const int dentro = static_cast<int>(*f.cambioNumeroMagliaLibero);
                avanza();
                ok(e().registraLiberoScambio(dentro == 10 ? 11 : 10, dentro, QStringLiteral("A"), QStringLiteral("C")),
                   "libero per libero");
                return;
            }
        }
    }

    void punto(const char* co)
    {
        avanza();
        ok(e().registraPunto(QString::fromLatin1(co)), "punto");
    }

    // Line-ups, the sides when given (the deciding and golden sets), the first server, the start.
    void iniziaSet(const QString& servizio, const QString& sinistra = {})
    {
        formazioni();
        if (!sinistra.isEmpty())
            ok(e().assegnaCampo(sinistra), "campo");
        ok(e().setPossessoPalla(servizio), "servizio");
        avanza();
        ok(e().iniziaSet(m_f.clock->now()), "inizio set");
    }

    void fineSet()
    {
        avanza();
        ok(e().confermaFineSet(m_f.clock->now().toString(QStringLiteral("HH:mm"))), "fine set");
    }

    void formazioni()
    {
        for (int p = 1; p <= 6; ++p) {
            ok(e().insFormazione(QStringLiteral("A"), p, p), "formazione A");
            ok(e().insFormazione(QStringLiteral("B"), 20 + p, p), "formazione B");
        }
    }

    void osservazione(const QString& testo, const QString& ab)
    {
        const auto s = e().state().currentSet();
        Osservazione o;
        o.rifGara = EngineFixture::kGaraId;
        o.numeroSet = e().state().currentSetNumber;
        o.dataOra = m_f.clock->now().toString(QStringLiteral("HH:mm"));
        o.squadraAB = ab;
        o.puntiCasa = s ? s->puntiCasa.value_or(0) : 0;
        o.puntiOspite = s ? s->puntiOspite.value_or(0) : 0;
        o.testo = testo;
        avanza();
        if (e().salvaOsservazione(o).isFatto())
            ++m_osservazioni;
        else
            m_errori << QStringLiteral("osservazione");
    }

    // One rally; before it each team's libero comes in when it can, so that each team exchanges
    // a dozen times and more in a set.
    void rally(const char* co)
    {
        liberoDentro(QStringLiteral("A"));
        liberoDentro(QStringLiteral("B"));
        punto(co);
        // After every rally one team's libero goes out by hand as well (and comes in again before
        // the next): many short exchanges, as when a libero is changed at every service.
        liberoFuori(++m_rally % 2 == 0 ? QStringLiteral("A") : QStringLiteral("B"));
    }

    // Plays rallies from a fixed pseudo-random sequence until the set's end is pending or a team
    // has `fino` points; near the end the team asked for pulls ahead.
    void gioca(unsigned seme, bool vinceCasa, int obiettivo, int fino = 99)
    {
        unsigned x = seme;
        int scambi = 0;
        while (!e().state().fineSetPending && std::max(punti(true), punti(false)) < fino) {
            x = x * 1103515245u + 12345u;
            const unsigned r = (x >> 16) % 100;
            const bool fine = std::max(punti(true), punti(false)) >= obiettivo - 4;
            const bool casa = fine ? vinceCasa : r < 50u;
            rally(casa ? "C" : "O");
            if (++scambi == 9)
                liberoPerLibero();
            if (scambi > 400) {
                m_errori << QStringLiteral("il set non finisce");
                return;
            }
        }
    }

    int osservazioni() const { return m_osservazioni; }

private:
    EngineFixture& m_f;
    int m_osservazioni = 0;
    int m_rally = 0;
    QStringList m_errori;
};

inline QString testoLungo(int i)
{
    const QStringList testi{
        QStringLiteral("Il secondo arbitro segnala che il tabellone elettronico non riporta il punteggio corretto; "
                       "il gioco riprende dopo la verifica sul referto."),
        QStringLiteral("Ritardo nella ripresa del gioco per la sostituzione della rete danneggiata durante l'azione "
                       "precedente, nessuna sanzione."),
        QStringLiteral("Il capitano della squadra chiede spiegazioni sulla decisione del primo arbitro in merito al "
                       "fallo di posizione; la richiesta viene annotata."),
        QStringLiteral("Infortunio di un'atleta in seconda linea: il gioco è interrotto per tre minuti e riprende con "
                       "una sostituzione eccezionale."),
    };
    return testi.at(i % testi.size()) + QStringLiteral(" (nota %1)").arg(i + 1);
}

// Athletes' and staff names of 30 to 40 characters, officials with long names and committees.
inline void anagrafiche(EngineFixture& f)
{
    const QStringList cognomi{ QStringLiteral("BARTOLOMEI DELLA ROVERE"), QStringLiteral("SANTAMBROGIO FERRAGAMO"),
                               QStringLiteral("DE ANGELIS CASTELLUCCI"), QStringLiteral("MONTECCHI CAPULETI"),
                               QStringLiteral("DALL'ACQUA BERTOLUCCI") };
    const QStringList nomi{ QStringLiteral("MARIA CRISTINA"), QStringLiteral("ANNA FRANCESCA"),
                            QStringLiteral("GIULIA ELEONORA"), QStringLiteral("BEATRICE ALESSANDRA") };
    for (int casa = 1; casa >= 0; --casa) {
        const int base = casa ? 0 : 20;
        for (int i = 1; i <= 12; ++i) {
            const int maglia = base + i;
            f.sql(QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaCasa, PersonaNome, "
                                 "PersonaMatricola, PersonaComitato) VALUES (?, 1, ?, ?, ?, ?)"),
                  { EngineFixture::kGaraId, casa, cognomi.at(maglia % cognomi.size()) + QLatin1Char(' ')
                                                      + nomi.at(maglia % nomi.size()),
                    QStringLiteral("M%1").arg(maglia), QStringLiteral("Comitato Territoriale") });
        }
        for (const char* ruolo : { "A", "VA", "FT", "M", "D" }) {
            const QString matricola = QStringLiteral("S%1%2").arg(casa).arg(QString::fromLatin1(ruolo));
            f.sql(QStringLiteral("INSERT INTO tblPersona (PersonaRifGara, PersonaRifTipoPersona, PersonaCasa, PersonaNome, "
                                 "PersonaMatricola, PersonaComitato) VALUES (?, 2, ?, ?, ?, ?)"),
                  { EngineFixture::kGaraId, casa, QStringLiteral("CASTELFRANCHI DEGLI UBERTI GIANFRANCO"), matricola,
                    QStringLiteral("Comitato Territoriale") });
            f.sql(QStringLiteral("UPDATE tblGara SET GaraSquadra%1Matricola%2 = ? WHERE GaraId = ?")
                      .arg(casa ? QStringLiteral("Casa") : QStringLiteral("Ospite"), QString::fromLatin1(ruolo)),
                  { matricola, EngineFixture::kGaraId });
        }
    }
    const QList<std::pair<const char*, QString>> ufficiali{
        { "1", QStringLiteral("VANNUCCHI BONCOMPAGNI LUDOVISI ALBERTO") },
        { "2", QStringLiteral("PIERACCINI DELLA GHERARDESCA SIMONETTA") },
        { "S", QStringLiteral("MAZZOLENI TORNABUONI PIERFRANCESCO") },
    };
    for (const auto& [ruolo, nome] : ufficiali)
        f.sql(QStringLiteral("INSERT INTO tblUfficialeGara (UfficialeGaraRifGara, UfficialeGaraNome, UfficialeGaraRuolo, "
                             "UfficialeGaraMatricola, UfficialeGaraComitato, UfficialeGaraSJ) VALUES (?, ?, ?, ?, ?, 0)"),
              { EngineFixture::kGaraId, nome, QString::fromLatin1(ruolo), QStringLiteral("AR99887"),
                QStringLiteral("Comitato Regionale Lombardia Ovest") });
}

inline QVariantMap colonneGara()
{
    return {
        { QStringLiteral("GaraSquadraCasaNome"), kCasaNome },
        { QStringLiteral("GaraSquadraCasaNome2"), kCasaNome2 },
        { QStringLiteral("GaraSquadraOspiteNome"), kOspiteNome },
        { QStringLiteral("GaraSquadraOspiteNome2"), kOspiteNome2 },
        { QStringLiteral("GaraCampionatoSerie"), QStringLiteral("SERIE C FEMMINILE GIRONE UNICO REGIONALE") },
        { QStringLiteral("GaraCampionatoManifestazione"), QStringLiteral("CAMPIONATO REGIONALE DI PALLAVOLO 2025-2026") },
        { QStringLiteral("GaraCampionatoFase"), QStringLiteral("SECONDA FASE GIRONE DI RITORNO") },
        { QStringLiteral("GaraCampionatoDivisione"), QStringLiteral("F") },
        { QStringLiteral("GaraImpiantoNome"), QStringLiteral("PALAZZETTO DELLO SPORT COMUNALE ENRICO MATTEI") },
        { QStringLiteral("GaraImpiantoLuogo"), QStringLiteral("SAN MARTINO AL CIMINO DI SOPRA") },
        { QStringLiteral("GaraDataOra"), QStringLiteral("2026-03-07T18:00:00") },
        { QStringLiteral("GaraNumero"), 31417 },
        { QStringLiteral("GaraMaxTimeout"), 2 },
        { QStringLiteral("GaraPointLimit"), 25 },
        { QStringLiteral("GaraScartoVincita"), 2 },
    };
}

// The exported match object; empty when the export failed.
inline QJsonObject esporta(EngineFixture& f)
{
    const EsitoDi<QString> testo = esportaGaraJson(*f.scope, EngineFixture::kGaraId);
    if (!testo)
        return {};
    return QJsonDocument::fromJson(testo->toUtf8()).object().value(QStringLiteral("Gare")).toArray().first().toObject();
}

// The match stored with its rosters and officials, loaded by the engine.
inline bool preparaPartita(EngineFixture& f)
{
    if (!f.crea(colonneGara()))
        return false;
    anagrafiche(f);
    f.rendiCorrente();
    f.engine().loadGaraData(EngineFixture::kGaraId);
    return true;
}

// What a played match gives the tests: the exported match object and what went wrong.
inline Partita conclusa(EngineFixture& f, Partita out, const Giocatore& g)
{
    out.osservazioni = g.osservazioni();
    out.errori << g.errori();
    out.gara = esporta(f);
    return out;
}

// The long five-set match (3:2 for the home team).
inline Partita partitaLunga(EngineFixture& f)
{
    Partita out;
    if (!preparaPartita(f))
        return out;
    Giocatore g(f);
    RefereeNotifier& e = f.engine();
    const bool vince[] = { true, false, true, false, true };
    int nota = 0;
    for (int set = 1; set <= 5; ++set) {
        // The away team starts on the left of the deciding set.
        g.iniziaSet(set % 2 ? QStringLiteral("A") : QStringLiteral("B"), set == 5 ? QStringLiteral("B") : QString());

        if (set == 5) {
            // 6-15 for the home team, the change of courts at 8-3.
            for (const char* co : { "O", "C", "C", "O", "C", "C", "O", "C", "C", "C", "C" })
                g.rally(co);
            g.ok(e.registraTimeout(QStringLiteral("O")), "time-out");
            for (const char* co : { "O", "O", "C", "O", "C", "C", "C", "C", "C" })
                g.rally(co);
            g.ok(e.registraSanzione(true, QStringLiteral("A"), QStringLiteral("O"), QStringLiteral("AV"),
                                    QStringLiteral("T")),
                 "sanzione");
            ++out.sanzioni;
            g.rally("C");
        } else {
            // Time-outs, substitutions and their returns, sanctions along the set.
            g.gioca(1000u + 77u * set, vince[set - 1], 25, 12);
            g.ok(e.registraTimeout(QStringLiteral("C")), "time-out");
            g.ok(e.registraSostituzioni({ { false, 7, 3, QStringLiteral("SO") } }, QStringLiteral("A"), QStringLiteral("C")),
                 "sostituzione");
            g.ok(e.registraTimeout(QStringLiteral("O")), "time-out");
            g.ok(e.registraSostituzioni({ { false, 28, 23, QStringLiteral("SO") } }, QStringLiteral("B"),
                                        QStringLiteral("O")),
                 "sostituzione");
            g.ok(e.registraSanzione(true, QStringLiteral("9"), QStringLiteral("C"), QStringLiteral("AV"), QStringLiteral("A")),
                 "sanzione");
            g.ok(e.registraSanzione(false, QStringLiteral("24"), QStringLiteral("O"), QStringLiteral("PE"),
                                    QStringLiteral("A")),
                 "sanzione");
            g.ok(e.registraSanzione(true, std::nullopt, QStringLiteral("C"), QStringLiteral("AR"), std::nullopt),
                 "sanzione");
            out.sanzioni += 3;
            g.ok(e.registraSostituzioni({ { true, 3, 7, QStringLiteral("SO") } }, QStringLiteral("A"), QStringLiteral("C")),
                 "rientro");
            for (int i = 0; i < 3; ++i)
                g.osservazione(testoLungo(nota++), i % 2 ? QStringLiteral("B") : QStringLiteral("A"));
            if (set == 1) {
                // Near the end the away team loses the service (its score is written in its
                // turn cell), then that last point of its is annulled by hand; the home team
                // serves out the set, so the corrected score is the away team's final.
                g.gioca(2000u + 31u * set, true, 25, 20);
                while (e.state().possessoPallaAB() != QLatin1String("B"))
                    g.rally("O");
                g.rally("C");
                g.avanza();
                g.ok(e.registraModificaPunteggio(QStringLiteral("punto assegnato per errore"), g.punti(true),
                                                 g.punti(false) - 1),
                     "correzione");
                out.setCorretto = 1;
                while (!e.state().fineSetPending)
                    g.rally("C");
            } else {
                g.gioca(2000u + 31u * set, vince[set - 1], 25);
            }
            if (set == 3) {
                // The losing team is penalised while the set's end is pending: the point goes
                // into the next set.
                const bool casaVince = vince[set - 1];
                g.avanza();
                g.ok(e.registraSanzione(false, casaVince ? QStringLiteral("25") : QStringLiteral("5"),
                                        casaVince ? QStringLiteral("O") : QStringLiteral("C"), QStringLiteral("PE"),
                                        QStringLiteral("A")),
                     "penalità riportata");
                ++out.sanzioni;
                out.setConRiporto = 3;
            }
        }
        g.fineSet();
    }
    return conclusa(f, out, g);
}

// Three sets to the home team, then a golden set won by the away team.
inline Partita partitaConGoldenSet(EngineFixture& f)
{
    Partita out;
    if (!preparaPartita(f))
        return out;
    Giocatore g(f);
    RefereeNotifier& e = f.engine();
    for (int set = 1; set <= 3; ++set) {
        g.iniziaSet(QStringLiteral("A"));
        g.gioca(500u + set, true, 25);
        g.fineSet();
    }
    const auto n = e.creaGoldenSet(f.gara());
    if (!n.isFatto()) {
        out.errori << n.testo();
        return out;
    }
    // The live screen loads the match again on the new set, as after any set change.
    f.rendiCorrente();
    e.loadGaraData(EngineFixture::kGaraId);
    g.iniziaSet(QStringLiteral("B"), QStringLiteral("A"));
    g.ok(e.registraSanzione(true, QStringLiteral("8"), QStringLiteral("O"), QStringLiteral("AV"), QStringLiteral("A")),
         "sanzione");
    g.osservazione(testoLungo(1), QStringLiteral("B"));
    g.gioca(99, false, 15);
    g.fineSet();
    return conclusa(f, out, g);
}

} // namespace partitamotore
