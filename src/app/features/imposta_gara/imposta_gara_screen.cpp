/*
 * Shows the setup of one match as cells, bands and a footer, and sends edits to
 * ImpostaGaraNotifier. The screen keeps no editable copy of the match: whenever the notifier
 * reports a change, the whole content is built again from its state. A tap starts a coroutine that
 * opens a dialog through apri and waits for its end; the editors built here then pass column names
 * and values to the notifier, while the toss, referee and championship dialogs receive the scope
 * and their result is not read. Taps are ignored while m_dialog is set, and one signature taken
 * before the match stops the edits.
 */
#include "features/imposta_gara/imposta_gara_screen.h"

#include "core/theme/icone.h"
#include "core/utils/attesa_segnale.h"
#include "core/utils/fire_and_forget.h"
#include "features/imposta_gara/impostazioni_campionato_dialog.h"
#include "features/imposta_gara/selezione_arbitro_dialog.h"
#include "features/imposta_gara/sorteggio_squadre_dialog.h"
#include "providers/imposta_gara_provider.h"
#include "providers/provider_scope.h"
#include "router/app_router.h"
#include "widgets/dialog_header.h"
#include "widgets/draggable_dialog.h"
#include "widgets/messenger.h"
#include "widgets/tastiera.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kVerde = "#2E7D32";
const char* const kBlu = "#1565C0";
const char* const kRosso = "#C62828";
const char* const kArancio = "#EF6C00";
const char* const kBluGrigio = "#546E7A";

// A missing value and an empty one look the same on screen: both become an empty string.
QString testo(const std::optional<QString>& v)
{
    return v.value_or(QString());
}

// An empty string counts as missing, so a cleared signature or toss result behaves like one that
// was never stored.
bool presente(const std::optional<QString>& v)
{
    return v && !v->isEmpty();
}

// A small dialog with the application's title bar, a body and its buttons at the bottom.
class EditorDialog : public QDialog, public DraggableDialogMixin {
public:
    // The window is frameless, so the header is its only title bar and close control. Closing
    // there goes through reject(), which gives the same result code 0 as cancelling. Callers fill
    // corpo and add buttons with bottone before opening.
    EditorDialog(const QString& titolo, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    {
        setModal(true);
        setObjectName(QStringLiteral("editorDialog"));
        auto* root = new QVBoxLayout(this);
        root->setContentsMargins(0, 0, 0, 0);
        root->setSpacing(0);
        root->addWidget(draggableHeader(new DialogHeader({.title = titolo, .onClose = [this] { reject(); }}, this)));
        corpo = new QVBoxLayout;
        corpo->setContentsMargins(18, 14, 18, 8);
        corpo->setSpacing(8);
        root->addLayout(corpo, 1);
        bottoni = new QHBoxLayout;
        bottoni->setContentsMargins(18, 4, 18, 14);
        // The stretch comes before any button, which keeps them at the right edge in the order of
        // the bottone calls.
        bottoni->addStretch(1);
        root->addLayout(bottoni);
        setMinimumWidth(360);
        wrapDraggable(this);
    }
    // Returns the button unconnected: the caller decides what a click does. The object name is the
    // caption in lower case, so "Salva" is found as "salva".
    QPushButton* bottone(const QString& t, bool principale)
    {
        auto* b = new QPushButton(t, this);
        b->setObjectName(t.toLower());
        b->setMinimumHeight(36);
        if (principale) {
            // The default button also answers Enter pressed in a text field of the dialog.
            b->setDefault(true);
            b->setStyleSheet(QStringLiteral("QPushButton { background: #1565C0; color: white; font-weight: bold; "
                                            "border-radius: 6px; padding: 0 18px; }"));
        }
        bottoni->addWidget(b);
        return b;
    }
    // Both layouts belong to the dialog's root layout; the pointers only let callers add to them.
    QVBoxLayout* corpo = nullptr;
    QHBoxLayout* bottoni = nullptr;
};

// Plain text keeps names that contain markup characters from being read as rich text. The colour
// is inserted in the style as it is, so it must be a valid style sheet colour.
QLabel* badge(const QString& t, const char* colore, QWidget* parent)
{
    auto* l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold; border-radius: 4px; padding: 4px 8px;")
                         .arg(QLatin1String(colore)));
    return l;
}

// A band across the screen: the coin toss, the court change, the footer.
QPushButton* banda(const QString& t, const char* colore, bool attiva, QWidget* parent)
{
    auto* b = new QPushButton(t, parent);
    b->setMinimumHeight(48);
    b->setCursor(attiva ? Qt::PointingHandCursor : Qt::ArrowCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-size: 16px; font-weight: bold; "
                                    "border: none; border-radius: 6px; padding: 8px; }")
                         .arg(QLatin1String(colore)));
    // An inactive band remains an enabled button that merely leaves the focus chain and shows a
    // plain arrow. What makes it inert is that callers do not connect its click.
    if (!attiva)
        b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

