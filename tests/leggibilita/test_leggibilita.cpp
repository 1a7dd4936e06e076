// Every text the scorer must read is drawn, legible and whole: the live screen of a match and each
// dialog a match goes through, reached through the real screen and its presenter on a real match
// file, at the desktop size and at the compact one, with real-length team names. Each visible
// button and label with a text is measured on the window's pixels (see leggibilita.h), in the states
// the scorer meets: before and after a choice, enabled and disabled.

#include "leggibilita.h"
#include "rally_fixture.h"

#include "core/theme/app_theme.h"
#include "core/utils/fire_and_forget.h"
#include "features/config/config_screen.h"
#include "features/firme/firma_dialog.h"
#include "features/firme/firme_screen.h"
#include "features/referee/referee_presenter.h"
#include "features/referee/referee_screen.h"
#include "features/referee/referee_widgets.h"
#include "features/referee/side_panel.h"
#include "features/tabellone/tabellone_dialog.h"
#include "providers/config_provider.h"
#include "router/app_router.h"

#include <QApplication>
#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

const QString kCasa = QStringLiteral("PALLAVOLO BORGO ANTICO SAN MARTINO");
const QString kOspite = QStringLiteral("POLISPORTIVA VOLLEY CITTÀ DI MONTEBELLUNA");

// The visible dialogs, the application's own (layers inside the window that opened them) and
// separate windows alike.
QList<QDialog*> dialoghiAperti()
{
    QList<QDialog*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            out << d;
    return out;
}

// The dialog shown last over the window, or null.
QDialog* dialogAperto()
{
    const QList<QDialog*> aperti = dialoghiAperti();
    for (QDialog* d : aperti) {
        // The one that no other open dialog lies over.
        bool sotto = false;
        for (QDialog* altro : aperti)
            sotto = sotto || (altro != d && d->isAncestorOf(altro));
        if (!sotto)
            return d;
    }
    return nullptr;
}

// The dialog that comes up after `prima`'s were open, within three seconds.
QDialog* attendiDialogo(const QList<QDialog*>& prima)
{
    QDialog* d = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QDialog* x : dialoghiAperti())
            if (!prima.contains(x))
                d = x;
        return d != nullptr;
    }, 3000);
    QTest::qWait(50);
    return d;
}

void chiudiTutto()
{
    for (int i = 0; i < 10; ++i) {
        QDialog* d = dialogAperto();
        if (!d)
            break;
        d->reject();
        QTest::qWait(10);
    }
}

QAbstractButton* bottoneCheInizia(QWidget* radice, const QString& inizio)
{
    for (QAbstractButton* b : radice->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->text().startsWith(inizio) || b->accessibleName().startsWith(inizio)))
            return b;
    return nullptr;
}

// A match in play with long team names on a real file: the live screen with the application's
// presenter in a window of the given size, the first server chosen and set 1 started.
struct Banco {
    Rally::Partita p;
    std::shared_ptr<RefereeScreenPresenterDefault> presenter;
    RefereeScreen* schermo = nullptr;

    bool prepara(QSize dimensione, bool punti)
    {
        if (!p.prepara({{QStringLiteral("GaraSquadraCasaNome"), kCasa}, {QStringLiteral("GaraSquadraOspiteNome"), kOspite},
                        {QStringLiteral("GaraMaxLiberi"), 2}},
                       false))
            return false;
        EngineFixture& f = p.f;
        f.scope->get<ConfigNotifier>().build();
        f.scope->get<ConfigNotifier>().updateVar(QStringLiteral("SecondiPausaTraPunti"), QStringLiteral("0"));
        f.scope->get<AppRouter>().setSession({true, true});
        presenter = std::make_shared<RefereeScreenPresenterDefault>(*f.scope);
        p.finestra.resize(dimensione);
        auto* l = new QVBoxLayout(&p.finestra);
        l->setContentsMargins(0, 0, 0, 0);
        schermo = new RefereeScreen(*f.scope, static_cast<int>(EngineFixture::kGaraId), presenter, &p.finestra);
        l->addWidget(schermo);
        if (!QTest::qWaitFor([&] { return schermo->dataLoaded(); }, 3000))
            return false;
        if (schermo->centro()->pallaSx()->isVisible())
            QTest::mouseClick(schermo->centro()->pallaSx(), Qt::LeftButton);
        f.clock->advanceMs(1000);
        if (!f.engine().iniziaSet(f.clock->now()).isFatto())
            return false;
        if (!QTest::qWaitFor([&] { return schermo->datiSchermo().setInGioco; }, 3000))
            return false;
        if (punti)
            p.punti(QStringLiteral("CCOC"));
        QTest::qWait(30);
        return true;
    }

