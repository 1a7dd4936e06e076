/*
 * Shows the championship settings of one match, either as an editor that saves each change at once
 * or as plain read-only labels. The constructor copies the match values into members, picks the
 * mode, and builds the rows. In the editor, text fields and combo boxes lead to _saveSettings,
 * which gathers the current values through valori() and hands them to ImpostaGaraNotifier; there
 * is no confirm button. The signals of the text fields are connected only after the fields are
 * filled, and m_inCostruzione blocks saving until the constructor ends. In read-only mode the
 * result type follows the notifier's changed signal, while the other values stay as they were on
 * opening.
 */
#include "features/imposta_gara/impostazioni_campionato_dialog.h"

#include "providers/imposta_gara_provider.h"
#include "providers/provider_scope.h"
#include "widgets/dialog_header.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace CampionatoLogica;

namespace {

// These two texts serve both as the editor's choices and as the read-only value, so both modes
// word it alike.
const QString kGsOn = QStringLiteral("Con possibilita di fare il Golden Set");
const QString kGsOff = QStringLiteral("Senza possibilita di fare il Golden Set");
// The index is the number of L in the text, and it matches the index of m_giocatori and of the
// arrays in aggiornaAtleti. Reordering one means reordering them together.
const QString kSuffissi[3] = {QStringLiteral("senza L"), QStringLiteral("con 1 L"), QStringLiteral("con 2 L")};

// Only a missing value takes the default; a stored 0 is shown as "0".
QString numeroO(std::optional<qint64> v, qint64 predefinito)
{
    return QString::number(v.value_or(predefinito));
}

// Builds a row from (widget, weight) pairs. A null widget becomes empty stretch, so {cell, 1},
// {nullptr, 1} keeps a lone cell to about half the width instead of letting it fill the row. The
// layout is created without a parent: the caller must add it to another layout, which then takes
// ownership and reparents the cells to its own widget.
QHBoxLayout* rigaDi(const QList<std::pair<QWidget*, int>>& celle)
{
    auto* h = new QHBoxLayout;
    h->setSpacing(12);
    for (const auto& [w, peso] : celle) {
        if (w)
            h->addWidget(w, peso);
        else
            h->addStretch(peso);
    }
    return h;
}

} // namespace