ImpostaGaraScreen::ImpostaGaraScreen(ProviderScope& scope, int garaId, QWidget* parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_garaId(garaId)
{
    Tastiera::invioPremeIlBottone(this);
    setObjectName(QStringLiteral("ImpostaGaraScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    ImpostaGaraNotifier& n = scope.get<ImpostaGaraNotifier>();
    // An error already in the state when the screen opens counts as seen, so only later ones are
    // announced.
    m_erroreVisto = n.state().errorMessage;
    connect(&n, &ImpostaGaraNotifier::changed, this, &ImpostaGaraScreen::onStato);
    ricostruisci();
    // The load waits for the event loop, so the constructor finishes first and shows the progress
    // view. Passing this as context drops the call if the screen is destroyed before it runs.
    QTimer::singleShot(0, this, [this] {
        (void)m_scope.get<ImpostaGaraNotifier>().caricaDatiGara(m_garaId);
        // Set whatever the load returned, and before the rebuild, because garaMostrata and the
        // choice between progress and "not found" both read it. Changes reported during the load
        // therefore still show progress.
        m_caricamentoFatto = true;
        ricostruisci();
    });
}

// A message is announced only when it differs from the last one seen. The same text twice in a row
// gives one notice, but text, then none, then the same text gives two, because the cleared state
// is remembered too.
void ImpostaGaraScreen::onStato()
{
    const auto& errore = m_scope.get<ImpostaGaraNotifier>().state().errorMessage;
    if (errore != m_erroreVisto) {
        // Remembered before the notice and the signal go out, so a change they set off does not
        // announce the same error again.
        m_erroreVisto = errore;
        if (errore) {
            if (Messenger* m = Messenger::of(this))
                m->showNotice(*errore, m_scope.clock().ms(4000));
            emit erroreMostrato(*errore);
        }
    }
    ricostruisci();
}

// Gives the match only once this screen's own load has run and the notifier holds the requested
// id. The notifier can hold a different match, so the editors that need the match start from here
// and stop on an empty result.
std::optional<Gara> ImpostaGaraScreen::garaMostrata() const
{
    const auto& s = m_scope.get<ImpostaGaraNotifier>().state();
    if (m_caricamentoFatto && s.gara && s.gara->id == m_garaId)
        return s.gara;
    return std::nullopt;
}

void ImpostaGaraScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A rebuild is needed only when the size crosses the compact limit, and only in the match
    // view, since the other two views do not depend on m_compatto.
    if (isCompatto(size()) != m_compatto && m_vista == Vista::gara)
        ricostruisci();
}

// One short side is enough: 1000 x 500 is still wide, while 999 x 800 and 1200 x 499 are both
// compact.
bool ImpostaGaraScreen::isCompatto(const QSize& area)
{
    return area.width() < 1000 || area.height() < 500;
}

void ImpostaGaraScreen::ricostruisci()
{
    // Must come before the cells are built, because their widths, fonts and grid positions depend
    // on it.
    m_compatto = isCompatto(size());
    int scroll = 0;
    // m_scroll still points to the old area here; its position is read now so that a rebuild after
    // an edit does not jump to the top.
    if (m_scroll)
        scroll = m_scroll->verticalScrollBar()->value();
    // The old content may own the widget whose signal led here, so its deletion waits for the
    // event loop. Hiding it frees its place in the layout at once.
    if (m_contenuto) {
        m_contenuto->hide();
        m_contenuto->deleteLater();
    }
    const auto& s = m_scope.get<ImpostaGaraNotifier>().state();
    QWidget* w = nullptr;
    if (const auto gara = garaMostrata()) {
        m_vista = Vista::gara;
        w = costruisciGara(*gara);
    } else if (!m_caricamentoFatto || s.isLoading) {
        // Another match held by the setup is never shown: progress until this one is loaded.
        m_vista = Vista::caricamento;
        w = new QWidget(this);
        auto* col = new QVBoxLayout(w);
        col->addStretch(1);
        auto* bar = new QProgressBar(w);
        bar->setObjectName(QStringLiteral("caricamento"));
        // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
        bar->setRange(0, 0);
        bar->setAccessibleName(QStringLiteral("Caricamento"));
        bar->setMaximumWidth(320);
        col->addWidget(bar, 0, Qt::AlignCenter);
        col->addStretch(1);
    } else {
        m_vista = Vista::nonTrovata;
        w = new QWidget(this);
        auto* col = new QVBoxLayout(w);
        auto* l = new QLabel(QStringLiteral("Gara non trovata"), w);
        l->setObjectName(QStringLiteral("nonTrovata"));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("font-size: 18px; color: #757575;"));
        col->addWidget(l);
    }
    m_contenuto = w;
    layout()->addWidget(w);
    w->show();
    // costruisciGara has by now put the new area in m_scroll, so the saved position goes to the
    // new scroll bar.
    if (m_scroll && m_vista == Vista::gara)
        m_scroll->verticalScrollBar()->setValue(scroll);
}

// Any one of the four signatures is enough, whether captain or coach, home or guest. This is the
// lock shared by the data card, the toss, the referees, the court change and the footer, so a new
// editor must check it as well.
bool ImpostaGaraScreen::_hasFirmePreGara(const Gara& g)
{
    return presente(g.squadraCasaFirmaCapitano) || presente(g.squadraOspiteFirmaCapitano)
        || presente(g.squadraCasaFirmaAllenatore) || presente(g.squadraOspiteFirmaAllenatore);
}

// The footer sits outside the scroll area, so it stays visible however long the cards are.
QWidget* ImpostaGaraScreen::costruisciGara(const Gara& gara)
{
    auto* w = new QWidget(this);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(w);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* corpo = new QWidget(scroll);
    auto* c = new QVBoxLayout(corpo);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(12);
    c->addWidget(cardDati(gara, corpo));
    c->addWidget(_buildSorteggioSquadreBar(gara, corpo));
    c->addWidget(cardArbitri(gara, corpo));
    // The court change is asked for only when the championship leaves it optional; otherwise the
    // band is absent.
    if (gara.campionatoCambioCampoOpzionale)
        c->addWidget(_buildCambioCampoBar(gara, corpo));
    c->addStretch(1);
    scroll->setWidget(corpo);
    m_scroll = scroll;
    col->addWidget(scroll, 1);
    col->addWidget(_buildFooter(gara, w));
    return w;
}

// Splits the stored text at "T", or at a space if there is no "T". "yyyy-MM-ddT20:30:00" gives
// data "dd/MM/yyyy", pezzoOra "20:30:00" and ora "20:30". The pezzo fields keep the stored form
// for writing back, while data and ora are for display.
ImpostaGaraScreen::DataOra ImpostaGaraScreen::_splitDataOra(const std::optional<QString>& dataOra)
{
    DataOra d;
    if (!dataOra || dataOra->isEmpty())
        return d;
    const QString& t = *dataOra;
    const QStringList pezzi = t.contains(QLatin1Char('T')) ? t.split(QLatin1Char('T')) : t.split(QLatin1Char(' '));
    d.pezzoData = pezzi.value(0);
    const QStringList dmy = d.pezzoData.split(QLatin1Char('-'));
    // Without exactly three parts the displayed date stays empty, though pezzoData still holds the
    // original piece.
    if (dmy.size() == 3)
        d.data = dmy.at(2) + QLatin1Char('/') + dmy.at(1) + QLatin1Char('/') + dmy.at(0);
    // With a date alone pezzoOra stays unset, which lets the date editor tell a missing time from
    // a stored one.
    if (pezzi.size() >= 2) {
        d.pezzoOra = pezzi.at(1);
        d.ora = pezzi.at(1).size() >= 5 ? pezzi.at(1).left(5) : pezzi.at(1);
    }
    return d;
}

// Chooses the day on which the calendar opens: the stored one if it can be read, otherwise today,
// in both cases brought inside the allowed range.
QDate ImpostaGaraScreen::dataInizialePicker(const DataOra& d, const QDate& oggi)
{
    QDate data;
    const QStringList ymd = d.pezzoData.split(QLatin1Char('-'));
    // A part that is not a number becomes 0, which makes the date invalid and leads to today, just
    // like a day that does not exist in its month.
    if (ymd.size() == 3)
        data = QDate(ymd.at(0).toInt(), ymd.at(1).toInt(), ymd.at(2).toInt());
    if (!data.isValid())
        data = oggi;
    // The picker cannot open outside the dates it offers.
    return std::clamp(data, primaData(), ultimaData());
}

// An unknown code is shown as it is, so the cell does not hide a value outside the three known
// ones. A missing code gives an empty text.
QString ImpostaGaraScreen::testoDivisione(const std::optional<QString>& codice)
{
    const QString c = testo(codice);
    if (c == QLatin1String("F"))
        return QStringLiteral("Femminile");
    if (c == QLatin1String("M"))
        return QStringLiteral("Maschile");
    if (c == QLatin1String("X"))
        return QStringLiteral("Misto");
    return c;
}

QWidget* ImpostaGaraScreen::cardDati(const Gara& gara, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("cardDati"));
    card->setStyleSheet(QStringLiteral("QFrame#cardDati { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"));
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // Cells can be edited only in a test match that has no signature yet. The championship cell is
    // the exception: it always opens its dialog and hands this flag on.
    const bool editabile = gara.isTest() && !_hasFirmePreGara(gara);
    const DataOra dataOra = _splitDataOra(gara.dataOra);

    // Builds one cell as a button with a badge and a value laid over it. The lambda captures by
    // reference because it runs only inside this function; the click handler outlives it and so
    // holds its own copy of azione.
    auto cellaDati = [&](const QString& etichetta, const QString& valore, bool tappabile, std::function<void()> azione) {
        auto* b = new QPushButton(card);
        b->setObjectName(QStringLiteral("cella_") + etichetta);
        b->setAccessibleName(etichetta + QStringLiteral(": ") + valore);
        b->setFlat(true);
        b->setMinimumHeight(36);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; background: transparent; } "
                                        "QPushButton:hover { background: #F5F5F5; }"));
        auto* h = new QHBoxLayout(b);
        h->setContentsMargins(0, 0, 0, 0);
        // The badge colour tells the user which cells respond: green opens something, blue is for
        // reading only.
        auto* bd = badge(etichetta, tappabile ? kVerde : kBlu, b);
        bd->setFixedWidth(m_compatto ? 112 : 130);
        if (m_compatto)
            bd->setStyleSheet(bd->styleSheet() + QStringLiteral(" font-size: 11px; padding: 3px 2px;"));
        // The badge and the value let the mouse through, so a press on either reaches the button
        // below.
        bd->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* v = new QLabel(valore, b);
        v->setTextFormat(Qt::PlainText);
        // Ignoring the text's own width keeps a long value from widening its column; the label
        // takes what the badge leaves.
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A long team name goes on a second line rather than past the cell's edge.
        v->setWordWrap(true);
        v->setStyleSheet(m_compatto ? QStringLiteral("font-size: 13px; padding-left: 4px;")
                                    : QStringLiteral("font-size: 15px; padding-left: 6px;"));
        v->setAttribute(Qt::WA_TransparentForMouseEvents);
        v->setToolTip(valore);
        h->addWidget(bd);
        h->addWidget(v, 1);
        if (tappabile) {
            b->setCursor(Qt::PointingHandCursor);
            // m_dialog is checked at the moment of the click, not when the cell is built, so a
            // second tap cannot start another dialog over an open one.
            connect(b, &QPushButton::clicked, this, [this, azione] {
                if (!m_dialog)
                    azione();
            });
        } else {
            b->setFocusPolicy(Qt::NoFocus);
        }
        return b;
    };
    // Returns an action with its own copies of the title, value and column. The value is the one
    // at build time, which stays current because each change of the state builds the cells again.
    auto campoTesto = [&](const QString& etichettaEditor, const std::optional<QString>& valore, const QString& colonna) {
        const QString v = testo(valore);
        return [this, etichettaEditor, v, colonna] { avvia(_showEditFieldDialog(etichettaEditor, v, colonna)); };
    };

    grid->addWidget(cellaDati(QStringLiteral("Campionato"), testo(gara.campionatoSerie), true,
                              [this, editabile] { avvia(apriCampionato(editabile)); }),
                    0, 0, 1, 2);
    grid->addWidget(cellaDati(QStringLiteral("Divisione"), testoDivisione(gara.campionatoDivisione), editabile,
                              [this] { avvia(_showDivisioneDialog()); }),
                    0, 2, 1, 2);
    grid->addWidget(cellaDati(QStringLiteral("Manifestazione"), testo(gara.campionatoManifestazione), editabile,
                              campoTesto(QStringLiteral("Manifestazione"), gara.campionatoManifestazione,
                                         QStringLiteral("GaraCampionatoManifestazione"))),
                    1, 0, 1, 2);
    grid->addWidget(cellaDati(QStringLiteral("Fase"), testo(gara.campionatoFase), editabile,
                              campoTesto(QStringLiteral("Fase"), gara.campionatoFase, QStringLiteral("GaraCampionatoFase"))),
                    1, 2, 1, 2);
    grid->addWidget(cellaDati(QStringLiteral("Luogo"), testo(gara.impiantoLuogo), editabile,
                              campoTesto(QStringLiteral("Luogo"), gara.impiantoLuogo, QStringLiteral("GaraImpiantoLuogo"))),
                    2, 0, 1, 2);
    grid->addWidget(cellaDati(QStringLiteral("Campo"), testo(gara.impiantoNome), editabile,
                              campoTesto(QStringLiteral("Campo"), gara.impiantoNome, QStringLiteral("GaraImpiantoNome"))),
                    2, 2, 1, 2);
    // The same place shows either the code or the number, and the editor must match: free text for
    // GaraCodice, digits for GaraNumero.
    if (gara.hasCodice()) {
        grid->addWidget(cellaDati(QStringLiteral("Codice"), gara.riferimento(), editabile,
                                  campoTesto(QStringLiteral("Codice"), gara.codice, QStringLiteral("GaraCodice"))),
                        3, 0, 1, m_compatto ? 2 : 1);
    } else {
        grid->addWidget(cellaDati(QStringLiteral("Numero"), gara.riferimento(), editabile,
                                  [this] { avvia(_showEditNumberDialog()); }),
                        3, 0, 1, m_compatto ? 2 : 1);
    }
    // One bullet stands for each character, so the cell shows whether a value is present and how
    // long it is, but not its content.
    const QString csr(testo(gara.codiceSbloccoReferto).size(), QChar(0x2022));
    // In a narrow window the four cells of this line take two lines.
    const int rigaData = m_compatto ? 4 : 3;
    // Wide: row 3 holds the reference, CSR, date and time in one column each, and the teams take
    // row 4. Compact: each cell spans two columns, date and time move to row 4, and the teams move
    // down to 4 + 1 = 5.
    const int dopo = m_compatto ? 1 : 0;
    if (m_compatto)
        grid->addWidget(cellaDati(QStringLiteral("CSR"), csr, false, {}), 3, 2, 1, 2);
    else
        grid->addWidget(cellaDati(QStringLiteral("CSR"), csr, false, {}), 3, 1);
    grid->addWidget(cellaDati(QStringLiteral("Data"), dataOra.data,
                              editabile, [this] { avvia(_showDatePickerDialog()); }),
                    rigaData, m_compatto ? 0 : 2, 1, m_compatto ? 2 : 1);
    grid->addWidget(cellaDati(QStringLiteral("Ora"), dataOra.ora, editabile, [this] { avvia(_showTimePickerDialog()); }),
                    rigaData, m_compatto ? 2 : 3, 1, m_compatto ? 2 : 1);
    grid->addWidget(cellaDati(QStringLiteral("Sq. Casa"), testo(gara.squadraCasaNome), editabile,
                              campoTesto(QStringLiteral("Squadra Casa"), gara.squadraCasaNome, QStringLiteral("GaraSquadraCasaNome"))),
                    4 + dopo, 0, 1, 2);
    grid->addWidget(cellaDati(QStringLiteral("Sq. Ospite"), testo(gara.squadraOspiteNome), editabile,
                              campoTesto(QStringLiteral("Squadra Ospite"), gara.squadraOspiteNome,
                                         QStringLiteral("GaraSquadraOspiteNome"))),
                    4 + dopo, 2, 1, 2);
    // Equal stretch splits the width evenly among the four columns, whatever the texts in them.
    for (int i = 0; i < 4; ++i)
        grid->setColumnStretch(i, 1);
    return card;
}

