/*
 * Lets the user pick one person, or nobody, for a staff role, add a new person or delete one, and
 * reports the choice as a result without changing the officials itself. The list and the checks
 * read only the arguments given at construction. Radio buttons and clicks on a row both lead to
 * seleziona(), which records the choice and recolours the rows. Confirming, saving a new person,
 * an accepted deletion and the header's close button all end in chiudiCon(), which stores the
 * result before the dialog finishes, so that a handler of finished can read it.
 */
#include "features/tesserati/tesserato_dialog.h"

#include "core/theme/icone.h"
#include "widgets/dialog_header.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* const kVerdeSelezione = "#AAFFAA";

// Takes the team being edited and names its opponent: true, the home team, gives "ospite". The
// error texts rely on this when they say where a number was found.
QString squadraLabel(bool casa)
{
    return casa ? QStringLiteral("ospite") : QStringLiteral("di casa");
}

} // namespace

// Either side is enough: 599 x 800 and 800 x 499 are compact, 600 x 500 is not.
bool TesseratoDialog::isCompatto(const QSize& finestra)
{
    return finestra.width() < 600 || finestra.height() < 500;
}

// Cleans the input, then stops at the first check that fails, in this order: name, number format,
// opposing players, own players, opposing officials, own officials. Success is an empty errore,
// not a filled name or number: those two are set even when a check fails.
TesseratoDialog::NuovoTesserato TesseratoDialog::validaNuovoTesserato(const TesseratoDialogArgs& a,
                                                                     const QString& nomeInput,
                                                                     const QString& numeroInput)
{
    NuovoTesserato r;
    const QString nome = nomeInput.toUpper().trimmed();
    QString numero = numeroInput.trimmed();
    // Leading zeros go before every comparison, so "00123" is checked and saved as "123". A number
    // made only of zeros becomes empty, which the default pattern then refuses.
    while (numero.startsWith(QLatin1Char('0')))
        numero.remove(0, 1);
    r.nome = nome;
    r.matricola = numero;

    // Asks for two words of at least two characters with exactly one space between them: "AB CD"
    // passes, "A BCD" and "AB" followed by two spaces and "CD" do not. The pattern is not
    // anchored, so further words may come before or after.
    static const QRegularExpression rxNome(QStringLiteral("[^ ]{2,} [^ ]{2,}"));
    if (!rxNome.match(nome).hasMatch()) {
        r.errore = QStringLiteral("Inserire Cognome e Nome");
        return r;
    }
    // The default takes 1 to 12 digits. A platform pattern is searched for within the number, so
    // it must carry its own ^ and $ if the whole number has to match.
    const QString pattern = a.regexpMatricola && !a.regexpMatricola->isEmpty() ? *a.regexpMatricola
                                                                               : QStringLiteral("^\\d{1,12}$");
    const QRegularExpression rxNumero(pattern);
    // A pattern that cannot be compiled refuses each number, and the user sees the same message as
    // for a wrong one.
    if (!rxNumero.isValid() || !rxNumero.match(numero).hasMatch()) {
        r.errore = a.nomeMatricola + QStringLiteral(" non valida");
        return r;
    }
    // A number held by a player of the opposing team is refused for all roles, whatever the name.
    const QList<Persona>& altri = a.casa ? a.giocatoriOspite : a.giocatoriCasa;
    for (const Persona& p : altri) {
        if (p.matricola == numero) {
            r.errore = a.nomeMatricola + QStringLiteral(" già presente tra i giocatori della squadra ")
                + squadraLabel(a.casa);
            return r;
        }
    }
    const QList<Persona>& propri = a.casa ? a.giocatoriCasa : a.giocatoriOspite;
    for (const Persona& p : propri) {
        if (p.matricola != numero)
            continue;
        if (a.ruolo == QLatin1String("A")) {
            // A coach may also be a player of the same team, provided the name agrees. If 123 is
            // the player "AB CD", then "ab cd" with 00123 passes, because both names are compared
            // trimmed and in capitals. The break leaves only this loop: the checks against the
            // officials still follow.
            if (p.nome.toUpper().trimmed() == nome)
                break;
            r.errore = QStringLiteral("La matricola ") + numero + QStringLiteral(" corrisponde al giocatore ") + p.nome
                + QStringLiteral(". Il nominativo deve corrispondere");
        } else {
            r.errore = QStringLiteral("La matricola ") + numero + QStringLiteral(" corrisponde al giocatore ") + p.nome
                + QStringLiteral(". Solo l'allenatore può essere anche giocatore");
        }
        return r;
    }
    // Goes through the lists of all roles, not just the one being edited, as does the loop after
    // it for the team's own officials.
    for (const QList<Persona>& lista : a.tesseratiState.persone(!a.casa)) {
        for (const Persona& p : lista) {
            if (p.matricola == numero) {
                r.errore = QStringLiteral("Matricola già presente nella squadra ") + squadraLabel(a.casa);
                return r;
            }
        }
    }
    for (const QList<Persona>& lista : a.tesseratiState.persone(a.casa)) {
        for (const Persona& p : lista) {
            if (p.matricola == numero) {
                // The number is refused in both cases; the name only decides the message, which
                // shows who holds the number when it is somebody else.
                r.errore = p.nome != nome ? QStringLiteral("Matricola già associata a ") + p.nome
                                          : QStringLiteral("Matricola già presente");
                return r;
            }
        }
    }
    return r;
}

