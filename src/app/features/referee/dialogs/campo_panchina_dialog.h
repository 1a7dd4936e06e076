#pragma once
// Who of one team is on court and who is on the bench in the current set, with what the scorer
// must see at a glance (numbers, marks, birth year and age category, the linked player, the cards
// of the match) and the state of the on-court age and mixed-gender rules. It changes nothing and
// follows the current match, the engine and the rosters while it is open.

#include "features/referee/dialogs/campo_panchina_model.h"
#include "features/referee/dialogs/set_dialog_frame.h"

#include <QList>
#include <QString>

#include <functional>

class ProviderScope;
class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

class CampoPanchinaDialog : public SetDialogFrame
{
    Q_OBJECT
public:
    CampoPanchinaDialog(QWidget* contesto, QString ab, ProviderScope& scope,
        std::function<void(int numero, QString ab)> apriStoriaAtleta);

    // ---- what the tests read ----
    const QString& titolo() const { return m_titolo; }
    const CampoPanchina::Righe& righe() const { return m_righe; }
    const QList<CampoPanchina::Chip>& chipAtleti() const { return m_chipAtleti; }
    const std::optional<CampoPanchina::SezioneMisto>& misto() const { return m_misto; }
    const CampoPanchina::MappaSanzioni& sanzioni() const { return m_sanzioni; }
    // The line of the athlete with shown shirt `numero`; null when not shown.
    QWidget* riga(qint64 numero) const;
    // How many times the content was rebuilt.
    int ricostruzioni() const { return m_ricostruzioni; }

private:
    void caricaSanzioni();
    void ricostruisci();
    QWidget* costruisciColonna(const QString& titolo, const QList<CampoPanchina::GiocatoreRiga>& righe,
        bool regoleEta, const std::optional<QDate>& dataGara, const QList<RegolaAtleti>& regole);
    QWidget* costruisciRiga(const CampoPanchina::GiocatoreRiga& g, bool regoleEta,
        const std::optional<QDate>& dataGara, const QList<RegolaAtleti>& regole, QWidget* parent);
    void dimensiona();

    const QString m_ab;
    ProviderScope& m_scope;
    std::function<void(int, QString)> m_apriStoria;
    bool m_compatto = false;
    CampoPanchina::MappaSanzioni m_sanzioni;
    CampoPanchina::Righe m_righe;
    QList<CampoPanchina::Chip> m_chipAtleti;
    std::optional<CampoPanchina::SezioneMisto> m_misto;
    QString m_titolo;
    QWidget* m_contenuto = nullptr;
    QMap<qint64, QWidget*> m_righeWidget;
    int m_ricostruzioni = 0;
    bool m_ricostruzioneInCoda = false;
};

// Opens the dialog for team `ab` ("A"/"B") and returns it at once. `apriStoriaAtleta` is called
// with the shown shirt and the letter when a line is tapped.
QDialog* showCampoPanchinaDialog(QWidget* contesto, QString ab, ProviderScope& scope,
    std::function<void(int numero, QString ab)> apriStoriaAtleta = {});
