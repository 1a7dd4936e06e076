#include "features/referee/side_panel_flows.h"

#include "features/referee/referee_model.h"
#include "features/referee/regole_sostituzione.h"
#include "providers/config_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "providers/referee_provider/referee_rules.h"
#include "widgets/messenger.h"

#include <QDebug>

namespace FlussiPannello {

// ---- context ----------------------------------------------------------------------------------

RefereeNotifier& Contesto::motore() const
{
    return scope->get<RefereeNotifier>();
}

const GiocatoriState& Contesto::giocatori() const
{
    return scope->get<GiocatoriNotifier>().state();
}

ConfigMap Contesto::vars() const
{
    return scope->get<ConfigNotifier>().vars();
}

std::optional<Gara> Contesto::gara() const
{
    return scope->get<CurrentGaraProvider>().state();
}

bool Contesto::prosegui(const Esito& e) const
{
    if (e.haMessaggio() && schermo) {
        if (Messenger* m = Messenger::of(schermo))
            m->showNotice(e.testo(), 5000);
    }
    return !e.isFallito();
}

QString letteraCapitano(const ConfigMap& vars)
{
    return ConfigHelpers::getString(vars, QStringLiteral("LetteraCapitano"), QStringLiteral("C"));
}

std::optional<int> magliaSanzionata(const std::optional<QString>& ruolo)
{
    if (!ruolo)
        return std::nullopt;
    bool ok = false;
    const int n = ruolo->trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QString parolaSanzione(const QString& codice)
{
    return codice == QLatin1String("SQ") ? QStringLiteral("SQUALIFICATO") : QStringLiteral("ESPULSO");
}

namespace {

const QString kAttenzione = QStringLiteral("Attenzione");

QList<AtletaConPersona> atletiDi(const Contesto& c, bool casa)
{
    return casa ? c.giocatori().atletiCasa : c.giocatori().atletiOspite;
}

QCoro::Task<void> ok(Contesto c, QString titolo, QString testo, bool chiudibileFuori)
{
    if (!c.mostrato())
        co_return;
    QList<OpzioneScelta> opzioni;
    opzioni << OpzioneScelta{QStringLiteral("OK"), QString()};
    co_await c.presenter->showScelta(c.schermo, titolo, testo, opzioni, chiudibileFuori);
}

} // namespace

// ---- buttons ----------------------------------------------------------------------------------

QCoro::Task<void> _avvisoCapitanoLibero(Contesto c, QList<AtletaConPersona> atleti, bool entra, int maglia,
                                        QString nome)
{
    if (!ConfigHelpers::getBool(c.vars(), QStringLiteral("AvvisoCapitantoInCampo")))
        co_return;
    const AtletaConPersona* a = RegoleSostituzione::atletaDellaMaglia(atleti, maglia);
    if (!a || !a->atleta.capitano || !c.mostrato())
        co_return;
    const QString testo = entra ? QStringLiteral("Entra in campo il capitano della squadra %1").arg(nome)
                                : QStringLiteral("Esce il capitano della squadra %1").arg(nome);
    co_await c.presenter->showAvviso(c.schermo, QStringLiteral("Attenzione!"), testo);
}

namespace {

// The body of a libero out inside the single-action guard: the captain alert for the player who
// comes back, then the event. A plain function rather than a capturing coroutine lambda, whose
// captures this compiler may destroy twice.
QCoro::Task<Esito> liberoOutGuardato(Contesto c, QList<AtletaConPersona> atleti, QString nome, int libero, int sotto,
                                     QString ab, QString co)
{
    co_await _avvisoCapitanoLibero(c, atleti, true, sotto, nome);
    co_return c.motore().registraLiberoOut(libero, sotto, ab, co, false);
}

} // namespace

QCoro::Task<void> liberoOut(Contesto c, DatiPannello d, int indice)
{
    const int libero = indice == 1 ? d.s1 : d.s2;
    const int sotto = indice == 1 ? d.u1 : d.u2;
    const QList<AtletaConPersona> atleti = d.atleti;
    const QString nome = d.nome;
    const QString ab = d.ab;
    const QString co = d.co;
    std::function<QCoro::Task<Esito>()> azione = [c, atleti, nome, libero, sotto, ab, co] {
        return liberoOutGuardato(c, atleti, nome, libero, sotto, ab, co);
    };
    const EsitoAzione r = co_await c.motore().eseguiAzioneUtente(std::move(azione));
    if (r.eseguita)
        c.prosegui(r.esito);
}

QCoro::Task<void> scambioLibero(Contesto c, DatiPannello d, int indice)
{
    const int entra = indice == 1 ? d.s1 : d.s2;
    const int esce = indice == 1 ? d.s2 : d.s1;
    RefereeNotifier* m = &c.motore();
    const EsitoAzione r = m->eseguiAzioneUtente(
        [m, entra, esce, d]() -> Esito { return m->registraLiberoScambio(entra, esce, d.ab, d.co, false); });
    if (r.eseguita)
        c.prosegui(r.esito);
    co_return;
}

QCoro::Task<void> sostituzione(Contesto c, DatiPannello d)
{
    const ConfigMap vars = c.vars();
    const std::optional<Gara> g = c.gara();
    if (!g)
        co_return;
    InputSostituzione in;
    in.atleti = d.atleti;
    in.dataGara = _parseDataGara(*g);
    in.formazioni = d.formazione;
    in.isMisto = g->campionatoDivisione == QLatin1String("X");
    in.letteraCapitano = letteraCapitano(vars);
    in.maglieIndisponibili = d.maglieIndisponibili;
    in.maxSostituzioni = d.limiteSostituzioni;
    in.nomeSquadra = d.nome;
    in.regoleAtleti = c.giocatori().regoleAtleti;
    in.sostituzioniEffettuate = d.sostituzioniFatte;
    in.squadraAB = d.ab;
    in.squadraCO = d.co;
    const std::optional<QList<CoppiaSostituzione>> coppie = co_await c.presenter->showSostituzioneDialog(c.schermo, in);
    if (!coppie || coppie->isEmpty())
        co_return;
    if (ConfigHelpers::getBool(c.vars(), QStringLiteral("AvvisoCapitantoInCampo")) && c.mostrato()) {
        for (const CoppiaSostituzione& p : *coppie) {
            for (int verso = 0; verso < 2; ++verso) {
                const int maglia = verso == 0 ? p.magliaOut : p.magliaIn;
                const QString testo = verso == 0 ? QStringLiteral("Esce il capitano della squadra %1")
                                                 : QStringLiteral("Entra in campo il capitano della squadra %1");
                const AtletaConPersona* a = RegoleSostituzione::atletaDellaMaglia(d.atleti, maglia);
                if (a && a->atleta.capitano && c.mostrato())
                    co_await c.presenter->showAvviso(c.schermo, QStringLiteral("Attenzione!"), testo.arg(d.nome));
            }
        }
    }
    c.prosegui(c.motore().registraSostituzioni(*coppie, d.ab, d.co, false));
}

QCoro::Task<std::optional<bool>> _checkTitolareInfortunato(Contesto c, QList<AtletaConPersona> atleti,
                                                           QList<Formazione> formazione, int magliaOut, QString ab,
                                                           QString co)
{
    const std::optional<int> titolare = _trovaTitolarePerSostituto(formazione, magliaOut);
    if (!titolare)
        co_return std::nullopt;
    const AtletaConPersona* a = RegoleSostituzione::atletaDellaMaglia(atleti, *titolare);
    if (!a || !a->atleta.infortunato || !c.mostrato())
        co_return std::nullopt;
    const QString testo = QStringLiteral("Il giocatore n° %1 (%2) della squadra %3 era stato segnalato come "
                                         "infortunato.\n\nL'infortunato può rientrare in campo?")
                              .arg(*titolare)
                              .arg(a->personaNome, ab);
    QList<OpzioneScelta> opzioni;
    opzioni << OpzioneScelta{QStringLiteral("No, non può rientrare"), QString()}
            << OpzioneScelta{QStringLiteral("Sì, può rientrare"), QStringLiteral("#1976D2")};
    const int r = co_await c.presenter->showScelta(c.schermo, QStringLiteral("Giocatore Infortunato"), testo, opzioni,
                                                   false);
    if (r < 0)
        co_return std::nullopt;
    const bool puo = r == 1;
    const Esito e = puo ? c.motore().clearInfortunato(*titolare, co) : c.motore().segnaAtletaEscluso(*titolare, co);
    c.prosegui(e);
    co_return puo;
}

// ---- the screen's flows -------------------------------------------------------------------------

QCoro::Task<void> _showSuggerimentoLibero(Contesto c, QString squadraCO, QString squadraAB)
{
    const std::optional<Gara> g = c.gara();
    if (!g)
        co_return;
    const RefereeState stato = c.motore().state();
    const bool casa = squadraCO == QLatin1String("C");
    const QList<AtletaConPersona> atleti = atletiDi(c, casa);
    const QList<Formazione> formazione = stato.formazioniSquadra(squadraAB);
    const int offset = casa ? stato.formazioneCasaOffset() : stato.formazioneOspiteOffset();
    const QString nome = casa ? g->squadraCasaNome.value_or(QStringLiteral("Casa"))
                              : g->squadraOspiteNome.value_or(QStringLiteral("Ospite"));
    const std::optional<SetGara> set = stato.currentSet();
    const bool sinistra = set && set->squadraSxAB == squadraAB;
    const std::optional<AtletaConPersona> l1 = liberoDellaSquadra(atleti, 1);
    const std::optional<AtletaConPersona> l2 = liberoDellaSquadra(atleti, 2);
    auto maglia = [](const std::optional<AtletaConPersona>& l) -> std::optional<int> {
        if (!l || !l->magliaEffettiva())
            return std::nullopt;
        return static_cast<int>(*l->magliaEffettiva());
    };
    const RefereeNotifier::UtilizziLibero usi = c.motore().contaUtilizziLibero(g->id, maglia(l1), maglia(l2), squadraCO);
    if (!c.mostrato())
        co_return;
    const std::optional<SuggerimentoLiberoResult> r = co_await c.presenter->showSuggerimentoLiberoDialog(
        c.schermo, atleti, formazione, !c.giocatori().regoleAtleti.isEmpty(),
        g->campionatoDivisione == QLatin1String("X"), sinistra, usi.l1, usi.l2,
        stato.maglieIndisponibiliSetCorrente(squadraCO), nome, offset);
    if (!r)
        co_return;
    if (c.mostrato())
        co_await _avvisoCapitanoLibero(c, atleti, false, r->magliaOut, nome);
    if (!c.mostrato())
        co_return;
    c.prosegui(c.motore().registraLiberoIn(r->magliaLibero, r->magliaOut, squadraAB, squadraCO));
}

QCoro::Task<void> sanzioneTraSet(Contesto c, QString co)
{
    Q_UNUSED(c);
    Q_UNUSED(co);
    co_return;
}

} // namespace FlussiPannello
