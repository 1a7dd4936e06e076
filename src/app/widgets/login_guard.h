#pragma once
// Stops an action that needs the portal while the session is anonymous, and offers the platform
// choice instead.

class ProviderScope;
class QDialog;
class QWidget;

// Opens "Funzione non disponibile" over the window of `context` and returns it (it is answered
// through `finished`). "Scegli piattaforma" closes it and opens the platform dialog.
QDialog* richiediLogin(QWidget* context, ProviderScope& scope);

// True when the session is anonymous: the action must stop, and `richiediLogin` is on its way.
// False otherwise, and nothing is shown.
bool bloccaSeAnonimo(QWidget* context, ProviderScope& scope);
