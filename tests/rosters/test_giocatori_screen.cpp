// The athletes screen offscreen on a real database: what it shows for the chosen match, the taps
// that reach the state holder, the limits after the pre-match signatures, the compact layout and
// the rules dialog's lines.

#include "features/giocatori/giocatori_screen.h"
#include "giocatori_fixture.h"
#include "providers/gara_provider.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Puts the match into the current-match provider of the fixture's scope. The tests here call it
// before building the screen, so the screen meets the match on its first load. The value is
// optional, since a scope may also have no match chosen.
void scegliGara(ProviderScope& scope, std::optional<Gara> gara)
{
    scope.get<CurrentGaraProvider>().set(std::move(gara));
}

// Reads only the labels that would show if the widget itself were shown: isVisibleTo leaves out
// those hidden inside it but does not depend on its own state.
QStringList testi(QWidget* w)
{
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w))
            out << l->text();
    return out;
}

// The caption must match in full, counts included, as in "Disponibili (3)". Hidden buttons are
// passed over, and nullptr comes back when none matches, while the callers use the result
// directly.
QPushButton* bottone(QWidget* w, const QString& testo)
{
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == testo && b->isVisibleTo(w))
            return b;
    return nullptr;
}

// Fields are looked up by object name, not by caption, so renaming one in the dialog means
// changing the tests too.
QLineEdit* input(QWidget* d, const char* nome)
{
    return d->findChild<QLineEdit*>(QLatin1String(nome));
}

// A press in the middle of the row, delivered as the window would: to the child under the pointer
// (the name's label), from where an unhandled press travels up to the row.
void tocca(QWidget* w)
{
    // childAt wants coordinates of the row itself and returns null where no child covers the
    // point, in which case the row takes the click directly.
    const QPoint centro(w->width() / 2, w->height() / 2);
    QWidget* sotto = w->childAt(centro);
    QWidget* bersaglio = sotto ? sotto : w;
    // mouseClick expects a point local to its target, so the row's centre is translated into the
    // child's coordinates. When the target is the row itself the point stays as it is.
    QTest::mouseClick(bersaglio, Qt::LeftButton, {}, bersaglio->mapFrom(w, centro));
}

// Builds a record in memory for the tests of the static functions, without a database. What is not
// passed keeps its default, and a maglia of std::nullopt stands for an athlete without a shirt
// number.
AtletaConPersona atleta(const QString& m, std::optional<qint64> maglia, bool l1 = false, bool l2 = false)
{
    AtletaConPersona a;
    a.atleta.matricola = m;
    a.atleta.numeroMaglia = maglia;
    a.atleta.libero1 = l1;
    a.atleta.libero2 = l2;
    return a;
}

} // namespace

