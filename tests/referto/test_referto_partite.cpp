// Scoresheets of matches played through the real match engine, with real-length names, read back
// with poppler: over every page no text crosses a border of the form's cells, no two texts
// overlap, nothing leaves the page; the sanctions and observations that the sheet cannot hold are
// all on the continuation pages; and the replay of the set boxes agrees with the scores after a
// score correction, a penalty point carried into the next set and a deciding set lost 6-15 by the
// team that started on the left.

#include "features/utility/referto_pdf_generator/referto_disegno.h"
#include "features/utility/referto_pdf_generator/referto_pdf_generator.h"
#include "features/utility/referto_pdf_generator/referto_segni.h"
#include "partita_motore.h"
#include "referto/referto_fixture.h"
#include "referto/referto_lettura.h"

#include <poppler-qt6.h>

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include <memory>
#include <optional>

using namespace partitamotore;
using namespace refertofix;

namespace {

// The part of a word's box that its letters fill: the box reaches the font's full ascent and
// descent, which neighbouring lines of small text share by design.
QRectF nucleo(const QRectF& r)
{
    return r.adjusted(0.12, r.height() * 0.28, -0.12, -r.height() * 0.22);
}

// A border of the form's cells that no text may cross: vertical (x from y1 to y2) or horizontal.
struct Bordo {
    bool verticale;
    double pos;
    double da;
    double a;
};

void rettangolo(QList<Bordo>& b, double x, double y, double w, double h)
{
    b << Bordo{ true, x, y, y + h } << Bordo{ true, x + w, y, y + h } << Bordo{ false, y, x, x + w }
      << Bordo{ false, y + h, x, x + w };
}

// The cell borders of a scoresheet page (main or golden-set sheet). When the sanctions go on
// in the continuation, their last row is one cell holding the note.
QList<Bordo> bordiFoglio(bool notaSanzioni)
{
    QList<Bordo> b;
    rettangolo(b, 5, 13, 188, 22);      // page header
    rettangolo(b, 196, 13, 168, 22);    // version box
    for (const auto& o : referto::kBoxSet) {
        const double x0 = o.x0;
        const double y0 = o.y0;
        rettangolo(b, x0, y0, 162, 52);
        b << Bordo{ false, y0 + 7, x0, x0 + 162 };
        // Header cells: start time, left team (up to its letter circle), points, libero, right
        // team's circles, right team, end time.
        for (const double X : { 18.0, 45.5, 54.0, 63.0, 81.0, 117.0, 135.0, 144.0 })
            b << Bordo{ true, x0 + X, y0, y0 + 7 };
        // Position columns, points and libero columns down the box.
        for (const double X : { 9.0, 18.0, 27.0, 36.0, 45.0, 54.0, 63.0, 81.0, 90.0, 99.0, 108.0, 117.0, 126.0, 135.0, 144.0 })
            b << Bordo{ true, x0 + X, y0 + 7, y0 + 52 };
        if (o.box == 5) {
            rettangolo(b, 202, y0, 81, 52);
            for (const double x : { 238.0, 256.0, 265.0 })
                b << Bordo{ true, x, y0, y0 + 52 };
            for (const double x : { 211.0, 220.0, 229.0, 247.0 })
                b << Bordo{ true, x, y0 + 7, y0 + 52 };
            b << Bordo{ false, y0 + 7, 202, 283 };
        }
    }
    // Team lists.
    rettangolo(b, 286, 148, 78, 138);
    for (const double y : { 155.0, 160.0, 235.0, 240.0, 265.0, 270.0, 278.0 })
        b << Bordo{ false, y, 286, 364 };
    // The column lines stop at the "LIBERO" band (from 220.94 to 225.63 with a libero).
    for (const double x : { 292.0, 325.0, 331.0 })
        b << Bordo{ true, x, 155, 220.9 } << Bordo{ true, x, 225.7, 235 };
    for (const double x : { 322.0, 328.0 })
        b << Bordo{ true, x, 240, 265 };
    b << Bordo{ true, 325, 270, 286 };
    // Sanctions.
    rettangolo(b, 5, 203, 53, 83);
    for (const double y : { 210.5, 218.0, 278.0 })
        b << Bordo{ false, y, 5, 58 };
    for (const double x : { 12.0, 19.0, 26.0, 33.0, 40.0, 47.0 })
        b << Bordo{ true, x, 218, notaSanzioni ? 273 : 278 };
    // Observations and approval.
    rettangolo(b, 61, 203, 120, 40);
    rettangolo(b, 61, 246, 120, 40);
    for (const double x : { 68.0, 117.0, 144.0 })
        b << Bordo{ true, x, 256, 271 };
    for (const double y : { 256.0, 261.0, 266.0, 271.0 })
        b << Bordo{ false, y, 61, 181 };
    // Result box: the names stop at the letter circles.
    rettangolo(b, 184, 203, 62, 83);
    b << Bordo{ true, 209.25, 211.25, 218.25 } << Bordo{ true, 220.25, 211.25, 218.25 };
    for (const double y : { 218.5, 226.0, 271.0, 278.5 })
        b << Bordo{ false, y, 184, 246 };
    for (const double x : { 206.0, 224.0 })
        b << Bordo{ true, x, 218.5, 278.5 };
    for (const double x : { 189.5, 195.0, 200.5, 229.5, 235.0, 240.5 })
        b << Bordo{ true, x, 226, 271 };
    rettangolo(b, 249, 203, 34, 83);
    return b;
}

// The borders of a continuation page: its two columns.
QList<Bordo> bordiSeguito()
{
    QList<Bordo> b;
    rettangolo(b, 5, 13, 188, 22);
    rettangolo(b, 196, 13, 168, 22);
    b << Bordo{ true, 5, 48, 292 } << Bordo{ true, 182, 48, 292 } << Bordo{ true, 188, 48, 292 }
      << Bordo{ true, 364, 48, 292 };
    for (int c = 1; c < 7; ++c)
        b << Bordo{ true, 5 + 177.0 / 7 * c, 55, 292 };
    return b;
}

bool attraversa(const QRectF& r, const Bordo& b)
{
    if (b.verticale)
        return r.left() < b.pos && r.right() > b.pos && r.bottom() > b.da && r.top() < b.a;
    return r.top() < b.pos && r.bottom() > b.pos && r.right() > b.da && r.left() < b.a;
}

// Every fault of a page's geometry, as readable lines.
QStringList difetti(const QList<Parola>& w, const QList<Bordo>& bordi)
{
    QStringList out;
    const auto dove = [](const Parola& p) {
        return QStringLiteral("\"%1\" (%2, %3)").arg(p.testo).arg(p.mm.x(), 0, 'f', 1).arg(p.mm.y(), 0, 'f', 1);
    };
    for (qsizetype i = 0; i < w.size(); ++i) {
        const QRectF a = nucleo(w[i].mm);
        if (w[i].mm.left() < 0 || w[i].mm.right() > 370 || w[i].mm.top() < 0 || w[i].mm.bottom() > 300)
            out << QStringLiteral("fuori pagina: ") + dove(w[i]);
        for (const Bordo& b : bordi)
            if (attraversa(a, b))
                out << QStringLiteral("attraversa %1 %2: ").arg(b.verticale ? "x" : "y").arg(b.pos) + dove(w[i]);
        for (qsizetype j = i + 1; j < w.size(); ++j)
            if (a.intersects(nucleo(w[j].mm)))
                out << QStringLiteral("sovrapposte: ") + dove(w[i]) + QStringLiteral(" e ") + dove(w[j]);
    }
    return out;
}

// The text inside a region of a page, its lines joined by blanks.
QString testoIn(Poppler::Page& pagina, const QRectF& mm)
{
    QString t = pagina.text(QRectF(mm.x() * kMm, mm.y() * kMm, mm.width() * kMm, mm.height() * kMm));
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    return t.simplified();
}

Partita gioca(bool golden)
{
    EngineFixture f;
    Partita p = golden ? partitaConGoldenSet(f) : partitaLunga(f);
    return p;
}

// The struck numbers of a points column whose strokes start at `base`, from the strike-out lines.
QList<int> barrati(const QList<Segno>& segni, Segno::Cosa cosa, double base, double y0)
{
    QList<int> out;
    for (int k = 1; k <= 48; ++k) {
        const double x = base + 2.0 * ((k - 1) / 12) + 0.75;
        const double y = y0 + 8.75 + 2.5 * ((k - 1) % 12);
        for (const Segno& s : segni) {
            if (s.cosa == cosa && qAbs(s.x - x) < 0.01 && y >= s.y - 0.01 && y <= s.y2 + 0.01) {
                out << k;
                break;
            }
        }
    }
    return out;
}

QList<int> intervallo(int da, int a)
{
    QList<int> out;
    for (int k = da; k <= a; ++k)
        out << k;
    return out;
}

} // namespace

