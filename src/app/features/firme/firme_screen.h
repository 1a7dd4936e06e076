#pragma once
// The pre-match signatures screen ("/firme"): the athletes of both teams as they stand on the
// scoresheet, the teams' officials admitted to the bench, and one slot each for the two captains'
// and the two coaches' signatures. Signing waits for a complete match setup and rosters without
// errors: the screen then lists what to fix and leads there. It keeps no state: it is rebuilt
// whenever a value it shows changes.

#include "models/gara.h"

#include <QString>
#include <QWidget>

#include <optional>

class ProviderScope;
class QTabWidget;

// A section that must be fixed before signing.
struct FirmeBlocker {
    QString etichetta;
    QString percorso;
    bool operator==(const FirmeBlocker&) const = default;
};

class FirmeScreen : public QWidget {
    Q_OBJECT
public:
    explicit FirmeScreen(ProviderScope& scope, QWidget* parent = nullptr);

    // The sections to fix, in order: the match setup, then the athletes.
    static QList<FirmeBlocker> bloccanti(const Gara& gara, bool impostata, int livelloGiocatori);
    // The bench roles listed: "A", "VA", "FT", "M", "D" and "AP" with an apprentice coach.
    static QStringList ruoli(const Gara& gara);
    bool layoutAmpio() const { return m_ampio; }

    // Starts the cancellation of the four pre-match signatures (the red button).
    void annullaFirme();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void pianificaRicostruzione();
    void ricostruisci();
    QWidget* costruisci();
    QWidget* pannelloAtleti(const Gara& gara);
    QWidget* righeTesserati(const Gara& gara, bool soloAssegnati);
    QWidget* intestazioni(const Gara& gara, bool conCellaRuolo);
    QWidget* areaFirme(const Gara& gara, const QList<FirmeBlocker>& blocchi, bool compatto);
    QWidget* slot(const Gara& gara, const QString& campo, const QString& etichetta, const QString& titolo);
    void apriSlot(QString titolo, QString campo, std::optional<QString> firma);

    ProviderScope& m_scope;
    QWidget* m_contenuto = nullptr;
    bool m_ampio = true;
    bool m_tuttiRuoli = true;
    bool m_ricostruzionePendente = false;
    int m_tab = 0;
    QTabWidget* m_tabs = nullptr;
};
