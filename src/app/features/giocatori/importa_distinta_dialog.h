#pragma once
// The import of a team list for one side: pick the file, read it off the UI thread, and show one
// comparison dialog in which every listed player and official is set against what the match
// holds; from there the scorer inserts the missing ones, one row at a time, through the athletes'
// and the officials' state holders.

#include "features/giocatori/distinta_matching.h"
#include "features/giocatori/distinta_parser.h"
#include "widgets/draggable_dialog.h"

#include <QDialog>
#include <QPointer>
#include <QSet>

#include <qcorotask.h>

#include <optional>

class GiocatoriNotifier;
class TesseratiNotifier;
class ProviderScope;
class QLineEdit;
class QLabel;
class QRadioButton;
class QVBoxLayout;
class QWidget;

struct ImportaDistintaArgs {
    Gara gara;
    bool isCasa = true;
    QString nomeSquadra;
    QString nomeDistinta = QStringLiteral("Distinta");
    QList<AtletaConPersona> atletiSquadra;
    QList<AtletaConPersona> atletiAltraSquadra;
    QList<Persona> disponibili;
    bool hasRegoleAtleti = false;
    bool isMisto = false;
    QPointer<GiocatoriNotifier> giocatoriNotifier;
    QPointer<TesseratiNotifier> tesseratiNotifier;

    // The arguments as the athletes screen hands them over: the side's rosters from the athletes'
    // state, the platform's name of the document, the two state holders of the scope.
    static ImportaDistintaArgs daStato(ProviderScope& scope, const Gara& gara, bool isCasa);
    DistintaContesto contesto() const;
};

// Picks a file, reads it and shows the comparison dialog; completes when the import is over.
// Notices go to the window's messenger. Never throws.
QCoro::Task<void> mostraImportDistintaDialog(QWidget* context, ProviderScope& scope, ImportaDistintaArgs args);

// What the missing-data prompt returns.
struct MissingInfoResult {
    qint64 numero = 0;
    std::optional<QString> dataNascita;
    std::optional<QString> sesso;
};

// The prompt for what a new player's insertion lacks.
class DatiMancantiDialog : public QDialog {
    Q_OBJECT
public:
    DatiMancantiDialog(const QString& nome, const QString& matricola, std::optional<qint64> numero, bool chiediNumero,
                       bool chiediData, bool chiediSesso, QWidget* parent = nullptr);
    const std::optional<MissingInfoResult>& risultato() const { return m_risultato; }
    QString errori() const;

private:
    void ok();

    std::optional<qint64> m_numeroCorrente;
    bool m_chiediNumero;
    bool m_chiediData;
    bool m_chiediSesso;
    QLineEdit* m_numero = nullptr;
    QLineEdit* m_data = nullptr;
    QRadioButton* m_f = nullptr;
    QRadioButton* m_m = nullptr;
    QLabel* m_errori = nullptr;
    std::optional<MissingInfoResult> m_risultato;
};

class ImportaDistintaDialog : public QDialog, public DraggableDialogMixin {
    Q_OBJECT
public:
    ImportaDistintaDialog(ProviderScope& scope, ImportaDistintaArgs args, QString nomeFile, DistintaDati distinta,
                          QWidget* parent = nullptr);

    const QVector<GiocatoreMatch>& giocatoriMatch() const { return m_giocatori; }
    const QVector<TesseratoMatch>& tesseratiMatch() const { return m_tesserati; }
    const QSet<QString>& inseriti() const { return m_inseriti; }
    // The last notice shown (also sent to the window's messenger).
    QString ultimoAvviso() const { return m_ultimoAvviso; }

    // The insertions behind the rows' "ins" buttons.
    QCoro::Task<void> insGiocatore(int indice);
    void insTesserato(int indice);

Q_SIGNALS:
    // A notice was shown (tests and the messenger read it).
    void avviso(const QString& testo);

private:
    void costruisci();
    void aggiornaAzioni();
    QWidget* azioneGiocatore(int i, QWidget* parent);
    QWidget* azioneTesserato(int i, QWidget* parent);
    void mostraInfo(const QStringList& messaggi);
    void notifica(const QString& testo);

    ProviderScope& m_scope;
    ImportaDistintaArgs m_args;
    QString m_nomeFile;
    DistintaDati m_distinta;
    QVector<GiocatoreMatch> m_giocatori;
    QVector<TesseratoMatch> m_tesserati;
    QSet<QString> m_inseriti;
    QSet<QString> m_inCorso; // rows whose insertion runs: "g<i>" / "t<i>"
    QList<QPointer<QWidget>> m_celleGiocatori;
    QList<QPointer<QWidget>> m_celleTesserati;
    QString m_ultimoAvviso;
};