    QAbstractButton* tasto(const QString& inizio, bool sinistra = true)
    {
        SidePanel* panel = schermo->pannelloLaterale(sinistra);
        for (int i = 0; i < 7; ++i)
            if (TastoLaterale* t = panel->tasto(i); t && t->isVisible() && t->text().startsWith(inizio))
                return t;
        return nullptr;
    }
};

// A screen of its own (settings, signatures) in a window of the given size, on the same match.
struct AltroSchermo {
    QWidget finestra;
    template <typename S> S* mostra(ProviderScope& scope, QSize dimensione)
    {
        ProviderScope::attach(&finestra, &scope);
        auto* l = new QVBoxLayout(&finestra);
        l->setContentsMargins(0, 0, 0, 0);
        auto* s = new S(scope, &finestra);
        l->addWidget(s);
        finestra.resize(dimensione);
        finestra.show();
        (void)QTest::qWaitForWindowExposed(&finestra);
        QTest::qWait(50);
        return s;
    }
};

} // namespace

class TestLeggibilita : public QObject {
    Q_OBJECT

    // What the scorer sees in one state: its faults, prefixed by the state's name.
    QStringList misura(QWidget* radice, const QString& stato, const QString& nome)
    {
        QApplication::processEvents();
        Leggibilita::foto(radice, nome + QLatin1Char('_') + stato);
        QStringList out;
        for (const QString& d : Leggibilita::difetti(radice))
            out << stato + QStringLiteral(": ") + d;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_RUNTIME_DIR", QDir::tempPath().toUtf8());
        AppTheme::apply(*qApp, AppTheme::lightTheme());
    }

    void testiLeggibiliEInteri_data()
    {
        QTest::addColumn<QString>("quale");
        QTest::addColumn<QSize>("dimensione");
        const QList<QPair<const char*, QSize>> dimensioni{{"1280x800", QSize(1280, 800)}, {"900x480", QSize(900, 480)}};
        for (const char* quale : {"campo", "suggerimentoLibero", "sostituzione", "liberoIn", "timeout", "infortunio",
                                  "sanzione", "osservazione", "correzione", "storiaAtleta", "ridesignazione",
                                  "riassuntoSet", "tabellone", "impostazioni", "firme", "firma"})
            for (const auto& [nome, dimensione] : dimensioni)
                QTest::addRow("%s@%s", quale, nome) << QString::fromLatin1(quale) << dimensione;
        QTest::addRow("campo@650x480") << QStringLiteral("campo") << QSize(650, 480);
    }

