/*
 * Edits one player's entry for a match: a player already listed, an available person being added,
 * or a new Sub Judice person, whose form may have the archive table beside it. The inputs are made
 * once in `costruisciCampi()`, and one of two layouts then places those its mode needs. Captain,
 * role and sex live in members, which `aggiorna()` copies to the chips together with the errors;
 * texts live in the inputs. `controlla()` judges the form and builds the result, which leaves
 * through `chiudiCon()` and reaches the caller in the callback of `mostraAtletaDialog()`.
 */
#include "features/giocatori/atleta_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/icone.h"

#include "features/giocatori/atleti_helpers.h"
#include "widgets/dialog_header.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char* kRosso = "#d32f2f";

QLabel* erroreLabel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(kRosso)));
    l->setWordWrap(true);
    l->hide();
    return l;
}

// Text and visibility follow the optional alone: no value hides the label and empties it, so an
// old message cannot come back later.
void mostraErrore(QLabel* l, const std::optional<QString>& e)
{
    if (!l)
        return;
    l->setText(e.value_or(QString()));
    l->setVisible(e.has_value());
}

// Marks the input itself in red next to its message. An empty style sheet takes the mark away and
// gives back the look of the theme.
void segnaErrore(QLineEdit* e, bool errore)
{
    if (!e)
        return;
    e->setStyleSheet(errore ? QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(QLatin1String(kRosso)) : QString());
}

// A checkable button for one choice. Push buttons in a dialog are auto-default unless told
// otherwise, and Enter in an input could then toggle a chip.
QPushButton* chip(const QString& testo, QWidget* parent)
{
    auto* b = new QPushButton(testo, parent);
    b->setCheckable(true);
    b->setAutoDefault(false);
    b->setAccessibleName(testo);
    b->setMinimumWidth(40);
    return b;
}