// The order matters here: the cap flags and the numeric members are read by the build methods, so
// they are set before either one runs.
ImpostazioniCampionatoDialog::ImpostazioniCampionatoDialog(ProviderScope& scope, const Gara& gara, bool modificabile,
                                                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_scope(scope)
    , m_gara(gara)
    , m_modificabile(modificabile)
{
    setObjectName(QStringLiteral("ImpostazioniCampionatoDialog"));
    setModal(true);
    const QWidget* finestra = parent ? parent->window() : nullptr;
    // Leaves 16 pixels of the parent window free, within 240 to 680. A window 600 high gives 584,
    // one 900 high gives 680, and one 200 high gives 184, which is raised to 240. Without a parent
    // the height is 680.
    const int altezza = finestra ? std::min(680, finestra->height() - 16) : 680;
    setFixedSize(650, std::max(altezza, 240));

    // The three cap flags are fixed on opening. They decide both whether a cap gets a row and
    // whether valori() includes it, so emptying a cap field does not make its row disappear.
    _haPointLimitMax = gara.pointLimitMax.has_value();
    _haUltimoSetMax = gara.pointLimitMaxUltimoSet.has_value();
    _haGsPointLimitMax = gara.goldenSetPointLimitMax.has_value();
    // Values missing from the match become defaults here. Since valori() always includes these
    // members, the first save of any field hands the defaults on as well.
    _maxLiberi = gara.maxLiberi.value_or(0);
    _maxGiocatori = gara.maxGiocatori.value_or(kMaxGiocatori);
    _maxGiocatori1 = gara.maxGiocatori1.value_or(kMaxGiocatori1);
    _maxGiocatori2 = gara.maxGiocatori2.value_or(kMaxGiocatori2);
    // A missing value compares unequal to 1, so it counts as off, like any number other than 1.
    _goldenSetEnabled = gara.goldenSet == 1;
    // The result type comes from the rows in the setup state, not from the match passed in.
    _tipoRisultato = determineTipoRisultato(scope.get<ImpostaGaraNotifier>().state().tipiRisultato);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(draggableHeader(
        new DialogHeader({.title = QStringLiteral("IMPOSTAZIONI CAMPIONATO"), .onClose = [this] { reject(); }}, this)));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(18, 12, 18, 16);
    col->setSpacing(10);
    // The body already has its layout at this point, because QScrollArea does not show a widget
    // whose layout is set after setWidget. Rows may still be added to that layout, as the build
    // methods do below.
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    if (modificabile)
        costruisciEditor(col);
    else
        costruisciSolaLettura(col);
    // Takes up the spare height, so that a short list of rows stays at the top instead of
    // spreading out.
    col->addStretch(1);
    wrapDraggable(this);
    // Cleared last, because _saveSettings does nothing while this flag is set; filling the widgets
    // must not write to the match.
    m_inCostruzione = false;
}

// The fields are children of the dialog and are destroyed by the QWidget base destructor, after
// this class's own members are gone. Cutting their connections here keeps a late textChanged from
// calling _autoSave on a partly destroyed object. In read-only mode the list is empty.
ImpostazioniCampionatoDialog::~ImpostazioniCampionatoDialog()
{
    // Nothing more is saved once the dialog goes.
    for (QLineEdit* e : m_campi)
        disconnect(e, nullptr, this, nullptr);
}

// Puts a caption above a field and returns the pair as one widget. The field moves into the new
// widget, which starts under the field's old parent and moves on again when its row joins a
// layout.
QWidget* ImpostazioniCampionatoDialog::cella(const QString& etichetta, QWidget* campo)
{
    auto* w = new QWidget(campo->parentWidget());
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto* l = new QLabel(etichetta, w);
    l->setStyleSheet(QStringLiteral("color: #1565C0; font-size: 12px; font-weight: bold;"));
    l->setBuddy(campo);
    v->addWidget(l);
    campo->setParent(w);
    v->addWidget(campo);
    // A name set earlier by the caller is kept; otherwise screen readers get the caption.
    if (campo->accessibleName().isEmpty())
        campo->setAccessibleName(etichetta);
    return w;
}

// Joining m_campi is what makes a field save: costruisciEditor connects each entry of that list
// and the destructor disconnects it. A new field must also be read in valori() or _saveSettings,
// or its edits trigger saves that leave its value out. The validator belongs to the field and is
// deleted with it.
QLineEdit* ImpostazioniCampionatoDialog::campoNumero(const QString& nome, const QString& testo, std::optional<int> massimo)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    e->setValidator(new CifreValidator(massimo, e));
    e->setInputMethodHints(Qt::ImhDigitsOnly);
    e->setText(testo);
    m_campi.append(e);
    return e;
}

QLineEdit* ImpostazioniCampionatoDialog::campoTesto(const QString& nome, const QString& testo)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(nome);
    // This is only a hint to the input method; nothing here converts typed text to upper case.
    e->setInputMethodHints(Qt::ImhUppercaseOnly);
    e->setText(testo);
    m_campi.append(e);
    return e;
}

