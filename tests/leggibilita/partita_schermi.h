#pragma once
// A match in play on a real file with long team names, its live screen with the application's
// presenter, and the helpers that find the dialogs it opens: the screens and dialogs that the
// legibility and keyboard tests walk through as a scorer would.

#include "rally_fixture.h"
#include "test_events_common.h"

#include "features/referee/referee_presenter.h"
#include "features/referee/referee_screen.h"
#include "features/referee/referee_widgets.h"
#include "features/referee/side_panel.h"
#include "providers/auth_provider.h"
#include "providers/config_provider.h"
#include "router/app_router.h"

#include <QApplication>
#include <QAccessible>
#include <QDialog>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace PartitaSchermi {

inline const QString kCasa = QStringLiteral("PALLAVOLO BORGO ANTICO SAN MARTINO");
inline const QString kOspite = QStringLiteral("POLISPORTIVA VOLLEY CITTÀ DI MONTEBELLUNA");
// Real-length names of athletes: the home libero 1 (shirt 10) and a home player on court (shirt 2).
inline const QString kLibero = QStringLiteral("DELL'ACQUA SCARAMUZZA MARIA FRANCESCA");
inline const QString kGiocatrice = QStringLiteral("VAN DEN BERGHE ELISABETTA CATERINA");

// The visible dialogs, the application's own (layers inside the window that opened them) and
// separate windows alike.
inline QList<QDialog*> dialoghiAperti()
{
    QList<QDialog*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            out << d;
    return out;
}

// The dialog shown last over the window, or null.
inline QDialog* dialogAperto()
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
inline QDialog* attendiDialogo(const QList<QDialog*>& prima)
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

inline void chiudiTutto()
{
    for (int i = 0; i < 10; ++i) {
        QDialog* d = dialogAperto();
        if (!d)
            break;
        d->reject();
        QTest::qWait(10);
    }
}

inline QAbstractButton* bottoneCheInizia(QWidget* radice, const QString& inizio)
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
        for (const auto& [matricola, nome] : {std::pair{QStringLiteral("M10"), kLibero}, {QStringLiteral("M2"), kGiocatrice}})
            if (!f.sql(QStringLiteral("UPDATE tblPersona SET PersonaNome = ? WHERE PersonaMatricola = ?"), {nome, matricola})
                     .isEmpty())
                return false;
        f.scope->get<GiocatoriNotifier>().caricaDati(EngineFixture::kGaraId);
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

// The application's screens as the scorer reaches them: through the router, framed by the shell
// and its top bar, in a window of the given size, on a match with long team names on a real file.
// The match is not started, in play (set 1 started, a few points) or over (won 3-0 by the home team).
struct SchermoApp {
    enum class Fase { nonIniziata, inGioco, finita };

    Rally::Partita p;
    QWidget finestra;
    QStackedWidget* host = nullptr;