// An action button that Enter does not press on its own. `keyPressEvent()` decides what Enter does
// in this dialog, and a default button would act beside it.
QPushButton* bottone(const QString& testo, QWidget* parent)
{
    auto* b = new QPushButton(testo, parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

AtletaDialog::AtletaDialog(AtletaDialogArgs args, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_args(std::move(args))
{
    setModal(true);
    if (isModifica()) {
        const Atleta& a = m_args.atletaEsistente->atleta;
        m_capitano = a.capitano;
        // One role out of two stored flags, with L1 winning should both be set. "Atl" means no
        // libero, and `controlla()` turns the role back into the two flags.
        m_ruolo = a.libero1 ? QStringLiteral("L1") : (a.libero2 ? QStringLiteral("L2") : QStringLiteral("Atl"));
        m_sesso = m_args.atletaEsistente->personaSesso;
    } else if (isDisponibile()) {
        m_sesso = m_args.personaDisponibile->sesso;
    }
    // The archive is offered only for a new Sub Judice person, and only when this team's archive
    // holds anything; otherwise the plain form is used.
    m_archivioLayout = isSJ() && !m_args.giocatoriState.archivio(m_args.isCasa).isEmpty();

    // The order matters: the layouts place the inputs made here, and the archive layout already
    // reads the name and number inputs when it fills its table.
    costruisciCampi();
    if (m_archivioLayout)
        costruisciArchivio();
    else
        costruisciStandard();
    wrapDraggable(this);

    if (isModifica()) {
        const auto maglia = m_args.atletaEsistente->magliaEffettiva();
        m_numero->setText(maglia ? QString::number(*maglia) : QString());
    }
    // Taken after the shirt number has been filled in, so an entry that was opened and left alone
    // does not count as typed when Escape is pressed.
    m_testiIniziali = {m_nome->text(), m_matricola->text(), m_data->text(), m_numero->text()};
    aggiorna();
}

QString AtletaDialog::nomeSquadra(bool casa) const
{
    if (casa)
        return m_args.gara.squadraCasaNome.value_or(QStringLiteral("Casa"));
    return m_args.gara.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
}

// Measured on the parent's window, and on the dialog's own size only when there is no parent.
// Under 600 wide or under 500 high is small, so 800 x 480 is small in spite of its width.
bool AtletaDialog::isSmallScreen() const
{
    const QWidget* w = parentWidget() ? parentWidget()->window() : nullptr;
    const QSize s = w ? w->size() : size();
    return s.width() < 600 || s.height() < 500;
}

// How many other players of the team are already L1 and L2. The person being edited or added is
// left out, and so are excluded players, who do not take up a role. If this player is the only L1
// and somebody else is L2, the result is {0, 1}, and the L1 chip stays free for this player.
std::pair<int, int> AtletaDialog::conteggiLiberi() const
{
    QString escludi;
    if (isModifica())
        escludi = m_args.atletaEsistente->atleta.matricola;
    else if (isDisponibile())
        escludi = m_args.personaDisponibile->matricola;
    int l1 = 0, l2 = 0;
    for (const auto& a : m_args.giocatoriState.atleti(m_args.isCasa)) {
        if (a.atleta.matricola == escludi)
            continue;
        if (a.atleta.libero1 && !a.atleta.escluso)
            ++l1;
        if (a.atleta.libero2 && !a.atleta.escluso)
            ++l2;
    }
    return {l1, l2};
}

void AtletaDialog::costruisciCampi()
{
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("nome"));
    m_matricola = new QLineEdit(this);
    m_matricola->setObjectName(QStringLiteral("matricola"));
    // The pattern also accepts an empty text, so the input can be cleared; whether a number is
    // needed at all is decided in `controlla()`.
    m_matricola->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9_]*")), m_matricola));
    m_data = new QLineEdit(this);
    m_data->setObjectName(QStringLiteral("dataNascita"));
    m_data->setPlaceholderText(QStringLiteral("gg/mm/aaaa"));
    // Ten characters are the length of dd/mm/yyyy, the same limit that the reformatting of typed
    // dates keeps to.
    m_data->setMaxLength(10);
    m_numero = new QLineEdit(this);
    m_numero->setObjectName(QStringLiteral("numeroMaglia"));
    m_numero->setMaxLength(2);
    // Only digits, two at most. The validator still lets 0 and an empty text through;
    // `leggiNumeroMaglia` gives the final word when saving.
    m_numero->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_numero));
    m_numero->setInputMethodHints(Qt::ImhDigitsOnly);
    m_nome->setAccessibleName(QStringLiteral("Cognome e Nome"));
    m_matricola->setAccessibleName(m_args.nomeMatricola);
    m_data->setAccessibleName(QStringLiteral("Data Nascita"));
    m_numero->setAccessibleName(QStringLiteral("Numero Maglia"));

    m_calendario = new QToolButton(this);
    m_calendario->setIcon(Icone::icona(QStringLiteral("calendar_today"), QColor(0x1e, 0x88, 0xe5)));
    m_calendario->setIconSize(QSize(20, 20));
    m_calendario->setToolTip(QStringLiteral("Apri calendario"));
    m_calendario->setAccessibleName(QStringLiteral("Apri calendario"));
    connect(m_calendario, &QToolButton::clicked, this, &AtletaDialog::apriDatePicker);

    m_chipC = chip(QStringLiteral("C"), this);
    m_chipL1 = chip(QStringLiteral("L1"), this);
    m_chipL2 = chip(QStringLiteral("L2"), this);
    // The chips store on `toggled`: a click, Space on the focused chip and an accessibility action
    // all toggle them, and each takes this one path. `aggiorna()` sets every chip from the values,
    // so a toggle that matches them (its own echo) changes nothing.
    connect(m_chipC, &QPushButton::toggled, this, [this](bool on) {
        if (on == m_capitano)
            return;
        m_capitano = on;
        aggiorna();
    });
    for (auto* b : {m_chipL1, m_chipL2}) {
        connect(b, &QPushButton::toggled, this, [this, b](bool on) {
            const QString ruolo = b == m_chipL1 ? QStringLiteral("L1") : QStringLiteral("L2");
            // With the role at "Atl", switching L1 on gives true against false, so the role
            // becomes L1. Clicking L2 next makes the role L2, and `aggiorna()` unchecks L1; the
            // signal from that carries false, the role is no longer L1, both sides agree and the
            // handler stops. This keeps the two chips exclusive without a button group.
            if (on == (m_ruolo == ruolo))
                return;
            m_ruolo = on ? ruolo : QStringLiteral("Atl");
            aggiorna();
        });
    }

    m_sessoM = chip(QStringLiteral("M"), this);
    m_sessoF = chip(QStringLiteral("F"), this);
    m_sessoM->setAccessibleName(QStringLiteral("Sesso M"));
    m_sessoF->setAccessibleName(QStringLiteral("Sesso F"));
    for (auto* b : {m_sessoM, m_sessoF}) {
        connect(b, &QPushButton::toggled, this, [this, b](bool on) {
            const QString lettera = b == m_sessoM ? QStringLiteral("M") : QStringLiteral("F");
            // The same guard as for the roles. When a new person's chosen letter is clicked off,
            // `m_sesso` is left alone and `aggiorna()` checks the chip again; that last signal
            // matches the value and ends here.
            if (on == (m_sesso == lettera))
                return;
            if (on)
                m_sesso = lettera;
            else if (isModifica())
                m_sesso.reset(); // in edit mode the chosen letter can be taken back
            // A new person keeps a sex once chosen: the chip is set back on.
            aggiorna();
        });
    }

    m_lblErrNome = erroreLabel(this);
    m_lblErrMatricola = erroreLabel(this);
    m_lblErrData = erroreLabel(this);
    m_lblErrNumero = erroreLabel(this);
    m_lblErrNumero->setObjectName(QStringLiteral("erroreNumero"));

    m_salva = bottone(QStringLiteral("Salva"), this);
    m_annulla = bottone(QStringLiteral("Annulla"), this);
    AppTheme::bottoneTesto(m_annulla);
    connect(m_salva, &QPushButton::clicked, this, &AtletaDialog::salva);
    connect(m_annulla, &QPushButton::clicked, this, &QDialog::reject);

    // Typing clears the input's own error; the archive follows what is typed.
    connect(m_nome, &QLineEdit::textEdited, this, [this] {
        if (m_errNome) {
            m_errNome.reset();
            aggiorna();
        }
    });
    connect(m_matricola, &QLineEdit::textEdited, this, [this] {
        if (m_errMatricola) {
            m_errMatricola.reset();
            aggiorna();
        }
    });
    connect(m_data, &QLineEdit::textEdited, this, [this](const QString& testo) {
        // Each keystroke is brought into date form and cut to ten characters. The text is written
        // back only if it changed, which does not emit `textEdited` again; the cursor then has to
        // be set to the end, after whatever was added.
        const QString f = AtletiHelpers::formattaInputData(testo).left(10);
        if (f != testo) {
            m_data->setText(f);
            m_data->setCursorPosition(f.size());
        }
        if (m_errData) {
            m_errData.reset();
            aggiorna();
        }
    });
    connect(m_numero, &QLineEdit::textEdited, this, [this] {
        if (m_errNumero) {
            m_errNumero.reset();
            aggiorna();
        }
    });
    // `textChanged`, unlike `textEdited`, also follows texts set by code, so the filter is renewed
    // when a row of the archive fills the inputs. In the plain form there is no table and the call
    // returns at once.
    connect(m_nome, &QLineEdit::textChanged, this, [this] { aggiornaTabella(); });
    connect(m_matricola, &QLineEdit::textChanged, this, [this] { aggiornaTabella(); });

    // Enter moves to the next input; on the shirt number it only ends the input.
    connect(m_nome, &QLineEdit::returnPressed, m_matricola, [this] { m_matricola->setFocus(); });
    connect(m_matricola, &QLineEdit::returnPressed, this, [this] {
        // The date input is shown only where age rules apply; without them focus would go to a
        // hidden input.
        if (haRegoleEta())
            m_data->setFocus();
        else
            m_numero->setFocus();
    });
    connect(m_data, &QLineEdit::returnPressed, this, [this] { m_numero->setFocus(); });
    // On the shirt number Enter saves a form that passes every check; otherwise it only ends the
    // input, without a burst of errors while the scorer is still typing.
    connect(m_numero, &QLineEdit::returnPressed, this, [this] { salvaSeValido(); });

    QWidget::setTabOrder(m_nome, m_matricola);
    QWidget::setTabOrder(m_matricola, m_data);
    QWidget::setTabOrder(m_data, m_numero);
    QWidget::setTabOrder(m_numero, m_chipC);
    QWidget::setTabOrder(m_chipC, m_chipL1);
    QWidget::setTabOrder(m_chipL1, m_chipL2);
    QWidget::setTabOrder(m_chipL2, m_salva);
    QWidget::setTabOrder(m_salva, m_annulla);
}