// Creates every field first, then lays out the rows, and connects the text fields last. The combo
// boxes can be connected earlier because they use activated, which is emitted for a user's choice
// and not for setCurrentIndex or a refill.
void ImpostazioniCampionatoDialog::costruisciEditor(QVBoxLayout* col)
{
    const Gara& g = m_gara;
    _campionatoController = campoTesto(QStringLiteral("campionato"), g.campionatoSerie.value_or(QString()));
    _dettaglioController = campoTesto(QStringLiteral("dettaglio"), g.campionatoNome.value_or(QString()));
    _pointLimitController = campoNumero(QStringLiteral("pointLimit"), numeroO(g.pointLimit, kPointLimit));
    _ultimoSetController = campoNumero(QStringLiteral("ultimoSet"), numeroO(g.pointLimitUltimoSet, kUltimoSet));
    _scartoVincitaController = campoNumero(QStringLiteral("scartoVincita"), numeroO(g.scartoVincita, kScartoVincita));
    _cambioCampoController = campoNumero(QStringLiteral("cambioCampo"), numeroO(g.cambioCampoUltimoSet, kCambioCampo));
    _maxBattuteController = campoNumero(QStringLiteral("maxBattute"), testoMax(g.maxBattutePerTurno));
    _maxSostituzioniController = campoNumero(QStringLiteral("maxSostituzioni"), numeroO(g.maxSostituzioni, kMaxSostituzioni),
                                             kLimiteSostituzioni);
    _maxTimeoutController = campoNumero(QStringLiteral("maxTimeout"), numeroO(g.maxTimeout, kMaxTimeout), kLimiteTimeout);
    _gsPointLimitController = campoNumero(QStringLiteral("gsPointLimit"), numeroO(g.goldenSetPointLimit, kGsPointLimit));
    _gsScartoVincitaController = campoNumero(QStringLiteral("gsScarto"), numeroO(g.goldenSetDistanzaVincitaSet, kGsScarto));
    _gsCambioCampoController = campoNumero(QStringLiteral("gsCambioCampo"), numeroO(g.goldenSetCambioCampo, kGsCambioCampo));
    _pointLimitMaxController = campoNumero(QStringLiteral("pointLimitMax"), testoMax(g.pointLimitMax));
    _ultimoSetMaxController = campoNumero(QStringLiteral("ultimoSetMax"), testoMax(g.pointLimitMaxUltimoSet));
    _gsPointLimitMaxController = campoNumero(QStringLiteral("gsPointLimitMax"), testoMax(g.goldenSetPointLimitMax));

    col->addWidget(cella(QStringLiteral("Campionato"), _campionatoController));
    col->addWidget(cella(QStringLiteral("Dettaglio"), _dettaglioController));

    m_liberi = new QComboBox(this);
    m_liberi->setObjectName(QStringLiteral("maxLiberi"));
    for (int i = 0; i <= 2; ++i)
        m_liberi->addItem(QString::number(i), i);
    m_liberi->setCurrentIndex(m_liberi->findData(int(_maxLiberi)));
    // A stored number outside 0 to 2 gets an entry of its own, so that the box shows the real
    // value. With 4 stored, the choices become 0, 1, 2, 4 and the last one is selected.
    if (m_liberi->currentIndex() < 0) {
        m_liberi->addItem(QString::number(_maxLiberi), int(_maxLiberi));
        m_liberi->setCurrentIndex(m_liberi->count() - 1);
    }
    // The new count may call for higher athlete maxima, so all three pass through alzaAiMinimi.
    // The members are updated before aggiornaAtleti, which refills the boxes from them, and before
    // the save, which reads them too.
    connect(m_liberi, &QComboBox::activated, this, [this] {
        _maxLiberi = m_liberi->currentData().toLongLong();
        const MaxGiocatori v = alzaAiMinimi(_maxLiberi, {_maxGiocatori, _maxGiocatori1, _maxGiocatori2});
        _maxGiocatori = v.g;
        _maxGiocatori1 = v.g1;
        _maxGiocatori2 = v.g2;
        aggiornaAtleti();
        _saveSettings();
    });
    auto* atleti = new QWidget(this);
    atleti->setAccessibleName(QStringLiteral("Max Atleti"));
    auto* ah = new QHBoxLayout(atleti);
    ah->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        m_giocatori[i] = new QComboBox(atleti);
        m_giocatori[i]->setObjectName(QStringLiteral("maxGiocatori%1").arg(i));
        m_giocatori[i]->setAccessibleName(QStringLiteral("Max Atleti ") + kSuffissi[i]);
        connect(m_giocatori[i], &QComboBox::activated, this, [this, i] {
            // The number comes from the item data, since the visible text also carries the suffix,
            // such as "con 1 L".
            const qint64 v = m_giocatori[i]->currentData().toLongLong();
            (i == 0 ? _maxGiocatori : i == 1 ? _maxGiocatori1 : _maxGiocatori2) = v;
            _saveSettings();
        });
        ah->addWidget(m_giocatori[i], 1);
    }
    aggiornaAtleti();
    col->addLayout(rigaDi({{cella(QStringLiteral("Max Liberi"), m_liberi), 1}, {cella(QStringLiteral("Max Atleti"), atleti), 3}}));

    col->addLayout(rigaDi({{cella(QStringLiteral("Point Limit"), _pointLimitController), 1},
                           {cella(QStringLiteral("Ultimo Set"), _ultimoSetController), 1}}));
    if (_haPointLimitMax || _haUltimoSetMax) {
        // A missing cap leaves its half of the row empty, so the other one stays under the limit
        // it belongs to: with only the last-set cap present, it still sits in the right-hand
        // column below "Ultimo Set".
        col->addLayout(rigaDi({{_haPointLimitMax ? cella(QStringLiteral("Punteggio max"), _pointLimitMaxController) : nullptr, 1},
                               {_haUltimoSetMax ? cella(QStringLiteral("Max ultimo set"), _ultimoSetMaxController) : nullptr, 1}}));
    }
    col->addLayout(rigaDi({{cella(QStringLiteral("Scarto Vincita"), _scartoVincitaController), 1},
                           {cella(QStringLiteral("Cambio campo"), _cambioCampoController), 1}}));
    col->addLayout(rigaDi({{cella(QStringLiteral("Max sostituzioni"), _maxSostituzioniController), 1},
                           {cella(QStringLiteral("Max time-out"), _maxTimeoutController), 1}}));
    col->addLayout(rigaDi({{cella(QStringLiteral("Max battute/turno"), _maxBattuteController), 1}, {nullptr, 1}}));

    m_tipo = new QComboBox(this);
    m_tipo->setObjectName(QStringLiteral("tipoRisultato"));
    // Items are added in preset order, so an index from getPresetIndex is valid both in this box
    // and in presetTipiRisultato().
    for (const PresetTipoRisultato& p : presetTipiRisultato())
        m_tipo->addItem(p.nome);
    m_tipo->setCurrentIndex(getPresetIndex(_tipoRisultato));
    connect(m_tipo, &QComboBox::activated, this, [this] {
        _tipoRisultato = m_tipo->currentText();
        // Stays set until the dialog closes, so after one choice each later save rewrites the
        // result rows too.
        _tipoRisultatoScelto = true;
        aggiornaRisultati();
        _saveSettings();
    });
    col->addWidget(cella(QStringLiteral("Tipo Risultato"), m_tipo));
    m_risultati = new QLabel(this);
    m_risultati->setObjectName(QStringLiteral("risultatiPossibili"));
    col->addWidget(cella(QStringLiteral("Risultati possibili"), m_risultati));
    aggiornaRisultati();

    m_golden = new QComboBox(this);
    m_golden->setObjectName(QStringLiteral("goldenSet"));
    m_golden->addItem(kGsOn, true);
    m_golden->addItem(kGsOff, false);
    m_golden->setCurrentIndex(_goldenSetEnabled ? 0 : 1);
    connect(m_golden, &QComboBox::activated, this, [this] {
        _goldenSetEnabled = m_golden->currentData().toBool();
        aggiornaGoldenSet();
        _saveSettings();
    });
    col->addWidget(cella(QStringLiteral("Golden Set"), m_golden));
    // The golden set rows share one container, so a single setVisible call shows or hides them
    // together with their captions.
    m_gsBlocco = new QWidget(this);
    auto* gs = new QVBoxLayout(m_gsBlocco);
    gs->setContentsMargins(0, 0, 0, 0);
    gs->setSpacing(10);
    gs->addLayout(rigaDi({{cella(QStringLiteral("Point Limit GS"), _gsPointLimitController), 1},
                          {cella(QStringLiteral("Scarto GS"), _gsScartoVincitaController), 1}}));
    gs->addLayout(rigaDi({{cella(QStringLiteral("Cambio campo GS"), _gsCambioCampoController), 1}, {nullptr, 1}}));
    if (_haGsPointLimitMax)
        gs->addLayout(rigaDi({{cella(QStringLiteral("Punteggio max GS"), _gsPointLimitMaxController), 1}, {nullptr, 1}}));
    col->addWidget(m_gsBlocco);
    aggiornaGoldenSet();

    // The cap fields of caps the match row does not hold have no row in the editor.
    _pointLimitMaxController->setVisible(_haPointLimitMax);
    _ultimoSetMaxController->setVisible(_haUltimoSetMax);
    _gsPointLimitMaxController->setVisible(_haGsPointLimitMax);

    // Every change of a field's content saves; the fields are filled before the listeners join.
    for (QLineEdit* e : m_campi)
        connect(e, &QLineEdit::textChanged, this, &ImpostazioniCampionatoDialog::_autoSave);
}

