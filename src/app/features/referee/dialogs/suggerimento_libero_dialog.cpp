/*
 * Lays the proposed liberos and the replaceable players out as two columns of buttons and hands
 * back the pair of shirts chosen. The constructor starts from the proposal's own choice; a click
 * on a row overwrites one half of it and aggiorna redraws the whole state. Only the confirm button
 * fills the result, so a cancelled dialog yields none. The coroutine computes the proposal before
 * creating any widget, then waits for the close and reads the result from storage that outlives
 * the dialog.
 */
#include "features/referee/dialogs/suggerimento_libero_dialog.h"

#include "widgets/dialog_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// m_libero and m_out are read from m_proposta after the argument has been moved into it, so
// m_proposta must stay declared before them in the class.
SuggerimentoLiberoDialog::SuggerimentoLiberoDialog(QWidget* context, PropostaLibero proposta, bool mostraAnno,
                                                   bool isMisto, const QString& nomeSquadra)
    : SetDialogFrame(context, true)
    , m_proposta(std::move(proposta))
    , m_misto(isMisto)
    , m_libero(static_cast<int>(m_proposta.preselezionato.magliaEffettiva().value_or(0)))
    , m_out(m_proposta.magliaOut)
{
    setObjectName(QStringLiteral("suggerimentoLiberoDialog"));
    const bool compatto = isCompact();
    const QString titolo = QStringLiteral("Libero per %1").arg(nomeSquadra);
    aggiungiIntestazione(titolo);

    auto* corpo = new QVBoxLayout();
    const int m = compatto ? 10 : 20;
    corpo->setContentsMargins(m, 0, m, 0);
    corpo->setSpacing(compatto ? 4 : 10);
    auto* domanda = new QLabel(QStringLiteral("La squadra va in ricezione. Vuoi inserire un libero?"), panel());
    domanda->setWordWrap(true);
    corpo->addWidget(domanda);
    auto* colonne = new QHBoxLayout();
    colonne->setSpacing(compatto ? 8 : 16);
    auto colonna = [&](const QString& titoloColonna) {
        auto* v = new QVBoxLayout();
        v->setSpacing(compatto ? 2 : 4);
        auto* t = new QLabel(titoloColonna, panel());
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        v->addWidget(t);
        colonne->addLayout(v, 1);
        return v;
    };
    QVBoxLayout* sinistra = colonna(QStringLiteral("Libero:"));
    for (const AtletaConPersona& a : m_proposta.liberi) {
        QPushButton* b = riga(rigaLibero(a, mostraAnno), a.personaSesso, panel());
        const int maglia = static_cast<int>(a.magliaEffettiva().value_or(0));
        // The shirt is captured by value because the loop variable is gone by the time of the
        // click.
        connect(b, &QPushButton::clicked, this, [this, maglia] { scegliLibero(maglia); });
        m_righeLibero.append({maglia, b});
        sinistra->addWidget(b);
    }
    // Takes up the spare height, so that the shorter column keeps its rows at the top.
    sinistra->addStretch(1);
    QVBoxLayout* destra = colonna(QStringLiteral("Al posto di:"));
    for (const PosizioneLibero& p : m_proposta.posizioni) {
        // A position with no matching athlete has no sex to show and gets the neutral border.
        QPushButton* b = riga(rigaPosizione(p, mostraAnno), p.atleta ? p.atleta->personaSesso : std::nullopt, panel());
        const int maglia = static_cast<int>(p.form.numeroMagliaInCampo());
        connect(b, &QPushButton::clicked, this, [this, maglia] { scegliPosizione(maglia); });
        m_righePosizione.append({maglia, b});
        destra->addWidget(b);
    }
    destra->addStretch(1);
    corpo->addLayout(colonne);

    auto* bottoni = new QHBoxLayout();
    bottoni->addStretch(1);
    auto* annulla = new QPushButton(QStringLiteral("Annulla"), panel());
    annulla->setFlat(true);
    annulla->setAutoDefault(false);
    m_conferma = SetDialogs::bottone(QStringLiteral("Conferma"), QStringLiteral("#1976D2"), panel(), compatto);
    bottoni->addWidget(annulla);
    bottoni->addWidget(m_conferma);
    corpo->addLayout(bottoni);
    panelLayout()->addLayout(corpo);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_conferma, &QPushButton::clicked, this, [this] {
        if (!m_out)
            return;
        // Set before accept(), because the handler of finished copies the result while the dialog
        // is closing.
        m_risultato = SuggerimentoLiberoResult{m_libero, *m_out};
        accept();
    });
    // Must come before the widths are measured: it adds the circle to each text and sets the font
    // size and padding that sizeHint depends on.
    aggiorna();
    // Every row reads whole: the panel widens to its two longest rows (a libero's full name), as
    // far as the window allows.
    auto piuLarga = [](const QList<std::pair<int, QPushButton*>>& righe) {
        int l = 0;
        for (const auto& [maglia, b] : righe)
            l = std::max(l, b->sizeHint().width());
        return l;
    };
    const QMargins bordi = panelLayout()->contentsMargins();
    // With wide rows of 300 and 260, spacing 16 and margins of 20, the sum is 300 + 260 + 16 + 40
    // + 4 = 620 plus the panel borders, more than the minimum of 560, so the panel widens.
    const int serve = piuLarga(m_righeLibero) + piuLarga(m_righePosizione) + colonne->spacing() + 2 * m
                      + bordi.left() + bordi.right() + 4;
    setPanelWidth(std::max(compatto ? 460 : 560, serve));
}