// The fixed heading with the person's data, for the two modes where the person is already known.
// It must not be called for a new Sub Judice person: without an existing player it reads the
// available one, which is not there either.
QWidget* AtletaDialog::infoAtleta()
{
    QString nome, matricola;
    std::optional<QString> data, sesso;
    bool sj = false;
    if (isModifica()) {
        nome = m_args.atletaEsistente->personaNome;
        matricola = m_args.atletaEsistente->atleta.matricola;
        data = m_args.atletaEsistente->personaDataNascita;
        sesso = m_args.atletaEsistente->personaSesso;
        sj = m_args.atletaEsistente->personaSJ;
    } else {
        nome = m_args.personaDisponibile->nome;
        matricola = m_args.personaDisponibile->matricola;
        data = m_args.personaDisponibile->dataNascita;
        sesso = m_args.personaDisponibile->sesso;
        sj = m_args.personaDisponibile->sj;
    }
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("infoAtleta"));
    box->setStyleSheet(QStringLiteral("#infoAtleta { background: #e3f2fd; border-radius: 6px; }"));
    auto* h = new QHBoxLayout(box);
    // The label is rich text, so both values are escaped. They are also put in by a single `arg()`
    // call, which means that a "%2" inside a name is not taken for a placeholder.
    QString testo = QStringLiteral("<b>%1</b> [%2]").arg(nome.toHtmlEscaped(), matricola.toHtmlEscaped());
    if (haRegoleEta() && data && !data->isEmpty()) {
        // Only the year is shown, and only if it can be read from the stored date: with number 123
        // and the year 2001 the line ends in "[123] (2001)". Otherwise the part in parentheses is
        // left out.
        if (const auto anno = AtletiHelpers::estraiAnno(*data))
            testo += QStringLiteral(" (%1)").arg(*anno);
    }
    auto* l = new QLabel(testo, box);
    l->setTextFormat(Qt::RichText);
    l->setObjectName(QStringLiteral("infoTesto"));
    h->addWidget(l, 1);
    if (isMisto() && sesso && !sesso->isEmpty()) {
        auto* b = new QLabel(*sesso, box);
        b->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 1px 4px; border-radius: 3px;")
                             .arg(*sesso == QStringLiteral("F") ? QStringLiteral("#e91e63") : QStringLiteral("#1e88e5")));
        h->addWidget(b);
    }
    if (sj) {
        auto* b = new QLabel(QStringLiteral("SJ"), box);
        b->setStyleSheet(QStringLiteral("background: #fb8c00; color: white; padding: 1px 4px; border-radius: 3px;"));
        h->addWidget(b);
    }
    return box;
}

// Adding the two chips to this layout makes them children of the box. `costruisciStandard()`
// relies on that to tell placed inputs from unplaced ones. There is one pair of chips, so the box
// can be made once per dialog.
QWidget* AtletaDialog::selettoreSesso(bool modifica)
{
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto* cap = new QLabel(modifica ? QStringLiteral("Sesso:") : QStringLiteral("Sesso"), box);
    h->addWidget(cap);
    h->addWidget(m_sessoM);
    h->addWidget(m_sessoF);
    h->addStretch();
    return box;
}

// The shirt number with the captain and libero chips. In the compact form the error label goes
// under the input, inside the row; in the other form the caller must place `m_lblErrNumero`
// itself, or the message has no place in the layout.
QWidget* AtletaDialog::rigaNumeroERuolo(bool compatta)
{
    auto* box = new QWidget(this);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto* lbl = new QLabel(compatta ? QStringLiteral("Nr. Maglia") : QStringLiteral("Numero Maglia"), box);
    lbl->setBuddy(m_numero);
    m_numero->setAccessibleName(lbl->text());
    if (compatta) {
        auto* col = new QVBoxLayout;
        col->addWidget(lbl);
        col->addWidget(m_numero);
        col->addWidget(m_lblErrNumero);
        h->addLayout(col);
    } else {
        h->addWidget(lbl);
        h->addWidget(m_numero);
    }
    m_numero->setMaximumWidth(60);
    h->addWidget(m_chipC);
    h->addWidget(m_chipL1);
    h->addWidget(m_chipL2);
    h->addStretch();
    return box;
}

