/*
 * Runs the actions behind the side panel's buttons as coroutines that ask the scorer through the
 * presenter and record the outcome through RefereeNotifier. Parameters are taken by value because
 * a flow goes on after its caller has returned. Line-ups and athletes held by a flow are copies,
 * so they are read again after a recorded step that can change them. mostrato() is tested again
 * after waits, and prosegui shows an outcome's message and says whether to continue. Sanctions and
 * injuries share the helpers for forced substitutions, while _checkTitolareInfortunato settles
 * whether an injured starter may return.
 */
#include "features/referee/side_panel_flows.h"

#include "features/referee/referee_model.h"
#include "features/referee/regole_sostituzione.h"
#include "providers/config_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "providers/referee_provider/referee_rules.h"
#include "router/app_router.h"
#include "widgets/messenger.h"

#include <QDebug>

namespace FlussiPannello {

// ---- context ----------------------------------------------------------------------------------

RefereeNotifier& Contesto::motore() const
{
    return scope->get<RefereeNotifier>();
}

// Hands out a reference, so flows that wait for a dialog take their own copy of the athletes
// through atletiDi.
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

// Shows the message of a success as well as of a failure. The answer depends only on the failure,
// so a missing screen or messenger drops the message but does not stop a flow.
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

// " 7 " gives 7; a role that is not a whole number gives none, and the sanction flows then end
// once the sanction is recorded.
std::optional<int> magliaSanzionata(const std::optional<QString>& ruolo)
{
    if (!ruolo)
        return std::nullopt;
    bool ok = false;
    const int n = ruolo->trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Whatever is not "SQ" reads as expelled, so callers narrow the code to "ES" or "SQ" first.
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

// Ignores how the notice was closed: callers carry on with the forced step either way. It returns
// at once when mostrato() is false, so a caller that opens something else must test that again.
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
    // Either of the athlete's numbers finds him, and a shirt that nobody has raises no alert.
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
    // The last argument is false for a move the scorer chose; the forced moves after a sanction or
    // an injury pass true. The same holds for libero exchanges and substitutions.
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
    // The values are captured by copy and passed by value to a separate coroutine, so the action
    // keeps its own data through the captain alert and does not lean on this function's locals.
    std::function<QCoro::Task<Esito>()> azione = [c, atleti, nome, libero, sotto, ab, co] {
        return liberoOutGuardato(c, atleti, nome, libero, sotto, ab, co);
    };
    const EsitoAzione r = co_await c.motore().eseguiAzioneUtente(std::move(azione));
    // When the guard did not run the action there is no outcome to report.
    if (r.eseguita)
        c.prosegui(r.esito);
}

QCoro::Task<void> scambioLibero(Contesto c, DatiPannello d, int indice)
{
    // Index 1 brings in s1 for s2; any other value does the reverse.
    const int entra = indice == 1 ? d.s1 : d.s2;
    const int esce = indice == 1 ? d.s2 : d.s1;
    RefereeNotifier* m = &c.motore();
    // No dialog is involved, so the action is a plain function and its result is there without
    // waiting.
    const EsitoAzione r = m->eseguiAzioneUtente(
        [m, entra, esce, d]() -> Esito { return m->registraLiberoScambio(entra, esce, d.ab, d.co, false); });
    if (r.eseguita)
        c.prosegui(r.esito);
    // The body awaits nothing, so this statement is what makes the function a coroutine; without
    // it the Task would have to be returned by hand.
    co_return;
}

QCoro::Task<void> sostituzione(Contesto c, DatiPannello d)
{
    const ConfigMap vars = c.vars();
    const std::optional<Gara> g = c.gara();
    if (!g)
        co_return;
    // The dialog works on the values the panel held when the button was pressed, with the rules
    // and match settings added from the providers.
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
    // No list and an empty list both mean that nothing was chosen, so nothing is recorded.
    if (!coppie || coppie->isEmpty())
        co_return;
    if (ConfigHelpers::getBool(c.vars(), QStringLiteral("AvvisoCapitantoInCampo")) && c.mostrato()) {
        for (const CoppiaSostituzione& p : *coppie) {
            // Each pair is looked at twice, first for the player who leaves and then for the one
            // who enters, so a captain's exit is announced before an entry in the same pair.
            for (int verso = 0; verso < 2; ++verso) {
                const int maglia = verso == 0 ? p.magliaOut : p.magliaIn;
                const QString testo = verso == 0 ? QStringLiteral("Esce il capitano della squadra %1")
                                                 : QStringLiteral("Entra in campo il capitano della squadra %1");
                const AtletaConPersona* a = RegoleSostituzione::atletaDellaMaglia(d.atleti, maglia);
                // Each alert waits, so mostrato() is tested again before the next one.
                if (a && a->atleta.capitano && c.mostrato())
                    co_await c.presenter->showAvviso(c.schermo, QStringLiteral("Attenzione!"), testo.arg(d.nome));
            }
        }
    }
    // Once the pairs are confirmed they are recorded even when the alerts were skipped; the alerts
    // only inform.
    c.prosegui(c.motore().registraSostituzioni(*coppie, d.ab, d.co, false));
}

QCoro::Task<std::optional<bool>> _checkTitolareInfortunato(Contesto c, QList<AtletaConPersona> atleti,
                                                           QList<Formazione> formazione, int magliaOut, QString ab,
                                                           QString co)
{
    // The result has three states. None means no question arose (no open pair for this substitute,
    // starter unknown or not injured) or that it got no answer; true and false are the scorer's
    // answer, given after the matching change was requested. Callers can therefore read "has a
    // value" as a sign to fetch the athletes again.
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
    // A dismissed dialog leaves the starter's flags alone.
    if (r < 0)
        co_return std::nullopt;
    // The number is the position in the option list, so 1 is the second entry, "Sì". Reordering
    // the options would swap the answers.
    const bool puo = r == 1;
    // Yes lifts the injury, no marks the starter as excluded. _isAtletaDisponibilePerRientro tests
    // both flags, so the answer steers the choice between "SO" and "SZ" made afterwards.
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
    // One copy of the state serves the whole flow, so the line-up, offset, current set and barred
    // shirts shown in the dialog belong to the same moment.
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
    // A libero who is missing or has no shirt becomes none instead of shirt 0 for the count of
    // uses.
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
    // The alert above may have waited for long; if mostrato() is false by now, the entry is
    // dropped unrecorded.
    if (!c.mostrato())
        co_return;
    c.prosegui(c.motore().registraLiberoIn(r->magliaLibero, r->magliaOut, squadraAB, squadraCO));
}


} // namespace FlussiPannello

