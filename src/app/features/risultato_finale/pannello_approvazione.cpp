/*
 * Builds the approval grid from a fixed table of three roles and leads each signature through its
 * dialog. The constructor works on its own copy of the result data and chooses, row by row,
 * between a signed cell, a signing button and an empty box; a click on either of the first two
 * ends in apriFirma. That method prepares the dialog's input and starts a coroutine which, once
 * the dialog reports success, has RisultatoFinaleProvider compute the match again and, for the
 * first referee, runs the owner's callback. The panel never refreshes itself: a new signature
 * shows when the owner builds a new panel.
 */
#include "features/risultato_finale/pannello_approvazione.h"

#include "core/utils/fire_and_forget.h"
#include "core/utils/signature_utils.h"
#include "features/firme/firme_operazioni.h"
#include "features/risultato_finale/firma_arbitro_dialog.h"
#include "providers/provider_scope.h"
#include "widgets/signature_pad.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// ruolo is the key into the map of officials; campo and campoGs name the signature field of the
// match and of the golden set, so one table serves both kinds of panel.
struct Riga {
    QString etichetta;
    QString ruolo;
    QString campo;
    QString campoGs;
    QString titolo;
};

// The list order is the order of the rows on screen, not that of signing, which puoFirmare decides
// from the role alone.
const QList<Riga>& righe()
{
    static const QList<Riga> r = {
        {QStringLiteral("1°"), QStringLiteral("1"), QStringLiteral("FirmaPrimoArbitro"), QStringLiteral("FirmaGsPrimoArbitro"),
         QStringLiteral("Firma 1° Arbitro")},
        {QStringLiteral("2°"), QStringLiteral("2"), QStringLiteral("FirmaSecondoArbitro"),
         QStringLiteral("FirmaGsSecondoArbitro"), QStringLiteral("Firma 2° Arbitro")},
        {QStringLiteral("Seg."), QStringLiteral("S"), QStringLiteral("FirmaSegnapunti"), QStringLiteral("FirmaGsSegnapunti"),
         QStringLiteral("Firma Segnapunti")}};
    return r;
}

// The pointer leads into the static table above, so it stays valid for the whole process; null for
// a role outside "1", "2" and "S".
const Riga* rigaDi(const QString& ruolo)
{
    for (const Riga& r : righe())
        if (r.ruolo == ruolo)
            return &r;
    return nullptr;
}

QLabel* cella(const QString& testo, QWidget* parent, bool grassetto, const QString& sfondo = QStringLiteral("white"))
{
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    // A committee's or a referee's long name goes onto a second line: centred on one line in its
    // narrow column it would lose both ends.
    l->setWordWrap(true);
    // With the horizontal hint ignored, a long name cannot widen its column: the grid's fixed
    // widths and the stretch decide, and the text wraps or is read in the tooltip.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setToolTip(testo);
    l->setText(testo);
    l->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #E0E0E0; background: %1; %2 }")
                         .arg(sfondo, grassetto ? QStringLiteral("font-weight: bold;") : QString()));
    return l;
}

