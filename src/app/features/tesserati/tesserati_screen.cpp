/*
 * Draws the officials of both teams from the state of the match, officials and login providers,
 * and holds no copy of it. Each change signal from one of the three discards the widget tree and
 * builds a new one, so slots are not updated in place. A click on a slot copies the current state
 * into the arguments of a TesseratoDialog; when that dialog finishes, its result becomes one call
 * on TesseratiNotifier. The screen itself does not redraw after that call: the notifier's changed
 * signal does it.
 */
#include "features/tesserati/tesserati_screen.h"

#include "core/theme/icone.h"
#include "features/tesserati/tesserato_dialog.h"
#include "providers/auth_provider.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/provider_scope.h"
#include "providers/tesserati_provider.h"
#include "router/app_router.h"
#include "widgets/tastiera.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A slot: its text cut with "…" at the width the row gives it, measured with the font its style
// sheet sets, and cut again whenever that width changes.
class SlotTesserato : public QPushButton {
public:
    explicit SlotTesserato(QWidget* parent)
        : QPushButton(parent)
    {
        // The row shares its width between the two slots; the text never widens a slot.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // Keeps the uncut text apart from the button's own text, so that a slot that grows can show
    // again what an earlier cut removed.
    void setTestoPieno(const QString& testo)
    {
        m_testo = testo;
        aggiornaTesto();
    }
    // The width the text may take: the slot less its padding (8 px each side) and a small margin.
    int larghezzaTesto() const { return qMax(0, contentsRect().width() - 2 * kPadding - 4); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QPushButton::resizeEvent(event);
        aggiornaTesto();
    }
    void changeEvent(QEvent* event) override
    {
        // The style sheet's font can reach the button after its text has been set, and a cut
        // measured with the earlier font would then be too long or too short. The base class runs
        // first, so that the new font is in force when the text is measured.
        QPushButton::changeEvent(event);
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            aggiornaTesto();
    }

private:
    // Must match the "padding: 8px" in the style sheet that costruisciContenuto() gives each slot;
    // change the two together.
    static constexpr int kPadding = 8;
    void aggiornaTesto()
    {
        // A slot with 200 px of contents leaves 200 - 16 - 4 = 180 px for the text. The text is
        // set only when the cut differs, which spares a needless repaint at each resize step.
        const QString cut = fontMetrics().elidedText(m_testo, Qt::ElideRight, larghezzaTesto());
        if (cut != text())
            setText(cut);
    }
    QString m_testo;
};

// An empty name counts as a missing one, so a heading is not left blank.
QString nomeSquadra(const std::optional<QString>& nome, const QString& fallback)
{
    return nome && !nome->isEmpty() ? *nome : fallback;
}

// Only a non-empty text is a signature: both an absent value and an empty string mean "not
// signed".
bool firmato(const std::optional<QString>& firma)
{
    return firma && !firma->isEmpty();
}

// One team's athletes as persons: those on the scoresheet first, then the available ones whose
// registration number is not already listed.
QList<Persona> giocatoriComePersone(const GiocatoriState& s, bool casa)
{
    QList<Persona> out;
    // Registration numbers already in the result. With 10 and 11 on the scoresheet and 11 and 12
    // available, the result is 10, 11, 12, and the entry for 11 is the one from the scoresheet.
    // Scoresheet entries are all kept; only the available ones are checked against the set.
    QSet<QString> viste;
    for (const AtletaConPersona& a : s.atleti(casa)) {
        Persona p;
        p.rifTipoPersona = 1;
        p.nome = a.personaNome;
        p.matricola = a.atleta.matricola;
        p.sj = a.personaSJ;
        out.append(p);
        viste.insert(p.matricola);
    }
    for (const Persona& p : s.disponibili(casa)) {
        if (!viste.contains(p.matricola)) {
            out.append(p);
            viste.insert(p.matricola);
        }
    }
    return out;
}

} // namespace

