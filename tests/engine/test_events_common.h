#pragma once
// Helpers shared by the event and undo tests, on top of the engine fixture.

#include "engine_fixture.h"
#include "motore_interno.h"

#include "providers/referee_provider/referee_rules.h"

#include <QtTest>

namespace EventiTest {

// One action a second, so that every event has its own time.
inline void avanza(EngineFixture& f)
{
    f.clock->advanceMs(1000);
}

inline Esito punto(EngineFixture& f, const char* co)
{
    avanza(f);
    return f.engine().registraPunto(QString::fromLatin1(co));
}

// Loads the match (for its first set) and enters both line-ups of the set, not yet started.
inline void preparaSet(EngineFixture& f, int numeroSet = 1)
{
    RefereeNotifier& e = f.engine();
    if (numeroSet == 1)
        e.loadGaraData(EngineFixture::kGaraId);
    f.formazioni(numeroSet);
    MotoreInterno::reloadCurrentSetData(e);
}

// Loads the match, enters both line-ups of the set, chooses the first server and starts it.
inline bool avviaSet(EngineFixture& f, int numeroSet = 1, const QString& servizio = QStringLiteral("A"))
{
    RefereeNotifier& e = f.engine();
    preparaSet(f, numeroSet);
    if (!e.setPossessoPalla(servizio).isFatto())
        return false;
    avanza(f);
    return e.iniziaSet(f.clock->now()).isFatto() && e.state().currentSet() && e.state().currentSet()->stato == 1;
}

// Points until the score reads casa-ospite (alternating where it can, so that both teams rotate).
inline void portaA(EngineFixture& f, int casa, int ospite)
{
    for (;;) {
        const auto s = f.engine().state().currentSet();
        const int c = static_cast<int>(s->puntiCasa.value_or(0));
        const int o = static_cast<int>(s->puntiOspite.value_or(0));
        if (c >= casa && o >= ospite)
            return;
        const Esito esito = punto(f, c < casa && (o >= ospite || c <= o) ? "C" : "O");
        if (!esito.isFatto()) {
            // A refused point would leave the score where it is: fail instead of waiting forever.
            QTest::qFail(qPrintable(QStringLiteral("punto rifiutato: ") + esito.testo()), __FILE__, __LINE__);
            return;
        }
    }
}

// Every row of the match's tables (but the queue), as text: two snapshots compare equal when the
// database holds the same match.
inline QString istantanea(EngineFixture& f)
{
    const qint64 g = EngineFixture::kGaraId;
    const QList<QPair<QString, QString>> tabelle{
        {QStringLiteral("tblGara"), QStringLiteral("SELECT * FROM tblGara WHERE GaraId = ?")},
        {QStringLiteral("tblSet"), QStringLiteral("SELECT * FROM tblSet WHERE SetRifGara = ? ORDER BY SetNumero")},
        {QStringLiteral("tblFormazione"),
         QStringLiteral("SELECT * FROM tblFormazione WHERE FormazioneRifGara = ? ORDER BY FormazioneSetNumero, "
                        "FormazioneSquadraAB, FormazionePosizione")},
        {QStringLiteral("tblAtleta"),
         QStringLiteral("SELECT * FROM tblAtleta WHERE AtletaRifGara = ? ORDER BY AtletaCasa, AtletaNumeroMaglia")},
        {QStringLiteral("tblOsservazione"),
         QStringLiteral("SELECT * FROM tblOsservazione WHERE OsservazioneRifGara = ? ORDER BY OsservazioneId")},
        {QStringLiteral("tblScout"), QStringLiteral("SELECT * FROM tblScout WHERE ScoutRifGara = ? ORDER BY ScoutId")},
    };
    QStringList out;
    for (const auto& t : tabelle) {
        for (const QVariantMap& r : f.righe(t.second, {g})) {
            QStringList campi;
            for (auto it = r.cbegin(); it != r.cend(); ++it) {
                // A set's points and carried points read as 0 when null, for the engine as for the
                // scoresheet: the undo writes 0 where the set had nothing.
                const bool punti = it.key().startsWith(QLatin1String("SetPunti"));
                const QString testo = it.value().isNull() ? (punti ? QStringLiteral("0") : QStringLiteral("NULL"))
                                                          : it.value().toString();
                campi << it.key() + QLatin1Char('=') + testo;
            }
            out << t.first + QLatin1Char(':') + campi.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// The parts of the engine's state that an action and its undo change.
inline QString statoMotore(const RefereeState& s)
{
    QStringList out;
    out << QStringLiteral("set=%1").arg(s.currentSetNumber);
    for (const SetGara& g : s.sets)
        out << QStringLiteral("S%1:%2-%3 st%4 t%5 sx%6 ps%7 n%8-%9")
                   .arg(g.numero)
                   .arg(g.puntiCasa.value_or(0))
                   .arg(g.puntiOspite.value_or(0))
                   .arg(g.stato)
                   .arg(g.terminato)
                   .arg(g.squadraSxAB, g.possessoPallaAB)
                   .arg(g.puntiSetSuccessivoCasa.value_or(0))
                   .arg(g.puntiSetSuccessivoOspite.value_or(0));
    for (auto it = s.formazioni.cbegin(); it != s.formazioni.cend(); ++it) {
        for (const Formazione& r : it.value())
            out << QStringLiteral("F%1:%2/%3/%4/%5/%6/%7/%8/%9")
                       .arg(it.key())
                       .arg(r.posizione)
                       .arg(r.numeroMaglia)
                       .arg(r.cambioNumeroMaglia.value_or(-1))
                       .arg(r.cambioNumeroMagliaSZ.value_or(-1))
                       .arg(r.cambioNumeroMagliaLibero.value_or(-1))
                       .arg(r.cambioPunteggio.value_or(QStringLiteral("-")), r.cambioPunteggio2.value_or(QStringLiteral("-")));
    }
    for (const Scout& e : s.currentScouts)
        out << QStringLiteral("E%1:%2").arg(e.id.value_or(0)).arg(e.azioneTipo);
    out << QStringLiteral("sanzioni=%1").arg(s.scoutSanzioni.size());
    if (s.fineSetPending)
        out << QStringLiteral("fine=%1 %2-%3 n%4-%5 %6")
                   .arg(s.fineSetPending->numeroSet)
                   .arg(s.fineSetPending->puntiCasa)
                   .arg(s.fineSetPending->puntiOspite)
                   .arg(s.fineSetPending->puntiNextSetCasa)
                   .arg(s.fineSetPending->puntiNextSetOspite)
                   .arg(s.fineSetPending->squadraSanzionataCO.value_or(QStringLiteral("-")));
    out << QStringLiteral("servizio=") + s.possessoPallaAB();
    out << QStringLiteral("offset=%1,%2").arg(s.formazioneCasaOffset()).arg(s.formazioneOspiteOffset());
    return out.join(QLatin1Char('\n'));
}

// The value of one parameter of an item (decoded), or a null text.
inline QString par(const QString& item, const char* chiave)
{
    return EngineFixture::parametro(item, QString::fromLatin1(chiave));
}

// The operation names of the items queued after `dopo`, with the event code for event items.
inline QStringList nomiCoda(EngineFixture& f, qint64 dopo)
{
    QStringList out;
    for (const QString& item : f.coda(dopo)) {
        QString nome = par(item, "cosa");
        const QString codice = par(item, "ScoutAzioneTipo");
        if (!codice.isNull())
            nome += QLatin1Char(':') + codice.mid(1, codice.size() - 2);
        out << nome;
    }
    return out;
}

} // namespace EventiTest