TesseratoDialog::TesseratoDialog(TesseratoDialogArgs args, QWidget* parent)
    : QDialog(parent)
    , m_args(std::move(args))
{
    setObjectName(QStringLiteral("TesseratoDialog"));
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);

    // The size follows the window that holds the parent; without a parent it follows the primary
    // screen, and without a screen a nominal 1280 x 800.
    const QWidget* finestra = parent ? parent->window() : nullptr;
    const QSize area = finestra ? finestra->size()
                                : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize()
                                                                    : QSize(1280, 800));
    const bool compatto = isCompatto(area);
    // The share of the area is clamped, so a large window does not stretch the dialog: 1280 x 800
    // gives 1088 x 640, cut to 700 x 600.
    const int w = compatto ? std::clamp(int(area.width() * 0.95), 280, 700) : std::clamp(int(area.width() * 0.85), 400, 700);
    const int h = std::clamp(int(area.height() * (compatto ? 0.92 : 0.80)), 250, 600);
    resize(w, h);

    const QString nomeRuolo = RuoliStaff::nome(m_args.ruolo);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    DialogHeaderOptions opt;
    opt.title = nomeRuolo + QStringLiteral(" - ") + nomeSquadra();
    opt.compact = compatto;
    // The header's close button reports no change, whatever row is selected.
    opt.onClose = [this] { chiudiCon(std::nullopt); };
    root->addWidget(new DialogHeader(opt, this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    // New person form.
    auto* form = new QHBoxLayout;
    m_nome = new QLineEdit(body);
    m_nome->setObjectName(QStringLiteral("nome"));
    m_nome->setPlaceholderText(compatto ? QStringLiteral("Cognome e nome") : QStringLiteral("Cognome e nome.."));
    m_nome->setAccessibleName(QStringLiteral("Cognome e nome"));
    m_numero = new QLineEdit(body);
    m_numero->setObjectName(QStringLiteral("matricola"));
    m_numero->setPlaceholderText(compatto ? m_args.nomeMatricola : m_args.nomeMatricola + QStringLiteral(".."));
    m_numero->setAccessibleName(m_args.nomeMatricola);
    // Digits are enforced while typing only when the default pattern applies, since a platform
    // pattern may accept letters. The validator sets no length limit; the full check comes on
    // saving.
    if (!m_args.regexpMatricola || m_args.regexpMatricola->isEmpty()) {
        m_numero->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_numero));
        m_numero->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    // Names are written in capitals.
    connect(m_nome, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Read before setText(), which moves the cursor to the end; without it, typing in the
        // middle of a name would jump there. textEdited fires for the user's edits only, so
        // setText() does not call this handler again.
        const int pos = m_nome->cursorPosition();
        if (t != t.toUpper()) {
            m_nome->setText(t.toUpper());
            m_nome->setCursorPosition(pos);
        }
        // An error concerns the text as it was when saved, so an edit in either field takes it
        // away.
        mostraErrore(std::nullopt);
    });
    connect(m_numero, &QLineEdit::textEdited, this, [this] { mostraErrore(std::nullopt); });
    auto* salva = new QPushButton(QStringLiteral("Salva"), body);
    salva->setObjectName(QStringLiteral("salva"));
    connect(salva, &QPushButton::clicked, this, &TesseratoDialog::salvaNuovoTesserato);
    form->addWidget(m_nome, 3);
    form->addWidget(m_numero, 2);
    form->addWidget(salva);
    col->addLayout(form);

    m_erroreBox = new QFrame(body);
    m_erroreBox->setStyleSheet(QStringLiteral("QFrame { background: #FFEBEE; border-radius: 6px; }"));
    auto* erroreRow = new QHBoxLayout(m_erroreBox);
    auto* icona = new QLabel(m_erroreBox);
    Icone::suEtichetta(icona, QStringLiteral("warning"), 20, QColor(0xD3, 0x2F, 0x2F));
    m_errore = new QLabel(m_erroreBox);
    m_errore->setObjectName(QStringLiteral("errore"));
    m_errore->setWordWrap(true);
    m_errore->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    erroreRow->addWidget(icona);
    erroreRow->addWidget(m_errore, 1);
    m_erroreBox->hide();
    col->addWidget(m_erroreBox);

    // Table heading.
    auto* head = new QHBoxLayout;
    auto* h1 = new QLabel(QStringLiteral("Cognome e nome"), body);
    auto* h2 = new QLabel(m_args.nomeMatricola, body);
    h1->setStyleSheet(QStringLiteral("font-weight: bold;"));
    h2->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // The two gaps stand for the radio button before the name and the delete button after the
    // number in the rows below.
    head->addSpacing(24);
    head->addWidget(h1, 3);
    head->addWidget(h2, 2);
    head->addSpacing(32);
    col->addLayout(head);

    // Radio buttons exclude each other by themselves only under the same parent. Here each has its
    // own row frame, so the group is what keeps a single one checked.
    m_gruppo = new QButtonGroup(this);
    m_gruppo->setExclusive(true);

    m_rigaNessuno = new QFrame(body);
    m_rigaNessuno->installEventFilter(this);
    auto* rn = new QHBoxLayout(m_rigaNessuno);
    m_nessuno = new QRadioButton(QStringLiteral("nessun tesserato selezionato"), m_rigaNessuno);
    m_nessuno->setObjectName(QStringLiteral("nessuno"));
    QFont italico = m_nessuno->font();
    italico.setItalic(true);
    m_nessuno->setFont(italico);
    m_gruppo->addButton(m_nessuno);
    // clicked, not toggled: setChecked() inside seleziona() does not emit it, so the selection
    // does not call itself again.
    connect(m_nessuno, &QRadioButton::clicked, this, [this] { seleziona(std::nullopt); });
    rn->addWidget(m_nessuno);
    col->addWidget(m_rigaNessuno);

    const std::optional<QString> corrente = assegnato();
    // Only the persons listed for this team and role; a role without an entry gives an empty list
    // and leaves just the "nobody" row.
    for (const Persona& p : m_args.tesseratiState.persone(m_args.casa).value(m_args.ruolo)) {
        auto* riga = new QFrame(body);
        riga->installEventFilter(this);
        auto* rl = new QHBoxLayout(riga);
        auto* radio = new QRadioButton(riga);
        radio->setAccessibleName(p.nome);
        m_gruppo->addButton(radio);
        const QString matricola = p.matricola;
        connect(radio, &QRadioButton::clicked, this, [this, matricola] { seleziona(matricola); });
        auto* nome = new QLabel(p.nome, riga);
        nome->setTextFormat(Qt::PlainText);
        nome->setMinimumWidth(40);
        // A long name does not widen the row; it takes the width left to it, down to 40 px.
        nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* num = new QLabel(p.matricola, riga);
        num->setTextFormat(Qt::PlainText);
        // The person assigned now cannot be deleted, even with p.sj set: the assignment has to be
        // changed or removed first. With nobody assigned, the comparison holds for each row.
        const bool eliminabile = p.sj && corrente != p.matricola;
        auto* elimina = new QToolButton(riga);
        elimina->setIcon(Icone::icona(QStringLiteral("delete"), eliminabile ? QColor(0xD3, 0x2F, 0x2F) : QColor(0x9E, 0x9E, 0x9E)));
        elimina->setAccessibleName(QStringLiteral("Elimina ") + p.nome);
        elimina->setToolTip(QStringLiteral("Elimina"));
        elimina->setEnabled(eliminabile);
        elimina->setStyleSheet(eliminabile ? QStringLiteral("color: #D32F2F;") : QStringLiteral("color: #9E9E9E;"));
        if (eliminabile)
            connect(elimina, &QToolButton::clicked, this, [this, p] { chiediEliminazione(p); });
        rl->addWidget(radio);
        rl->addWidget(nome, 3);
        rl->addWidget(num, 2);
        rl->addWidget(elimina);
        col->addWidget(riga);
        // Ties the row to its number; seleziona(), aggiornaSfondi() and eventFilter() all search
        // this list.
        m_righe.append({ riga, matricola });
        // seleziona() reads the row's radio button back from this property, so a row without it
        // must not enter m_righe.
        riga->setProperty("radio", QVariant::fromValue<QObject*>(radio));
    }
    col->addStretch(1);

    auto* confermaBtn = new QPushButton(QStringLiteral("Conferma ") + nomeRuolo, this);
    confermaBtn->setObjectName(QStringLiteral("conferma"));
    confermaBtn->setMinimumHeight(40);
    connect(confermaBtn, &QPushButton::clicked, this, &TesseratoDialog::conferma);
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 8, 12, 12);
    footer->addWidget(confermaBtn);
    root->addLayout(footer);

    // Comes last because it needs the rows and the "nobody" button to exist. It starts from the
    // present assignment, so confirming straight away changes nothing.
    seleziona(corrente);
}