TesseratiScreen::TesseratiScreen(ProviderScope& scope, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
{
    Tastiera::invioPremeIlBottone(this);
    setObjectName(QStringLiteral("TesseratiScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);

    connect(&scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this, &TesseratiScreen::ricostruisci);
    connect(&scope.get<TesseratiNotifier>(), &TesseratiNotifier::changed, this, &TesseratiScreen::ricostruisci);
    connect(&scope.get<AuthNotifier>(), &AuthNotifier::changed, this, &TesseratiScreen::ricostruisci);
    // Needs the layout created above, because ricostruisci() adds the content to it. This first
    // build shows whatever state the providers hold before the load below has started.
    ricostruisci();

    // After the first frame: load the officials of the current match.
    QTimer::singleShot(0, this, [this] {
        // The match is read when the timer fires, not when it is set, and nothing is loaded if
        // there is none. With the screen as the timer's context, the call is dropped if the screen
        // is destroyed first.
        if (const auto& gara = m_scope.get<CurrentGaraProvider>().state())
            m_scope.get<TesseratiNotifier>().caricaDati(gara->id);
    });
}

TesseratoDialog* TesseratiScreen::dialogAperto() const
{
    return m_dialog;
}

// Keeps the platform's order. " A, ,VA" gives A and VA; an absent text, an empty one or a lone ","
// leaves nothing and so falls back to the built-in list.
QStringList TesseratiScreen::ruoliDaMostrare(const std::optional<QString>& tipiTesserati)
{
    QStringList out;
    if (tipiTesserati) {
        for (const QString& pezzo : tipiTesserati->split(QLatin1Char(','))) {
            const QString c = pezzo.trimmed();
            if (!c.isEmpty())
                out << c;
        }
    }
    if (out.isEmpty())
        out = { QStringLiteral("A"), QStringLiteral("VA"), QStringLiteral("FT"), QStringLiteral("M"), QStringLiteral("D") };
    return out;
}

void TesseratiScreen::ricostruisci()
{
    if (m_contenuto) {
        // Hidden at once, so that the layout gives the old content no more room beside the new
        // one. The deletion waits for the event loop, since the signal that led here may come from
        // a call started by one of the old content's own buttons.
        m_contenuto->hide();
        m_contenuto->deleteLater();
    }
    m_contenuto = costruisciContenuto();
    layout()->addWidget(m_contenuto);
}

// Returns one of three views, tested in this order: no match selected, officials loading, the
// table of roles. The widget belongs to the screen from the start, but it is ricostruisci() that
// places it in the layout.
QWidget* TesseratiScreen::costruisciContenuto()
{
    auto* w = new QWidget(this);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    const auto& gara = m_scope.get<CurrentGaraProvider>().state();
    if (!gara) {
        col->addStretch(1);
        auto* icona = new QLabel(w);
        Icone::suEtichetta(icona, QStringLiteral("flag"), 72, QColor(0x9E, 0x9E, 0x9E));
        auto* testo = new QLabel(QStringLiteral("Nessuna gara selezionata"), w);
        testo->setAlignment(Qt::AlignCenter);
        testo->setStyleSheet(QStringLiteral("color: #757575; font-size: 18px;"));
        col->addWidget(icona);
        col->addWidget(testo);
        col->addStretch(1);
        return w;
    }
    const TesseratiState& stato = m_scope.get<TesseratiNotifier>().state();
    if (stato.isLoading) {
        col->addStretch(1);
        auto* bar = new QProgressBar(w);
        bar->setObjectName(QStringLiteral("caricamento"));
        // A range of 0 to 0 makes the bar a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setAccessibleName(QStringLiteral("Caricamento"));
        col->addWidget(bar);
        col->addStretch(1);
        return w;
    }

    auto etichetta = [w](const QString& testo) {
        auto* l = new QLabel(testo, w);
        // Team names are data: as plain text, characters such as "<" are shown and not read as
        // markup.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("background: #1565C0; color: white; font-weight: bold; padding: 6px; "
                                        "border-radius: 4px;"));
        return l;
    };
    auto* heading = new QHBoxLayout;
    heading->addWidget(etichetta(nomeSquadra(gara->squadraCasaNome, QStringLiteral("Squadra Casa"))), 1);
    heading->addSpacing(54); // level with the role codes between the slots
    heading->addWidget(etichetta(nomeSquadra(gara->squadraOspiteNome, QStringLiteral("Squadra Ospite"))), 1);
    col->addLayout(heading);

    auto* scroll = new QScrollArea(w);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* righe = new QWidget(scroll);
    auto* rcol = new QVBoxLayout(righe);
    // Level with the team headings above.
    rcol->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(righe);

    const auto& auth = m_scope.get<AuthNotifier>().state();
    // With no platform the list stays absent, and ruoliDaMostrare() supplies its default roles.
    const std::optional<QString> tipi = auth.piattaforma ? auth.piattaforma->tipiTesserati : std::nullopt;
    for (const QString& ruolo : ruoliDaMostrare(tipi)) {
        auto* riga = new QHBoxLayout;
        // Home comes first because the layout fills from the start of the row; the role code,
        // added right after the home slot, thus ends up between the two.
        for (const bool casa : { true, false }) {
            const auto ass = stato.assegnazione(casa, ruolo);
            const bool coach = ruolo == QLatin1String("A");
            QString testo;
            QString stile;
            if (ass) {
                // For example "NOME [123]" for a person called NOME with registration number 123.
                testo = ass->nome + QStringLiteral(" [") + ass->matricola + QStringLiteral("]");
                stile = QStringLiteral("color: white; background: %1; font-weight: bold;")
                            .arg(coach ? QStringLiteral("#2E7D32") : QStringLiteral("#00796B"));
            } else {
                testo = QStringLiteral("Selezionare ") + RuoliStaff::nome(ruolo) + QStringLiteral("...");
                // Light text that reads on the ground: a pale red on dark red, white on amber (a
                // pale amber on amber is barely visible).
                stile = coach ? QStringLiteral("color: #F4D6D6; background: #8B1A1A;")
                              : QStringLiteral("color: #FFFFFF; background: #C17900;");
            }
            auto* slot = new SlotTesserato(w);
            // Gives names such as "slot_casa_A" and "slot_ospite_VA", one for each team and role.
            slot->setObjectName(QStringLiteral("slot_%1_%2").arg(casa ? QStringLiteral("casa") : QStringLiteral("ospite"), ruolo));
            // The tooltip and the accessible name carry the whole text, since the slot may show it
            // cut.
            slot->setToolTip(testo);
            slot->setAccessibleName(RuoliStaff::nome(ruolo) + QStringLiteral(" ")
                                    + (casa ? QStringLiteral("casa") : QStringLiteral("ospite")) + QStringLiteral(": ") + testo);
            slot->setStyleSheet(QStringLiteral("QPushButton { %1 font-size: 13pt; padding: 8px; border-radius: 6px; "
                                               "text-align: left; }")
                                    .arg(stile));
            slot->setMinimumHeight(40);
            slot->setTestoPieno(testo);
            // A coach who has signed before the match can no longer be changed.
            const bool bloccato = coach
                && firmato(casa ? gara->squadraCasaFirmaAllenatore : gara->squadraOspiteFirmaAllenatore);
            if (bloccato) {
                slot->setEnabled(false);
            } else {
                // The role is captured by value: the loop's reference ends with the list, long
                // before a click.
                connect(slot, &QPushButton::clicked, this, [this, ruolo, casa] { onSlotTap(ruolo, casa); });
            }
            riga->addWidget(slot, 1);
            if (casa) {
                auto* codice = new QLabel(ruolo, w);
                codice->setAlignment(Qt::AlignCenter);
                codice->setFixedWidth(48);
                codice->setStyleSheet(QStringLiteral("font-weight: bold;"));
                riga->addWidget(codice);
            }
        }
        rcol->addLayout(riga);
    }
    rcol->addStretch(1);
    col->addWidget(scroll, 1);

    // The band depends on the match alone, not on the rows drawn above, and appears only for
    // status 0; a click on it goes to the "/" route.
    if (TesseratiNotifier::validazioneStatus(*gara) == 0) {
        auto* band = new QPushButton(QStringLiteral("TESSERATI IMPOSTATI CORRETTAMENTE"), w);
        band->setObjectName(QStringLiteral("bandaOk"));
        band->setStyleSheet(QStringLiteral("QPushButton { background: #2E7D32; color: white; font-weight: bold; "
                                           "padding: 12px; border: none; }"));
        connect(band, &QPushButton::clicked, this, [this] { m_scope.get<AppRouter>().go(QStringLiteral("/")); });
        col->addWidget(band);
    }
    return w;
}

void TesseratiScreen::onSlotTap(const QString& ruolo, bool casa)
{
    const auto& gara = m_scope.get<CurrentGaraProvider>().state();
    // One dialog at a time. The pointer clears itself when the dialog is destroyed, which lets the
    // next click through.
    if (!gara || m_dialog)
        return;
    const GiocatoriState& giocatori = m_scope.get<GiocatoriNotifier>().state();
    TesseratoDialogArgs args;
    args.ruolo = ruolo;
    args.casa = casa;
    args.gara = *gara;
    // The dialog works on copies of the state: a change in the providers while it is open rebuilds
    // the screen but does not alter the dialog's list or its checks.
    args.tesseratiState = m_scope.get<TesseratiNotifier>().state();
    args.giocatoriCasa = giocatoriComePersone(giocatori, true);
    args.giocatoriOspite = giocatoriComePersone(giocatori, false);
    const auto& auth = m_scope.get<AuthNotifier>().state();
    if (auth.piattaforma) {
        // An absent or empty label leaves the arguments' own default in place.
        if (auth.piattaforma->nomeMatricola && !auth.piattaforma->nomeMatricola->isEmpty())
            args.nomeMatricola = *auth.piattaforma->nomeMatricola;
        args.regexpMatricola = auth.piattaforma->regexpMatricola;
    }
    // The result must go to the match the dialog was opened for, even if another one has become
    // current meanwhile, so the handler below keeps its own copy.
    const Gara garaUsata = *gara;
    auto* dialog = new TesseratoDialog(std::move(args), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog, ruolo, casa, garaUsata] {
        // No result means closed without a change. The dialog can still be read here: its deletion
        // on close is deferred to the event loop.
        const auto r = dialog->risultato();
        if (!r)
            return;
        TesseratiNotifier& n = m_scope.get<TesseratiNotifier>();
        switch (r->azione) {
        case TesseratoAzione::assegna:
            n.assegnaTesserato(garaUsata, casa, r->matricola.value_or(QString()), ruolo);
            break;
        case TesseratoAzione::rimuovi:
            n.rimuoviTesserato(garaUsata, casa, ruolo);
            break;
        case TesseratoAzione::aggiungiEAssegna:
            n.aggiungiPersona(garaUsata, casa, r->matricola.value_or(QString()), r->nome.value_or(QString()), ruolo);
            break;
        case TesseratoAzione::elimina:
            n.eliminaPersona(garaUsata, casa, r->matricola.value_or(QString()), ruolo);
            break;
        }
    });
    // Returns at once; the choice arrives through the finished handler, which is therefore
    // connected beforehand.
    dialog->open();
}