// The plain form for all three modes. The fields go into a scroll area while the buttons stay
// outside it, so they can be reached however low the window is.
void AtletaDialog::costruisciStandard()
{
    setMaximumWidth(450);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 8);
    QString titolo;
    if (isModifica())
        titolo = QStringLiteral("Modifica Giocatore per ");
    else if (isDisponibile())
        titolo = QStringLiteral("Aggiungi a Referto per ");
    else
        titolo = QStringLiteral("Nuovo Atleta Sub Judice per ");
    titolo += nomeSquadra(m_args.isCasa);
    setWindowTitle(titolo);
    setAccessibleName(titolo);
    v->addWidget(draggableHeader(new DialogHeader({.title = titolo, .onClose = [this] { reject(); }}, this)));

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget(area);
    auto* c = new QVBoxLayout(corpo);
    c->setContentsMargins(16, 8, 16, 8);
    area->setWidget(corpo);
    v->addWidget(area, 1);

    if (!isSJ())
        c->addWidget(infoAtleta());
    if (mostraSessoInModifica())
        c->addWidget(selettoreSesso(true));
    if (isSJ()) {
        auto* lNome = new QLabel(QStringLiteral("Cognome e Nome"), corpo);
        lNome->setBuddy(m_nome);
        c->addWidget(lNome);
        c->addWidget(m_nome);
        c->addWidget(m_lblErrNome);
        auto* lMatr = new QLabel(m_args.nomeMatricola, corpo);
        lMatr->setBuddy(m_matricola);
        c->addWidget(lMatr);
        c->addWidget(m_matricola);
        c->addWidget(m_lblErrMatricola);
        // The row exists only if at least one of its two parts does; the date gets three shares of
        // the width and the sex two.
        if (haRegoleEta() || isMisto()) {
            auto* riga = new QHBoxLayout;
            if (haRegoleEta()) {
                auto* col = new QVBoxLayout;
                auto* lData = new QLabel(QStringLiteral("Data Nascita"), corpo);
                lData->setBuddy(m_data);
                col->addWidget(lData);
                auto* hd = new QHBoxLayout;
                hd->addWidget(m_data, 1);
                hd->addWidget(m_calendario);
                col->addLayout(hd);
                col->addWidget(m_lblErrData);
                riga->addLayout(col, 3);
            }
            if (isMisto())
                riga->addWidget(selettoreSesso(false), 2);
            c->addLayout(riga);
        }
    }
    c->addWidget(rigaNumeroERuolo(false));
    c->addWidget(m_lblErrNumero);

    auto* bottoni = new QHBoxLayout;
    bottoni->setContentsMargins(16, 0, 16, 0);
    if (isModifica()) {
        m_elimina = bottone(QStringLiteral("Elimina"), this);
        AppTheme::bottoneTesto(m_elimina, AppTheme::Tono::Errore);
        connect(m_elimina, &QPushButton::clicked, this, &AtletaDialog::chiediElimina);
        bottoni->addWidget(m_elimina);
        // Removing without deleting is offered only for players who are not Sub Judice; for the
        // others there is just Elimina.
        if (!m_args.atletaEsistente->personaSJ) {
            m_rimuovi = bottone(QStringLiteral("Rimuovi"), this);
            AppTheme::bottoneTesto(m_rimuovi, AppTheme::Tono::Avviso);
            connect(m_rimuovi, &QPushButton::clicked, this, [this] {
                // A negative number in the result is an instruction, not a shirt: -2 asks for
                // removal and -1, from `chiediElimina()`, for deletion. Real numbers run from 1 to
                // 99, so the caller has to look at the sign before using it.
                chiudiCon({.matricola = m_args.atletaEsistente->atleta.matricola,
                           .nome = m_args.atletaEsistente->personaNome,
                           .numero = -2});
            });
            bottoni->addWidget(m_rimuovi);
        }
    }
    bottoni->addStretch();
    bottoni->addWidget(m_annulla);
    bottoni->addWidget(m_salva);
    v->addLayout(bottoni);

    // Inputs of the other modes stay out of sight.
    for (QWidget* w : std::initializer_list<QWidget*>{m_nome, m_matricola, m_data, m_calendario, m_sessoM, m_sessoF,
                                                       m_lblErrNome, m_lblErrMatricola, m_lblErrData})
        if (!w->parentWidget() || w->parentWidget() == this)
            w->hide();
}

// The form with the archive on the left and the inputs on the right, in shares of 3 to 2. Clicks
// on the table fill the inputs, and typing in the inputs filters the table.
void AtletaDialog::costruisciArchivio()
{
    const bool piccolo = isSmallScreen();
    if (const QWidget* w = parentWidget() ? parentWidget()->window() : nullptr) {
        const QSize s = w->size();
        // Sized by the parent's window, with more of it used when space is short: 1000 x 800 gives
        // about 900 x 640, while a small 500 x 800 gives about 490 x 760.
        resize(int(s.width() * (piccolo ? 0.98 : 0.9)), int(s.height() * (piccolo ? 0.95 : 0.8)));
    }
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 8);
    const QString titolo = QStringLiteral("Nuovo Atleta Sub Judice per ") + nomeSquadra(m_args.isCasa);
    setWindowTitle(titolo);
    setAccessibleName(titolo);
    v->addWidget(draggableHeader(new DialogHeader({.title = titolo, .compact = piccolo, .onClose = [this] { reject(); }}, this)));

    auto* h = new QHBoxLayout;
    h->setContentsMargins(8, 0, 8, 0);
    auto* sinistra = new QVBoxLayout;
    m_titoloArchivio = new QLabel(this);
    m_titoloArchivio->setObjectName(QStringLiteral("titoloArchivio"));
    sinistra->addWidget(m_titoloArchivio);
    m_tabella = new QTableWidget(0, 4, this);
    m_tabella->setObjectName(QStringLiteral("tabellaArchivio"));
    m_tabella->setAccessibleName(QStringLiteral("Archivio Atleti"));
    m_tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabella->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabella->verticalHeader()->hide();
    m_tabella->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tabella->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    m_tabella->horizontalHeader()->setSectionsClickable(true);
    connect(m_tabella->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int sezione) {
        // The keys stand in the order of the columns. `aggiornaTabella()` keeps the same list for
        // its headers, and `archivioFiltrato()` compares against the same words, so a new column
        // has to be added in all three.
        static const QString chiavi[] = {QStringLiteral("nome"), QStringLiteral("matricola"), QStringLiteral("dataNascita"),
                                         QStringLiteral("sesso")};
        if (sezione >= 0 && sezione < 4)
            ordinaPer(chiavi[sezione]);
    });
    connect(m_tabella, &QTableWidget::cellClicked, this, [this](int riga, int) { selezionaRigaArchivio(riga); });
    sinistra->addWidget(m_tabella, 1);
    h->addLayout(sinistra, 3);

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* corpo = new QWidget(area);
    auto* c = new QVBoxLayout(corpo);
    area->setWidget(corpo);
    auto* lNome = new QLabel(QStringLiteral("Cognome e Nome"), corpo);
    lNome->setBuddy(m_nome);
    c->addWidget(lNome);
    c->addWidget(m_nome);
    c->addWidget(m_lblErrNome);
    auto* lMatr = new QLabel(m_args.nomeMatricola, corpo);
    lMatr->setBuddy(m_matricola);
    c->addWidget(lMatr);
    c->addWidget(m_matricola);
    c->addWidget(m_lblErrMatricola);
    if (haRegoleEta()) {
        auto* lData = new QLabel(QStringLiteral("Data Nascita"), corpo);
        lData->setBuddy(m_data);
        c->addWidget(lData);
        auto* hd = new QHBoxLayout;
        hd->addWidget(m_data, 1);
        hd->addWidget(m_calendario);
        c->addLayout(hd);
        c->addWidget(m_lblErrData);
    } else {
        // Made for every mode but not placed here, so they have to be hidden by hand. Their
        // contents still count: a chosen archive row writes its date into the hidden input too.
        m_data->hide();
        m_calendario->hide();
        m_lblErrData->hide();
    }
    if (isMisto())
        c->addWidget(selettoreSesso(false));
    else {
        m_sessoM->hide();
        m_sessoF->hide();
    }
    c->addWidget(rigaNumeroERuolo(piccolo));
    // In the compact form `rigaNumeroERuolo()` has already placed this label.
    if (!piccolo)
        c->addWidget(m_lblErrNumero);
    c->addStretch();
    h->addWidget(area, 2);
    v->addLayout(h, 1);

    auto* bottoni = new QHBoxLayout;
    bottoni->setContentsMargins(16, 0, 16, 0);
    bottoni->addStretch();
    bottoni->addWidget(m_annulla);
    bottoni->addWidget(m_salva);
    v->addLayout(bottoni);
    // The first filling. Earlier changes of the inputs could not do it, since the table did not
    // exist yet.
    aggiornaTabella();
}