QString TesseratoDialog::nomeSquadra() const
{
    const std::optional<QString>& n = m_args.casa ? m_args.gara.squadraCasaNome : m_args.gara.squadraOspiteNome;
    if (n && !n->isEmpty())
        return *n;
    return m_args.casa ? QStringLiteral("Casa") : QStringLiteral("Ospite");
}

// Reads the copy in the arguments, so the answer stays the same for as long as the dialog is open,
// whatever row is selected.
std::optional<QString> TesseratoDialog::assegnato() const
{
    const auto a = m_args.tesseratiState.assegnazione(m_args.casa, m_args.ruolo);
    if (!a)
        return std::nullopt;
    return a->matricola;
}

// If the number is in no row, no button is checked here, yet the selection still holds it; when it
// is the assigned one, conferma() then closes without a change.
void TesseratoDialog::seleziona(const std::optional<QString>& matricola)
{
    m_selezione = matricola;
    if (!matricola) {
        m_nessuno->setChecked(true);
    } else {
        for (const auto& [riga, m] : m_righe) {
            if (m == *matricola)
                qobject_cast<QRadioButton*>(riga->property("radio").value<QObject*>())->setChecked(true);
        }
    }
    aggiornaSfondi();
}

void TesseratoDialog::aggiornaSfondi()
{
    // The QFrame selector matches the labels in the row too, since QLabel derives from QFrame, so
    // the whole row turns green.
    const QString verde = QStringLiteral("QFrame { background: %1; }").arg(QLatin1String(kVerdeSelezione));
    m_rigaNessuno->setStyleSheet(!m_selezione ? verde : QString());
    const std::optional<QString> corrente = assegnato();
    // Both the selected row and the assigned one are green: with 10 assigned and 12 selected, the
    // two show together and the radio button tells them apart. An empty style sheet removes the
    // colour from the rest.
    for (const auto& [riga, m] : m_righe)
        riga->setStyleSheet(m_selezione == m || corrente == m ? verde : QString());
}