// A signed cell: the signature (or the grey word "Firma"), which opens the row's dialog.
class CellaFirma : public FirmaView {
public:
    CellaFirma(const QString& valore, std::function<void()> onTap, QWidget* parent)
        : FirmaView(parent)
        , m_onTap(std::move(onTap))
    {
        setValore(valore);
        setCursor(Qt::PointingHandCursor);
        setFallback([](QPainter& p, const QRect& r) {
            QFont f = p.font();
            f.setPixelSize(10);
            p.setFont(f);
            p.setPen(QColor(0x9E, 0x9E, 0x9E));
            p.drawText(r, Qt::AlignCenter, QStringLiteral("Firma"));
        });
    }

protected:
    // Acts on release, and only when the pointer is still inside the cell, so a press can be
    // abandoned by dragging out before letting go.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// An unknown role gives an empty name instead of failing.
QString PannelloApprovazione::campo(const QString& ruolo, bool goldenSet)
{
    const Riga* r = rigaDi(ruolo);
    return r ? (goldenSet ? r->campoGs : r->campo) : QString();
}

// Looks at signatures already in the match, not at whether the role has an official; the
// constructor adds that condition for the button. The scorer may sign at any time, the second
// referee after the scorer.
bool PannelloApprovazione::puoFirmare(const Gara& gara, const QMap<QString, UfficialeGara>& ufficiali, bool gs,
                                      const QString& ruolo)
{
    const bool segnapunti = SignatureUtils::presente(FirmeOperazioni::firmaDi(gara, campo(QStringLiteral("S"), gs)));
    const bool secondo = SignatureUtils::presente(FirmeOperazioni::firmaDi(gara, campo(QStringLiteral("2"), gs)));
    if (ruolo == QLatin1String("S"))
        return true;
    if (ruolo == QLatin1String("2"))
        return segnapunti;
    // The second referee's signature counts only if the match has one. With the scorer signed and
    // no "2" among the officials the first referee may sign at once; with a "2" present the answer
    // stays false until that signature exists.
    return segnapunti && (!ufficiali.contains(QStringLiteral("2")) || secondo);
}

PannelloApprovazione::PannelloApprovazione(ProviderScope& scope, const RisultatoFinaleData& data, bool gs,
                                           bool abilitato, bool creaGoldenSet,
                                           std::function<void(bool)> onFirma1Saved, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_data(data)
    , m_gs(gs)
    , m_creaGoldenSet(creaGoldenSet)
    , m_onFirma1Saved(std::move(onFirma1Saved))
{
    setObjectName(QStringLiteral("pannelloApprovazione"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* cornice = new QWidget(this);
    cornice->setObjectName(QStringLiteral("corniceApprovazione"));
    cornice->setAttribute(Qt::WA_StyledBackground, true);
    cornice->setStyleSheet(QStringLiteral("QWidget#corniceApprovazione { border: 1px solid #9E9E9E; background: white; }"));
    v->addWidget(cornice);
    auto* g = new QGridLayout(cornice);
    g->setContentsMargins(1, 1, 1, 1);
    g->setSpacing(0);
    auto* titolo = new QLabel(gs ? QStringLiteral("APPROVAZIONE GOLDEN SET") : QStringLiteral("APPROVAZIONE"), cornice);
    titolo->setObjectName(QStringLiteral("titoloApprovazione"));
    titolo->setAlignment(Qt::AlignCenter);
    titolo->setStyleSheet(QStringLiteral("background: #0D2A5C; color: white; font-weight: bold; padding: 6px;"));
    g->addWidget(titolo, 0, 0, 1, 4);
    const QStringList testa = {QStringLiteral("Arbitri"), QStringLiteral("Cognome e nome"), QStringLiteral("Città"),
                               QStringLiteral("Firma")};
    for (int c = 0; c < 4; ++c) {
        auto* l = cella(testa[c], cornice, true, QStringLiteral("#EEEEEE"));
        l->setMinimumHeight(28);
        g->addWidget(l, 1, c);
    }
    g->setColumnMinimumWidth(0, 56);
    g->setColumnMinimumWidth(2, 110);
    g->setColumnMinimumWidth(3, 130);
    g->setColumnStretch(1, 1);
    // Rows 0 and 1 hold the title and the column headings.
    int r = 2;
    const Gara& gara = m_data.gara;
    for (const Riga& riga : righe()) {
        // For a missing role value() returns a default official, hence the separate haUfficiale
        // test before its name or committee is shown.
        const auto uff = m_data.ufficiali.value(riga.ruolo);
        const bool haUfficiale = m_data.ufficiali.contains(riga.ruolo);
        auto* et = cella(riga.etichetta, cornice, true);
        et->setFixedWidth(56);
        g->addWidget(et, r, 0);
        g->addWidget(cella(haUfficiale ? uff.nome : QString(), cornice, false), r, 1);
        auto* citta = cella(haUfficiale ? uff.comitato : QString(), cornice, false);
        citta->setFixedWidth(110);
        g->addWidget(citta, r, 2);
        const auto valore = FirmeOperazioni::firmaDi(gara, gs ? riga.campoGs : riga.campo);
        QWidget* firma = nullptr;
        const QString ruolo = riga.ruolo;
        // A stored signature wins over everything else: the cell can be opened even when the panel
        // is disabled or the official is missing from the data.
        if (SignatureUtils::presente(valore)) {
            auto* c = new CellaFirma(*valore, [this, ruolo] { apriFirma(ruolo); }, cornice);
            c->setObjectName(QStringLiteral("firmata") + ruolo);
            c->setAccessibleName(riga.titolo + QStringLiteral(": firmata"));
            c->setFixedHeight(48);
            firma = c;
        } else if (ruolo == QLatin1String("2") && !m_data.ufficiali.contains(QStringLiteral("2"))) {
            // Without a second referee nobody has to sign here, so the box stays empty. A missing
            // scorer or first referee still gets a button, but a disabled one.
            firma = new QWidget(cornice);
        } else {
            auto* b = new QPushButton(riga.titolo, cornice);
            b->setObjectName(QStringLiteral("firma") + ruolo);
            // Three conditions together: the owner allows signing (it holds it back while the
            // golden set question is open), the role has an official, and the signing order has
            // reached it.
            b->setEnabled(abilitato && haUfficiale && puoFirmare(gara, m_data.ufficiali, gs, ruolo));
            b->setStyleSheet(QStringLiteral("QPushButton { background: #2E7D32; color: white; font-weight: bold; border: none; "
                                            "border-radius: 4px; padding: 6px 2px; font-size: 11px; } "
                                            "QPushButton:disabled { background: #E0E0E0; color: #757575; }"));
            connect(b, &QPushButton::clicked, this, [this, ruolo] { apriFirma(ruolo); });
            firma = b;
        }
        auto* box = new QWidget(cornice);
        box->setFixedWidth(130);
        box->setMinimumHeight(56);
        box->setAttribute(Qt::WA_StyledBackground, true);
        box->setStyleSheet(QStringLiteral("border: 1px solid #E0E0E0;"));
        auto* bl = new QVBoxLayout(box);
        bl->setContentsMargins(4, 4, 4, 4);
        bl->addWidget(firma);
        g->addWidget(box, r, 3);
        g->setRowMinimumHeight(r, 56);
        ++r;
    }
}

// Found by object name, "firma" plus the role, while signed cells use "firmata" plus the role;
// renaming either in the constructor breaks these two lookups.
QPushButton* PannelloApprovazione::bottone(const QString& ruolo) const
{
    return findChild<QPushButton*>(QStringLiteral("firma") + ruolo);
}

QWidget* PannelloApprovazione::cellaFirmata(const QString& ruolo) const
{
    return findChild<QWidget*>(QStringLiteral("firmata") + ruolo);
}

// Does not check the signing order again; the button's enabled state is what enforces it here.
void PannelloApprovazione::apriFirma(const QString& ruolo)
{
    const Riga* riga = rigaDi(ruolo);
    if (!riga)
        return;
    FirmaArbitroInput in;
    const bool haUfficiale = m_data.ufficiali.contains(ruolo);
    const QString nome = haUfficiale ? m_data.ufficiali.value(ruolo).nome.trimmed() : QString();
    in.titolo = riga->titolo + (nome.isEmpty() ? QString() : QStringLiteral(": ") + nome);
    in.campo = m_gs ? riga->campoGs : riga->campo;
    in.firmaEsistente = FirmeOperazioni::firmaDi(m_data.gara, in.campo);
    in.gara = m_data.gara;
    // Taken from the same set of signatures the panel shows: a signed match does not block
    // cancelling in the golden set's panel, and the reverse.
    const bool primoFirmato = SignatureUtils::primoArbitroPresente(
        m_gs ? m_data.gara.firmaGsPrimoArbitro : m_data.gara.firmaPrimoArbitro);
    // The first referee's own signature can never be cancelled from here, and once it exists the
    // other two are fixed as well.
    in.puoAnnullare = ruolo != QLatin1String("1") && !primoFirmato;
    if (haUfficiale)
        in.nomeUfficiale = m_data.ufficiali.value(ruolo).nome;
    // Only the first referee's signature has a follow-up: it creates the golden set when the owner
    // asked for that, otherwise it leads to the processing of the finished match.
    in.postAction = ruolo != QLatin1String("1") ? FirmaPostAction::none
                    : m_creaGoldenSet           ? FirmaPostAction::creaGoldenSet
                                                : FirmaPostAction::elaboraGaraTerminata;
    // The scope outlives the panel, which the screen may rebuild while the dialog is open.
    ProviderScope* scope = &m_scope;
    const qint64 garaId = m_data.gara.id;
    const FirmaPostAction post = in.postAction;
    auto onSaved = m_onFirma1Saved;
    // The lambda captures nothing on purpose. Its parameters are copied into the coroutine's
    // frame, whereas captures would live in the lambda object, which is gone when apriFirma
    // returns with the dialog still open.
    auto passo = [](ProviderScope* scope, QPointer<QWidget> contesto, FirmaArbitroInput in, qint64 garaId,
                    FirmaPostAction post, QString ruolo, std::function<void(bool)> onSaved) -> QCoro::Task<void> {
        const bool ok = co_await showFirmaArbitroDialog(*scope, contesto.data(), std::move(in));
        if (!ok)
            co_return;
        // Computed again before the callback runs, so that the owner reads a state that already
        // holds the new signature.
        scope->get<RisultatoFinaleProvider>().invalida(garaId);
        if (ruolo == QLatin1String("1") && onSaved)
            onSaved(post == FirmaPostAction::creaGoldenSet);
    };
    // The dialog hangs on the window and not on the panel, which a rebuild may delete meanwhile;
    // the QPointer turns null if the window itself goes.
    fireAndForget(passo(scope, QPointer<QWidget>(window()), std::move(in), garaId, post, ruolo, onSaved));
}