    void testiLeggibiliEInteri()
    {
        QFETCH(QString, quale);
        QFETCH(QSize, dimensione);
        const QString nome = QStringLiteral("%1_%2x%3").arg(quale).arg(dimensione.width()).arg(dimensione.height());
        Banco b;
        QVERIFY(b.prepara(dimensione, quale != QLatin1String("storiaAtleta") && quale != QLatin1String("ridesignazione")));
        EngineFixture& f = b.p.f;
        QStringList difetti;
        // Opens what `azione` opens and measures it as it comes up.
        auto apri = [&](const std::function<void()>& azione) -> QDialog* {
            const QList<QDialog*> prima = dialoghiAperti();
            azione();
            QDialog* d = attendiDialogo(prima);
            if (d)
                difetti += misura(d, QStringLiteral("aperto"), nome);
            return d;
        };
        if (quale == QLatin1String("campo")) {
            difetti += misura(b.schermo, QStringLiteral("in gioco"), nome);
            // The footer's last event is drawn by a widget of its own that elides: it must fit.
            Footer* footer = b.schermo->footer();
            for (auto* e : footer->findChildren<EtichettaTroncata*>())
                if (e->isVisible() && QFontMetrics(e->font()).horizontalAdvance(e->text()) > e->width())
                    difetti << QStringLiteral("ultimo evento \"%1\": abbreviato in %2 px").arg(e->text()).arg(e->width());
        } else if (quale == QLatin1String("suggerimentoLibero")) {
            QVERIFY(apri([&] { fireAndForget(b.presenter->suggerimentoLibero(b.schermo, QStringLiteral("C"), QStringLiteral("A"))); }));
        } else if (quale == QLatin1String("sostituzione")) {
            QDialog* d = apri([&] { b.tasto(QStringLiteral("Sostituz"))->click(); });
            QVERIFY(d);
            // The count of substitutions, then the chosen count marked.
            if (QAbstractButton* due = bottoneCheInizia(d, QStringLiteral("2"))) {
                due->click();
                difetti += misura(d, QStringLiteral("scelto 2"), nome);
            }
        } else if (quale == QLatin1String("liberoIn")) {
            QVERIFY(apri([&] { b.tasto(QStringLiteral("L1"))->click(); }));
        } else if (quale == QLatin1String("timeout")) {
            QVERIFY(apri([&] { b.tasto(QStringLiteral("Timeout"))->click(); }));
        } else if (quale == QLatin1String("infortunio")) {
            QDialog* d = apri([&] { b.tasto(QStringLiteral("Infortunio"))->click(); });
            QVERIFY(d);
            // The six players on court all in view, without scrolling.
            for (QScrollArea* a : d->findChildren<QScrollArea*>())
                if (a->widget() && a->widget()->objectName() == QLatin1String("listaGiocatori")
                    && a->verticalScrollBar()->maximum() > 0)
                    difetti << QStringLiteral("giocatori in campo: %1 px da scorrere").arg(a->verticalScrollBar()->maximum());
        } else if (quale == QLatin1String("sanzione")) {
            QVERIFY(apri([&] { b.tasto(QStringLiteral("Sanzione"))->click(); }));
        } else if (quale == QLatin1String("osservazione")) {
            QVERIFY(apri([&] { b.tasto(QStringLiteral("Osservazione"))->click(); }));
        } else if (quale == QLatin1String("correzione")) {
            QVERIFY(apri([&] { QTest::mouseClick(b.schermo->centro()->punteggio(), Qt::LeftButton); }));
        } else if (quale == QLatin1String("storiaAtleta") || quale == QLatin1String("ridesignazione")) {
            QDialog* d = apri([&] { fireAndForget(b.presenter->showStoriaAtletaDialog(b.schermo, 1, QStringLiteral("A"))); });
            QVERIFY(d);
            if (quale == QLatin1String("ridesignazione")) {
                QAbstractButton* modifica = bottoneCheInizia(d, QStringLiteral("MODIFICA"));
                QVERIFY(modifica);
                modifica->click();
                QTest::qWait(50);
                difetti = misura(d, QStringLiteral("modifica formazione"), nome);
            }
        } else if (quale == QLatin1String("riassuntoSet")) {
            QVERIFY(apri([&] { fireAndForget(b.schermo->_apriRiassuntoSet()); }));
        } else if (quale == QLatin1String("tabellone")) {
            QDialog* d = apri([&] { showTabelloneDialog(b.schermo); });
            QVERIFY(d);
            if (QAbstractButton* opposto = bottoneCheInizia(d, QStringLiteral("Lato opposto"))) {
                opposto->click();
                QTest::qWait(30);
                difetti += misura(dialogAperto(), QStringLiteral("lato opposto"), nome);
            }
        } else if (quale == QLatin1String("impostazioni")) {
            AltroSchermo a;
            auto* s = a.mostra<ConfigScreen>(*f.scope, dimensione);
            difetti += misura(s, QStringLiteral("aperto"), nome);
            if (auto* bordo = s->findChild<QAbstractButton*>(QStringLiteral("sessoBordo"))) {
                bordo->click();
                difetti += misura(s, QStringLiteral("bordo scelto"), nome);
            }
        } else if (quale == QLatin1String("firme") || quale == QLatin1String("firma")) {
            f.sql(QStringLiteral("UPDATE tblGara SET GaraRifStatoReferto = 0, GaraSquadraCasaFirmaCapitano = NULL WHERE GaraId = ?"),
                  {EngineFixture::kGaraId});
            f.rendiCorrente();
            AltroSchermo a;
            auto* s = a.mostra<FirmeScreen>(*f.scope, dimensione);
            if (quale == QLatin1String("firme"))
                difetti += misura(s, QStringLiteral("aperto"), nome);
            else
                QVERIFY(apri([&] { fireAndForget(showFirmaDialog(*f.scope, s, QStringLiteral("Firma capitano"),
                                                                 QStringLiteral("SquadraCasaFirmaCapitano"), std::nullopt)); }));
            chiudiTutto();
        }
        chiudiTutto();
        QVERIFY2(difetti.isEmpty(), qPrintable(QLatin1Char('\n') + difetti.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestLeggibilita)
#include "test_leggibilita.moc"