// Makes the whole row clickable. A release on one of its labels reaches the frame too, because a
// plain label leaves mouse events to its parent, while the radio and delete buttons handle their
// own.
bool TesseratoDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_rigaNessuno) {
            seleziona(std::nullopt);
            return true;
        }
        for (const auto& [riga, m] : m_righe) {
            if (watched == riga) {
                seleziona(m);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TesseratoDialog::mostraErrore(const std::optional<QString>& errore)
{
    m_errore->setText(errore.value_or(QString()));
    m_erroreBox->setVisible(errore.has_value());
}

QString TesseratoDialog::erroreMostrato() const
{
    // Asks whether the box is shown relative to the dialog, so the answer is right even while the
    // dialog itself is not on screen.
    return m_erroreBox->isVisibleTo(this) ? m_errore->text() : QString();
}

void TesseratoDialog::chiudiCon(std::optional<TesseratoDialogResult> r)
{
    // Stored before accept() or reject(), because both emit finished and its handlers read the
    // result at that moment.
    m_risultato = std::move(r);
    if (m_risultato)
        accept();
    else
        reject();
}

// Compares the selection with the present assignment. With 10 assigned, selecting nobody gives a
// removal, 10 again gives no result and 12 gives an assignment; with nobody assigned, selecting
// nobody gives no result either.
void TesseratoDialog::conferma()
{
    const std::optional<QString> corrente = assegnato();
    if (!m_selezione) {
        if (!corrente)
            chiudiCon(std::nullopt);
        else
            chiudiCon(TesseratoDialogResult { TesseratoAzione::rimuovi, std::nullopt, std::nullopt });
        return;
    }
    if (corrente && *corrente == *m_selezione) {
        chiudiCon(std::nullopt);
        return;
    }
    chiudiCon(TesseratoDialogResult { TesseratoAzione::assegna, m_selezione, std::nullopt });
}

void TesseratoDialog::salvaNuovoTesserato()
{
    // On an error the dialog stays open with the fields as typed. On success the cleaned name and
    // number are returned, not the typed text, and the new person is assigned to the role in the
    // same step.
    const NuovoTesserato n = validaNuovoTesserato(m_args, m_nome->text(), m_numero->text());
    if (n.errore) {
        mostraErrore(n.errore);
        return;
    }
    chiudiCon(TesseratoDialogResult { TesseratoAzione::aggiungiEAssegna, n.matricola, n.nome });
}

void TesseratoDialog::chiediEliminazione(const Persona& p)
{
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("confermaEliminazione"));
    box->setWindowTitle(QStringLiteral("Elimina tesserato"));
    box->setAccessibleName(QStringLiteral("Elimina tesserato"));
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("Verrà eliminato il tesserato\n") + p.nome + QStringLiteral(" [") + p.matricola
                 + QStringLiteral("]\nContinuare?"));
    box->addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    QPushButton* elimina = box->addButton(QStringLiteral("Elimina"), QMessageBox::AcceptRole);
    elimina->setObjectName(QStringLiteral("elimina"));
    elimina->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    // Copied for the handler below, which runs after this function has returned, when the
    // reference p may no longer be valid.
    const QString matricola = p.matricola;
    // The alert closes first, then the dialog with the deletion.
    connect(box, &QDialog::finished, this, [this, box, elimina, matricola] {
        // Only the delete button leads on. Cancelling or pressing Escape closes the alert alone
        // and leaves the dialog with its selection.
        if (box->clickedButton() == elimina)
            chiudiCon(TesseratoDialogResult { TesseratoAzione::elimina, matricola, std::nullopt });
    });
    m_conferma = box;
    // Does not wait for the answer; the handler above receives it.
    box->open();
}