// Refills the three boxes from the members. With _maxLiberi at 1, the boxes "senza L" and "con 1
// L" show and "con 2 L" is hidden; a hidden box keeps its number in the member, and valori() still
// includes it. The list from scelte must contain the current value, or findData gives -1 and the
// box shows no selection.
void ImpostazioniCampionatoDialog::aggiornaAtleti()
{
    const qint64 valori[3] = {_maxGiocatori, _maxGiocatori1, _maxGiocatori2};
    const qint64 minimi[3] = {kMaxGiocatori, kMaxGiocatori1, kMaxGiocatori2};
    for (int i = 0; i < 3; ++i) {
        QComboBox* c = m_giocatori[i];
        c->clear();
        for (qint64 n : scelte(minimi[i], valori[i]))
            c->addItem(QString::number(n) + QLatin1Char(' ') + kSuffissi[i], n);
        c->setCurrentIndex(c->findData(valori[i]));
        c->setVisible(i <= _maxLiberi);
    }
}

void ImpostazioniCampionatoDialog::aggiornaGoldenSet()
{
    m_gsBlocco->setVisible(_goldenSetEnabled);
}

// Shows the results of the chosen preset rather than the rows in the setup state, so the label
// changes with the choice without waiting for the save. at() needs a valid index, so
// getPresetIndex must give one for any name held in _tipoRisultato.
void ImpostazioniCampionatoDialog::aggiornaRisultati()
{
    const PresetTipoRisultato& p = presetTipiRisultato().at(getPresetIndex(_tipoRisultato));
    QList<std::pair<qint64, qint64>> coppie;
    for (const auto& [c, o] : p.risultati)
        coppie.append({c, o});
    m_risultati->setText(risultatiPossibili(coppie));
}