// The plain text is also kept as the accessible name, from which aggiorna rebuilds the visible
// text. A missing sex is stored as an empty string, which matches neither "F" nor "M".
QPushButton* SuggerimentoLiberoDialog::riga(const QString& testo, const std::optional<QString>& sesso, QWidget* parent)
{
    auto* b = new QPushButton(testo, parent);
    b->setAccessibleName(testo);
    b->setAutoDefault(false);
    b->setProperty("sesso", sesso.value_or(QString()));
    return b;
}

void SuggerimentoLiberoDialog::scegliLibero(int maglia)
{
    m_libero = maglia;
    aggiorna();
}

void SuggerimentoLiberoDialog::scegliPosizione(int maglia)
{
    m_out = maglia;
    aggiorna();
}

void SuggerimentoLiberoDialog::aggiorna()
{
    const bool compatto = isCompact();
    auto stile = [&](QPushButton* b, bool scelto) {
        const QString sesso = b->property("sesso").toString();
        // Grey unless the team is mixed and the athlete's sex is known.
        QString bordo = QStringLiteral("#E0E0E0");
        if (m_misto && sesso == QLatin1String("F"))
            bordo = QStringLiteral("#EC407A");
        else if (m_misto && sesso == QLatin1String("M"))
            bordo = QStringLiteral("#1E88E5");
        // Built from the accessible name and not from text(), otherwise each refresh would put one
        // more circle in front.
        b->setText((scelto ? QStringLiteral("\u25C9  ") : QStringLiteral("\u25CB  ")) + b->accessibleName());
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; background: %1; border: 1px solid #E0E0E0; "
                                        "border-left: 5px solid %2; border-radius: 4px; padding: %3px 6px; font-size: %4px; }")
                             .arg(scelto ? QStringLiteral("#C8E6C9") : QStringLiteral("white"), bordo)
                             .arg(compatto ? 2 : 6)
                             .arg(compatto ? 11 : 14));
    };
    for (const auto& [maglia, b] : m_righeLibero)
        stile(b, maglia == m_libero);
    // An empty m_out equals no shirt, so without a proposed position no row is marked and
    // confirming stays disabled until one is clicked.
    for (const auto& [maglia, b] : m_righePosizione)
        stile(b, m_out == maglia);
    m_conferma->setEnabled(m_out.has_value());
}

// The lists and strings are taken by value: the coroutine is suspended while the dialog is open,
// and references to the caller's temporaries could dangle.
QCoro::Task<std::optional<SuggerimentoLiberoResult>>
showSuggerimentoLiberoDialog(QWidget* contesto, QList<AtletaConPersona> atleti, QList<Formazione> formazioni,
                             bool mostraAnno, bool isMisto, bool isSinistra, int utilizziL1, int utilizziL2,
                             QSet<int> maglieIndisponibili, QString nomeSquadra, int offset)
{
    if (!contesto)
        co_return std::nullopt;
    std::optional<PropostaLibero> proposta
        = propostaLibero(atleti, formazioni, isSinistra, utilizziL1, utilizziL2, maglieIndisponibili, offset);
    if (!proposta)
        co_return std::nullopt;
    // Shared by the handler and the coroutine, since the dialog may already be deleted when the
    // wait ends.
    auto esito = std::make_shared<std::optional<SuggerimentoLiberoResult>>();
    QPointer<SuggerimentoLiberoDialog> dialog
        = new SuggerimentoLiberoDialog(contesto, std::move(*proposta), mostraAnno, isMisto, nomeSquadra);
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [d = dialog.data(), esito] {
        *esito = d->risultato();
        d->deleteLater();
    });
    dialog->open();
    co_await SetDialogs::attendiChiusura(QPointer<QDialog>(dialog.data()));
    co_return *esito;
}