QWidget* ImpostaGaraScreen::_buildSorteggioSquadreBar(const Gara& gara, QWidget* parent)
{
    const bool attiva = !_hasFirmePreGara(gara);
    QPushButton* b = nullptr;
    // The stored letter is the home team's; the guest team gets the other. With "B" stored, home
    // Alfa and guest Beta, the band reads "(A) Beta - Alfa (B)".
    if (presente(gara.squadraCasaAB)) {
        const bool casaA = *gara.squadraCasaAB == QLatin1String("A");
        // Only a missing name becomes "?"; a stored empty name stays empty.
        auto nome = [](const std::optional<QString>& n) { return n ? *n : QStringLiteral("?"); };
        const QString a = casaA ? nome(gara.squadraCasaNome) : nome(gara.squadraOspiteNome);
        const QString bb = casaA ? nome(gara.squadraOspiteNome) : nome(gara.squadraCasaNome);
        b = banda(QStringLiteral("(A) ") + a + QStringLiteral(" - ") + bb + QStringLiteral(" (B)"), kVerde, attiva, parent);
    } else {
        b = banda(QStringLiteral("SORTEGGIO SQUADRE"), kRosso, attiva, parent);
    }
    b->setObjectName(QStringLiteral("sorteggio"));
    b->setAccessibleName(QStringLiteral("Sorteggio squadre: ") + b->text());
    if (attiva)
        connect(b, &QPushButton::clicked, this, [this] {
            if (!m_dialog)
                avvia(apriSorteggio());
        });
    return b;
}

