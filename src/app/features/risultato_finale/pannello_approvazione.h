#pragma once
// The approval box of the final result: one row each for the first referee, the second referee and
// the scorer, with name, committee and signature. The scorer signs first, then the second referee
// (when the match has one), then the first referee; a signed cell opens its dialog to see the
// signature and, while the first referee has not signed, cancel the scorer's or the second
// referee's. After a signature or a cancellation the result data of the match are computed again.
// The same panel serves the golden set's three signatures.

#include "features/risultato_finale/risultato_finale_data.h"

#include <QWidget>

#include <functional>

class ProviderScope;
class QPushButton;

class PannelloApprovazione : public QWidget {
    Q_OBJECT
public:
    PannelloApprovazione(ProviderScope& scope, const RisultatoFinaleData& data, bool mostraGoldenSet, bool abilitato,
                         bool creaGoldenSet, std::function<void(bool creatoGoldenSet)> onFirma1Saved,
                         QWidget* parent = nullptr);

    // A row's signing button ("Firma 1° Arbitro", "Firma 2° Arbitro", "Firma Segnapunti"), null when
    // the row shows a signature or nothing.
    QPushButton* bottone(const QString& ruolo) const;
    // The signed cell of a row, null when unsigned.
    QWidget* cellaFirmata(const QString& ruolo) const;

    // Who may sign now (presence is a non-empty text).
    static bool puoFirmare(const Gara& gara, const QMap<QString, UfficialeGara>& ufficiali, bool goldenSet,
                           const QString& ruolo);
    static QString campo(const QString& ruolo, bool goldenSet);

    // Opens the row's dialog.
    void apriFirma(const QString& ruolo);

private:
    ProviderScope& m_scope;
    RisultatoFinaleData m_data;
    bool m_gs;
    bool m_creaGoldenSet;
    std::function<void(bool)> m_onFirma1Saved;
};
