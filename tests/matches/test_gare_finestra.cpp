// A new user with no portal, through the real window: the anonymous use, the match list, "Gara
// Test" creates the test match, which becomes current and leads to the home screen; after a
// "restart" of the shell the chosen match is current again.
#include "app.h"
#include "core/network/platform_logo_service.h"
#include "features/auth/platform_selection_screen.h"
#include "features/gare/gare_list_screen.h"
#include "features/home/home_screen.h"
#include "gare_fixture.h"
#include "router/app_router.h"
#include "widgets/app_shell.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFrame>

namespace {

// Drives the real window with simulated clicks and checks the route, the current match and the
// match rows along the way. The helpers look up a visible button, platform card or dialog by its
// text or accessible name and return null when none fits, so anything that appears with a delay
// has to be waited for first. Another helper saves screenshots. The router, the window and the
// shell built at the end share one TestScope, and through it the current match.
QAbstractButton* pulsante(QWidget* root, const QString& nome)
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if ((b->text() == nome || b->accessibleName() == nome) && b->isVisible())
            return b;
    return nullptr;
}

QWidget* carta(QWidget* root, const QString& nome)
{
    for (QWidget* c : root->findChildren<PiattaformaCard*>())
        if (c->accessibleName() == nome && c->isVisible())
            return c;
    return nullptr;
}

QDialog* dialogo(QWidget* root, const QString& titolo)
{
    // The title is matched against the accessible name of the dialog, not its window title.
    for (QDialog* d : root->findChildren<QDialog*>())
        if (d->accessibleName() == titolo && d->isVisible())
            return d;
    return nullptr;
}

// Saves a picture for inspection by eye. The outcome of the test does not depend on it.
void salva(QWidget* w, const QString& nome)
{
    QDir().mkpath(QDir::tempPath() + QStringLiteral("/gare_shots"));
    w->grab().save(QDir::tempPath() + QStringLiteral("/gare_shots/") + nome + QStringLiteral(".png"));
}

} // namespace

// The steps form a single slot because each one starts from the state the previous one left.
class TestGareFinestra : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void garaTestDaUtenteNuovo()
    {
        // Declared before the scope, so it is destroyed after it and outlives the services that
        // hold its address.
        FakeServer centrale;
        centrale.reply(QStringLiteral("/ElencoPiattaforme.asp"), FakeResponse::json(R"({"piattaforme":[]})"));
        TestScope scope(0.02);
        // The address is set before the window is built, so that the platform list is asked of the
        // fake server, whose answer is empty.
        scope->get<PlatformLogoService>().setCentralServer(centrale.baseUrl());
        Orvento root(*scope);
        root.resize(1280, 800);
        root.show();
        QTRY_VERIFY(root.isReady());

        QTRY_VERIFY(carta(&root, QStringLiteral("Utilizzo Anonimo")));
        QTest::mouseClick(carta(&root, QStringLiteral("Utilizzo Anonimo")), Qt::LeftButton);
        // The dialog is looked up without waiting, so it must already be visible when the click
        // returns.
        QDialog* conferma = dialogo(&root, QStringLiteral("Conferma Utilizzo Anonimo"));
        QVERIFY(conferma);
        QTest::mouseClick(pulsante(conferma, QStringLiteral("Conferma")), Qt::LeftButton);
        AppRouter& router = scope->get<AppRouter>();
        QTRY_COMPARE(router.location(), QStringLiteral("/"));

        router.go(QStringLiteral("/gare"));
        QTRY_VERIFY(qobject_cast<GareListScreen*>(router.currentPage()));
        auto* lista = qobject_cast<GareListScreen*>(router.currentPage());
        QTRY_VERIFY(pulsante(lista, QStringLiteral("Gara Test")));
        // Lets pending layout and paint events run before the picture is taken.
        QTest::qWait(30);
        salva(&root, QStringLiteral("1_lista_vuota"));
        QTest::mouseClick(pulsante(lista, QStringLiteral("Gara Test")), Qt::LeftButton);
        QDialog* domanda = dialogo(&root, QStringLiteral("Gara di Test"));
        QVERIFY(domanda);
        salva(&root, QStringLiteral("2_conferma"));
        QTest::mouseClick(pulsante(domanda, QStringLiteral("Continua")), Qt::LeftButton);

        QTRY_VERIFY(scope->get<CurrentGaraProvider>().state().has_value());
        const Gara gara = *scope->get<CurrentGaraProvider>().state();
        QCOMPARE(gara.id, -1);
        QVERIFY(gara.isTest());
        // The list is waited for separately, since the current match can be set before its row is
        // drawn.
        QTRY_COMPARE(lista->findChildren<QFrame*>(QStringLiteral("rigaGara")).size(), 1);
        QTest::qWait(30);
        salva(&root, QStringLiteral("3_gara_creata"));

        QTest::mouseClick(lista->findChildren<QFrame*>(QStringLiteral("rigaGara")).first(), Qt::LeftButton);
        QTRY_COMPARE(router.location(), QStringLiteral("/"));
        QVERIFY(qobject_cast<HomeScreen*>(router.currentPage()));
        QTest::qWait(30);
        salva(&root, QStringLiteral("4_home"));
        QCOMPARE(scope->get<CurrentGaraProvider>().state()->id, -1);

        // The choice is stored: with no current match, the shell makes it current again.
        scope->get<CurrentGaraProvider>().set(std::nullopt);
        AppShell shell(*scope, new QWidget, QStringLiteral("/"));
        // After the shell's first frame.
        QTRY_VERIFY(scope->get<CurrentGaraProvider>().state().has_value());
        QCOMPARE(scope->get<CurrentGaraProvider>().state()->id, -1);
    }
};

QTEST_MAIN(TestGareFinestra)
#include "test_gare_finestra.moc"