QWidget* ImpostaGaraScreen::cardArbitri(const Gara& gara, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("cardArbitri"));
    card->setStyleSheet(QStringLiteral("QFrame#cardArbitri { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(12, 8, 12, 8);
    const bool attiva = !_hasFirmePreGara(gara);
    const ImpostaGaraState& s = m_scope.get<ImpostaGaraNotifier>().state();
    // ruolo is the key used for the lookup, the object name and the dialog, while etichetta is
    // only shown. richiesto affects just the colour of a vacant role.
    struct Ruolo {
        QString etichetta;
        QString ruolo;
        bool richiesto;
    };
    const Ruolo ruoli[] = {{QStringLiteral("Primo Arbitro"), RuoloUfficiale::primoArbitro, true},
                           {QStringLiteral("Secondo Arbitro"), RuoloUfficiale::secondoArbitro, false},
                           {QStringLiteral("Segnapunti"), RuoloUfficiale::segnapunti, true}};
    for (const Ruolo& r : ruoli) {
        const auto u = s.getUfficiale(r.ruolo);
        auto* b = new QPushButton(card);
        b->setObjectName(QStringLiteral("arbitro_") + r.ruolo);
        b->setFlat(true);
        b->setMinimumHeight(44);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; } "
                                        "QPushButton:hover { background: #F5F5F5; }"));
        auto* h = new QHBoxLayout(b);
        h->setContentsMargins(0, 0, 8, 0);
        // Green for an assigned role, red for a vacant one that is required, orange for a vacant
        // one that is optional.
        const char* colore = u ? kVerde : (r.richiesto ? kRosso : kArancio);
        auto* bd = badge(r.etichetta, colore, b);
        bd->setFixedWidth(150);
        bd->setAttribute(Qt::WA_TransparentForMouseEvents);
        const QString nome = u ? u->nome + QStringLiteral(" [") + u->matricola + QStringLiteral("]") : QString();
        auto* v = new QLabel(nome, b);
        v->setTextFormat(Qt::PlainText);
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        v->setStyleSheet(QStringLiteral("font-size: 15px; padding-left: 8px;"));
        v->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* edit = new QLabel(b);
        Icone::suEtichetta(edit, QStringLiteral("edit"), 20, QColor(0x75, 0x75, 0x75));
        edit->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(bd);
        h->addWidget(v, 1);
        if (attiva)
            h->addWidget(edit);
        else
            edit->hide();
        // The button has no text of its own, so its role and official are given here for screen
        // readers, with "nessuno" for a vacancy.
        b->setAccessibleName(r.etichetta + QStringLiteral(": ") + (nome.isEmpty() ? QStringLiteral("nessuno") : nome));
        if (attiva) {
            b->setCursor(Qt::PointingHandCursor);
            // Copied because r refers to the local array, which is gone by the time the button is
            // clicked.
            const QString ruolo = r.ruolo;
            const QString titolo = r.etichetta;
            connect(b, &QPushButton::clicked, this, [this, ruolo, titolo] {
                if (!m_dialog)
                    avvia(apriArbitro(ruolo, titolo));
            });
        } else {
            b->setFocusPolicy(Qt::NoFocus);
        }
        col->addWidget(b);
    }
    return card;
}