// Brings the whole form in line with the members, and is to be called after each change to them.
// `setChecked()` sets off the chips' own handlers, but these find the value already equal and
// return, so there is no loop.
void AtletaDialog::aggiorna()
{
    const auto [l1, l2] = conteggiLiberi();
    m_chipC->setChecked(m_capitano);
    m_chipL1->setVisible(maxLiberi() > 0);
    m_chipL1->setChecked(m_ruolo == QStringLiteral("L1"));
    // A role held by somebody else is locked, but never for the player who has it, who must be
    // able to give it up. With l1 = 1, l2 = 0 and this player at "Atl", L1 is disabled and L2 can
    // be chosen.
    m_chipL1->setEnabled(l1 == 0 || m_ruolo == QStringLiteral("L1"));
    // The second libero appears only where two are allowed and an L1 exists, be it another player
    // or this one. With l1 = 0 and the role at "Atl", only the L1 chip is seen; choosing it brings
    // L2 into view.
    m_chipL2->setVisible(maxLiberi() >= 2 && (l1 > 0 || m_ruolo == QStringLiteral("L1")));
    m_chipL2->setChecked(m_ruolo == QStringLiteral("L2"));
    m_chipL2->setEnabled(l2 == 0 || m_ruolo == QStringLiteral("L2"));
    m_sessoM->setChecked(m_sesso == QStringLiteral("M"));
    m_sessoF->setChecked(m_sesso == QStringLiteral("F"));
    m_sessoM->setStyleSheet(m_sessoM->isChecked() ? QStringLiteral("background: #bbdefb;") : QString());
    m_sessoF->setStyleSheet(m_sessoF->isChecked() ? QStringLiteral("background: #f8bbd0;") : QString());
    for (auto* b : {m_chipC, m_chipL1, m_chipL2})
        b->setStyleSheet(b->isChecked() ? QStringLiteral("background: #43a047; color: white;") : QString());

    mostraErrore(m_lblErrNome, m_errNome);
    mostraErrore(m_lblErrMatricola, m_errMatricola);
    mostraErrore(m_lblErrData, m_errData);
    mostraErrore(m_lblErrNumero, m_errNumero);
    segnaErrore(m_nome, m_errNome.has_value());
    segnaErrore(m_matricola, m_errMatricola.has_value());
    segnaErrore(m_data, m_errData.has_value());
    segnaErrore(m_numero, m_errNumero.has_value());
}

// The archive rows to show, sorted. People already listed for this team are left out, and a row
// must contain both typed texts, anywhere in the field and in any case; an empty input filters
// nothing.
QList<AtletaArchivio> AtletaDialog::archivioFiltrato() const
{
    QSet<QString> aReferto;
    for (const auto& a : m_args.giocatoriState.atleti(m_args.isCasa))
        aReferto.insert(a.atleta.matricola);
    const QString fNome = m_nome->text().toLower();
    const QString fMatr = m_matricola->text().toLower();
    QList<AtletaArchivio> out;
    for (const auto& r : m_args.giocatoriState.archivio(m_args.isCasa)) {
        if (aReferto.contains(r.matricola))
            continue;
        if (!fNome.isEmpty() && !r.nome.toLower().contains(fNome))
            continue;
        if (!fMatr.isEmpty() && !r.matricola.toLower().contains(fMatr))
            continue;
        out << r;
    }
    auto chiave = [this](const AtletaArchivio& r) {
        if (m_sortColonna == QStringLiteral("matricola"))
            return r.matricola;
        if (m_sortColonna == QStringLiteral("dataNascita"))
            return r.dataNascita.value_or(QString());
        if (m_sortColonna == QStringLiteral("sesso"))
            return r.sesso.value_or(QString());
        return r.nome;
    };
    // Stable, and the descending order turns the comparison round instead of reversing the list,
    // so rows with equal keys keep the archive's order in both directions. The comparison is
    // strict both ways, as the sort requires.
    std::stable_sort(out.begin(), out.end(), [&](const AtletaArchivio& a, const AtletaArchivio& b) {
        const int c = QString::compare(chiave(a), chiave(b), Qt::CaseSensitive);
        return m_sortAsc ? c < 0 : c > 0;
    });
    return out;
}

QString AtletaDialog::titoloArchivio() const
{
    return m_titoloArchivio ? m_titoloArchivio->text() : QString();
}

