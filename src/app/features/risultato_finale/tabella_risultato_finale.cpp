/*
 * Builds a grid of labels, row by row, in the constructor and from the data passed in. The data
 * come as home and away values; aB puts a pair into A and B order, and the right half of the table
 * then lists B's values in reverse. Below the title each row goes through riga, which gives it an
 * object name, and testiRiga later finds a row by that name and reads its cells back. The winner
 * row works on home and away directly, without the A and B order.
 */
#include "features/risultato_finale/tabella_risultato_finale.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

const QString kLavanda = QStringLiteral("#EDE7F6");
// Stretch weights of the nine columns, the same read from either end so that the halves mirror
// each other. They add up to 66, so the middle column at index 4 gets 14/66 of the width, about a
// fifth. Left cells use indexes 0 to 3, right cells 5 to 8.
const int kPesi[9] = {6, 6, 6, 8, 14, 8, 6, 6, 6};

// Plain text is the default, so data show their characters literally; a caller that asks for rich
// text has to escape what it puts in, as doppia does.
QLabel* cella(const QString& testo, QWidget* parent, bool grassetto = false, const QString& sfondo = {},
              Qt::TextFormat formato = Qt::PlainText)
{
    auto* l = new QLabel(parent);
    l->setTextFormat(formato);
    l->setText(testo);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(8);
    // The label's own text width is ignored, so the weights share out the row. Otherwise a long
    // text would widen its column in one row and break the alignment with the others, since each
    // row has a separate layout.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setStyleSheet(QStringLiteral("QLabel { border: 1px solid #BDBDBD; margin-right: -1px; margin-bottom: -1px; %1 %2 }")
                         .arg(grassetto ? QStringLiteral("font-weight: bold;") : QString(),
                              sfondo.isEmpty() ? QStringLiteral("background: white;") : QStringLiteral("background: %1;").arg(sfondo)));
    return l;
}

QWidget* riga(QWidget* parent, const QString& nome, int altezza, const QList<std::pair<QWidget*, int>>& celle)
{
    auto* w = new QWidget(parent);
    w->setObjectName(nome);
    w->setFixedHeight(altezza);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (const auto& [c, peso] : celle) {
        // Moving the cells over in list order makes the row's children() run from left to right,
        // the order in which testiRiga returns them.
        c->setParent(w);
        h->addWidget(c, peso);
    }
    return w;
}

QString doppia(const QString& etichetta, const QString& valore)
{
    return QStringLiteral("<div style='color:#757575; font-size:11px'>%1</div><div style='font-weight:bold'>%2</div>")
        .arg(etichetta.toHtmlEscaped(), valore.toHtmlEscaped());
}

// The letter in a circle before or after a team's name.
class NomeSquadra : public QWidget {
public:
    NomeSquadra(const QString& lettera, const QString& nome, bool letteraPrima, QWidget* parent)
        : QWidget(parent)
        , m_lettera(lettera)
        , m_nome(nome)
        , m_prima(letteraPrima)
    {
        setAccessibleName(lettera + QLatin1Char(' ') + nome);
        setToolTip(nome);
    }
    QString testo() const { return m_prima ? m_lettera + QLatin1Char(' ') + m_nome : m_nome + QLatin1Char(' ') + m_lettera; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(0xBD, 0xBD, 0xBD));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // In the 30 pixel row d is 22: team A's circle spans x 6 to 28 and its name starts at d +
        // 14 = 36. For team B the same distances count from the right edge.
        const int d = height() - 8;
        const QRect cerchio(m_prima ? 6 : width() - 6 - d, 4, d, d);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawEllipse(cerchio);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.drawText(cerchio, Qt::AlignCenter, m_lettera);
        const QRect resto = m_prima ? rect().adjusted(d + 14, 0, -6, 0) : rect().adjusted(6, 0, -(d + 14), 0);
        p.drawText(resto, (m_prima ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_nome, Qt::ElideRight, resto.width()));
    }

private:
    QString m_lettera, m_nome;
    bool m_prima;
};

} // namespace

QString TabellaRisultatoFinale::formatOra(const std::optional<QString>& testo)
{
    const QDateTime d = leggiDataOra(testo);
    if (!d.isValid())
        return {};
    return QLocale::c().toString(d.time(), QStringLiteral("HH:mm"));
}

QString TabellaRisultatoFinale::calcDurataIncontro(const std::optional<QString>& inizio, const std::optional<QString>& fine)
{
    const QDateTime a = leggiDataOra(inizio), b = leggiDataOra(fine);
    if (!a.isValid() || !b.isValid() || b < a)
        return {};
    // Whole minutes, seconds dropped: 5759 seconds give 95 minutes, hence "1h 35min". Equal start
    // and end pass the check above and give "0h 0min".
    const qint64 minuti = a.secsTo(b) / 60;
    return QStringLiteral("%1h %2min").arg(minuti / 60).arg(minuti % 60);
}