QWidget* ImpostaGaraScreen::_buildCambioCampoBar(const Gara& gara, QWidget* parent)
{
    const bool attiva = !_hasFirmePreGara(gara);
    QPushButton* b = nullptr;
    // Three states: no choice yet is orange, while both yes and no are green, since either one
    // settles the question.
    if (!gara.conCambioCampo)
        b = banda(QStringLiteral("PREFERENZA CAMBIO CAMPO"), kArancio, attiva, parent);
    else if (*gara.conCambioCampo)
        b = banda(QStringLiteral("CON CAMBIO CAMPO AD OGNI SET"), kVerde, attiva, parent);
    else
        b = banda(QStringLiteral("SENZA MAI FARE CAMBIO CAMPO"), kVerde, attiva, parent);
    b->setObjectName(QStringLiteral("cambioCampo"));
    b->setAccessibleName(QStringLiteral("Preferenza cambio campo: ") + b->text());
    if (attiva)
        connect(b, &QPushButton::clicked, this, [this] {
            if (!m_dialog)
                avvia(_showCambioCampoDialog());
        });
    return b;
}

QWidget* ImpostaGaraScreen::_buildFooter(const Gara& gara, QWidget* parent)
{
    QPushButton* b = nullptr;
    // Signatures are tested first, so a signed match shows the lock even if its setup is
    // incomplete. That band and the correct setup lead home; an incomplete setup keeps the band
    // inert.
    bool versoHome = true;
    if (_hasFirmePreGara(gara)) {
        b = banda(QStringLiteral("FIRME PRESENTI - MODIFICHE NON CONSENTITE"), kBluGrigio, true, parent);
    } else if (m_scope.get<ImpostaGaraNotifier>().state().impostaGaraOk()) {
        b = banda(QStringLiteral("GARA IMPOSTATA CORRETTAMENTE"), kVerde, true, parent);
    } else {
        b = banda(QStringLiteral("COMPLETA LA CONFIGURAZIONE"), kArancio, false, parent);
        versoHome = false;
    }
    b->setObjectName(QStringLiteral("footer"));
    b->setAccessibleName(b->text());
    if (versoHome)
        connect(b, &QPushButton::clicked, this, [this] { m_scope.get<AppRouter>().go(QStringLiteral("/")); });
    return b;
}

