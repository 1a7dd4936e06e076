/*
 * Keeps an anonymous session out of a function that needs a login and offers the way to one.
 * bloccaSeAnonimo() checks the authentication state and, if it is anonymous, has richiediLogin()
 * build and open the notice. Opening does not wait for an answer, so the caller runs on at once
 * and has to drop its action when it gets true.
 */
#include "widgets/login_guard.h"

#include "core/theme/icone.h"
#include "widgets/overlay_dialog.h"
#include "providers/auth_provider.h"
#include "providers/provider_scope.h"
#include "widgets/shell_navigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QDialog* richiediLogin(QWidget* context, ProviderScope& scope)
{
    auto* dialog = new OverlayDialog(context, true);
    dialog->setObjectName(QStringLiteral("richiediLogin"));
    dialog->setAccessibleName(QStringLiteral("Funzione non disponibile"));
    dialog->setPanelMaxWidth(440);
    auto* icon = new QLabel(dialog->panel());
    Icone::suEtichetta(icon, QStringLiteral("lock"), 44, QColor(0x75, 0x75, 0x75));
    auto* title = new QLabel(QStringLiteral("Funzione non disponibile"), dialog->panel());
    title->setObjectName(QStringLiteral("overlayTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(18);
    title->setFont(f);
    auto* text = new QLabel(
        QStringLiteral("L'utilizzo anonimo non consente questa funzione: accedi a una piattaforma."), dialog->panel());
    text->setObjectName(QStringLiteral("overlayText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* chiudi = new QPushButton(QStringLiteral("Chiudi"), dialog->panel());
    auto* scegli = new QPushButton(QStringLiteral("Scegli piattaforma"), dialog->panel());
    scegli->setDefault(true);
    buttons->addWidget(chiudi);
    buttons->addWidget(scegli);
    dialog->panelLayout()->addWidget(icon);
    dialog->panelLayout()->addWidget(title);
    dialog->panelLayout()->addWidget(text);
    dialog->panelLayout()->addLayout(buttons);

    QObject::connect(chiudi, &QPushButton::clicked, dialog, &QDialog::reject);
    // The click comes after this function has returned. The calling widget may be gone by then, so
    // it is watched through a QPointer; the scope is held by plain address and must outlive the
    // dialog.
    QPointer<QWidget> caller(context);
    ProviderScope* s = &scope;
    QObject::connect(scegli, &QPushButton::clicked, dialog, [dialog, caller, s] {
        // The notice closes first, so the platform choice does not open while it is still up. If
        // the caller is gone, closing is all that happens.
        dialog->accept();
        if (caller)
            s->get<ShellNavigation>().apriSceltaPiattaforma(caller);
    });
    dialog->open();
    return dialog;
}

bool bloccaSeAnonimo(QWidget* context, ProviderScope& scope)
{
    if (!scope.get<AuthNotifier>().state().isAnonimo())
        return false;
    richiediLogin(context, scope);
    return true;
}