// Rebuilds the headers and all rows. It is called on each change of the name or number input, also
// in the form without an archive, where there is no table and nothing to do.
void AtletaDialog::aggiornaTabella()
{
    if (!m_tabella)
        return;
    QSet<QString> aReferto;
    for (const auto& a : m_args.giocatoriState.atleti(m_args.isCasa))
        aReferto.insert(a.atleta.matricola);
    // Counts what could be chosen with no filter set. With 30 people in the archive, 4 of them
    // already listed and 5 matching what is typed, the title reads "Archivio Atleti (5/26)".
    int offerti = 0;
    for (const auto& r : m_args.giocatoriState.archivio(m_args.isCasa))
        if (!aReferto.contains(r.matricola))
            ++offerti;
    // Kept as a member because a click reports only a row index; `selezionaRigaArchivio()` looks
    // it up in this list, which must therefore always match the table.
    m_righeMostrate = archivioFiltrato();
    m_titoloArchivio->setText(QStringLiteral("Archivio Atleti (%1/%2)").arg(m_righeMostrate.size()).arg(offerti));

    const bool piccolo = isSmallScreen();
    const QString intestazioni[] = {QStringLiteral("Nome"), piccolo ? QStringLiteral("Matr.") : m_args.nomeMatricola,
                                    piccolo ? QStringLiteral("Nascita") : QStringLiteral("Data Nasc."), QStringLiteral("S")};
    static const QString chiavi[] = {QStringLiteral("nome"), QStringLiteral("matricola"), QStringLiteral("dataNascita"),
                                     QStringLiteral("sesso")};
    for (int i = 0; i < 4; ++i) {
        QString testo = intestazioni[i];
        auto* item = new QTableWidgetItem;
        if (chiavi[i] == m_sortColonna) {
            item->setIcon(Icone::icona(m_sortAsc ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"),
                                       QColor(0x1e, 0x88, 0xe5)));
            item->setForeground(QColor(0x1e, 0x88, 0xe5));
        } else {
            item->setForeground(Qt::black);
        }
        item->setText(testo);
        // The table takes ownership of the new item and deletes the one it replaces. The same
        // holds for the cells below, so rebuilding leaves nothing behind.
        m_tabella->setHorizontalHeaderItem(i, item);
    }
    // The row count is set before the cells are filled, since the table does not take an item
    // outside its range. It also drops the surplus rows of a longer earlier list.
    m_tabella->setRowCount(m_righeMostrate.size());
    QFont f = m_tabella->font();
    if (piccolo)
        f.setPointSizeF(f.pointSizeF() * 0.85);
    for (int r = 0; r < m_righeMostrate.size(); ++r) {
        const auto& a = m_righeMostrate.at(r);
        const QString celle[] = {a.nome, a.matricola, AtletiHelpers::formattaData(a.dataNascita), a.sesso.value_or(QString())};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(celle[c]);
            item->setFont(f);
            if (c == 3)
                item->setTextAlignment(Qt::AlignCenter);
            m_tabella->setItem(r, c, item);
        }
    }
}

// A second click on the same column turns the direction round; another column starts ascending
// again.
void AtletaDialog::ordinaPer(const QString& colonna)
{
    if (colonna == m_sortColonna) {
        m_sortAsc = !m_sortAsc;
    } else {
        m_sortColonna = colonna;
        m_sortAsc = true;
    }
    aggiornaTabella();
}

void AtletaDialog::selezionaRigaArchivio(int riga)
{
    if (riga < 0 || riga >= m_righeMostrate.size())
        return;
    // A copy on purpose. The first `setText()` below already triggers `aggiornaTabella()`, which
    // replaces `m_righeMostrate`, and a reference into the old list would no longer be valid for
    // the lines that follow.
    const AtletaArchivio a = m_righeMostrate.at(riga);
    m_nome->setText(a.nome);
    m_matricola->setText(a.matricola);
    m_data->setText(AtletiHelpers::formattaData(a.dataNascita));
    // The row's sex replaces the chosen one even when the archive has none, so a letter left over
    // from an earlier choice does not pass to another person.
    m_sesso = a.sesso;
    // The texts were set by code, which does not emit `textEdited`, so the old errors are cleared
    // here. The shirt number does not come from the archive, and its error stays.
    m_errNome.reset();
    m_errMatricola.reset();
    m_errData.reset();
    aggiorna();
    aggiornaTabella();
}

void AtletaDialog::apriDatePicker()
{
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(QStringLiteral("Seleziona data di nascita"));
    d->setAccessibleName(QStringLiteral("Seleziona data di nascita"));
    auto* v = new QVBoxLayout(d);
    auto* help = new QLabel(QStringLiteral("Seleziona data di nascita"), d);
    v->addWidget(help);
    auto* cal = new QCalendarWidget(d);
    cal->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setMinimumDate(QDate(1936, 1, 1));
    // Days after the match's reference date cannot be picked. The same `oggi` is given to
    // `validaData`, so the calendar and typed dates are held to one limit.
    cal->setMaximumDate(m_args.oggi);
    cal->setAccessibleName(QStringLiteral("Seleziona data di nascita"));
    const QString testo = m_data->text().trimmed();
    // The calendar opens on the typed date if that is valid; an empty or unfinished text starts it
    // at 1 January 2000.
    const auto iniziale = testo.isEmpty() ? std::nullopt : AtletiHelpers::validaData(testo, m_args.oggi);
    cal->setSelectedDate(iniziale.value_or(QDate(2000, 1, 1)));
    v->addWidget(cal);
    auto* box = new QDialogButtonBox(d);
    box->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    v->addWidget(box);
    // The day is written in the form that is also typed by hand, so `controlla()` needs no second
    // way of reading it. Cancelling leaves the input untouched.
    connect(d, &QDialog::accepted, this, [this, cal] {
        m_data->setText(cal->selectedDate().toString(QStringLiteral("dd/MM/yyyy")));
        m_errData.reset();
        aggiorna();
    });
    d->open();
}