namespace FlussiPannello {

namespace {

// The substitution dialog's inputs for a player who must leave by force.
InputSostituzione inputForzato(const Contesto& c, const Gara& g, const QString& ab, const QString& co,
                               const QString& nome, const QList<AtletaConPersona>& atleti,
                               const QList<Formazione>& formazione, int limite, int fatte, const QString& tipo,
                               int esce)
{
    // A reference to the live state is enough because nothing here waits.
    const RefereeState& s = c.motore().state();
    const std::optional<SetGara> set = s.currentSet();
    InputSostituzione in;
    in.atleti = atleti;
    in.dataGara = _parseDataGara(g);
    in.formazioni = formazione;
    in.isMisto = g.campionatoDivisione == QLatin1String("X");
    in.letteraCapitano = letteraCapitano(c.vars());
    // Joins two sets: the shirts expelled in the current set and those disqualified. A regular
    // substitution uses the panel's own set of barred shirts instead.
    in.maglieIndisponibili = s.maglieEspulseSetCorrente(co) + s.maglieSqualificate(co);
    in.maxSostituzioni = limite;
    in.nomeSquadra = nome;
    in.regoleAtleti = c.giocatori().regoleAtleti;
    in.sostituzioniEffettuate = fatte;
    in.squadraAB = ab;
    in.squadraCO = co;
    // The flow has already settled the type and the player who leaves, so both go to the dialog as
    // given.
    in.forzaTipoSostituzione = tipo;
    in.lockedFieldMaglia = esce;
    // With no current set, or no score stored in it, the points count as 0.
    in.puntiCasa = set ? static_cast<int>(set->puntiCasa.value_or(0)) : 0;
    in.puntiOspite = set ? static_cast<int>(set->puntiOspite.value_or(0)) : 0;
    in.regoleSet = RegoleSet::perSet(g, set);
    return in;
}

// Accepts either libero role if the athlete is neither excluded nor among the barred shirts. It
// does not know who is leaving, so callers looking for a replacement must rule him out themselves.
bool liberoUsabile(const AtletaConPersona& a, const QSet<int>& indisponibili)
{
    return (a.atleta.libero1 || a.atleta.libero2) && !a.atleta.escluso && !a.isIndisponibile(indisponibili);
}

// Records the substitution (or the set loss of a refusal) a sanction or an injury forced.
Esito registraForzata(const Contesto& c, const QList<CoppiaSostituzione>& coppie, const QString& ab,
                      const QString& co, const QString& motivo, int maglia)
{
    // The dialog reports a refusal as a first pair of type "RIFIUTO", which costs the team the set
    // instead of recording a substitution. The list must not be empty, since its first element is
    // read; callers test that beforehand.
    if (coppie.first().tipo == QLatin1String("RIFIUTO"))
        return c.motore().registraPerditaSet(co, maglia, motivo);
    return c.motore().registraSostituzioni(coppie, ab, co, true);
}

QString nomeDi(const Gara& g, bool casa)
{
    return casa ? g.squadraCasaNome.value_or(QStringLiteral("Casa")) : g.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
}

} // namespace

QCoro::Task<void> timeout(Contesto c, DatiPannello d)
{
    // The time-out is recorded by the callback passed to the dialog, not when the dialog returns,
    // so the awaited result is not needed.
    RefereeNotifier* m = &c.motore();
    const QString co = d.co;
    // A named function object: a converted temporary handed to a coroutine may be destroyed twice
    // by this compiler.
    std::function<void()> suConferma = [m, co, c] { c.prosegui(m->registraTimeout(co)); };
    (void)co_await c.presenter->showTimeoutDialog(c.schermo, d.nome, std::move(suConferma));
}

QCoro::Task<void> osservazione(Contesto c, DatiPannello d)
{
    const std::optional<Gara> g = c.gara();
    if (!g)
        co_return;
    const RefereeState stato = c.motore().state();
    const std::optional<SetGara> set = stato.currentSet();
    const bool golden = set && set->goldenSet.value_or(false);
    const std::optional<QString> squadra = d.ab;
    const bool terminata = co_await c.presenter->showOsservazioneDialog(c.schermo, *g, golden, stato, squadra, false);
    // A true answer from the dialog leads away from this screen to the result page of the match.
    if (terminata && c.mostrato())
        c.scope->get<AppRouter>().go(QStringLiteral("/risultato/%1").arg(g->id));
}

QCoro::Task<void> _handleLiberoIn(Contesto c, DatiPannello d, int indice)
{
    const std::optional<Gara> g = c.gara();
    // Refers into d, which lives in the coroutine's own frame and so stays valid through the waits
    // below.
    const std::optional<AtletaConPersona>& libero = indice == 1 ? d.libero1 : d.libero2;
    if (!g || !libero)
        co_return;
    const QList<RegolaAtleti> regole = c.giocatori().regoleAtleti;
    const bool misto = g->campionatoDivisione == QLatin1String("X");
    // The same number goes to the dialog and to the recorded entry, so what the scorer saw is what
    // is written.
    const int maglia = magliaMostrata(*libero);
    const std::optional<int> esce = co_await c.presenter->showLiberoInDialog(
        c.schermo, d.atleti, _parseDataGara(*g), d.formazione, misto, d.sinistra, letteraCapitano(c.vars()),
        libero->personaDataNascita, maglia, libero->personaNome, indice, libero->personaSesso, d.nome, d.offset,
        d.servizio, regole, d.ab);
    if (!esce)
        co_return;
    if (c.mostrato())
        co_await _avvisoCapitanoLibero(c, d.atleti, false, *esce, d.nome);
    // Once the outgoing player is chosen the entry is recorded, whether or not the captain alert
    // could be shown.
    c.prosegui(c.motore().registraLiberoIn(maglia, *esce, d.ab, d.co));
}

// Records the sanction first and then handles what follows from it: nothing, a libero who must go
// off, or a player who must be replaced. Since the sanction is already stored during the later
// dialogs, backing out means undoing it. One pass of the outer loop handles one sanction; only a
// withdrawn one starts another pass.
QCoro::Task<void> _handleSanzione(Contesto c, DatiPannello d)
{
    QList<AtletaConPersona> atleti = d.atleti;
    QList<Formazione> formazione = d.formazione;
    // The scorer may back out of the forced substitution: the sanction is taken back and the
    // sanction dialog opens again, with the line-up and athletes read afresh.
    while (true) {
        const std::optional<Gara> g = c.gara();
        if (!g)
            co_return;
        const DbResult<QList<Persona>> altri = c.scope->get<GiocatoriNotifier>().caricaAltriTesserati(g->id, d.casa);
        if (!c.mostrato())
            co_return;
        const QString capitano = letteraCapitano(c.vars());
        const EsitoDi<QList<Scout>> eventi = c.motore().loadAllScouts();
        // Without the events the dialog is not opened, and nothing has been recorded yet.
        if (!eventi) {
            c.prosegui(eventi.esito());
            co_return;
        }
        if (!c.mostrato())
            co_return;
        // Named first: this compiler destroys the temporary of a conditional expression inside a
        // co_await expression twice.
        const QList<Persona> altriTesserati = altri ? *altri : QList<Persona>();
        const std::optional<SanzioneResult> r = co_await c.presenter->showSanzioneDialog(
            c.schermo, altriTesserati, atleti, formazione, *g, capitano, d.nome, *eventi, d.ab, d.co);
        if (!r)
            co_return;
        if (!c.prosegui(c.motore().registraSanzione(r->panchina, r->ruolo, d.co, r->codice, r->tipoPersona)))
            co_return;
        const std::optional<int> maglia = magliaSanzionata(r->ruolo);
        qDebug().noquote() << "[SANZ]" << r->codice << r->ruolo.value_or(QString()) << "panchina" << r->panchina;
        // Only an expulsion or a disqualification of a person of type "A" with a numeric role
        // forces somebody off. The other sanctions are already recorded and need no more.
        if (!maglia || (r->codice != QLatin1String("ES") && r->codice != QLatin1String("SQ"))
            || r->tipoPersona != QLatin1String("A") || !c.mostrato())
            co_return;
        const QString parola = parolaSanzione(r->codice);
        // Messages use the number the dialog returned, else the role. The role has a value here
        // because maglia was read from it.
        const QString mostrata = r->numero && !r->numero->isEmpty() ? *r->numero : *r->ruolo;

        // Read again so that the steps below see the team as it stands after the sanction.
        formazione = c.motore().state().formazioniSquadra(d.ab);
        atleti = atletiDi(c, d.casa);
        // The sanction names the athlete by his registered number, the line-up by the number he
        // plays with: from here on the flow speaks the line-up's number.
        const int campo = static_cast<int>(RegoleSostituzione::magliaInFormazione(atleti, formazione, *maglia));
        // Tells apart two cases: the sanctioned athlete is himself the libero in a row, or he is
        // the player a libero is covering.
        bool liberoSanzionato = false;
        std::optional<Formazione> sopra;
        for (const Formazione& f : formazione) {
            if (f.cambioNumeroMagliaLibero && *f.cambioNumeroMagliaLibero == campo)
                liberoSanzionato = true;
        }
        // A player covered by a libero is reported as on the bench although his row still belongs
        // to him, so a bench sanction has to be checked against the covered players.
        if (r->panchina) {
            for (const Formazione& f : formazione) {
                if (RegoleSostituzione::presente(f.cambioNumeroMagliaLibero) && f.numeroMagliaSottoLibero() == campo) {
                    sopra = f;
                    break;
                }
            }
        }

        if (liberoSanzionato) {
            qDebug().noquote() << "[SANZ] libero sanzionato" << campo;
            // Read after the sanction was recorded, so the set reflects it. haMaglia below still
            // rules out the sanctioned libero by either of his numbers.
            const QSet<int> indisponibili = c.motore().state().maglieIndisponibiliSetCorrente(d.co);
            std::optional<AtletaConPersona> altro;
            for (const AtletaConPersona& a : atleti) {
                if (liberoUsabile(a, indisponibili) && !a.haMaglia(campo)) {
                    altro = a;
                    break;
                }
            }
            const QString testo = QStringLiteral("Il libero n° %1 della squadra %2 è stato %3.\n\nScegliere l'azione da "
                                                 "eseguire:")
                                      .arg(mostrata, d.ab, parola);
            QList<OpzioneScelta> opzioni;
            opzioni << OpzioneScelta{QStringLiteral("Libero Out"), QString()};
            // The second option depends on whether another usable libero exists, so the answer 1
            // means an exchange only together with altro.
            if (altro)
                opzioni << OpzioneScelta{QStringLiteral("Scambio Libero (%1)").arg(magliaMostrata(*altro)), QString()};
            else
                opzioni << OpzioneScelta{QStringLiteral("Ridesignazione"), QString()};
            while (c.mostrato()) {
                const int scelta = co_await c.presenter->showScelta(c.schermo, kAttenzione, testo, opzioni, false);
                // The sanctioned libero cannot stay, so dismissing the question just asks it
                // again.
                if (scelta < 0)
                    continue;
                if (scelta == 1 && altro) {
                    c.prosegui(c.motore().registraLiberoScambio(magliaMostrata(*altro), campo, d.ab, d.co, true));
                    co_return;
                }
                if (scelta == 0) {
                    // Finds the libero's row to learn whom he covers, since that player comes back
                    // on in his place.
                    for (const Formazione& f : c.motore().state().formazioniSquadra(d.ab)) {
                        if (f.cambioNumeroMagliaLibero && *f.cambioNumeroMagliaLibero == campo) {
                            c.prosegui(c.motore().registraLiberoOut(campo, static_cast<int>(f.numeroMagliaSottoLibero()),
                                                                    d.ab, d.co, true));
                            break;
                        }
                    }
                    co_return;
                }
                if (!c.mostrato())
                    co_return;
                // Reached for a redesignation. A true answer ends the flow; a false one returns to
                // the choice above.
                if (co_await c.presenter->showStoriaAtletaDialog(c.schermo, mostrata.toInt(), d.ab, true, true))
                    co_return;
            }
            co_return;
        }
        // On the bench and covered by no libero means he is not part of the line-up on court, so
        // nobody has to be replaced.
        if (r->panchina && !sopra)
            co_return;

        // The player must leave the court, with the libero over him when there is one.
        if (sopra && c.mostrato()) {
            // The number is there because sopra is set only for a row that passed presente.
            const int libero = static_cast<int>(*sopra->cambioNumeroMagliaLibero);
            co_await ok(c, kAttenzione,
                        QStringLiteral("L'atleta con maglia numero %1 della squadra %2 è stato %3.\nIl libero n° %4 rientra "
                                       "in panchina e l'atleta deve essere sostituito forzatamente.")
                            .arg(mostrata, d.ab, parola)
                            .arg(libero),
                        true);
            // The libero goes off first, so that the sanctioned player is back in his row before
            // he is replaced. If this fails the substitution is not attempted.
            if (!c.prosegui(c.motore().registraLiberoOut(libero, campo, d.ab, d.co, true)))
                co_return;
        } else if (!sopra && c.mostrato()) {
            co_await ok(c, kAttenzione,
                        QStringLiteral("L'atleta con maglia numero %1 della squadra %2 è stato %3.\nDeve essere "
                                       "sostituito forzatamente.")
                            .arg(mostrata, d.ab, parola),
                        true);
        }
        if (!c.mostrato())
            co_return;
        const int limite = static_cast<int>(g->maxSostituzioni.value_or(6));
        // The libero move may have changed the rows, so the type and the open pair are worked out
        // on a fresh copy.
        formazione = c.motore().state().formazioniSquadra(d.ab);
        atleti = atletiDi(c, d.casa);
        int fatte = c.motore().state().sostituzioniSquadra(d.co);
        // Set only when the sanctioned player is a substitute in an open pair. It serves both the
        // automatic return below and the restoring of the starter's flag.
        const std::optional<int> titolare = _trovaTitolarePerSostituto(formazione, campo);
        std::optional<bool> risposta;
        if (c.mostrato()) {
            risposta = co_await _checkTitolareInfortunato(c, atleti, formazione, campo, d.ab, d.co);
            // An answer of either kind changed the starter's flags, and the choice of type below
            // reads them.
            if (risposta) {
                formazione = c.motore().state().formazioniSquadra(d.ab);
                atleti = atletiDi(c, d.casa);
                fatte = c.motore().state().sostituzioniSquadra(d.co);
            }
        }
        if (!c.mostrato())
            co_return;
        // Loaded again because the list from before the dialog lacks the sanction just recorded.
        const EsitoDi<QList<Scout>> tutti = c.motore().loadAllScouts();
        if (!tutti) {
            c.prosegui(tutti.esito());
            co_return;
        }
        const int numeroSet = c.motore().state().currentSetNumber;
        const QString tipo = _determinaTipoSostituzione(atleti, formazione, limite, campo, fatte, d.co, *tutti, numeroSet);
        qDebug().noquote() << "[SANZ] sostituzione forzata" << campo << tipo;
        std::optional<QList<CoppiaSostituzione>> coppie;
        // A regular change for a substitute leaves one possible entrant, his starter, so no dialog
        // is needed. If 12 came in for 5, the pair is still open, 5 may return and substitutions
        // remain, then 5 comes back for 12.
        if (tipo == QLatin1String("SO") && titolare) {
            coppie = QList<CoppiaSostituzione>{{true, *titolare, campo, QStringLiteral("SO")}};
        } else if (!_hasSostitutiDisponibili(atleti, numeroSet, formazione, campo, *tutti, d.co)) {
            if (c.mostrato()) {
                co_await ok(c, QStringLiteral("Squadra Incompleta"),
                            QStringLiteral("Non ci sono sostituti disponibili per la squadra %1.\nLa squadra perde il set "
                                           "per squadra incompleta.")
                                .arg(d.ab),
                            false);
            }
            // The loss of the set is recorded even if the notice could not be shown, with the
            // sanction's code as its reason.
            c.prosegui(c.motore().registraPerditaSet(d.co, campo, r->codice));
            co_return;
        } else {
            bool ricomincia = false;
            // Closing the substitution dialog is not taken as an answer: the scorer either goes
            // back to it or withdraws the sanction.
            while (c.mostrato()) {
                const InputSostituzione in = inputForzato(c, *g, d.ab, d.co, d.nome, atleti, formazione, limite, fatte,
                                                          tipo, campo);
                coppie = co_await c.presenter->showSostituzioneDialog(c.schermo, in);
                if (coppie || !c.mostrato())
                    break;
                QList<OpzioneScelta> opzioni;
                opzioni << OpzioneScelta{QStringLiteral("Torna alla sostituzione"), QString()}
                        << OpzioneScelta{QStringLiteral("Chiudi senza sanzione"), QStringLiteral("#C62828")};
                const int scelta = co_await c.presenter->showScelta(
                    c.schermo, kAttenzione,
                    QStringLiteral("Chiudendo senza effettuare la sostituzione, la sanzione (%1 n° %2, squadra %3) NON "
                                   "verrà assegnata.\n\nChiudere comunque?")
                        .arg(parola)
                        .arg(mostrata)
                        .arg(d.ab),
                    opzioni, false);
                // Only the second option withdraws the sanction; the first one and a dismissal
                // open the substitution dialog again.
                if (scelta != 1)
                    continue;
                // Back out: the starter's flag as it was, then the sanction and its libero move.
                if (risposta && titolare) {
                    // Mirrors _checkTitolareInfortunato: a yes had lifted the injury, so it is set
                    // again; a no had excluded the starter, so the exclusion is lifted.
                    const Esito e = *risposta ? c.motore().segnaAtletaInfortunato(*titolare, d.co)
                                              : c.motore().clearEscluso(*titolare, d.co);
                    if (!c.prosegui(e))
                        co_return;
                }
                // The undo names no event and works on the latest one, so no unrelated event may
                // be recorded between the sanction and this point.
                if (!c.prosegui(c.motore().annullaUltimoScout()))
                    co_return;
                // The flag carries the restart outwards: break leaves only the inner loop, and a
                // continue here would reopen the substitution dialog.
                ricomincia = true;
                break;
            }
            if (!c.mostrato())
                co_return;
            if (ricomincia) {
                formazione = c.motore().state().formazioniSquadra(d.ab);
                atleti = atletiDi(c, d.casa);
                continue;
            }
        }
        // registraForzata reads the first pair, so an empty list must stop here.
        if (!coppie || coppie->isEmpty())
            co_return;
        c.prosegui(registraForzata(c, *coppie, d.ab, d.co, r->codice, campo));
        co_return;
    }
}

// Handles one injury according to the scorer's choice: redesignation, libero exchange, libero out,
// or a substitution where one is asked for. The injury is recorded before any move that follows
// from it, but in the substitution case only after the dialog has closed. If that dialog brings no
// pair, the injury is still recorded and nobody is replaced.
QCoro::Task<void> _handleInfortunio(Contesto c, DatiPannello d)
{
    const std::optional<Gara> g = c.gara();
    if (!g)
        co_return;
    const QString capitano = letteraCapitano(c.vars());
    const QSet<int> indisponibili = c.motore().state().maglieIndisponibiliSetCorrente(d.co);
    // Counts the liberos who could still play, which the injury dialog is given; it is worked out
    // once, before the loop.
    int usabili = 0;
    for (const AtletaConPersona& a : d.atleti)
        usabili += liberoUsabile(a, indisponibili) ? 1 : 0;
    const QList<RegolaAtleti> regole = c.giocatori().regoleAtleti;
    const std::optional<QDate> data = _parseDataGara(*g);
    QList<AtletaConPersona> atleti = d.atleti;
    QList<Formazione> formazione = d.formazione;

    // Another pass happens only when a redesignation is abandoned; the other paths end the flow.
    while (true) {
        const std::optional<InfortunioResult> r = co_await c.presenter->showInfortunioDialog(
            c.schermo, d.nome, formazione, atleti, capitano, usabili, regole, data);
        if (!r || !c.mostrato())
            co_return;
        qDebug().noquote() << "[INF]" << r->numero << "sost" << r->eseguiSostituzione << "campo" << r->isInCampo;
        // Kept as a function because each branch records the injury at its own moment; one pass
        // calls it at most once.
        auto registraInfortunio = [&] { return c.motore().registraInfortunio(r->descrizione, r->numero, d.ab, d.co); };
        if (r->ridesignazione) {
            if (!c.prosegui(registraInfortunio()) || !c.mostrato())
                co_return;
            if (co_await c.presenter->showStoriaAtletaDialog(c.schermo, r->numero, d.ab, true, true))
                co_return;
            // The redesignation was not completed, so the injury is taken back and the dialog
            // opens again on fresh data.
            if (!c.prosegui(c.motore().annullaUltimoScout()) || !c.mostrato())
                co_return;
            formazione = c.motore().state().formazioniSquadra(d.ab);
            atleti = atletiDi(c, d.casa);
            continue;
        }
        if (r->scambioLibero) {
            std::optional<AtletaConPersona> altro;
            for (const AtletaConPersona& a : atleti) {
                if (liberoUsabile(a, indisponibili) && magliaMostrata(a) != r->numero) {
                    altro = a;
                    break;
                }
            }
            // Tested before the injury is recorded, so an exchange that cannot take place leaves
            // no event behind.
            if (!altro || magliaMostrata(*altro) == 0)
                co_return;
            if (!c.prosegui(registraInfortunio()))
                co_return;
            c.prosegui(c.motore().registraLiberoScambio(magliaMostrata(*altro), r->numero, d.ab, d.co, true));
            co_return;
        }
        if (r->liberoOut) {
            if (!c.prosegui(registraInfortunio()))
                co_return;
            for (const Formazione& f : c.motore().state().formazioniSquadra(d.ab)) {
                if (!RegoleSostituzione::presente(f.cambioNumeroMagliaLibero))
                    continue;
                const qint64 libero = *f.cambioNumeroMagliaLibero;
                // The row and the dialog may name the same libero by different numbers. If the row
                // holds 7 and the dialog gave 12, the athlete who has 7 is looked up and asked
                // whether 12 is his too.
                bool suo = false;
                for (const AtletaConPersona& a : atleti) {
                    if (a.haMaglia(libero)) {
                        suo = a.haMaglia(r->numero);
                        break;
                    }
                }
                if (suo) {
                    c.prosegui(c.motore().registraLiberoOut(static_cast<int>(libero),
                                                            static_cast<int>(f.numeroMagliaSottoLibero()), d.ab, d.co,
                                                            true));
                    break;
                }
            }
            co_return;
        }

        std::optional<QList<CoppiaSostituzione>> coppie;
        // An injured player who is off court, or for whom no substitution was asked, only gets the
        // injury recorded.
        if (r->eseguiSostituzione && r->isInCampo) {
            if (c.mostrato()) {
                // This tests whether the question was answered, not what the answer was: yes and
                // no both change a flag, so both call for fresh data.
                if (co_await _checkTitolareInfortunato(c, atleti, formazione, r->numero, d.ab, d.co)) {
                    atleti = atletiDi(c, d.casa);
                    formazione = c.motore().state().formazioniSquadra(d.ab);
                }
            }
            if (!c.mostrato())
                co_return;
            const EsitoDi<QList<Scout>> tutti = c.motore().loadAllScouts();
            if (!tutti) {
                c.prosegui(tutti.esito());
                co_return;
            }
            const int numeroSet = c.motore().state().currentSetNumber;
            const QString tipo = _determinaTipoSostituzione(atleti, formazione, d.limiteSostituzioni, r->numero,
                                                            d.sostituzioniFatte, d.co, *tutti, numeroSet);
            qDebug().noquote() << "[INF] sostituzione" << tipo;
            // Nobody can come in: the injury is recorded first, then the lost set with reason
            // "IN".
            if (!_hasSostitutiDisponibili(atleti, numeroSet, formazione, r->numero, *tutti, d.co)) {
                if (!c.prosegui(registraInfortunio()))
                    co_return;
                if (c.mostrato()) {
                    co_await ok(c, QStringLiteral("Squadra Incompleta"),
                                QStringLiteral("Non ci sono sostituti disponibili per la squadra %1.\nLa squadra perde il "
                                               "set per squadra incompleta.")
                                    .arg(d.ab),
                                false);
                }
                c.prosegui(c.motore().registraPerditaSet(d.co, r->numero, QStringLiteral("IN")));
                co_return;
            }
            if (!c.mostrato())
                co_return;
            // There is no automatic pair here as in the sanction flow, so even a starter's regular
            // return goes through the dialog.
            const InputSostituzione in = inputForzato(c, *g, d.ab, d.co, d.nome, atleti, formazione,
                                                      d.limiteSostituzioni, d.sostituzioniFatte, tipo, r->numero);
            coppie = co_await c.presenter->showSostituzioneDialog(c.schermo, in);
        }
        // Common to all that is left: it must precede the substitution, so that the events read in
        // the order in which things happened.
        if (!c.prosegui(registraInfortunio()))
            co_return;
        if (!coppie || coppie->isEmpty())
            co_return;
        // "IN" is the reason stored if the team refuses the substitution and loses the set.
        c.prosegui(registraForzata(c, *coppie, d.ab, d.co, QStringLiteral("IN"), r->numero));
        co_return;
    }
}

} // namespace FlussiPannello

