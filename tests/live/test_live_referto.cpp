// The live screen's "REFERTO PDF" button with the application's presenter: the match played so far
// is exported, drawn and handed to the viewer as a PDF file that names both teams.

#include "engine_fixture.h"

#include "features/auth/url_launcher.h"
#include "features/referee/referee_presenter.h"
#include "features/referee/referee_screen.h"
#include "features/referee/referee_widgets.h"
#include "providers/config_provider.h"
#include "router/app_router.h"

#include <poppler-qt6.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Keeps every URL it is handed and reports success, so no viewer starts and the path of the
// finished file can be read back from aperti.
class FakeLauncher : public UrlLauncher {
public:
    QList<QUrl> aperti;
    bool openUrl(const QUrl& url) override
    {
        aperti << url;
        return true;
    }
};

} // namespace

class TestLiveReferto : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8()); }

    void bottoneProduceIlPdf()
    {
        QTemporaryDir tmp;
        const QByteArray vecchioTmp = qgetenv("TMPDIR");
        // On Unix, Qt takes its temporary path from TMPDIR, so temporary files asked of Qt from
        // here on land in tmp, which removes itself when the method ends.
        qputenv("TMPDIR", tmp.path().toUtf8());

        EngineFixture f;
        auto* launcher = new FakeLauncher;
        f.scope->provide<UrlLauncher>(launcher);
        QVERIFY(f.crea());
        f.formazioni(1);
        f.scope->get<ConfigNotifier>().build();
        f.scope->get<AppRouter>().setSession({true, true});
        // A few rallies of the first set.
        f.clock->advanceMs(1000);
        QVERIFY(f.engine().iniziaSet(f.clock->now()).isFatto());
        // Home, away, home: the sheet is drawn from a set standing at 2-1, with each rally at its
        // own second on the fixture's clock.
        for (const char* co : {"C", "O", "C"}) {
            f.clock->advanceMs(1000);
            QVERIFY(f.engine().registraPunto(QString::fromLatin1(co)).isFatto());
        }

        RefereeScreen schermo(*f.scope, static_cast<int>(EngineFixture::kGaraId),
                              std::make_shared<RefereeScreenPresenterDefault>(*f.scope));
        ProviderScope::attach(&schermo, f.scope.get());
        schermo.resize(1280, 800);
        schermo.show();
        QTRY_VERIFY(schermo.dataLoaded());

        QTest::mouseClick(schermo.footer()->referto(), Qt::LeftButton);
        // The file is produced after the click returns, so the event loop has to run. The 20
        // seconds are an upper limit, and exactly one URL must have been opened.
        QTRY_COMPARE_WITH_TIMEOUT(launcher->aperti.size(), 1, 20000);

        const QString percorso = launcher->aperti.first().toLocalFile();
        QCOMPARE(QFileInfo(percorso).fileName(), QStringLiteral("Referto_%1.pdf").arg(EngineFixture::kGaraId));
        QFile file(percorso);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto doc = Poppler::Document::loadFromData(file.readAll());
        QVERIFY(doc && !doc->isLocked());
        QVERIFY(doc->numPages() >= 1);
        std::unique_ptr<Poppler::Page> pagina(doc->page(0));
        // A null rectangle asks Poppler for the text of the whole page. simplified() turns line
        // breaks and runs of spaces into single spaces, so a team name wrapped over two lines
        // still matches.
        const QString testo = pagina->text(QRectF()).simplified();
        QVERIFY2(testo.contains(QStringLiteral("Volley Lago")), qPrintable(testo.left(300)));
        QVERIFY(testo.contains(QStringLiteral("Pallavolo Colle")));

        qputenv("TMPDIR", vecchioTmp);
    }
};

QTEST_MAIN(TestLiveReferto)
#include "test_live_referto.moc"