TabellaRisultatoFinale::TabellaRisultatoFinale(const RisultatoFinaleData& d, bool gs, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tabellaRisultatoFinale"));
    // Decides which team fills the left half: any answer other than "A" puts the visiting team
    // there.
    const bool casaA = d.letteraCasa() == QLatin1String("A");
    const Gara& g = d.gara;
    const QString nomeCasa = g.squadraCasaNome.value_or(QStringLiteral("Casa"));
    const QString nomeOspite = g.squadraOspiteNome.value_or(QStringLiteral("Ospite"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* titolo = cella(gs ? QStringLiteral("RISULTATO FINALE GOLDEN SET") : QStringLiteral("RISULTATO FINALE"), this,
                         true, kLavanda);
    titolo->setObjectName(QStringLiteral("titoloRisultato"));
    titolo->setFixedHeight(32);
    v->addWidget(titolo);
    v->addWidget(riga(this, QStringLiteral("rigaSquadre"), 30,
                      {{new NomeSquadra(QStringLiteral("A"), casaA ? nomeCasa : nomeOspite, true, this), 1},
                       {new NomeSquadra(QStringLiteral("B"), casaA ? nomeOspite : nomeCasa, false, this), 1}}));

    const QString T = QStringLiteral("\"T\"");
    const QString P = QStringLiteral("<div style='font-weight:bold'>P</div><div style='font-size:10px'>punti</div>");
    const QString SET = QStringLiteral("<div style='font-weight:bold'>SET</div><div style='font-size:10px'>minuti</div>");
    // T, S, V and P head the timeouts, substitutions, sets won and points filled in below. Indexes
    // 3, 4 and 5 hold markup, so only these are created as rich text.
    const QStringList intestazioni = {T, QStringLiteral("S"), QStringLiteral("V"), P, SET, P, QStringLiteral("V"),
                                      QStringLiteral("S"), T};
    QList<std::pair<QWidget*, int>> celle;
    for (int i = 0; i < 9; ++i)
        celle.append({cella(intestazioni[i], this, true, kLavanda, i == 3 || i == 4 || i == 5 ? Qt::RichText : Qt::PlainText), kPesi[i]});
    // Tall enough for the two lines of "P"/"punti" and "SET"/"minuti" with their descenders.
    v->addWidget(riga(this, QStringLiteral("rigaIntestazione"), 36, celle));

    // A's and B's value of a pair (home, away).
    auto aB = [casaA](int casa, int ospite) { return casaA ? std::pair{casa, ospite} : std::pair{ospite, casa}; };
    // The number of rows comes from numeroRigheSet, not from the sets at hand, so a set without
    // data still gets its numbered row with blank cells. For the golden set the search is skipped
    // and these rows all stay blank.
    for (int i = 1; i <= d.numeroRigheSet; ++i) {
        std::optional<SetRiepilogo> s;
        if (!gs)
            for (const SetRiepilogo& r : d.sets)
                if (r.numero == i) {
                    // Sets are matched by number, not by position; should a number occur twice,
                    // the first one counts.
                    s = r;
                    break;
                }
        // With lato true this gives A's value, with false B's. For 25 points at home, 20 away and
        // the home team as B, aB returns {20, 25}, so true yields "20".
        auto val = [&](int casa, int ospite, bool lato) {
            if (!s)
                return QString();
            const auto [a, b] = aB(casa, ospite);
            return QString::number(lato ? a : b);
        };
        QStringList testi;
        if (s) {
            testi = {val(s->timeoutCasa, s->timeoutOspite, true), val(s->sostituzioniCasa, s->sostituzioniOspite, true),
                     val(s->vintoCasa, s->vintoOspite, true), val(s->puntiCasa, s->puntiOspite, true)};
        } else {
            testi = {QString(), QString(), QString(), QString()};
        }
        const QString durata = s && s->durataMinuti ? QStringLiteral("( %1 )").arg(*s->durataMinuti) : QStringLiteral("( )");
        const QString mezzo = QStringLiteral("<b>%1</b>&nbsp;&nbsp;<span style='color:#757575'>%2</span>").arg(i).arg(durata);
        QStringList destra;
        if (s)
            destra = {val(s->puntiCasa, s->puntiOspite, false), val(s->vintoCasa, s->vintoOspite, false),
                      val(s->sostituzioniCasa, s->sostituzioniOspite, false), val(s->timeoutCasa, s->timeoutOspite, false)};
        else
            destra = {QString(), QString(), QString(), QString()};
        QList<std::pair<QWidget*, int>> c;
        for (int k = 0; k < 4; ++k)
            c.append({cella(testi[k], this), kPesi[k]});
        c.append({cella(mezzo, this, false, {}, Qt::RichText), kPesi[4]});
        for (int k = 0; k < 4; ++k)
            c.append({cella(destra[k], this), kPesi[5 + k]});
        v->addWidget(riga(this, QStringLiteral("rigaSet%1").arg(i), 28, c));
    }

    // Totals: the match's, or the golden set's own values.
    int to[2] = {0, 0}, so[2] = {0, 0}, vi[2] = {0, 0}, pu[2] = {0, 0};
    std::optional<int> durata;
    auto metti = [&](int* arr, int casa, int ospite) {
        const auto [a, b] = aB(casa, ospite);
        arr[0] = a;
        arr[1] = b;
    };
    if (!gs) {
        metti(to, d.timeoutTotaliCasa, d.timeoutTotaliOspite);
        metti(so, d.sostituzioniTotaliCasa, d.sostituzioniTotaliOspite);
        metti(vi, d.setVintiCasa, d.setVintiOspite);
        metti(pu, d.puntiTotaliCasa, d.puntiTotaliOspite);
        durata = d.durataTotaleMinuti;
    } else if (d.goldenSet) {
        const SetRiepilogo& s = *d.goldenSet;
        metti(to, s.timeoutCasa, s.timeoutOspite);
        metti(so, s.sostituzioniCasa, s.sostituzioniOspite);
        metti(vi, s.vintoCasa, s.vintoOspite);
        metti(pu, s.puntiCasa, s.puntiOspite);
        durata = s.durataMinuti;
    }
    {
        QList<std::pair<QWidget*, int>> c;
        // With 98 points at home, 91 away and the home team as B, pu is {91, 98}: sx ends with 91
        // and dx starts with 98, on either side of the middle cell.
        const int sx[4] = {to[0], so[0], vi[0], pu[0]};
        const int dx[4] = {pu[1], vi[1], so[1], to[1]};
        for (int k = 0; k < 4; ++k)
            c.append({cella(QString::number(sx[k]), this, true), kPesi[k]});
        c.append({cella(doppia(QStringLiteral("Durata incontro"), durata ? QStringLiteral("%1 min").arg(*durata) : QString()),
                        this, false, {}, Qt::RichText),
                  kPesi[4]});
        for (int k = 0; k < 4; ++k)
            c.append({cella(QString::number(dx[k]), this, true), kPesi[5 + k]});
        v->addWidget(riga(this, QStringLiteral("rigaTotali"), 36, c));
    }

    const QString inizio = gs ? QString() : formatOra(g.dataOraInizio);
    const QString fine = gs ? QString() : formatOra(g.dataOraFine);
    const QString totale = gs ? QString() : calcDurataIncontro(g.dataOraInizio, g.dataOraFine);
    v->addWidget(riga(this, QStringLiteral("rigaOrari"), 36,
                      {{cella(doppia(QStringLiteral("Ora inizio incontro"), inizio), this, false, {}, Qt::RichText), 1},
                       {cella(doppia(QStringLiteral("Ora fine incontro"), fine), this, false, {}, Qt::RichText), 1},
                       {cella(doppia(QStringLiteral("Durata totale incontro"), totale), this, false, {}, Qt::RichText), 1}}));

    QString vince;
    auto testoVince = [](const QString& nome, int a, int b) {
        return QStringLiteral("VINCE: ") + nome + QStringLiteral("   ") + QString::number(a) + QLatin1Char('-') + QString::number(b);
    };
    int casa = 0, ospite = 0;
    // The match is decided by sets won, the golden set by its points. Without golden set data
    // valido is false and no winner is named.
    bool valido = !gs || d.goldenSet.has_value();
    if (!gs) {
        casa = d.setVintiCasa;
        ospite = d.setVintiOspite;
    } else if (d.goldenSet) {
        casa = d.goldenSet->puntiCasa;
        ospite = d.goldenSet->puntiOspite;
    }
    // The winner's number comes first: 1 home and 3 away give the visiting team's name and "3-1".
    // A tie leaves the text empty, and the row stays in place.
    if (valido && casa > ospite)
        vince = testoVince(nomeCasa, casa, ospite);
    else if (valido && ospite > casa)
        vince = testoVince(nomeOspite, ospite, casa);
    v->addWidget(riga(this, QStringLiteral("rigaVincente"), 32, {{cella(vince, this, true), 1}}));
}

QStringList TabellaRisultatoFinale::testiRiga(const QString& nomeRiga) const
{
    QStringList out;
    auto* r = findChild<QWidget*>(nomeRiga);
    if (!r)
        return out;
    // Direct children only; the row's layout is among them too and matches neither cast.
    for (QObject* o : r->children()) {
        if (auto* l = qobject_cast<QLabel*>(o)) {
            if (l->textFormat() == Qt::RichText) {
                QTextDocument doc;
                doc.setHtml(l->text());
                // The two blocks written by doppia come back as two lines, such as "Ora fine
                // incontro" and "21:40".
                out << doc.toPlainText().replace(QChar(0x2029), QLatin1Char('\n')).replace(QChar(0xA0), QLatin1Char(' '));
            } else {
                out << l->text();
            }
        } else if (auto* n = dynamic_cast<NomeSquadra*>(o)) {
            out << n->testo();
        }
    }
    return out;
}