// QtTest runs each private slot as a separate test. Those that need a database build their own
// fixture, so no roster carries over from one to the next. The fixture is declared before the
// screen because locals are destroyed in reverse order, and the screen must go before the scope it
// was given.
class TestGiocatoriScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No match is set here, so the screen has to show its notice and the state holder must keep an
    // empty match id rather than load something by default.
    void senzaGara()
    {
        GiocatoriFixture f;
        GiocatoriScreen s(*f.ts);
        s.resize(1000, 700);
        s.show();
        QCoreApplication::processEvents();
        QVERIFY(testi(&s).contains(QStringLiteral("Nessuna gara selezionata")));
        QVERIFY(!f.giocatori.state().garaId);
    }

    // One continuous session: each step starts from the roster the previous one left. H2 begins on
    // the scoresheet, is removed, then H3 is added, so moving a step changes the counts and lists
    // expected after it.
    void listeETocchi()
    {
        GiocatoriFixture f;
        // Inserted before the match is chosen, so the first load already finds H2 on the home
        // scoresheet with shirt 9 as captain.
        f.exec(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, AtletaCapitano, "
                              "AtletaLibero1, AtletaLibero2, AtletaInfortunato) VALUES ('H2', ?, 1, 9, 1, 0, 0, 0)"),
               {f.kGara});
        scegliGara(*f.ts, f.gara());
        GiocatoriScreen s(*f.ts);
        s.resize(1000, 700);
        s.show();
        // The state is polled instead of compared once, because the load may finish only after
        // some turns of the event loop.
        QTRY_COMPARE(f.giocatori.state().garaId, std::optional<qint64>(f.kGara));
        QTRY_VERIFY(s.findChild<QLabel*>(QStringLiteral("atletiDisponibili")));
        // The home team has three athletes, H1, H2 and H3. With H2 on the scoresheet, two are
        // left.
        QCOMPARE(s.findChild<QLabel*>(QStringLiteral("atletiDisponibili"))->text(), QStringLiteral("Atleti disponibili 2"));
        QVERIFY(!s.findChild<QPushButton*>(QStringLiteral("importaDistinta"))); // no platform
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("listaDisponibili"))->isVisible());
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("listaAReferto"))->isVisible());

        // Quick remove, no confirmation.
        auto* riga = s.findChild<QWidget*>(QStringLiteral("aReferto_H2"));
        QVERIFY(riga);
        // The button is searched inside H2's row, since the other rows use the same object name
        // for theirs.
        riga->findChild<QToolButton*>(QStringLiteral("rimuovi"))->click();
        QTRY_VERIFY(f.atleti(true).isEmpty());
        // The removed athlete is available again, in its place by name and not by id: ALBERTI
        // (H3), BIANCHI (H2), ROSSI (H1).
        QCOMPARE(f.disponibili(true), (QStringList{"H3", "H2", "H1"}));

        // A tap on an available athlete opens the dialog; its result puts it on the scoresheet.
        QTRY_VERIFY(s.findChild<QScrollArea*>(QStringLiteral("listaDisponibili")));
        auto* lista = s.findChild<QScrollArea*>(QStringLiteral("listaDisponibili"));
        QWidget* primo = nullptr;
        // QLabel derives from QFrame, so this search also returns the labels inside the rows. The
        // accessible name is what tells a row from them.
        for (auto* w : lista->widget()->findChildren<QFrame*>())
            if (w->accessibleName() == QStringLiteral("ALBERTI ANNA"))
                primo = w;
        QVERIFY(primo);
        tocca(primo);
        QTRY_VERIFY(s.dialogAperto());
        AtletaDialog* d = s.dialogAperto();
        QCOMPARE(d->windowTitle(), QStringLiteral("Aggiungi a Referto per Casa"));
        input(d, "numeroMaglia")->setText(QStringLiteral("5"));
        bottone(d, QStringLiteral("C"))->click();
        bottone(d, QStringLiteral("Salva"))->click();
        // The entry reads id, colon, shirt, then C for captain. Polling is needed because the
        // write follows the closing of the dialog.
        QTRY_COMPARE(f.atleti(true), (QStringList{"H3:5C"}));

        // The away team's selector shows its lists.
        s.findChild<QPushButton*>(QStringLiteral("squadraOspite"))->click();
        // The selection changes within the click itself, so it is checked at once, while the label
        // below is waited for.
        QVERIFY(!s.casaSelezionata());
        QTRY_COMPARE(s.findChild<QLabel*>(QStringLiteral("atletiDisponibili"))->text(), QStringLiteral("Atleti disponibili 2"));
    }

    // After a signature an athlete already on the scoresheet may be locked. H1 stays editable,
    // while H2, stored with AtletaInfortunato 1, does not.
    void limitiDopoLeFirme()
    {
        GiocatoriFixture f;
        f.exec(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, AtletaCapitano, "
                              "AtletaLibero1, AtletaLibero2, AtletaInfortunato) VALUES ('H1', ?, 1, 7, 0, 0, 0, 0), "
                              "('H2', ?, 1, 9, 0, 0, 0, 1)"),
               {f.kGara, f.kGara});
        // Only the away coach's signature is stored, yet the checks below look at the home team:
        // one team's signature limits both.
        f.exec(QStringLiteral("UPDATE tblGara SET GaraSquadraOspiteFirmaAllenatore = 'data:x' WHERE GaraId = ?"), {f.kGara});
        scegliGara(*f.ts, f.gara());
        GiocatoriScreen s(*f.ts);
        s.resize(1000, 700);
        s.show();
        QTRY_COMPARE(s.modificabili(true), (QSet<QString>{"H1"}));
        QTRY_VERIFY(s.findChild<QWidget*>(QStringLiteral("aReferto_H2")));
        // The lock shows in the rows: H2's is still listed but has no remove button at all, rather
        // than a disabled one.
        QVERIFY(s.findChild<QWidget*>(QStringLiteral("aReferto_H1"))->findChild<QToolButton*>(QStringLiteral("rimuovi")));
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("aReferto_H2"))->findChild<QToolButton*>(QStringLiteral("rimuovi")));
        tocca(s.findChild<QWidget*>(QStringLiteral("aReferto_H2")));
        // A check that nothing happened cannot be polled, as it would pass at once. Pending events
        // are run first, so a dialog about to open would be seen.
        QCoreApplication::processEvents();
        QVERIFY(!s.dialogAperto());
        // New Sub Judice athletes can still be entered.
        s.findChild<QPushButton*>(QStringLiteral("nuovoAtletaSJ"))->click();
        QTRY_VERIFY(s.dialogAperto());
        QCOMPARE(s.dialogAperto()->windowTitle(), QStringLiteral("Nuovo Atleta Sub Judice per Casa"));
    }

    // Makes a removal fail in the database and checks that the user is told, through the signal
    // the screen emits when it shows an error.
    void erroreDiScritturaMostrato()
    {
        GiocatoriFixture f;
        f.exec(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, AtletaCapitano, "
                              "AtletaLibero1, AtletaLibero2, AtletaInfortunato) VALUES ('H1', ?, 1, 7, 0, 0, 0, 0)"),
               {f.kGara});
        scegliGara(*f.ts, f.gara());
        GiocatoriScreen s(*f.ts);
        s.resize(1000, 700);
        s.show();
        QTRY_VERIFY(s.findChild<QWidget*>(QStringLiteral("aReferto_H1")));
        // The spy has to be connected before the click, or it would miss the signal.
        QSignalSpy mostrato(&s, &GiocatoriScreen::erroreMostrato);
        // Dropped only after the row has appeared, so loading works and just the removal's write
        // fails.
        f.exec(QStringLiteral("DROP TABLE tblSincro"));
        s.findChild<QWidget*>(QStringLiteral("aReferto_H1"))->findChild<QToolButton*>(QStringLiteral("rimuovi"))->click();
        QTRY_COMPARE(mostrato.size(), 1);
        // Only the prefix is compared, since the rest of the message depends on the cause.
        QVERIFY(mostrato.at(0).at(0).toString().startsWith(QStringLiteral("Errore rimozione atleta: ")));
    }

    // A narrow, tall screen has one list at a time and starts on the scoresheet. The other list is
    // not merely hidden: findChild does not find it until its button is pressed.
    void layoutCompatto()
    {
        GiocatoriFixture f;
        scegliGara(*f.ts, f.gara());
        GiocatoriScreen s(*f.ts);
        s.resize(400, 800);
        s.show();
        QTRY_COMPARE(f.giocatori.state().garaId, std::optional<qint64>(f.kGara));
        QTRY_VERIFY(s.findChild<QWidget*>(QStringLiteral("listaAReferto")));
        QVERIFY(!s.findChild<QWidget*>(QStringLiteral("listaDisponibili")));
        // The caption carries the number of available athletes: nobody is on the scoresheet here,
        // so all three count.
        bottone(&s, QStringLiteral("Disponibili (3)"))->click();
        QTRY_VERIFY(s.findChild<QWidget*>(QStringLiteral("listaDisponibili")));

        // At 500 by 500 both lists are present, although the width is small: being narrow is not
        // enough, the screen must also be taller than this shape. The second screen shares the
        // scope, so it shows the same match.
        GiocatoriScreen q(*f.ts);
        q.resize(500, 500);
        q.show();
        QTRY_VERIFY(q.findChild<QWidget*>(QStringLiteral("listaDisponibili")));
        QVERIFY(q.findChild<QWidget*>(QStringLiteral("listaAReferto")));
    }

    // The screen follows the window: a window made narrow and tall gets the one-list layout, made
    // wide again both lists; the lists always fill the window's width.
    void segueLaFinestra()
    {
        GiocatoriFixture f;
        f.exec(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, AtletaCapitano, "
                              "AtletaLibero1, AtletaLibero2, AtletaInfortunato) VALUES ('H2', ?, 1, 9, 1, 0, 0, 0)"),
               {f.kGara});
        scegliGara(*f.ts, f.gara());
        QWidget finestra;
        auto* l = new QVBoxLayout(&finestra);
        // Without margins the screen is exactly as wide as the window, which the width comparison
        // in the loop relies on.
        l->setContentsMargins(0, 0, 0, 0);
        auto* s = new GiocatoriScreen(*f.ts, &finestra);
        l->addWidget(s);
        finestra.resize(1280, 800);
        finestra.show();
        QTRY_VERIFY(s->findChild<QWidget*>(QStringLiteral("aReferto_H2")));
        // When this variable names a directory, pictures of each size and dialog are saved there.
        // It must already exist, because save does not create it. When unset, no file is written.
        const QString dir = qEnvironmentVariable("ORVENTO_SHOTS");
        // The last size repeats the first, to prove that both lists return after the compact
        // layout. It also leaves the window wide for the dialog checks.
        for (const QSize size : {QSize(1280, 800), QSize(1920, 1080), QSize(420, 800), QSize(1280, 800)}) {
            finestra.resize(size);
            QCoreApplication::processEvents();
            // A shortcut that holds for these sizes only: 420 is compact, 1280 and 1920 are not.
            // The screen's own rule also looks at the height, as layoutCompatto shows.
            const bool compatta = size.width() < 600;
            QTRY_COMPARE(!s->findChild<QWidget*>(QStringLiteral("listaDisponibili")) || !s->findChild<QWidget*>(QStringLiteral("listaAReferto")),
                         compatta);
            QCOMPARE(s->width(), size.width());
            auto* referto = s->findChild<QWidget*>(QStringLiteral("listaAReferto"));
            // The list's right edge must lie within 40 pixels of the window's: beyond 1240 in a
            // window 1280 wide. Skipped in the compact layout.
            if (referto && !compatta)
                QVERIFY(referto->mapTo(s, QPoint(referto->width(), 0)).x() > size.width() - 40);
            if (!dir.isEmpty())
                finestra.grab().save(dir + QStringLiteral("/giocatori_%1x%2.png").arg(size.width()).arg(size.height()));
        }
        // The dialogs are as big as their content: nothing squashed, nothing to scroll.
        auto guarda = [&](const QString& nome) {
            // The check macros leave the enclosing function with a plain return, so this lambda
            // must not return a value.
            QTRY_VERIFY(s->dialogAperto());
            AtletaDialog* d = s->dialogAperto();
            QCoreApplication::processEvents();
            // Only fields and buttons are measured, as they become unusable when squeezed. The
            // object name is printed to tell which one failed.
            for (QWidget* w : d->findChildren<QWidget*>())
                if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w)))
                    QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(w->objectName()));
            for (QScrollArea* a : d->findChildren<QScrollArea*>())
                QVERIFY(!a->verticalScrollBar()->isVisible());
            QVERIFY(d->height() >= d->sizeHint().height());
            if (!dir.isEmpty())
                d->grab().save(dir + QStringLiteral("/giocatori_%1.png").arg(nome));
            d->reject();
            // Waiting for the dialog to go matters for the next call, which would otherwise find
            // the old one still open and measure that.
            QTRY_VERIFY(!s->dialogAperto());
        };
        tocca(s->findChild<QWidget*>(QStringLiteral("aReferto_H2")));
        guarda(QStringLiteral("modifica"));
        s->findChild<QPushButton*>(QStringLiteral("nuovoAtletaSJ"))->click();
        guarda(QStringLiteral("subjudice"));
    }

    // Keyboard alone: Tab reaches every row that opens the athlete, Enter opens it, Escape (nothing
    // typed) closes it and the focus comes back to the screen.
    void tastiera()
    {
        GiocatoriFixture f;
        f.exec(QStringLiteral("INSERT INTO tblAtleta (AtletaMatricola, AtletaRifGara, AtletaCasa, AtletaNumeroMaglia, AtletaCapitano, "
                              "AtletaLibero1, AtletaLibero2, AtletaInfortunato) VALUES ('H2', ?, 1, 9, 1, 0, 0, 0)"),
               {f.kGara});
        scegliGara(*f.ts, f.gara());
        GiocatoriScreen s(*f.ts);
        s.resize(1280, 800);
        s.show();
        QApplication::setActiveWindow(&s);
        // Keyboard focus exists only in an active window. Without this wait focusWidget could be
        // null and the Tab presses would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(&s));
        QTRY_VERIFY(s.findChild<QWidget*>(QStringLiteral("aReferto_H2")));
        QStringList raggiunte;
        // Thirty presses are an upper bound that leaves room for the other controls. Focus may
        // wrap around and record a row twice, which is harmless because only presence is checked.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &s, Qt::Key_Tab);
            // Scroll areas and labels are frames too, so a frame counts as a row only if it has an
            // accessible name.
            if (auto* riga = qobject_cast<QFrame*>(QApplication::focusWidget()); riga && !riga->accessibleName().isEmpty())
                raggiunte << riga->accessibleName();
        }
        for (const char* n : {"ALBERTI ANNA", "ROSSI MARIO", "BIANCHI LUCA"})
            QVERIFY2(raggiunte.contains(QLatin1String(n)), qPrintable(raggiunte.join(QLatin1Char(','))));
        // Goes on from wherever the first loop stopped until H2's row has the focus. The bound
        // keeps a row that cannot be reached from hanging the test.
        for (int i = 0; i < 30 && QApplication::focusWidget()->accessibleName() != QLatin1String("BIANCHI LUCA"); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(s.dialogAperto());
        QCOMPARE(s.dialogAperto()->windowTitle(), QStringLiteral("Modifica Giocatore per Casa"));
        // Focus moves only once the dialog is the active window. Reading it earlier could still
        // give the row behind it.
        QTRY_COMPARE(QApplication::activeWindow(), s.dialogAperto());
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("numeroMaglia"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : s.dialogAperto(), Qt::Key_Escape);
        QTRY_VERIFY(!s.dialogAperto());
        // Opening and cancelling must leave the roster as inserted: H2 with shirt 9, captain.
        QVERIFY(f.atleti(true) == QStringList{QStringLiteral("H2:9C")});
    }

    // Regular players come first by shirt number (3, then 10), then the one without a number, then
    // libero 1 and libero 2. L2 stays last although its shirt, 1, is the lowest.
    void ordineAReferto()
    {
        const auto ordinati = GiocatoriScreen::ordinaAReferto(
            {atleta("L2", 1, false, true), atleta("L1", 2, true), atleta("S", std::nullopt), atleta("P3", 3), atleta("C", 10)});
        QStringList m;
        for (const auto& a : ordinati)
            m << a.atleta.matricola;
        QCOMPARE(m, (QStringList{"P3", "C", "S", "L1", "L2"}));
        auto cambiato = atleta("K", 1);
        // The changed shirt is the one that counts for the order: K goes from 1 to 20 and so falls
        // behind P3.
        cambiato.atleta.numeroMagliaCambiato = 20;
        const auto conCambio = GiocatoriScreen::ordinaAReferto({cambiato, atleta("P3", 3)});
        QCOMPARE(conCambio.at(0).atleta.matricola, QStringLiteral("P3"));
    }

    // The lines are built from a match and a state made by hand, so no screen or database is
    // needed.
    void righeRegole()
    {
        auto g = Gara::fromMap({{"GaraId", 1},
                                {"GaraMaxLiberi", 1},
                                {"GaraMaxGiocatori", 12},
                                {"GaraDataOra", "2025-03-06T18:00:00"},
                                {"GaraDataOraInizio", "2025-03-06T18:05:00"},
                                {"GaraCampionatoDivisione", "X"},
                                {"GaraRegoleMistoMinF", 2}})
                     .value();
        GiocatoriState s;
        auto a = atleta("A", 1);
        a.personaDataNascita = QStringLiteral("15/03/2010"); // day/month/year counts here
        a.personaSesso = QStringLiteral("F");
        // A is a regular player and B a libero, which gives one regular against the minimum of six
        // and one libero against a maximum of one.
        s.atletiCasa = {a, atleta("B", 2, true)};
        // The label's age is the match year less the rule's year: 2025 - 2009 = 16. Only A, born
        // in 2010, counts, so the minimum of two is missed.
        s.regoleAtleti = {RegolaAtleti{.tipoUnder = true, .anno = 2009, .minimoAReferto = 2}};
        // Text and colour are joined into one string so that a single comparison covers both. A
        // line without colour gets no trailing space.
        QStringList righe;
        for (const auto& r : GiocatoriScreen::righeRegole(g, s, true))
            righe << r.testo + (r.colore.isEmpty() ? QString() : QLatin1Char(' ') + r.colore);
        // Unmet rules are red and the missing captain orange, as the match has already started.
        // The limit with one libero repeats 12 because no separate value is set for it.
        QCOMPARE(righe, (QStringList{
                            "REGOLE BASE:",
                            "  Minimo 6 giocatori (esclusi liberi) [1] red",
                            "  Max liberi: 1 [1]",
                            "  Max giocatori (0 lib): 12",
                            "  Max giocatori (1 lib): 12",
                            "  Capitano obbligatorio orange",
                            "REGOLE UNDER/OVER:",
                            "  Under 16 (>=2009): Min 2 a referto [1 a referto] red",
                            "CAMPIONATO MISTO:",
                            "  Min 2 femmine a referto [1] red",
                        }));
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestGiocatoriScreen)
#include "test_giocatori_screen.moc"