class TestRefertoPartite : public QObject {
    Q_OBJECT

    Partita m_lunga;
    Partita m_golden;

private slots:
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8());
        m_lunga = gioca(false);
        m_golden = gioca(true);
        QVERIFY2(m_lunga.errori.isEmpty(), qPrintable(m_lunga.errori.join(QLatin1Char('\n'))));
        QVERIFY2(m_golden.errori.isEmpty(), qPrintable(m_golden.errori.join(QLatin1Char('\n'))));
        QVERIFY(!m_lunga.gara.isEmpty());
        QVERIFY(!m_golden.gara.isEmpty());
        // The script played what it means to.
        QCOMPARE(m_lunga.gara.value("Set").toArray().size(), 5);
        QCOMPARE(m_lunga.gara.value("SquadraCasaPunti").toInt(), 3);
        QVERIFY(m_lunga.sanzioni > referto::kRigheSanzioni);
        const QJsonArray setGolden = m_golden.gara.value("Set").toArray();
        QCOMPARE(setGolden.size(), 4);
        QCOMPARE(setGolden.last().toObject().value("SetGoldenSet").toBool(), true);
        QCOMPARE(setGolden.last().toObject().value("Stato").toInt(), 2);
        // A team exchanges its libero more often in a set than the column has rows.
        int piuScambi = 0;
        for (const QJsonValue& s : m_lunga.gara.value("Set").toArray()) {
            int casa = 0;
            for (const QJsonValue& e : s.toObject().value("Scout").toArray())
                casa += e.toObject().value("AzioneTipo").toString() == QLatin1String("LO")
                        && e.toObject().value("Squadra").toString() == QLatin1String("C");
            piuScambi = std::max(piuScambi, casa);
        }
        QVERIFY2(piuScambi > 18, qPrintable(QString::number(piuScambi)));
    }

    void geometria_data()
    {
        QTest::addColumn<QJsonObject>("gara");
        QTest::newRow("cinque set") << m_lunga.gara;
        QTest::newRow("golden set") << m_golden.gara;
        // Written by hand: 48 libero entries per team and set, more than any match gives.
        QTest::newRow("scambi a decine") << refertofix::garaLunga();
    }

    void geometria()
    {
        QFETCH(QJsonObject, gara);
        const QByteArray pdf = genera(gara);
        // ORVENTO_REFERTO_DUMP=<folder> keeps each sheet (and its match document) for looking at.
        if (!qEnvironmentVariableIsEmpty("ORVENTO_REFERTO_DUMP")) {
            QFile f(qEnvironmentVariable("ORVENTO_REFERTO_DUMP") + QLatin1Char('/') + QTest::currentDataTag() + ".pdf");
            if (f.open(QIODevice::WriteOnly))
                f.write(pdf);
            QFile j(f.fileName() + ".json");
            if (j.open(QIODevice::WriteOnly))
                j.write(QJsonDocument(gara).toJson());
        }
        auto doc = apri(pdf);
        QStringList tutti;
        for (int i = 0; i < doc->numPages(); ++i) {
            std::unique_ptr<Poppler::Page> pagina(doc->page(i));
            const QString testo = pagina->text(QRectF());
            const bool seguito = testo.contains(QStringLiteral("SEGUITO DEL REFERTO"));
            const bool allegato = testo.contains(QStringLiteral("ELENCO GIOCATORI ALLEGATO"));
            const bool nota = testoIn(*pagina, QRectF(5, 273, 53, 5)).contains(referto::testoSegue());
            const QList<Bordo> bordi = seguito ? bordiSeguito() : allegato ? QList<Bordo>{} : bordiFoglio(nota);
            for (const QString& d : difetti(parole(*pagina), bordi))
                tutti << QStringLiteral("pagina %1: ").arg(i + 1) + d;
        }
        QVERIFY2(tutti.isEmpty(), qPrintable(tutti.mid(0, 40).join(QLatin1Char('\n'))));
    }

    void seguitoCompleto()
    {
        auto doc = apri(genera(m_lunga.gara));
        QVERIFY(doc->numPages() >= 2);
        std::unique_ptr<Poppler::Page> foglio(doc->page(0));
        std::unique_ptr<Poppler::Page> seguito(doc->page(1));
        QVERIFY(seguito->text(QRectF()).contains(QStringLiteral("SEGUITO DEL REFERTO")));
        const QString nota = referto::testoSegue();

        // Sanctions: the sheet's rows (the last one is the note) plus the continuation's rows
        // hold every sanction of the match, each with its score.
        const auto righePunteggio = [](Poppler::Page& p, double x1, double x2, double y1, double y2) {
            int n = 0;
            for (const Parola& w : parole(p)) {
                const QPointF c = w.mm.center();
                if (c.x() > x1 && c.x() < x2 && c.y() > y1 && c.y() < y2
                    && QRegularExpression(QStringLiteral("^\\d+:\\d+$")).match(w.testo).hasMatch())
                    ++n;
            }
            return n;
        };
        const int sulFoglio = righePunteggio(*foglio, 47, 58, 218, 278);
        QCOMPARE(sulFoglio, referto::kRigheSanzioni - 1);
        QVERIFY(testoIn(*foglio, QRectF(5, 273, 53, 5)).contains(nota));
        int nelSeguito = 0;
        for (int i = 1; i < doc->numPages(); ++i) {
            std::unique_ptr<Poppler::Page> p(doc->page(i));
            nelSeguito += righePunteggio(*p, 5 + 177.0 / 7 * 6, 182, 62, 292);
        }
        QCOMPARE(sulFoglio + nelSeguito, m_lunga.sanzioni);

        // Observations: every one reads whole in the box and its continuation, in order.
        QString box = testoIn(*foglio, QRectF(61, 208, 120, 35));
        QVERIFY(box.contains(nota));
        box.remove(nota);
        QString tutto = box.simplified() + QLatin1Char(' ') + testoIn(*seguito, QRectF(188, 55, 176, 240));
        for (int i = 0; i < m_lunga.osservazioni; ++i) {
            const QString t = testoLungo(i).simplified();
            const qsizetype dove = tutto.indexOf(t);
            QVERIFY2(dove >= 0, qPrintable(t));
            tutto = tutto.mid(dove + t.size());
        }
    }

    void turniDopoCorrezioni()
    {
        // In every finished set each team's turn scores never exceed its final score (a score
        // annulled by a correction is rewritten) and each final score is circled once.
        const RefertoGara g = RefertoGara::daJson(m_lunga.gara);
        QVERIFY(m_lunga.setCorretto > 0);
        for (int i = 0; i < g.sets.size(); ++i) {
            const RefertoSet& s = g.sets.at(i);
            const LatiSet l = referto::latiSet(g, i);
            const QList<Segno> segni = referto::segniTurniServizio(s, l);
            int cerchi = 0;
            for (qsizetype k = 0; k < segni.size(); ++k) {
                const Segno& m = segni.at(k);
                if (m.cosa == Segno::Cosa::TurnoCerchio) {
                    ++cerchi;
                    const Segno& prima = segni.at(k - 1);
                    QCOMPARE(prima.cosa, Segno::Cosa::TurnoPunteggio);
                    const int valore = prima.testo.toInt();
                    QVERIFY2(valore == s.puntiCasa || valore == s.puntiOspite, qPrintable(prima.testo));
                }
                if (m.cosa == Segno::Cosa::TurnoPunteggio)
                    QVERIFY2(m.testo.toInt() <= std::max(s.puntiCasa, s.puntiOspite),
                             qPrintable(QStringLiteral("set %1: %2").arg(i + 1).arg(m.testo)));
            }
            QCOMPARE(cerchi, 2);
        }
        // The set with the correction: the corrected team's last written score is its final.
        const RefertoSet& corretto = g.sets.at(m_lunga.setCorretto - 1);
        const LatiSet l = referto::latiSet(g, m_lunga.setCorretto - 1);
        QStringList cerchiati;
        const QList<Segno> segni = referto::segniTurniServizio(corretto, l);
        for (qsizetype k = 1; k < segni.size(); ++k)
            if (segni.at(k).cosa == Segno::Cosa::TurnoCerchio)
                cerchiati << segni.at(k - 1).testo;
        cerchiati.sort();
        QStringList finali{ QString::number(corretto.puntiCasa), QString::number(corretto.puntiOspite) };
        finali.sort();
        QCOMPARE(cerchiati, finali);
    }

    void penalitaRiportata()
    {
        // The penalty point given while set 3's end was pending is the first point of set 4:
        // circled there, and nothing is circled beyond set 3's score.
        const RefertoGara g = RefertoGara::daJson(m_lunga.gara);
        const int i = m_lunga.setConRiporto - 1;
        QVERIFY(i >= 0);
        const RefertoSet& prima = g.sets.at(i);
        const RefertoSet& dopo = g.sets.at(i + 1);
        const LatiSet lp = referto::latiSet(g, i);
        const LatiSet ld = referto::latiSet(g, i + 1);
        const auto cerchi = [](const QList<Segno>& segni, const LatiSet& l, const QString& lettera) {
            QList<int> out;
            const double base = l.x0 + (lettera == l.destra ? 135.5 : 54.5);
            for (const Segno& s : segni)
                if (s.cosa == Segno::Cosa::Penalita && s.x >= base - 0.01 && s.x < base + 8)
                    out << 12 * qRound((s.x - base) / 2) + qRound((s.y - l.y0 - 7.25) / 2.5) + 1;
            return out;
        };
        const QString casa = g.letteraCasa();
        const QList<int> inPrima = cerchi(referto::segniSet(g, i), lp, casa);
        for (const int n : inPrima)
            QVERIFY2(n <= prima.puntiCasa, qPrintable(QString::number(n)));
        QVERIFY(dopo.puntiCasa >= 1);
        QVERIFY(cerchi(referto::segniSet(g, i + 1), ld, casa).contains(1));
    }

    void decisivoPersoSottoIlCambio()
    {
        // The away team starts the deciding set on the left and loses 6-15, the change of courts
        // at 8-3: every number beyond its 6 is struck out in box 5 (which holds 1 to 8) and in
        // the court-change section; the section's 1 to 3 were scored on the other side.
        const RefertoGara g = RefertoGara::daJson(m_lunga.gara);
        const int i = 4;
        const RefertoSet& s = g.sets.at(i);
        const LatiSet l = referto::latiSet(g, i);
        QVERIFY(l.split);
        QCOMPARE(l.sinistra, g.letteraOspite());
        QCOMPARE(s.puntiOspite, 6);
        QCOMPARE(s.puntiCasa, 15);
        QCOMPARE(l.punteggioCambio, 3);
        const QList<Segno> segni = referto::segniSet(g, i);
        const int G = g.cambioCampoUltimoSet;
        QCOMPARE(barrati(segni, Segno::Cosa::PuntiOltre, l.x0 + 54.8, l.y0), intervallo(7, G));
        QCOMPARE(barrati(segni, Segno::Cosa::PuntiOltre, 256.8, l.y0), intervallo(7, 48));
        QCOMPARE(barrati(segni, Segno::Cosa::PuntiAltroCampo, 256.8, l.y0), intervallo(1, 3));
        QCOMPARE(barrati(segni, Segno::Cosa::PuntiOltre, l.x0 + 135.8, l.y0), intervallo(16, 48));
    }
};

QTEST_MAIN(TestRefertoPartite)
#include "test_referto_partite.moc"