// Asks before deleting. It may run only in edit mode, because it reads the existing player without
// a test; the button that leads here is created in that mode alone.
void AtletaDialog::chiediElimina()
{
    const QString matricola = m_args.atletaEsistente->atleta.matricola;
    const QString nome = m_args.atletaEsistente->personaNome;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Elimina atleta"));
    box->setAccessibleName(QStringLiteral("Elimina atleta"));
    box->setText(QStringLiteral("Verrà tolto dal referto ed ELIMINATO l'atleta [%1] %2.\nContinuare?").arg(matricola, nome));
    box->addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    QPushButton* si = box->addButton(QStringLiteral("Elimina"), QMessageBox::AcceptRole);
    AppTheme::bottoneTesto(si, AppTheme::Tono::Errore);
    connect(box, &QMessageBox::finished, this, [this, box, si, matricola, nome] {
        // The box does not block, so the dialog may have been closed by other means before the
        // answer; it must then not be accepted a second time. Closing the box in any way but by
        // Elimina does nothing.
        if (box->clickedButton() == si && isVisible())
            chiudiCon({.matricola = matricola, .nome = nome, .numero = -1});
    });
    box->open();
    Q_EMIT confermaEliminaMostrata(box);
}

void AtletaDialog::chiudiCon(AtletaDialogResult r)
{
    // The result is stored first, because `accept()` emits `finished`, and the handler in
    // `mostraAtletaDialog()` reads it right then.
    m_risultato = std::move(r);
    accept();
}

// The message for the first clash found, or nothing. Listed players of both teams are searched
// first, then the available ones of both, and the coaches last, so the message names the most
// telling place.
std::optional<QString> AtletaDialog::verificaMatricolaDuplicata(const QString& matricola) const
{
    // Registration numbers are compared as stored, without leading zeros on either side.
    const QString cercata = AtletiHelpers::normalizzaMatricola(matricola);
    auto uguale = [&](const QString& altra) { return AtletiHelpers::normalizzaMatricola(altra) == cercata; };
    const GiocatoriState& s = m_args.giocatoriState;
    for (bool casa : {true, false})
        for (const auto& a : s.atleti(casa))
            if (uguale(a.atleta.matricola))
                return QStringLiteral("Matricola già usata da %1 (%2)").arg(a.personaNome, nomeSquadra(casa));
    for (bool casa : {true, false})
        for (const auto& p : s.disponibili(casa))
            if (uguale(p.matricola))
                return QStringLiteral("Matricola già presente tra gli atleti disponibili (%1)").arg(nomeSquadra(casa));
    const auto& propria = m_args.isCasa ? m_args.gara.squadraCasaMatricolaA : m_args.gara.squadraOspiteMatricolaA;
    const auto& altra = m_args.isCasa ? m_args.gara.squadraOspiteMatricolaA : m_args.gara.squadraCasaMatricolaA;
    // The number of the own team's coach is accepted, so one person can be both coach and player
    // there. This answer comes before the test of the other team's coach and settles the matter if
    // both have the same number.
    if (propria && uguale(*propria))
        return std::nullopt;
    if (altra && uguale(*altra))
        return QStringLiteral("Matricola già usata dall'allenatore dell'altra squadra");
    return std::nullopt;
}

// Checks the form without changing it: errors go to `e` and the result is returned only if there
// are none. Being const, it serves both `salva()`, which shows the errors, and `salvaSeValido()`,
// which drops them. All the checks run, so the user sees every problem at once.
std::optional<AtletaDialogResult> AtletaDialog::controlla(ErroriAtleta& e) const
{
    e = {};
    bool fallito = false;
    QString matricolaSJ;

    if (isSJ()) {
        const QString nome = m_nome->text().trimmed();
        if (nome.isEmpty())
            e.nome = QStringLiteral("Inserire il nome");
        else if (!AtletiHelpers::nomeCompleto(nome))
            e.nome = QStringLiteral("Inserire Cognome e Nome");

        const QString scritta = m_matricola->text().trimmed();
        matricolaSJ = AtletiHelpers::normalizzaMatricola(scritta);
        if (scritta.isEmpty()) {
            e.matricola = QStringLiteral("Inserire ") + m_args.nomeMatricola.toLower();
        } else if (!AtletiHelpers::patternMatricola(m_args.regexpMatricola).match(scritta).hasMatch()
                   || matricolaSJ.isEmpty()) {
            // The platform's pattern judges the number as typed (a pattern may require the zeros);
            // only the stored result loses them. All zeros would leave no number at all.
            e.matricola = m_args.nomeMatricola + QStringLiteral(" non valida");
        } else {
            // Duplicates are looked for only once the number itself is acceptable, so that a
            // malformed one gets the message about its form.
            e.matricola = verificaMatricolaDuplicata(scritta);
        }

        if (haRegoleEta()) {
            const QString data = m_data->text().trimmed();
            if (data.isEmpty())
                e.data = QStringLiteral("Data di nascita obbligatoria");
            else if (!AtletiHelpers::validaData(data, m_args.oggi))
                e.data = QStringLiteral("Formato non valido (gg/mm/aaaa)");
        }
        if (isMisto() && (!m_sesso || m_sesso->isEmpty())) {
            // The sex has no error label of its own and borrows the one of the name. With both
            // missing it reads "Inserire il nome - Selezionare il sesso".
            e.nome = e.nome ? *e.nome + QStringLiteral(" - Selezionare il sesso") : QStringLiteral("Selezionare il sesso");
        }
        fallito = e.nome || e.matricola || e.data;
    }

    const auto numero = AtletiHelpers::leggiNumeroMaglia(m_numero->text());
    if (!numero) {
        e.numero = QStringLiteral("Inserire un numero maglia valido (1-99)");
    } else {
        // A player being edited is left out of the search, otherwise saving with an unchanged
        // shirt would report the player's own number. The check is a function given by the caller,
        // and without one no duplicate is reported.
        std::optional<QString> escludi;
        if (isModifica())
            escludi = m_args.atletaEsistente->atleta.matricola;
        if (m_args.magliaDuplicata && m_args.magliaDuplicata(*numero, escludi))
            e.numero = QStringLiteral("Numero maglia già presente");
    }

    // The shirt number is tested apart from `fallito`, because it counts in all three modes, while
    // the other errors arise only for a new person.
    if (fallito || e.numero)
        return std::nullopt;

    AtletaDialogResult r;
    if (isModifica()) {
        r.matricola = m_args.atletaEsistente->atleta.matricola;
        r.nome = m_args.atletaEsistente->personaNome;
    } else if (isDisponibile()) {
        r.matricola = m_args.personaDisponibile->matricola;
        r.nome = m_args.personaDisponibile->nome;
    } else {
        // New people are stored in one form whatever was typed: the number without leading zeros
        // and the name trimmed and in capitals. Known people keep their stored data.
        r.matricola = matricolaSJ;
        r.nome = m_nome->text().trimmed().toUpper();
    }
    r.numero = *numero;
    r.capitano = m_capitano;
    r.libero1 = m_ruolo == QStringLiteral("L1");
    r.libero2 = m_ruolo == QStringLiteral("L2");
    r.sesso = m_sesso;
    // When no letter is chosen, the one already stored for the person goes into the result.
    if (!r.sesso && isDisponibile())
        r.sesso = m_args.personaDisponibile->sesso;
    if (!r.sesso && isModifica())
        r.sesso = m_args.atletaEsistente->personaSesso;
    if (isSJ()) {
        const QString data = m_data->text().trimmed();
        if (!data.isEmpty()) {
            const auto d = AtletiHelpers::validaData(data, m_args.oggi);
            // Stored year first: 09/05/2001 becomes 2001-05-09. Where no age rules apply the date
            // has not been judged above, so a text that cannot be read as a date may get this far
            // and is then passed on unchanged.
            r.dataNascita = d ? d->toString(QStringLiteral("yyyy-MM-dd")) : data;
        }
    }
    return r;
}