// ---- dialogs ----

void ImpostaGaraScreen::avvia(QCoro::Task<void> task)
{
    // A click handler cannot wait for a coroutine, so the task is left to run by itself and the
    // caller learns nothing about its end.
    fireAndForget(std::move(task));
}

// Opens a dialog created with new, waits for its end and returns its result code, or nothing if
// the screen or the dialog was destroyed meanwhile. It also schedules the deletion, so callers
// must not delete the dialog.
QCoro::Task<std::optional<int>> ImpostaGaraScreen::apri(QDialog* dialog)
{
    QPointer<ImpostaGaraScreen> self(this);
    QPointer<QDialog> d(dialog);
    m_dialog = dialog;
    // The wait ends once, however often the dialog reports its end (a second done() on a closed
    // dialog reports it again).
    auto* fine = new FineDialogo(dialog);
    connect(dialog, &QDialog::finished, fine, &FineDialogo::chiuso, Qt::SingleShotConnection);
    // open() returns at once, unlike exec(), so the wait happens in the coroutine and the event
    // loop keeps running.
    dialog->open();
    co_await AttesaSegnale<>(fine, &FineDialogo::chiuso);
    // Either object can disappear during the wait. No member may be touched before this check, and
    // the empty result tells the caller to leave its own members alone too.
    if (!self || !d)
        co_return std::nullopt;
    const int esito = d->result();
    // Deletion is deferred to the event loop, so the caller can still read the dialog's fields
    // immediately after the wait.
    d->deleteLater();
    co_return esito;
}

// The strings are taken by value because the coroutine goes on after the call that started it has
// returned; references could be dangling by then.
QCoro::Task<void> ImpostaGaraScreen::_showEditFieldDialog(QString etichetta, QString valore, QString colonna)
{
    auto* d = new EditorDialog(QStringLiteral("Modifica ") + etichetta, this);
    auto* l = new QLabel(etichetta, d);
    auto* e = new QLineEdit(valore.toUpper(), d);
    e->setObjectName(QStringLiteral("campo"));
    l->setBuddy(e);
    e->setInputMethodHints(Qt::ImhUppercaseOnly);
    // textEdited reports only the user's edits, so the setText below does not call this again.
    // setText moves the cursor to the end, hence the saved position, which keeps typing in the
    // middle of a word possible.
    connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        if (t != t.toUpper()) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        }
    });
    d->corpo->addWidget(l);
    d->corpo->addWidget(e);
    connect(d->bottone(QStringLiteral("Annulla"), false), &QPushButton::clicked, d, &QDialog::reject);
    connect(d->bottone(QStringLiteral("Salva"), true), &QPushButton::clicked, d, &QDialog::accept);
    e->setFocus();
    e->selectAll();
    QPointer<QLineEdit> campo(e);
    const auto esito = co_await apri(d);
    // The empty result is tested first: it also covers a destroyed screen, whose m_scope must not
    // be used below.
    if (!esito || *esito != QDialog::Accepted || !campo)
        co_return;
    const QString nuovo = campo->text().trimmed().toUpper();
    QVariantMap valori;
    valori.insert(colonna, nuovo);
    // A team name goes to two columns in the same update: GaraSquadraCasaNome also fills
    // GaraSquadraCasaNome2, and likewise for the guest team. Changing only one would leave them
    // different.
    if (colonna == QLatin1String("GaraSquadraCasaNome") || colonna == QLatin1String("GaraSquadraOspiteNome"))
        valori.insert(colonna + QStringLiteral("2"), nuovo);
    (void)m_scope.get<ImpostaGaraNotifier>().aggiornaCampoGara(valori);
}