// Collects the values for the match row; the golden set fields, apart from its cap, are read in
// _saveSettings instead. Texts are passed on as typed, even when empty.
Valori ImpostazioniCampionatoDialog::valori() const
{
    Valori v;
    // The read-only dialog never creates the fields read below, so it must return before touching
    // them.
    if (!m_modificabile)
        return v;
    v.campionato = _campionatoController->text();
    v.dettaglio = _dettaglioController->text();
    v.pointLimit = _pointLimitController->text();
    v.ultimoSet = _ultimoSetController->text();
    v.scartoVincita = _scartoVincitaController->text();
    v.cambioCampo = _cambioCampoController->text();
    v.maxBattute = _maxBattuteController->text();
    v.maxSostituzioni = _maxSostituzioniController->text();
    v.maxTimeout = _maxTimeoutController->text();
    v.maxLiberi = _maxLiberi;
    v.maxGiocatori = _maxGiocatori;
    v.maxGiocatori1 = _maxGiocatori1;
    v.maxGiocatori2 = _maxGiocatori2;
    // The field exists even without a cap in the match, so the flag, not the field, decides
    // whether a cap is passed on.
    if (_haPointLimitMax)
        v.pointLimitMax = _pointLimitMaxController->text();
    if (_haUltimoSetMax)
        v.ultimoSetMax = _ultimoSetMaxController->text();
    if (_haGsPointLimitMax)
        v.gsPointLimitMax = _gsPointLimitMaxController->text();
    return v;
}

// Runs at each change of text, not when editing ends: clearing Point Limit and typing 21 saves
// with an empty text, then 2, then 21. Code that calls setText on a connected field triggers a
// save as well.
void ImpostazioniCampionatoDialog::_autoSave()
{
    _saveSettings();
}