void AtletaDialog::salva()
{
    ErroriAtleta e;
    const std::optional<AtletaDialogResult> r = controlla(e);
    // Copied after every attempt, empty ones included, so errors that have since been put right
    // disappear.
    m_errNome = e.nome;
    m_errMatricola = e.matricola;
    m_errData = e.data;
    m_errNumero = e.numero;
    if (!r) {
        aggiorna();
        return;
    }
    chiudiCon(*r);
}

// The quiet way of saving, for Enter on the shirt number. Errors already on screen are neither
// renewed nor cleared when it fails; the return value says whether the dialog was closed.
bool AtletaDialog::salvaSeValido()
{
    ErroriAtleta e;
    const std::optional<AtletaDialogResult> r = controlla(e);
    if (!r)
        return false;
    chiudiCon(*r);
    return true;
}

// Compares the four texts with those at opening, not whether a key was pressed: something typed
// and then deleted again counts as unchanged.
bool AtletaDialog::datiDigitati() const
{
    const QStringList ora {m_nome->text(), m_matricola->text(), m_data->text(), m_numero->text()};
    return ora != m_testiIniziali;
}

void AtletaDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // With nothing typed, Escape closes at once; otherwise it asks first. The event is not
        // passed on, since the base class would close the dialog without a question.
        if (!datiDigitati()) {
            reject();
            return;
        }
        chiediAbbandono();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Enter on an action button presses it; on the rest of the form (chips, the dialog itself)
        // it saves, or shows what is missing.
        QWidget* f = focusWidget();
        auto* b = qobject_cast<QAbstractButton*>(f);
        // These buttons are not default ones, so Enter has to be turned into a click here. The
        // delete and remove buttons are null in some modes, which does no harm, as `b` has been
        // tested for null first.
        if (b && (b == m_annulla || b == m_elimina || b == m_rimuovi || b == m_calendario || b == m_salva)) {
            b->click();
            return;
        }
        // Line inputs are left out because they have already answered Enter with `returnPressed`;
        // saving here as well would show errors during a mere move to the next input. Item views
        // keep their own use of the key. With no focus at all the form is saved.
        if (!qobject_cast<QLineEdit*>(f) && !qobject_cast<QAbstractItemView*>(f)) {
            salva();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void AtletaDialog::chiediAbbandono()
{
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("confermaAbbandono"));
    box->setWindowTitle(QStringLiteral("Dati non salvati"));
    box->setAccessibleName(QStringLiteral("Dati non salvati"));
    box->setText(QStringLiteral("Chiudere senza salvare? I dati inseriti andranno persi."));
    QPushButton* resta = box->addButton(QStringLiteral("Continua"), QMessageBox::RejectRole);
    QPushButton* esci = box->addButton(QStringLiteral("Chiudi senza salvare"), QMessageBox::AcceptRole);
    AppTheme::bottoneTesto(esci, AppTheme::Tono::Errore);
    box->setDefaultButton(resta);
    // Both Enter and Escape in the box lead back to the form, so pressing a key twice by accident
    // cannot throw the data away.
    box->setEscapeButton(resta);
    connect(box, &QMessageBox::finished, this, [this, box, esci] {
        // Leaves only for the explicit button, and only if the dialog is still open, since the
        // answer comes later and not inside this call.
        if (box->clickedButton() == esci && isVisible())
            reject();
    });
    box->open();
    Q_EMIT confermaAbbandonoMostrata(box);
}

// Opens the dialog and returns at once; the outcome comes through `onResult`, for a cancelled
// dialog as well as for a saved one. The dialog deletes itself after closing, so the returned
// pointer is only good until then and the caller must not delete it.
AtletaDialog* mostraAtletaDialog(QWidget* parent, AtletaDialogArgs args,
                                 std::function<void(std::optional<AtletaDialogResult>)> onResult)
{
    auto* d = new AtletaDialog(std::move(args), parent);
    QObject::connect(d, &QDialog::finished, d, [d, onResult = std::move(onResult)] {
        // Read into a local before the dialog is given up for deletion. That deletion is a delayed
        // one, because this code runs inside a signal of the dialog itself.
        const auto r = d->risultato();
        d->deleteLater();
        if (onResult)
            onResult(r);
    });
    d->open();
    return d;
}
