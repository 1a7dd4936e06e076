/*
 * The panel is thrown away and built anew from the provider states each time the match, the
 * referee state or the rosters signal a change. A rebuild first derives the model values (rows,
 * rule chips, mixed section, title) and then creates widgets from them, so the getters and the
 * screen describe the same moment. Sanctions are the exception: they are loaded once in the
 * constructor and reused by each rebuild. Rows are created column by column and registered by
 * shirt number in m_righeWidget. A tap on a row leaves through the callback given by the caller.
 */
#include "features/referee/dialogs/campo_panchina_dialog.h"

#include "features/referee/dialogs/cartellini.h"
#include "features/referee/regole_campo.h"
#include "providers/gara_provider.h"
#include "providers/giocatori_provider.h"
#include "providers/provider_scope.h"
#include "providers/referee_provider/referee_provider.h"
#include "widgets/dialog_header.h"
#include "widgets/riga_toccabile.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace CampoPanchina;

namespace
{

const char* kGrigio = "#9E9E9E";

// An empty colour leaves the text colour to the surrounding style. The font is set on the label
// and not in the style sheet, so callers can replace the style sheet later and keep size, weight
// and strike-out.
QLabel* testo(const QString& t, QWidget* parent, int px, bool grassetto = false, const QString& colore = {},
    bool barrato = false)
{
    auto* l = new QLabel(t, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(grassetto);
    f.setStrikeOut(barrato);
    l->setFont(f);
    if (!colore.isEmpty())
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colore));
    else
        l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

QLabel* intestazioneSezione(const QString& titolo, qsizetype conta, bool compatto, QWidget* parent)
{
    auto* l = testo(QStringLiteral("%1 (%2)").arg(titolo).arg(conta), parent, compatto ? 11 : 13, true,
        QStringLiteral("#455A64"));
    return l;
}

QWidget* chip(const Chip& c, bool compatto, QWidget* parent)
{
    auto* w = new QFrame(parent);
    w->setObjectName(QStringLiteral("chipRegola"));
    const QString colore = c.soddisfatta ? QStringLiteral("#2E7D32") : c.colore;
    const QString fondo = c.soddisfatta ? QStringLiteral("#E8F5E9") : QStringLiteral("white");
    w->setStyleSheet(
        QStringLiteral("QFrame#chipRegola { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(fondo, colore));
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(compatto ? 6 : 8, 2, compatto ? 6 : 8, 2);
    h->setSpacing(4);
    h->addWidget(testo(
        c.soddisfatta ? QStringLiteral("✔") : QStringLiteral("⚠"), w, compatto ? 11 : 13, true, colore));
    auto* t
        = testo(c.testo, w, compatto ? 10 : 12, false, c.soddisfatta ? QStringLiteral("#1B5E20") : colore);
    t->setWordWrap(true);
    h->addWidget(t, 1);
    w->setAccessibleName(c.testo);
    return w;
}

} // namespace

CampoPanchinaDialog::CampoPanchinaDialog(
    QWidget* contesto, QString ab, ProviderScope& scope, std::function<void(int, QString)> apriStoriaAtleta)
    : SetDialogFrame(contesto, true)
    , m_ab(std::move(ab))
    , m_scope(scope)
    , m_apriStoria(std::move(apriStoriaAtleta))
{
    m_compatto = isCompact();
    setObjectName(QStringLiteral("campoPanchinaDialog"));
    // Comes before the first ricostruisci(), because costruisciRighe() reads m_sanzioni to attach
    // the cards to the rows.
    caricaSanzioni();
    // Passing this as the context object makes Qt drop the connections when the dialog is
    // destroyed, so no later signal can reach a dead dialog.
    connect(
        &m_scope.get<CurrentGaraProvider>(), &CurrentGaraProvider::changed, this, [this] { ricostruisci(); });
    connect(&m_scope.get<RefereeNotifier>(), &RefereeNotifier::changed, this, [this] { ricostruisci(); });
    connect(&m_scope.get<GiocatoriNotifier>(), &GiocatoriNotifier::changed, this, [this] { ricostruisci(); });
    ricostruisci();
}

void CampoPanchinaDialog::caricaSanzioni()
{
    // With no current match there are no events to load, and m_sanzioni stays empty.
    if (!m_scope.get<CurrentGaraProvider>().state())
        return;
    const EsitoDi<QList<Scout>> eventi = m_scope.get<RefereeNotifier>().loadAllScouts();
    // Without the events the lines show no cards; the rest of the dialog still works.
    if (eventi.isFatto())
        m_sanzioni = CampoPanchina::caricaSanzioni(eventi.valore());
}

QWidget* CampoPanchinaDialog::riga(qint64 numero) const
{
    return m_righeWidget.value(numero);
}

// Can run many times. It clears the panel, recomputes the model fields and creates the widgets
// again, so no widget pointer obtained earlier, for example from riga(), may be kept across a
// call.
void CampoPanchinaDialog::ricostruisci()
{
    ++m_ricostruzioni;
    // Emptied before the old rows go, so that riga() cannot return a widget already due for
    // deletion.
    m_righeWidget.clear();
    // takeAt() hands over the layout item but not the widget, so each is released separately. The
    // widget goes through deleteLater() because the rebuild may have been triggered from inside
    // one of its own event handlers.
    while (QLayoutItem* item = panelLayout()->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const bool c = m_compatto;
    const std::optional<Gara> gara = m_scope.get<CurrentGaraProvider>().state();
    // Without a match the derived fields are reset, so the getters do not report the previous one,
    // and the panel keeps just a header that can close the dialog.
    if (!gara) {
        m_righe = {};
        m_chipAtleti.clear();
        m_misto.reset();
        m_titolo.clear();
        DialogHeaderOptions o;
        o.compact = c;
        o.centered = true;
        o.onClose = [this] { reject(); };
        panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));
        setPanelWidth(c ? 320 : 420);
        return;
    }

    // Finds which roster belongs to the letter. With squadraCasaAB "B", a dialog for "A" shows the
    // away team, with code "O" and atletiOspite. If no letter was assigned, "A" counts as the home
    // team.
    const bool casa = m_ab == gara->squadraCasaAB.value_or(QStringLiteral("A"));
    const QString co = casa ? QStringLiteral("C") : QStringLiteral("O");
    const GiocatoriState& giocatori = m_scope.get<GiocatoriNotifier>().state();
    const QList<AtletaConPersona>& atleti = casa ? giocatori.atletiCasa : giocatori.atletiOspite;
    const QList<Formazione> formazioni = m_scope.get<RefereeNotifier>().state().formazioniSquadra(m_ab);
    // Must come first, since the chips, the mixed section and the title are all computed from
    // m_righe.inCampo.
    m_righe = costruisciRighe(atleti, formazioni, co, m_sanzioni);
    const std::optional<QDateTime> dataGara = RegoleCampo::dataGara(*gara);
    // Age categories need only the day; an unknown match date stays empty and is passed on as
    // such.
    const std::optional<QDate> giorno = dataGara ? std::optional<QDate>(dataGara->date()) : std::nullopt;
    const QList<RegolaAtleti>& regole = giocatori.regoleAtleti;
    m_chipAtleti = chipRegoleAtleti(m_righe.inCampo, regole, dataGara);
    m_misto = sezioneMisto(*gara, m_righe.inCampo);
    m_titolo = CampoPanchina::titolo(*gara, m_ab, m_righe.inCampo);
    setAccessibleName(m_titolo);

    DialogHeaderOptions o;
    o.title = m_titolo;
    o.compact = c;
    o.centered = true;
    o.onClose = [this] { reject(); };
    panelLayout()->addWidget(draggableHeader(new DialogHeader(o, panel())));

    m_contenuto = new QWidget(panel());
    auto* v = new QVBoxLayout(m_contenuto);
    const int m = c ? 8 : 14;
    v->setContentsMargins(m, 0, m, 0);
    v->setSpacing(c ? 4 : 8);

    // The rule area needs athlete rules, or a mixed match with regoleMistoBloccante set. Inside
    // it, each section still appears only if it has chips, so no heading stands over an empty
    // list.
    const bool areaRegole = !regole.isEmpty() || (isMisto(*gara) && gara->regoleMistoBloccante.has_value());
    if (areaRegole) {
        if (!m_chipAtleti.isEmpty()) {
            v->addWidget(
                intestazioneSezione(QStringLiteral("REGOLE ATLETI"), m_chipAtleti.size(), c, m_contenuto));
            for (const Chip& ch : m_chipAtleti)
                v->addWidget(chip(ch, c, m_contenuto));
        }
        if (m_misto && !m_misto->chip.isEmpty()) {
            v->addWidget(
                intestazioneSezione(QStringLiteral("REGOLE MISTO"), m_misto->chip.size(), c, m_contenuto));
            auto* riga = new QHBoxLayout();
            riga->setSpacing(6);
            auto* box
                = testo(QStringLiteral("In campo: F:%1 M:%2").arg(m_misto->femmine).arg(m_misto->maschi),
                    m_contenuto, c ? 11 : 13, true);
            box->setObjectName(QStringLiteral("contaMisto"));
            // Replaces the style sheet set by testo(), while the bold font remains because it was
            // set on the label itself.
            box->setStyleSheet(QStringLiteral(
                "QLabel#contaMisto { background: #EEEEEE; border-radius: 6px; padding: 2px 8px; }"));
            riga->addWidget(box);
            for (const Chip& ch : m_misto->chip)
                riga->addWidget(chip(ch, c, m_contenuto));
            riga->addStretch(1);
            v->addLayout(riga);
        }
    }

    // Both columns get stretch 1 and so share the width equally, however different their row
    // counts are.
    auto* colonne = new QHBoxLayout();
    colonne->setSpacing(c ? 6 : 12);
    colonne->addWidget(
        costruisciColonna(QStringLiteral("PANCHINA"), m_righe.panchina, !regole.isEmpty(), giorno, regole),
        1);
    colonne->addWidget(
        costruisciColonna(QStringLiteral("IN CAMPO"), m_righe.inCampo, !regole.isEmpty(), giorno, regole), 1);
    v->addLayout(colonne, 1);
    panelLayout()->addWidget(m_contenuto, 1);
    // Called last because it limits the height of the m_contenuto just created.
    dimensiona();
}

// The heading sits outside the scroll area, so the title and the count stay visible while the rows
// scroll.
QWidget* CampoPanchinaDialog::costruisciColonna(const QString& titolo, const QList<GiocatoreRiga>& righe,
    bool regoleEta, const std::optional<QDate>& dataGara, const QList<RegolaAtleti>& regole)
{
    const bool c = m_compatto;
    auto* colonna = new QWidget(m_contenuto);
    auto* v = new QVBoxLayout(colonna);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(c ? 2 : 4);
    v->addWidget(intestazioneSezione(titolo, righe.size(), c, colonna));
    auto* area = new QScrollArea(colonna);
    // Lets the list follow the width of the area. With the horizontal bar off, a list of fixed
    // width could be cut off with no way to reach the rest.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lista = new QWidget(area);
    lista->setObjectName(QStringLiteral("listaCampoPanchina"));
    lista->setStyleSheet(QStringLiteral("QWidget#listaCampoPanchina { background: white; }"));
    auto* vl = new QVBoxLayout(lista);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(0);
    for (const GiocatoreRiga& g : righe)
        vl->addWidget(costruisciRiga(g, regoleEta, dataGara, regole, lista));
    // Takes the spare height, so a short list stays at the top instead of spreading its rows.
    vl->addStretch(1);
    area->setWidget(lista);
    v->addWidget(area, 1);
    return colonna;
}

QWidget* CampoPanchinaDialog::costruisciRiga(const GiocatoreRiga& g, bool regoleEta,
    const std::optional<QDate>& dataGara, const QList<RegolaAtleti>& regole, QWidget* parent)
{
    const bool c = m_compatto;
    const int px = c ? 12 : 14;
    const QString ab = m_ab;
    // The callback takes an int while the model holds a wider number, so the value is narrowed
    // once here.
    const int numero = static_cast<int>(g.numero);
    auto apri = m_apriStoria;
    auto* riga = new RigaToccabile(
        [apri, numero, ab] {
            if (apri)
                apri(numero, ab);
        },
        parent);
    riga->setObjectName(QStringLiteral("rigaGiocatore"));
    riga->setStyleSheet(
        QStringLiteral("QFrame#rigaGiocatore { background: %1; border-bottom: 1px solid #EEEEEE; }")
            .arg(g.isLibero ? QStringLiteral("#E1F5FE") : QStringLiteral("white")));
    auto* h = new QHBoxLayout(riga);
    h->setContentsMargins(4, c ? 2 : 5, 4, c ? 2 : 5);
    h->setSpacing(c ? 3 : 5);

    // Exclusion and the sq card look the same on the row: number and name are both grey and struck
    // out.
    const bool barrato = g.escluso || g.cartellini.sq;
    auto* n = testo(
        QString::number(g.numero), riga, px, true, barrato ? QLatin1String(kGrigio) : QString(), barrato);
    n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for three digits plus 2 pixels, whatever the number, so that the names start at the
    // same position in each row.
    n->setFixedWidth(QFontMetrics(n->font()).horizontalAdvance(QStringLiteral("000")) + 2);
    h->addWidget(n);

    auto* nome = testo(g.nome, riga, px, false, barrato ? QLatin1String(kGrigio) : QString(), barrato);
    nome->setObjectName(QStringLiteral("nomeGiocatore"));
    const std::optional<Gara> gara = m_scope.get<CurrentGaraProvider>().state();
    // The name gets a coloured background only in a mixed match and only for the exact values "M"
    // and "F"; any other value keeps the plain look.
    if (gara && isMisto(*gara) && (g.sesso == QStringLiteral("M") || g.sesso == QStringLiteral("F"))) {
        // This replaces the style sheet from testo(), so the grey of a struck-out name has to be
        // added again here.
        nome->setStyleSheet(
            QStringLiteral("QLabel#nomeGiocatore { background: %1; border-radius: 4px; padding: 0 4px; %2 }")
                .arg(g.sesso == QStringLiteral("M") ? QStringLiteral("#BBDEFB") : QStringLiteral("#F8BBD0"),
                    barrato ? QStringLiteral("color: %1;").arg(QLatin1String(kGrigio)) : QString()));
    }
    nome->setMinimumWidth(20);
    h->addWidget(nome, 0);

    QStringList extra;
    if (g.numeroOriginale)
        h->addWidget(testo(QStringLiteral("(%1)").arg(*g.numeroOriginale), riga, px));
    // The year text and the numeric year are read separately from the same birth date. If either
    // is missing, only its own label is left out.
    if (regoleEta) {
        if (const std::optional<QString> anno = estraiAnnoNascita(g.dataNascita))
            h->addWidget(
                testo(QStringLiteral("[%1]").arg(*anno), riga, px - 1, false, QStringLiteral("#616161")));
        if (const std::optional<int> anno = _annoNascitaInt(g.dataNascita)) {
            const QString tags = _categoriaTagsAtleta(*anno, regole, dataGara);
            if (!tags.isEmpty())
                h->addWidget(testo(tags, riga, px - 1, true, QStringLiteral("#7B1FA2")));
        }
    }
    if (g.capitano)
        h->addWidget(testo(QStringLiteral("(K)"), riga, px, true));
    if (g.infortunato)
        h->addWidget(testo(QStringLiteral("(inf.)"), riga, px, false, QStringLiteral("#C62828")));

    // The flags are independent, so an athlete can show several cards, in the fixed order av, pe,
    // es, sq.
    QList<QPair<Cartellini::Tipo, QString>> carte;
    if (g.cartellini.av)
        carte.append({Cartellini::Tipo::giallo, QStringLiteral("Avvertimento")});
    if (g.cartellini.pe)
        carte.append({Cartellini::Tipo::rosso, QStringLiteral("Penalità")});
    if (g.cartellini.es)
        carte.append({Cartellini::Tipo::gialloRosso, QStringLiteral("Espulsione")});
    if (g.cartellini.sq)
        carte.append({Cartellini::Tipo::gialloERosso, QStringLiteral("Squalifica")});
    for (const auto& [tipo, nome] : carte) {
        auto* carta = new QLabel(riga);
        carta->setObjectName(QStringLiteral("cartellino"));
        carta->setPixmap(Cartellini::pixmap(tipo, c ? 12 : 16));
        carta->setStyleSheet(QStringLiteral("background: transparent;"));
        carta->setAccessibleName(nome);
        carta->setToolTip(nome);
        h->addWidget(carta);
    }
    // Pushes what follows to the right edge, which keeps the linked number apart from the marks
    // beside the name.
    h->addStretch(1);
    if (g.altroNumero) {
        // With altroNumero 7 and altroLibero "L1" the label reads "(7 L1)"; without the second
        // value it reads "(7)". It is struck out when altroNumeroChiuso is set.
        QString t = QString::number(*g.altroNumero);
        if (g.altroLibero)
            t += QLatin1Char(' ') + *g.altroLibero;
        auto* altro = testo(
            QStringLiteral("(%1)").arg(t), riga, px, false, QStringLiteral("#757575"), g.altroNumeroChiuso);
        altro->setObjectName(QStringLiteral("altroNumero"));
        h->addWidget(altro);
    }
    riga->setAccessibleName(QStringLiteral("%1 %2").arg(g.numero).arg(g.nome));
    // A repeated number replaces the earlier entry. The bench is built before the court, so riga()
    // would return the court row.
    m_righeWidget.insert(g.numero, riga);
    return riga;
}

// Fits the panel to the host window. For 1024 by 768 in normal mode the width is min(700, 992) =
// 700 and the content height is at most 691 - 56 = 635. In a compact window 160 high, 144 - 40 =
// 104 is raised to the minimum of 120.
void CampoPanchinaDialog::dimensiona()
{
    // Without a host there is no size to measure, so width and height limit are left untouched.
    if (!host())
        return;
    const QSize finestra = host()->size();
    setPanelWidth(std::min(700, finestra.width() - 32));
    if (m_contenuto)
        m_contenuto->setMaximumHeight(
            std::max(120, qRound(finestra.height() * 0.9) - (m_compatto ? 40 : 56)));
}

// Returns null when there is no parent widget, so callers must test the result.
QDialog* showCampoPanchinaDialog(
    QWidget* contesto, QString ab, ProviderScope& scope, std::function<void(int, QString)> apriStoriaAtleta)
{
    if (!contesto)
        return nullptr;
    auto* d = new CampoPanchinaDialog(contesto, std::move(ab), scope, std::move(apriStoriaAtleta));
    // The dialog deletes itself once finished, however it was closed. A caller that keeps the
    // pointer for longer needs a guarded one.
    QObject::connect(d, &QDialog::finished, d, &QObject::deleteLater);
    // open() shows the dialog without blocking, so the caller goes on while it is still on screen.
    d->open();
    return d;
}
