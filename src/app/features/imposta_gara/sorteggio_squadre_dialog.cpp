/*
 * Two pairs of lettered buttons act as one choice, because m_casa and m_ospite are either both
 * empty or hold two different letters. A click goes to the handler of its team, which writes both
 * fields and calls aggiorna() to redraw the four buttons from them. The buttons are thus only a
 * view, and the fields hold the state. On confirmation only m_casa goes to ImpostaGaraNotifier,
 * since the other letter follows from it.
 */
#include "features/imposta_gara/sorteggio_squadre_dialog.h"

#include "core/theme/icone.h"
#include "providers/imposta_gara_provider.h"
#include "providers/provider_scope.h"
#include "widgets/dialog_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A missing name shows as "?", but a name that is present and empty stays empty.
QString nomeOQuestion(const std::optional<QString>& nome)
{
    return nome ? *nome : QStringLiteral("?");
}

} // namespace

SorteggioSquadreDialog::SorteggioSquadreDialog(ProviderScope& scope, const Gara& gara, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_scope(scope)
{
    setObjectName(QStringLiteral("SorteggioSquadreDialog"));
    setModal(true);
    // An empty stored letter counts as no letter. Without this test altra("") would give "A" to
    // the away team and the dialog would open with a half-made choice.
    if (gara.squadraCasaAB && !gara.squadraCasaAB->isEmpty()) {
        m_casa = *gara.squadraCasaAB;
        m_ospite = altra(*gara.squadraCasaAB);
    }

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(draggableHeader(
        new DialogHeader({.title = QStringLiteral("SORTEGGIO SQUADRE"), .onClose = [this] { reject(); }}, this)));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 16);
    body->setSpacing(10);
    root->addLayout(body);

    // The object name joins team and letter, for example "casaA" or "ospiteB", so each of the four
    // buttons can be found by name.
    auto opzione = [this](const QString& squadra, const QString& lettera, bool casa) {
        auto* b = new QPushButton(this);
        b->setObjectName((casa ? QStringLiteral("casa") : QStringLiteral("ospite")) + lettera);
        b->setAccessibleName(squadra + QStringLiteral(": lettera ") + lettera);
        b->setCheckable(true);
        b->setMinimumSize(96, 44);
        b->setCursor(Qt::PointingHandCursor);
        // The letter and the team flag are captured by value because the click comes long after
        // this lambda's arguments are gone.
        connect(b, &QPushButton::clicked, this, [this, lettera, casa] {
            if (casa)
                _onCasaSelected(lettera);
            else
                _onOspiteSelected(lettera);
        });
        return b;
    };
    // The last two parameters are references to pointers, so the new buttons land directly in the
    // member fields that aggiorna() uses later.
    auto squadra = [&](const QString& nome, bool casa, QPushButton*& a, QPushButton*& b) {
        auto* l = new QLabel(nome, this);
        // Plain text keeps a name that contains markup characters from being rendered as rich
        // text.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
        body->addWidget(l);
        const QString chi = casa ? QStringLiteral("Squadra casa") : QStringLiteral("Squadra ospite");
        a = opzione(chi, QStringLiteral("A"), casa);
        b = opzione(chi, QStringLiteral("B"), casa);
        auto* riga = new QHBoxLayout;
        riga->addStretch(1);
        riga->addWidget(a);
        riga->addSpacing(16);
        riga->addWidget(b);
        riga->addStretch(1);
        body->addLayout(riga);
    };
    squadra(nomeOQuestion(gara.squadraCasaNome), true, m_casaA, m_casaB);
    auto* linea = new QFrame(this);
    linea->setFrameShape(QFrame::HLine);
    linea->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    body->addWidget(linea);
    squadra(nomeOQuestion(gara.squadraOspiteNome), false, m_ospiteA, m_ospiteB);

    m_conferma = new QPushButton(QStringLiteral("Conferma"), this);
    m_conferma->setObjectName(QStringLiteral("conferma"));
    m_conferma->setMinimumHeight(44);
    m_conferma->setDefault(true);
    m_conferma->setStyleSheet(QStringLiteral("QPushButton { background: #1565C0; color: white; font-weight: bold; "
                                             "border-radius: 6px; } QPushButton:disabled { background: #BDBDBD; }"));
    connect(m_conferma, &QPushButton::clicked, this, &SorteggioSquadreDialog::_conferma);
    body->addSpacing(6);
    body->addWidget(m_conferma);

    setMinimumWidth(380);
    wrapDraggable(this);
    // This has to follow the creation of all five buttons, because aggiorna() dereferences each
    // pointer.
    aggiorna();
}

// Anything other than "A" gives "A", so the result is a valid letter for any input: "A" gives "B"
// and "B" gives "A".
QString SorteggioSquadreDialog::altra(const QString& lettera)
{
    return lettera == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
}

void SorteggioSquadreDialog::_onCasaSelected(const QString& lettera)
{
    m_casa = lettera;
    m_ospite = altra(lettera);
    aggiorna();
}

// Mirror of _onCasaSelected(): choosing "A" here sets m_casa to "B", and that derived letter is
// the one _conferma() saves.
void SorteggioSquadreDialog::_onOspiteSelected(const QString& lettera)
{
    m_ospite = lettera;
    m_casa = altra(lettera);
    aggiorna();
}

void SorteggioSquadreDialog::_conferma()
{
    // The button is disabled without a choice, but this method is public and can be called
    // directly, so the optional is tested before it is dereferenced.
    if (!m_casa)
        return;
    // Disabled before the save so that a second click cannot start another one.
    m_conferma->setEnabled(false);
    // A failure is stored by the setup state and shown by the setup screen.
    (void)m_scope.get<ImpostaGaraNotifier>().salvaSquadraAB(*m_casa);
    accept();
}

void SorteggioSquadreDialog::aggiorna()
{
    const QString marcato = QStringLiteral("QPushButton { color: #1565C0; border: 2px solid #1565C0; background: #E3F2FD; "
                                           "border-radius: 6px; font-size: 16px; font-weight: bold; }");
    const QString semplice = QStringLiteral("QPushButton { color: #424242; border: 1px solid #BDBDBD; background: white; "
                                            "border-radius: 6px; font-size: 16px; }");
    auto stile = [&](QPushButton* b, const std::optional<QString>& valore, const QString& lettera) {
        // An empty optional never equals a letter, so before any choice both buttons of a team
        // stay unmarked.
        const bool on = valore == lettera;
        // Qt toggles a checkable button on each click, so clicking the chosen letter again would
        // uncheck it. Setting the state from the field puts the mark back.
        b->setChecked(on);
        b->setText(lettera);
        b->setIcon(Icone::icona(on ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                                on ? QColor(0x15, 0x65, 0xC0) : QColor(0x42, 0x42, 0x42)));
        b->setStyleSheet(on ? marcato : semplice);
    };
    stile(m_casaA, m_casa, QStringLiteral("A"));
    stile(m_casaB, m_casa, QStringLiteral("B"));
    stile(m_ospiteA, m_ospite, QStringLiteral("A"));
    stile(m_ospiteB, m_ospite, QStringLiteral("B"));
    m_conferma->setEnabled(m_casa.has_value());
}
