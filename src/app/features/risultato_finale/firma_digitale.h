#pragma once
// The first referee's remote digital signature: a dialogue with the platform's digital-signature
// page, in which each answer asks for the next step (the referee's alias and PIN at the trust
// service, the one-time password received by SMS) until the server says the match may be
// processed, or an error ends it. Nothing of the dialogue is stored or logged: the alias, the PIN
// and the one-time password live only in the dialogs' fields and in the request that carries them.

#include "models/gara.h"

#include <qcorotask.h>

#include <QString>

#include <optional>

class ProviderScope;
class QWidget;

namespace FirmaDigitale {

// Runs the dialogue; true when the server answered that the match may be processed.
QCoro::Task<bool> eseguiFirmaDigitale(QString arbitroMatricola, QString arbitroNome, QWidget* contesto, Gara gara,
                                      ProviderScope& scope);
// Whether a dialogue is running (one for the whole process).
bool inCorso();

// A server message that may hold simple HTML, as the rich text shown in the dialogs.
QString messaggioServer(const QString& messaggio);
// The few entities the server writes, decoded ("&amp;" last).
QString entita(QString testo);

// What the two dialogs check before sending (the error lines, empty when valid).
QString erroreAliasPin(const QString& alias, const QString& pin);
QString erroreOtp(const QString& otp);

// The dialogs, opened on their own; none when closed without a result. The OTP dialog answers
// "RIMANDA" for a new code.
struct AliasPin {
    QString alias;
    QString pin;
};
QCoro::Task<std::optional<AliasPin>> chiediAliasPin(QWidget* contesto, std::optional<QString> messaggio,
                                                    std::optional<QString> alias, std::optional<QString> pin);
QCoro::Task<std::optional<QString>> chiediOtp(QWidget* contesto, std::optional<QString> messaggio);

} // namespace FirmaDigitale