namespace FlussiPannello {

// The sanction flow for the time between two sets. It starts from the side alone and derives the
// team's letter, name and line-up itself. It is simpler than _handleSanzione: a sanctioned libero
// just goes off, and a sanction once recorded cannot be withdrawn from here.
QCoro::Task<void> sanzioneTraSet(Contesto c, QString co)
{
    const std::optional<Gara> g = c.gara();
    if (!g)
        co_return;
    // The home team's letter is stored with the match, and the visitors have the other one.
    const QString casaAB = RefereeRules::letteraCasa(g->squadraCasaAB);
    const bool casa = co == QLatin1String("C");
    const QString ab = casa ? casaAB : RefereeRules::altraLettera(casaAB);
    const QString nome = nomeDi(*g, casa);
    const int numeroSet = c.motore().state().currentSetNumber;
    // Looks the rows up by letter and set number. The number is fixed at the start, so the second
    // reading after the sanction refers to the same set.
    auto formazioneSet = [&] {
        return c.motore().state().formazioni.value(RefereeState::chiaveFormazione(ab, numeroSet));
    };
    QList<Formazione> formazione = formazioneSet();
    QList<AtletaConPersona> atleti = atletiDi(c, casa);
    const DbResult<QList<Persona>> altri = c.scope->get<GiocatoriNotifier>().caricaAltriTesserati(g->id, casa);
    if (!c.mostrato())
        co_return;
    const QString capitano = letteraCapitano(c.vars());
    const EsitoDi<QList<Scout>> eventi = c.motore().loadAllScouts();
    if (!eventi) {
        c.prosegui(eventi.esito());
        co_return;
    }
    if (!c.mostrato())
        co_return;
    const QList<Persona> altriTesserati = altri ? *altri : QList<Persona>();
    const std::optional<SanzioneResult> r = co_await c.presenter->showSanzioneDialog(
        c.schermo, altriTesserati, atleti, formazione, *g, capitano, nome, *eventi, ab, co);
    if (!r || !c.mostrato())
        co_return;
    if (!c.prosegui(c.motore().registraSanzione(r->panchina, r->ruolo, co, r->codice, r->tipoPersona)))
        co_return;
    const std::optional<int> maglia = magliaSanzionata(r->ruolo);
    // A bench sanction ends here, while _handleSanzione still looks for a libero covering the
    // player.
    if (r->panchina || !maglia || (r->codice != QLatin1String("ES") && r->codice != QLatin1String("SQ"))
        || r->tipoPersona != QLatin1String("A") || !c.mostrato())
        co_return;
    const QString parola = parolaSanzione(r->codice);
    const QString mostrata = r->numero && !r->numero->isEmpty() ? *r->numero : *r->ruolo;

    formazione = formazioneSet();
    atleti = atletiDi(c, casa);
    // The sanction names the athlete by his registered number, the line-up by the one he plays with.
    const int campo = static_cast<int>(RegoleSostituzione::magliaInFormazione(atleti, formazione, *maglia));
    for (const Formazione& f : formazione) {
        // Only the row where the sanctioned athlete is the libero matters; if there is none, the
        // loop ends and he is treated as a player to replace.
        if (!f.cambioNumeroMagliaLibero || *f.cambioNumeroMagliaLibero != campo)
            continue;
        co_await ok(c, kAttenzione,
                    QStringLiteral("Il libero n° %1 della squadra %2 è stato %3.\nViene eseguito il comando LIBERO OUT.")
                        .arg(mostrata, nome, parola),
                    true);
        if (!c.mostrato())
            co_return;
        // f points into the local list, so that list must not be reassigned while the notice above
        // is waiting.
        c.prosegui(c.motore().registraLiberoOut(campo, static_cast<int>(f.numeroMagliaSottoLibero()), ab, co, true));
        co_return;
    }

    co_await ok(c, kAttenzione,
                QStringLiteral("L'atleta con maglia numero %1 della squadra %2 è stato %3.\nDeve essere sostituito "
                               "forzatamente.")
                    .arg(mostrata, nome, parola),
                true);
    if (!c.mostrato())
        co_return;
    // The athletes are fetched again after the notice, since their flags decide whether a starter
    // may return.
    atleti = atletiDi(c, casa);
    const int limite = static_cast<int>(g->maxSostituzioni.value_or(6));
    const int fatte = c.motore().state().sostituzioniSquadra(co);
    // Between sets neither the events nor the set number are given: no sanction bars a return.
    const QString tipo = _determinaTipoSostituzione(atleti, formazione, limite, campo, fatte, co);
    std::optional<QList<CoppiaSostituzione>> coppie;
    const std::optional<int> titolare = _trovaTitolarePerSostituto(formazione, campo);
    // As during a set, a substitute with an open pair is replaced by his own starter without
    // asking.
    if (tipo == QLatin1String("SO") && titolare) {
        coppie = QList<CoppiaSostituzione>{{true, *titolare, campo, QStringLiteral("SO")}};
    } else {
        const InputSostituzione in = inputForzato(c, *g, ab, co, nome, atleti, formazione, limite, fatte, tipo, campo);
        // A refusal comes back as a "RIFIUTO" pair and costs the set through registraForzata,
        // while a dialog closed without pairs leaves just the sanction.
        coppie = co_await c.presenter->showSostituzioneDialog(c.schermo, in);
    }
    if (!coppie || coppie->isEmpty())
        co_return;
    c.prosegui(registraForzata(c, *coppie, ab, co, r->codice, campo));
}

} // namespace FlussiPannello