QCoro::Task<void> ImpostaGaraScreen::_showEditNumberDialog()
{
    const auto gara = garaMostrata();
    if (!gara)
        co_return;
    // A match without a number starts the editor at 0.
    const qint64 iniziale = gara->numero.value_or(0);
    auto* d = new EditorDialog(QStringLiteral("Modifica Numero"), this);
    auto* l = new QLabel(QStringLiteral("Numero"), d);
    auto* e = new QLineEdit(QString::number(iniziale), d);
    e->setObjectName(QStringLiteral("campo"));
    e->setInputMethodHints(Qt::ImhDigitsOnly);
    l->setBuddy(e);
    d->corpo->addWidget(l);
    d->corpo->addWidget(e);
    connect(d->bottone(QStringLiteral("Annulla"), false), &QPushButton::clicked, d, &QDialog::reject);
    connect(d->bottone(QStringLiteral("Salva"), true), &QPushButton::clicked, d, &QDialog::accept);
    e->setFocus();
    e->selectAll();
    QPointer<QLineEdit> campo(e);
    const auto esito = co_await apri(d);
    if (!esito || *esito != QDialog::Accepted || !campo)
        co_return;
    bool ok = false;
    const qint64 n = campo->text().trimmed().toLongLong(&ok);
    QVariantMap valori;
    // Text that is not a whole number, such as "12a" or an empty field, falls back to the starting
    // number. The input hint only suggests a keyboard and does not limit what can be typed.
    valori.insert(QStringLiteral("GaraNumero"), ok ? n : iniziale);
    (void)m_scope.get<ImpostaGaraNotifier>().aggiornaCampoGara(valori);
}

namespace {

// A list of choices, the stored one marked; choosing one closes the dialog with its index + 1
// as the result code (0: closed without a choice).
EditorDialog* dialogScelta(const QString& titolo, const QStringList& scelte, int marcata, QWidget* parent)
{
    auto* d = new EditorDialog(titolo, parent);
    for (int i = 0; i < scelte.size(); ++i) {
        auto* r = new QRadioButton(scelte.at(i), d);
        r->setObjectName(QStringLiteral("scelta%1").arg(i));
        // A marcata of -1 matches no index and leaves every choice unmarked.
        r->setChecked(i == marcata);
        r->setMinimumHeight(32);
        // clicked also fires on the choice already marked, so confirming the stored value closes
        // the dialog as well. The first choice returns 1, the same number as QDialog::Accepted, so
        // callers test a range of codes instead.
        QObject::connect(r, &QRadioButton::clicked, d, [d, i] { d->done(i + 1); });
        d->corpo->addWidget(r);
    }
    QObject::connect(d->bottone(QStringLiteral("Annulla"), false), &QPushButton::clicked, d, [d] { d->done(0); });
    return d;
}

} // namespace

QCoro::Task<void> ImpostaGaraScreen::_showDivisioneDialog()
{
    const auto gara = garaMostrata();
    if (!gara)
        co_return;
    // codici and nomi run in parallel: the position of a name is the position of its code, so both
    // must change together.
    QStringList codici;
    codici << QStringLiteral("M") << QStringLiteral("F") << QStringLiteral("X");
    QStringList nomi;
    nomi << QStringLiteral("Maschile") << QStringLiteral("Femminile") << QStringLiteral("Misto");
    // A missing or unknown code is not found, and the resulting -1 marks nothing.
    QDialog* d = dialogScelta(QStringLiteral("Seleziona Divisione"), nomi, int(codici.indexOf(testo(gara->campionatoDivisione))), this);
    const auto esito = co_await apri(d);
    // Codes 1 to 3 are choices and 0 is a cancel. Result 2, for example, picks codici.at(1), which
    // is "F".
    if (!esito || *esito < 1 || *esito > 3)
        co_return;
    QVariantMap valori;
    valori.insert(QStringLiteral("GaraCampionatoDivisione"), codici.at(*esito - 1));
    (void)m_scope.get<ImpostaGaraNotifier>().aggiornaCampoGara(valori);
}

QCoro::Task<void> ImpostaGaraScreen::_showCambioCampoDialog()
{
    const auto gara = garaMostrata();
    if (!gara)
        co_return;
    // No preference marks nothing, yes marks the first choice and no the second, in the order of
    // the list below.
    const int marcata = !gara->conCambioCampo ? -1 : (*gara->conCambioCampo ? 0 : 1);
    QStringList scelte;
    scelte << QStringLiteral("Con cambio campo ad ogni set") << QStringLiteral("Senza mai fare cambio campo");
    QDialog* d = dialogScelta(QStringLiteral("Preferenza Cambio Campo"), scelte, marcata, this);
    const auto esito = co_await apri(d);
    // Result 1 saves true and 2 saves false; closing without a choice leaves the preference as it
    // was, even if it was never set.
    if (!esito || *esito < 1 || *esito > 2)
        co_return;
    (void)m_scope.get<ImpostaGaraNotifier>().salvaPreferenzaCambioCampo(*esito == 1);
}