    bool prepara(Fase fase, QVariantMap colonneGara = {})
    {
        colonneGara.insert({{QStringLiteral("GaraSquadraCasaNome"), kCasa}, {QStringLiteral("GaraSquadraOspiteNome"), kOspite},
                            {QStringLiteral("GaraMaxLiberi"), 2}});
        if (!p.prepara(colonneGara, fase != Fase::nonIniziata))
            return false;
        p.finestra.hide();
        EngineFixture& f = p.f;
        f.scope->get<ConfigNotifier>().build();
        if (fase == Fase::inGioco)
            p.punti(QStringLiteral("CCOC"));
        if (fase == Fase::finita) {
            // The officials as the match's import stores them, with a committee's name longer than
            // its column on the approval panel.
            for (const auto& [ruolo, nome] : {std::pair{QStringLiteral("1"), QStringLiteral("UFFICIALE GARA")},
                                              {QStringLiteral("S"), QStringLiteral("NOME SEGNAPUNTI")}})
                if (!f.sql(QStringLiteral("INSERT INTO tblUfficialeGara (UfficialeGaraRifGara, UfficialeGaraNome, "
                                          "UfficialeGaraRuolo, UfficialeGaraMatricola, UfficialeGaraComitato, "
                                          "UfficialeGaraSJ) VALUES (?, ?, ?, ?, 'COMITATO DI PROVA', 0)"),
                           {EngineFixture::kGaraId, nome, ruolo, QStringLiteral("U") + ruolo})
                         .isEmpty())
                    return false;
            RefereeNotifier& e = f.engine();
            for (int set = 1; set <= 3; ++set) {
                if (set > 1) {
                    f.formazioni(set);
                    MotoreInterno::reloadCurrentSetData(e);
                    EventiTest::avanza(f);
                    if (!e.iniziaSet(f.clock->now()).isFatto())
                        return false;
                }
                EventiTest::portaA(f, 25, 18);
                f.clock->advanceMs(60'000);
                if (!e.state().fineSetPending
                    || !e.confermaFineSet(QLocale::c().toString(f.clock->now().time(), QStringLiteral("HH:mm"))).isFatto())
                    return false;
            }
        }
        f.rendiCorrente();
        return true;
    }

    // The page at `dove`, with a session that may use the application or one that must log in first.
    QWidget* vai(QSize dimensione, const QString& dove, bool puoUsareApp = true)
    {
        ProviderScope& scope = *p.f.scope;
        if (!host) {
            ProviderScope::attach(&finestra, &scope);
            auto* l = new QVBoxLayout(&finestra);
            l->setContentsMargins(0, 0, 0, 0);
            host = new QStackedWidget(&finestra);
            l->addWidget(host);
        }
        finestra.resize(dimensione);
        finestra.show();
        if (!QTest::qWaitForWindowExposed(&finestra))
            return nullptr;
        // A portal's session: with its scorer's account, or waiting for the login.
        AuthState sessione;
        Piattaforma piattaforma;
        piattaforma.nome = QStringLiteral("Volley Nord");
        piattaforma.dominio = QStringLiteral("http://127.0.0.1:9");
        sessione.piattaforma = piattaforma;
        if (puoUsareApp) {
            Account utente;
            utente.username = QStringLiteral("segnapunti");
            utente.descrizione = QStringLiteral("Mario Rossi");
            utente.valido = 1;
            sessione.account = utente;
        }
        scope.get<AuthNotifier>().publish(sessione);
        AppRouter& router = scope.get<AppRouter>();
        if (!router.isAttached())
            router.attach(host);
        router.setSession({true, puoUsareApp});
        router.go(dove);
        QTest::qWait(150);
        return router.currentPage();
    }

    // The account dialog, opened from the top bar as the scorer opens it; null when it does not come.
    QDialog* apriProfilo()
    {
        const QList<QDialog*> prima = dialoghiAperti();
        auto* account = finestra.findChild<QAbstractButton*>(QStringLiteral("topBarAccount"));
        if (!account)
            return nullptr;
        account->click();
        return attendiDialogo(prima);
    }
};

// Every accessible name and description under `i` that holds a private-use character (an icon
// font's glyph, which a screen reader spells out as a code), as "role \"name\"".
inline QStringList nomiConGlifi(QAccessibleInterface* i)
{
    QStringList out;
    if (!i)
        return out;
    for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description}) {
        const QString testo = i->text(t);
        if (std::any_of(testo.cbegin(), testo.cend(), [](QChar c) { return c.category() == QChar::Other_PrivateUse; }))
        {
            QString dove;
            for (QObject* o = i->object(); o && dove.count(QLatin1Char('/')) < 3; o = o->parent())
                dove += QLatin1Char('/') + QString::fromLatin1(o->metaObject()->className())
                    + (o->objectName().isEmpty() ? QString() : QLatin1Char('#') + o->objectName());
            out << QStringLiteral("\"%1\" in %2").arg(testo, dove);
        }
    }
    for (int c = 0; c < i->childCount(); ++c)
        out += nomiConGlifi(i->child(c));
    return out;
}

// The visible accessible element under `i` named `nome` (of that role, unless `NoRole`), or null:
// what a screen reader or an automation finds in the window.
inline QAccessibleInterface* trovaAccessibile(QAccessibleInterface* i, const QString& nome,
                                              QAccessible::Role ruolo = QAccessible::NoRole)
{
    if (!i)
        return nullptr;
    if (i->text(QAccessible::Name) == nome && !i->state().invisible && (ruolo == QAccessible::NoRole || i->role() == ruolo))
        return i;
    for (int c = 0; c < i->childCount(); ++c)
        if (QAccessibleInterface* t = trovaAccessibile(i->child(c), nome, ruolo))
            return t;
    return nullptr;
}

} // namespace PartitaSchermi