void ImpostazioniCampionatoDialog::_saveSettings()
{
    if (!m_modificabile || m_inCostruzione)
        return;
    // The three writes run one after the other, each to its end, so the last change always wins.
    // A failure is stored by the setup state and shown by the setup screen.
    ImpostaGaraNotifier& n = m_scope.get<ImpostaGaraNotifier>();
    (void)n.aggiornaCampoGara(mappaImpostazioni(valori()));
    // The result rows are rewritten when the scorer chose a type, or when the match has none yet
    // (the type shown is then the one it gets); rows that no preset describes stay as they are
    // through saves of the other fields.
    if (_tipoRisultatoScelto || n.state().tipiRisultato.isEmpty())
        (void)n.salvaTipoRisultato(getPresetIndex(_tipoRisultato));
    // The three texts are passed along even when the golden set is off and their block is hidden,
    // since the fields keep their contents.
    const GoldenSetDaSalvare gs = goldenSet(_goldenSetEnabled, _gsPointLimitController->text(),
                                            _gsScartoVincitaController->text(), _gsCambioCampoController->text());
    (void)n.salvaGoldenSet(gs.attivo, gs.pointLimit, gs.scarto, gs.cambioCampo);
}

// Builds the same settings as labels. Apart from the single athletes line, the labels carry the
// object names of the matching editor widgets, so a lookup by name works in both modes, though the
// widget types differ.
void ImpostazioniCampionatoDialog::costruisciSolaLettura(QVBoxLayout* col)
{
    const Gara& g = m_gara;
    auto valore = [this](const QString& nome, const QString& testo) {
        auto* l = new QLabel(testo, this);
        l->setObjectName(nome);
        // Names come from the match data; plain text keeps characters such as < from being read as
        // markup, which QLabel would otherwise try to detect.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        l->setStyleSheet(QStringLiteral("font-size: 14px; padding: 4px 0;"));
        return l;
    };
    col->addWidget(cella(QStringLiteral("Campionato"), valore(QStringLiteral("campionato"), g.campionatoSerie.value_or(QString()))));
    col->addWidget(cella(QStringLiteral("Dettaglio"), valore(QStringLiteral("dettaglio"), g.campionatoNome.value_or(QString()))));
    // All three maxima are listed whatever the number of liberi, unlike in the editor, which hides
    // those above it.
    const QString atleti = QString::number(g.maxGiocatori.value_or(kMaxGiocatori)) + QStringLiteral(" senza L, ")
        + QString::number(g.maxGiocatori1.value_or(kMaxGiocatori1)) + QStringLiteral(" con 1 L, ")
        + QString::number(g.maxGiocatori2.value_or(kMaxGiocatori2)) + QStringLiteral(" con 2 L");
    col->addLayout(rigaDi({{cella(QStringLiteral("Max Lib."), valore(QStringLiteral("maxLiberi"), numeroO(g.maxLiberi, 0))), 1},
                           {cella(QStringLiteral("Max Atl."), valore(QStringLiteral("maxGiocatori"), atleti)), 3}}));
    const qint64 pl = g.pointLimit.value_or(kPointLimit);
    col->addLayout(rigaDi({{cella(QStringLiteral("Point Limit"), valore(QStringLiteral("pointLimit"), QString::number(pl))), 1},
                           {cella(QStringLiteral("Ultimo Set"), valore(QStringLiteral("ultimoSet"), numeroO(g.pointLimitUltimoSet, kUltimoSet))), 1}}));
    if (_haPointLimitMax || _haUltimoSetMax) {
        const qint64 limiteUltimo = g.pointLimitUltimoSet.value_or(g.pointLimit.value_or(kPointLimit));
        col->addLayout(rigaDi(
            {{_haPointLimitMax ? cella(QStringLiteral("Punteggio max"),
                                       valore(QStringLiteral("pointLimitMax"), descrizioneMax(g.pointLimitMax, pl)))
                               : nullptr,
              1},
             {_haUltimoSetMax ? cella(QStringLiteral("Max ultimo set"),
                                      valore(QStringLiteral("ultimoSetMax"), descrizioneMax(g.pointLimitMaxUltimoSet, limiteUltimo)))
                              : nullptr,
              1}}));
    }
    col->addLayout(rigaDi({{cella(QStringLiteral("Scarto Vincita"), valore(QStringLiteral("scartoVincita"), numeroO(g.scartoVincita, kScartoVincita))), 1},
                           {cella(QStringLiteral("Cambio campo"), valore(QStringLiteral("cambioCampo"), numeroO(g.cambioCampoUltimoSet, kCambioCampo))), 1}}));
    col->addLayout(rigaDi({{cella(QStringLiteral("Max sostituzioni"), valore(QStringLiteral("maxSostituzioni"), numeroO(g.maxSostituzioni, kMaxSostituzioni))), 1},
                           {cella(QStringLiteral("Max time-out"), valore(QStringLiteral("maxTimeout"), numeroO(g.maxTimeout, kMaxTimeout))), 1}}));
    // Both a missing value and one below 1 mean no limit: 0 shows "Nessun limite", 3 shows "3".
    const QString battute = g.maxBattutePerTurno && *g.maxBattutePerTurno >= 1 ? QString::number(*g.maxBattutePerTurno)
                                                                               : QStringLiteral("Nessun limite");
    col->addLayout(rigaDi({{cella(QStringLiteral("Max battute/turno"), valore(QStringLiteral("maxBattute"), battute)), 1}, {nullptr, 1}}));
    // This label and the results label start empty and are kept in members, because
    // aggiornaSolaLettura fills them now and again later; both must exist before it runs.
    m_tipoLettura = valore(QStringLiteral("tipoRisultato"), QString());
    col->addWidget(cella(QStringLiteral("Tipo Risultato"), m_tipoLettura));
    m_risultati = valore(QStringLiteral("risultatiPossibili"), QString());
    col->addWidget(cella(QStringLiteral("Risultati possibili"), m_risultati));
    const bool gsOn = g.goldenSet == 1;
    col->addWidget(cella(QStringLiteral("Golden Set"), valore(QStringLiteral("goldenSet"), gsOn ? kGsOn : kGsOff)));
    // The mode cannot change here, so the golden set rows are simply not created when it is off.
    if (gsOn) {
        col->addLayout(rigaDi({{cella(QStringLiteral("Point Limit GS"), valore(QStringLiteral("gsPointLimit"), numeroO(g.goldenSetPointLimit, kGsPointLimit))), 1},
                               {cella(QStringLiteral("Scarto Vincita GS"), valore(QStringLiteral("gsScarto"), numeroO(g.goldenSetDistanzaVincitaSet, kGsScarto))), 1}}));
        col->addLayout(rigaDi({{cella(QStringLiteral("Cambio campo GS al punto"), valore(QStringLiteral("gsCambioCampo"), numeroO(g.goldenSetCambioCampo, kGsCambioCampo))), 1}, {nullptr, 1}}));
        if (_haGsPointLimitMax)
            col->addLayout(rigaDi({{cella(QStringLiteral("Punteggio max GS"),
                                          valore(QStringLiteral("gsPointLimitMax"),
                                                 descrizioneMax(g.goldenSetPointLimitMax, g.goldenSetPointLimit.value_or(kGsPointLimit)))),
                                    1},
                                   {nullptr, 1}}));
    }
    // The direct call fills the labels at once; the connection covers later changes and ends with
    // the dialog, its receiver.
    aggiornaSolaLettura();
    connect(&m_scope.get<ImpostaGaraNotifier>(), &ImpostaGaraNotifier::changed, this,
            &ImpostazioniCampionatoDialog::aggiornaSolaLettura);
}

// Lists the rows held in the setup state as they are, without going through a preset, so a
// combination that no preset describes still shows its real results.
void ImpostazioniCampionatoDialog::aggiornaSolaLettura()
{
    const auto& tipi = m_scope.get<ImpostaGaraNotifier>().state().tipiRisultato;
    _tipoRisultato = determineTipoRisultato(tipi);
    m_tipoLettura->setText(_tipoRisultato);
    m_risultati->setText(risultatiPossibili(tipi));
}