QCoro::Task<void> ImpostaGaraScreen::_showDatePickerDialog()
{
    const auto gara = garaMostrata();
    if (!gara)
        co_return;
    const DataOra d0 = _splitDataOra(gara->dataOra);
    auto* d = new EditorDialog(QStringLiteral("Data della gara"), this);
    auto* cal = new QCalendarWidget(d);
    cal->setObjectName(QStringLiteral("calendario"));
    cal->setAccessibleName(QStringLiteral("Data"));
    cal->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    cal->setDateRange(primaData(), ultimaData());
    cal->setSelectedDate(dataInizialePicker(d0, m_scope.clock().now().date()));
    cal->setGridVisible(true);
    d->corpo->addWidget(cal);
    connect(d->bottone(QStringLiteral("Annulla"), false), &QPushButton::clicked, d, &QDialog::reject);
    connect(d->bottone(QStringLiteral("OK"), true), &QPushButton::clicked, d, &QDialog::accept);
    // Activating a day, by double click or Enter, confirms it without the OK button.
    connect(cal, &QCalendarWidget::activated, d, &QDialog::accept);
    QPointer<QCalendarWidget> c(cal);
    const auto esito = co_await apri(d);
    if (!esito || *esito != QDialog::Accepted || !c)
        co_return;
    // Only the date changes: the stored time is written back unaltered, seconds included. Without
    // one, midnight is stored so that the value keeps its full form.
    const QString ora = d0.pezzoOra.value_or(QStringLiteral("00:00:00"));
    QVariantMap valori;
    valori.insert(QStringLiteral("GaraDataOra"), c->selectedDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + ora);
    (void)m_scope.get<ImpostaGaraNotifier>().aggiornaCampoGara(valori);
}

QCoro::Task<void> ImpostaGaraScreen::_showTimePickerDialog()
{
    const auto gara = garaMostrata();
    if (!gara)
        co_return;
    const DataOra d0 = _splitDataOra(gara->dataOra);
    QTime iniziale;
    if (d0.pezzoOra) {
        const QStringList hm = d0.pezzoOra->split(QLatin1Char(':'));
        // Only hours and minutes are read. A missing time, or an impossible one such as 25:00,
        // leaves the starting time invalid, and the current time takes its place.
        if (hm.size() >= 2)
            iniziale = QTime(hm.at(0).toInt(), hm.at(1).toInt());
    }
    if (!iniziale.isValid())
        iniziale = m_scope.clock().now().time();
    auto* d = new EditorDialog(QStringLiteral("Ora della gara"), this);
    auto* l = new QLabel(QStringLiteral("Ora"), d);
    auto* t = new QTimeEdit(iniziale, d);
    t->setObjectName(QStringLiteral("ora"));
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    t->setMinimumHeight(36);
    l->setBuddy(t);
    d->corpo->addWidget(l);
    d->corpo->addWidget(t);
    connect(d->bottone(QStringLiteral("Annulla"), false), &QPushButton::clicked, d, &QDialog::reject);
    connect(d->bottone(QStringLiteral("OK"), true), &QPushButton::clicked, d, &QDialog::accept);
    t->setFocus();
    QPointer<QTimeEdit> te(t);
    const auto esito = co_await apri(d);
    if (!esito || *esito != QDialog::Accepted || !te)
        co_return;
    // The counterpart of the date editor: the stored date piece is kept as it is, and today is
    // used only when there is none.
    const QString data = !d0.pezzoData.isEmpty() ? d0.pezzoData
                                                  : m_scope.clock().now().date().toString(QStringLiteral("yyyy-MM-dd"));
    QVariantMap valori;
    // The editor has no seconds, so they are written as zero: 20:30 is stored as "20:30:00" after
    // the "T".
    valori.insert(QStringLiteral("GaraDataOra"), data + QLatin1Char('T') + te->time().toString(QStringLiteral("HH:mm")) + QStringLiteral(":00"));
    (void)m_scope.get<ImpostaGaraNotifier>().aggiornaCampoGara(valori);
}

QCoro::Task<void> ImpostaGaraScreen::apriSorteggio()
{
    const auto gara = garaMostrata();
    if (!gara)
        co_return;
    // The result code is ignored because nothing is saved here; this screen follows whatever the
    // notifier reports.
    co_await apri(new SorteggioSquadreDialog(m_scope, *gara, this));
}

QCoro::Task<void> ImpostaGaraScreen::apriArbitro(QString ruolo, QString titolo)
{
    // The match itself is not passed on; the check only keeps the dialog from opening while this
    // screen has no match to show.
    if (!garaMostrata())
        co_return;
    co_await apri(new SelezioneArbitroDialog(m_scope, ruolo, titolo, this));
}

QCoro::Task<void> ImpostaGaraScreen::apriCampionato(bool modificabile)
{
    const auto gara = garaMostrata();
    if (!gara)
        co_return;
    // The dialog opens even when modificabile is false, so the championship settings can be
    // consulted on a match that cannot be edited.
    co_await apri(new ImpostazioniCampionatoDialog(m_scope, *gara, modificabile, this));
}
