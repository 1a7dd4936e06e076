// The signature value: points recorded by the pad -> SVG document -> data URL -> stored in the
// match row -> drawn again on screen and in the scoresheet PDF read back.

#include "engine_fixture.h"

#include "core/documents/gara_json_export.h"
#include "core/utils/signature_utils.h"
#include "features/firme/firme_operazioni.h"
#include "features/utility/referto_pdf_generator/referto_pdf_generator.h"
#include "widgets/signature_pad.h"

#include <poppler-qt6.h>
#include <qcorotask.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

using Tipo = PuntoFirma::Tipo;
// Checks each stage a handwritten signature goes through, first alone and then in one full round.
// Points become SVG text that is compared number by number, the data URL is painted and its pixels
// are searched for ink, and the pad is fed mouse events to see which points it records. The last
// test joins the stages: it saves a signature in a match and compares the PDF made before with the
// one made after. The declaration here lets lists of points travel through the data columns of the
// tests.
Q_DECLARE_METATYPE(QList<PuntoFirma>)

namespace {

// A tap is the first or last point of a stroke, a move a point in between. Two taps in a row
// separate two strokes.
PuntoFirma tap(double x, double y)
{
    return {QPointF(x, y), Tipo::tap};
}
PuntoFirma mv(double x, double y)
{
    return {QPointF(x, y), Tipo::move};
}

// Gives the drawing commands of the paths in document order, and an empty list when nothing was
// drawn. The space before d= in the pattern keeps it from matching inside a longer attribute name.
QStringList percorsi(const QString& svg)
{
    static const QRegularExpression re(QStringLiteral(" d=\"([^\"]*)\""));
    QStringList out;
    auto it = re.globalMatch(svg);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// The pattern accepts whole numbers only, so a size written with a fraction does not match and
// comes back as an invalid QSize, which fails the comparison.
QSize dimensione(const QString& svg)
{
    static const QRegularExpression re(QStringLiteral("<svg [^>]*width=\"(\\d+)\" height=\"(\\d+)\""));
    const auto m = re.match(svg);
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

// Takes what follows the first comma, so a value without a comma decodes to an empty string.
QString decodifica(const QString& dataUrl)
{
    return QString::fromUtf8(QByteArray::fromBase64(dataUrl.section(QLatin1Char(','), 1).toLatin1()));
}

// Pixels that differ between two renderings inside a rectangle given in millimetres.
int diversi(const QImage& a, const QImage& b, const QRectF& mm, double dpi)
{
    // Pixels per millimetre: at 100 dpi this is about 3.94, so the signature box at 140, 252 mm
    // measuring 45 x 10 becomes 177 x 39 pixels from 551, 992. Both images must have the same
    // size, which the caller checks first.
    const double k = dpi / 25.4;
    const QRect r(qRound(mm.x() * k), qRound(mm.y() * k), qRound(mm.width() * k), qRound(mm.height() * k));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++n;
    return n;
}

// Builds the scoresheet of the fixture's match as it is stored now, so two calls around a change
// show its effect. A failure is logged and gives an empty array, which callers must check before
// loading it.
QByteArray pdf(EngineFixture& f)
{
    ProviderScope& scope = *f.scope;
    std::optional<EsitoDi<QByteArray>> out;
    auto task = generateRefertoPdf([&scope](qint64 g) { return esportaGaraJson(scope, g); }, EngineFixture::kGaraId, false);
    // waitFor blocks until the coroutine has finished while events go on being handled. The lambda
    // is called inside the same expression, which keeps it and its references alive for as long as
    // the coroutine runs.
    QCoro::waitFor([&]() -> QCoro::Task<void> { out.emplace(co_await std::move(task)); }());
    if (!out || !out->isFatto()) {
        qWarning() << (out ? out->testo() : QStringLiteral("nessun esito"));
        return {};
    }
    return out->valore();
}

} // namespace

class TestFirmaFormato : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The drawing is moved so that its box starts at 10, 10, and 10 units of margin are added on
    // each side. A lone point therefore gives 20 x 20, and no path since there is no stroke.
    void documento_data()
    {
        QTest::addColumn<QList<PuntoFirma>>("punti");
        QTest::addColumn<QSize>("atteso");
        QTest::addColumn<QStringList>("paths");

        QTest::newRow("un punto") << QList<PuntoFirma>{tap(40, 40)} << QSize(20, 20) << QStringList();
        QTest::newRow("un clic") << QList<PuntoFirma>{tap(40, 40), tap(40, 40)} << QSize(20, 20) << QStringList();
        // The box starts at 20, 30, so the points move to 10 10, 14 12 and 20 10; the size is 10 +
        // 20 by 2 + 20. Each curve bends at a recorded point and ends halfway to the next: 12 11
        // lies between the first two and 17 11 between the last two. A straight line closes the
        // stroke.
        QTest::newRow("esempio") << QList<PuntoFirma>{tap(20, 30), mv(24, 32), tap(30, 30)} << QSize(30, 22)
                                 << QStringList{QStringLiteral("M 10 10 Q 10 10 12 11 Q 14 12 17 11 L 20 10")};
        // The third and fourth points are both taps, so a second path begins. Both strokes share
        // one box, from 10, 10 to 70, 60, hence 80 x 70.
        QTest::newRow("due tratti") << QList<PuntoFirma>{tap(10, 10), mv(20, 20), tap(30, 10), tap(50, 50), mv(60, 60),
                                                         tap(70, 50)}
                                    << QSize(80, 70)
                                    << QStringList{QStringLiteral("M 10 10 Q 10 10 15 15 Q 20 20 25 15 L 30 10"),
                                                   QStringLiteral("M 50 50 Q 50 50 55 55 Q 60 60 65 55 L 70 50")};
        // Out of the pad and back: the first point after the return is a tap, but a move precedes
        // it, so the stroke goes on with a straight join.
        QTest::newRow("esce e rientra") << QList<PuntoFirma>{tap(10, 10), mv(20, 10), tap(40, 10), mv(50, 10), tap(60, 10)}
                                        << QSize(70, 20)
                                        << QStringList{QStringLiteral(
                                               "M 10 10 Q 10 10 15 10 Q 20 10 30 10 Q 40 10 45 10 Q 50 10 55 10 L 60 10")};
        // Half a pixel rounds away from zero.
        QTest::newRow("arrotondamento") << QList<PuntoFirma>{tap(0, 0), tap(5, 1), mv(6, 2), tap(7, 3)} << QSize(27, 23)
                                        << QStringList{QStringLiteral("M 15 11 Q 15 11 16 12 Q 16 12 17 13 L 17 13")};
    }
    void documento()
    {
        QFETCH(QList<PuntoFirma>, punti);
        QFETCH(QSize, atteso);
        QFETCH(QStringList, paths);
        const auto svg = SignatureUtils::signatureToSvg(punti);
        QVERIFY(svg);
        QCOMPARE(dimensione(*svg), atteso);
        QCOMPARE(percorsi(*svg), paths);
        QVERIFY(!svg->contains(QLatin1Char('\n')));
        // The heading is compared literally, because the stored value is text that is also sent to
        // the server, and a harmless looking change of spacing or attributes would alter it.
        QVERIFY(svg->startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><!DOCTYPE svg "
                                               "PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/"
                                               "svg11.dtd\"><svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"")));
        QVERIFY(svg->endsWith(QStringLiteral("</svg>")));
        for (int i = 0; i < paths.size(); ++i)
            QVERIFY(svg->contains(QStringLiteral("<path stroke-linejoin=\"round\" stroke-linecap=\"round\" stroke-width=\"3\" "
                                                 "stroke=\"rgb(102, 102, 102)\" fill=\"none\" d=\"")
                                  + paths[i] + QStringLiteral("\"/>")));
    }

    void nessunPunto()
    {
        // With no points there is no box to measure, so no document is made. Points whose
        // coordinate is not a number count as none.
        QVERIFY(!SignatureUtils::signatureToSvg({}));
        QVERIFY(!SignatureUtils::signatureToSvg({tap(qQNaN(), 3), mv(qQNaN(), 4)}));
    }

    void scala_data()
    {
        QTest::addColumn<double>("larghezza");
        QTest::addColumn<double>("altezza");
        QTest::addColumn<QSize>("atteso");
        QTest::addColumn<QString>("primo");
        // 2380 x 100 points (+ margins 2400 x 120): scale 0.5; the box's corner maps to (5, 5).
        QTest::newRow("largo") << 2380.0 << 100.0 << QSize(1200, 60) << QStringLiteral("M 5 5");
        // 1180 + 20 is exactly the largest width, 1200, so nothing is scaled and the corner stays
        // at 10 10.
        QTest::newRow("esatto") << 1180.0 << 330.0 << QSize(1200, 350) << QStringLiteral("M 10 10");
        // One unit more gives 1201 x 350 and a scale of 1200/1201: the height becomes 349.7 and is
        // written 349, while the corner, 9.99, is rounded to 10. Sizes are cut, coordinates
        // rounded.
        QTest::newRow("uno di troppo") << 1181.0 << 330.0 << QSize(1200, 349) << QStringLiteral("M 10 10");
        // A scaled width of 599.9 is written 599.
        QTest::newRow("troncato") << 5979.0 << 680.0 << QSize(1200, 140) << QStringLiteral("M 2 2");
    }
    void scala()
    {
        QFETCH(double, larghezza);
        QFETCH(double, altezza);
        QFETCH(QSize, atteso);
        QFETCH(QString, primo);
        // The first and last points are opposite corners of the box, so its sides are exactly the
        // two values of the row; the move in the middle is there to make a path.
        const auto svg = SignatureUtils::signatureToSvg({tap(100, 100), mv(100 + larghezza / 2, 100), tap(100 + larghezza, 100 + altezza)});
        QVERIFY(svg);
        QCOMPARE(dimensione(*svg), atteso);
        // The space added after the expected start prevents "M 5 5" from also accepting "M 5 50".
        // value(0) gives an empty string when no path exists, so the check fails instead of
        // reading outside the list.
        QVERIFY2(percorsi(*svg).value(0).startsWith(primo + QLatin1Char(' ')), qPrintable(percorsi(*svg).value(0)));
    }

    void troncamentoDimensione()
    {
        // Width 1199.8 * (350/...) etc.: any fraction is dropped, never rounded up.
        const auto svg = SignatureUtils::signatureToSvg({tap(0, 0), tap(579.9, 10)});
        // 579.9 plus the margins makes 599.9, below the width limit, so no scaling is involved and
        // just the cut to 599 is seen.
        QVERIFY(svg);
        QCOMPARE(dimensione(*svg).width(), 599);
    }

    // Any text that is not empty counts as a signature, except for the first referee, where 9
    // characters are still too few and 10 are enough.
    void presenza()
    {
        QVERIFY(!SignatureUtils::presente(std::nullopt));
        QVERIFY(!SignatureUtils::presente(QString()));
        QVERIFY(SignatureUtils::presente(QStringLiteral("x")));
        QVERIFY(SignatureUtils::presente(QStringLiteral("123456789")));
        QVERIFY(!SignatureUtils::primoArbitroPresente(QStringLiteral("123456789")));
        QVERIFY(SignatureUtils::primoArbitroPresente(QStringLiteral("1234567890")));
    }

    void mostraValore_data()
    {
        QTest::addColumn<QString>("valore");
        QTest::addColumn<bool>("disegnato");
        // A small real PNG made in memory, since a stored signature may also be a bitmap. The rows
        // after the two good ones each break one thing: the comma, the prefix, the base64 text,
        // the content.
        QImage png(8, 8, QImage::Format_ARGB32);
        png.fill(Qt::red);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        png.save(&buf, "PNG");
        const QString svg = SignatureUtils::svgToDataUrl(*SignatureUtils::signatureToSvg({tap(10, 10), mv(30, 20), tap(60, 10)}));
        QTest::newRow("svg") << svg << true;
        QTest::newRow("png") << (QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64())) << true;
        QTest::newRow("senza virgola") << QStringLiteral("data:image/svg+xml;base64") << false;
        QTest::newRow("altro prefisso") << QStringLiteral("firma") << false;
        QTest::newRow("non base64") << QStringLiteral("data:image/svg+xml;base64,@@@") << false;
        QTest::newRow("non svg") << (QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(QByteArray("ciao").toBase64()))
                                 << false;
    }
    // Three answers must agree for each value: what disegna() returns, what decodificabile() says
    // without painting, and whether the white image really received ink.
    void mostraValore()
    {
        QFETCH(QString, valore);
        QFETCH(bool, disegnato);
        QImage img(120, 50, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QCOMPARE(SignatureUtils::disegna(p, QRectF(0, 0, 120, 50), valore), disegnato);
        // The painter is closed before the pixels are read, so that everything drawn has reached
        // the image.
        p.end();
        QCOMPARE(SignatureUtils::decodificabile(valore), disegnato);
        bool inchiostro = false;
        for (int y = 0; y < img.height() && !inchiostro; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                    inchiostro = true;
                    break;
                }
        QCOMPARE(inchiostro, disegnato);
    }

    // The pad records press, moves and release as the conversion expects; leaving it and coming
    // back records a tap for the first point inside again.
    void pad()
    {
        SignaturePad pad;
        pad.resize(300, 200);
        pad.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pad));
        QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(20, 30));
        // The events are built by hand so that the left button is reported as held during the
        // movement, as in a real stroke.
        QMouseEvent m1(QEvent::MouseMove, QPointF(24, 32), pad.mapToGlobal(QPointF(24, 32)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&pad, &m1);
        // The pad is 300 wide, so x = 400 lies outside and leaves no point. The next movement,
        // back at 50, 40, is then expected as a tap although the button was never released.
        QMouseEvent fuori(QEvent::MouseMove, QPointF(400, 32), pad.mapToGlobal(QPointF(400, 32)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&pad, &fuori);
        QMouseEvent dentro(QEvent::MouseMove, QPointF(50, 40), pad.mapToGlobal(QPointF(50, 40)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&pad, &dentro);
        QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(30, 30));
        const QList<PuntoFirma> attesi{tap(20, 30), mv(24, 32), tap(50, 40), tap(30, 30)};
        QCOMPARE(pad.punti(), attesi);
        pad.clear();
        QVERIFY(pad.isEmpty());
    }

    // Strokes drawn on the pad, stored for the first referee through the signature write, read
    // back from the match row and drawn by the scoresheet PDF where the first referee signs.
    void giroCompletoNelPdf()
    {
        EngineFixture f;
        QVERIFY(f.crea());
        // The reference PDF is made before the signature is saved; afterwards the same match could
        // no longer give an unsigned one.
        const QByteArray senza = pdf(f);
        QVERIFY(!senza.isEmpty());

        SignaturePad pad;
        pad.resize(400, 150);
        // The points are added directly, without mouse events, so the pad need not be shown here.
        for (const PuntoFirma& p : {tap(20, 100), mv(80, 20), mv(160, 120), mv(240, 30), tap(360, 90)})
            pad.aggiungi(p);
        const QString valore = SignatureUtils::svgToDataUrl(*SignatureUtils::signatureToSvg(pad.punti()));
        QVERIFY(FirmeOperazioni::salvaFirma(*f.scope, f.gara(), QStringLiteral("FirmaPrimoArbitro"), valore).isFatto());
        QCOMPARE(f.gara().firmaPrimoArbitro, std::optional<QString>(valore));
        // From 20 to 360 across and from 20 to 120 down, plus 20 of margins: 360 x 120, with no
        // scaling.
        QCOMPARE(dimensione(decodifica(valore)), QSize(360, 120));

        const QByteArray con = pdf(f);
        QVERIFY(!con.isEmpty());
        auto a = Poppler::Document::loadFromData(senza);
        auto b = Poppler::Document::loadFromData(con);
        QVERIFY(a && b);
        const double dpi = 100;
        const QImage ia = a->page(0)->renderToImage(dpi, dpi);
        const QImage ib = b->page(0)->renderToImage(dpi, dpi);
        // The pixel comparison below reads the same positions in both images, so it makes sense
        // only when the pages are equally large.
        QCOMPARE(ia.size(), ib.size());
        // The first referee's signature box of the approval (from 140 mm across, around 256 mm down).
        QVERIFY2(diversi(ia, ib, QRectF(140, 252, 45, 10), dpi) > 20, "firma non disegnata nel PDF");
        // And nothing else moved.
        QCOMPARE(diversi(ia, ib, QRectF(0, 0, 370, 240), dpi), 0);
    }
};

QTEST_MAIN(TestFirmaFormato)
#include "test_firma_formato.moc"
