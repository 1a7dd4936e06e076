#pragma once
// The thin widgets of the live scoring screen. Each one is built once and then only told the new
// values (`imposta...`); none reads the database or a state holder, and none rebuilds its
// children on a point: the court moves its tiles, the score boxes repaint their digits.

#include "features/referee/referee_model.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class ProviderScope;
class QLabel;
class QPainter;
class QPropertyAnimation;
class QTimer;
class QVariantAnimation;

// The point pause: one flag for the whole application with at most one timer. `start` replaces
// a running pause.
class PuntoCooldownNotifier : public QObject {
    Q_OBJECT
public:
    explicit PuntoCooldownNotifier(ProviderScope& scope);
    ~PuntoCooldownNotifier() override;
    bool state() const { return m_attivo; }
    void start(std::chrono::milliseconds durata);

Q_SIGNALS:
    void changed();

private:
    void publish(bool attivo);
    QTimer* m_timer = nullptr;
    bool m_attivo = false;
};

// The live screen's buttons: a rounded field of `fondo` and, with the focus, a dashed ring.
void dipingiFondoTasto(QPainter& p, const QWidget& tasto, const QColor& fondo);

// A push button that scales its label down to fit and paints it on its own ground colour.
class BottoneScalato : public QPushButton {
    Q_OBJECT
public:
    explicit BottoneScalato(const QString& testo, QWidget* parent = nullptr);
    // Ground colours (enabled, disabled), label size in points.
    void impostaStile(const QColor& sfondo, const QColor& sfondoDisabilitato, qreal dimensione);
    QColor sfondo() const { return m_sfondo; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_sfondo;
    QColor m_sfondoDisabilitato;
    qreal m_dimensione = 16;
};

// One team's score: black bold digits on white; the serving team's box has a thick black border.
// A score that rises flashes light yellow for 400 ms.
class ScoreBox : public QWidget {
    Q_OBJECT
public:
    explicit ScoreBox(QWidget* parent = nullptr);
    void imposta(int punteggio, bool servizio, qreal fontSize);
    int punteggio() const { return m_punteggio; }
    bool servizio() const { return m_servizio; }
    bool inFlash() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_punteggio = 0;
    int _previousScore = 0;
    bool m_primo = true;
    bool m_servizio = false;
    qreal m_fontSize = 48;
    QVariantAnimation* _colorAnim = nullptr;
};

// The two score boxes side by side; a tap opens the score correction when clickable.
class PunteggioCliccabile : public QWidget {
    Q_OBJECT
public:
    explicit PunteggioCliccabile(QWidget* parent = nullptr);
    void imposta(int sx, int dx, bool servizioSx, bool servizioDx, bool cliccabile, bool compatto, bool stretto);
    bool cliccabile() const { return m_cliccabile; }
    ScoreBox* boxSx() const { return m_sx; }
    ScoreBox* boxDx() const { return m_dx; }

Q_SIGNALS:
    void toccato();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ScoreBox* m_sx;
    ScoreBox* m_dx;
    bool m_cliccabile = false;
};

// One team's box in the top bar: letter circle, name, sets won; the right box is the mirror.
class BoxSquadra : public QWidget {
    Q_OBJECT
public:
    BoxSquadra(bool sinistra, QWidget* parent = nullptr);
    void imposta(const QString& nome, int setVinti, const QString& lettera, bool sorteggioFatto,
                 std::optional<QColor> coloreNome, bool compatto);
    QString nome() const { return m_nome; }
    std::optional<QColor> coloreNome() const { return m_coloreNome; }
    QString letteraMostrata() const { return m_sorteggio ? m_lettera : QStringLiteral("?"); }
    int setVinti() const { return m_setVinti; }

Q_SIGNALS:
    void toccato();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_sinistra;
    QString m_nome;
    QString m_lettera;
    int m_setVinti = 0;
    bool m_sorteggio = false;
    std::optional<QColor> m_coloreNome;
    bool m_compatto = false;
};

class TeamBar : public QWidget {
    Q_OBJECT
public:
    explicit TeamBar(QWidget* parent = nullptr);
    void imposta(const DatiSchermo& d, const QColor& coloreBarra, bool compatto);
    BoxSquadra* sinistra() const { return m_sx; }
    BoxSquadra* destra() const { return m_dx; }
    QPushButton* etichettaSet() const { return m_set; }
    QColor coloreBarra() const { return m_colore; }

Q_SIGNALS:
    void toccoSinistra();
    void toccoDestra();
    void toccoSet();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void finisci(const QColor& coloreBarra);
    BoxSquadra* m_sx;
    BoxSquadra* m_dx;
    QPushButton* m_set;
    QColor m_colore;
    std::optional<bool> m_compatto;
};

// One player tile of the court.
class PlayerPosition : public QWidget {
    Q_OBJECT
public:
    explicit PlayerPosition(QWidget* parent = nullptr);
    void imposta(const DatiTessera& t, bool compatto);
    const DatiTessera& dati() const { return m_dati; }
    std::function<void(const DatiTessera&)> onTap;
    QPointer<QPropertyAnimation> animazione;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    DatiTessera m_dati;
    bool m_compatto = false;
};

class BallWidget : public QWidget {
    Q_OBJECT
public:
    explicit BallWidget(QWidget* parent = nullptr);
    QPointer<QPropertyAnimation> animazione;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The court seen from the scorer's table, with the two halves, the tiles and the ball.
class VolleyballCourt : public QWidget {
    Q_OBJECT
public:
    explicit VolleyballCourt(QWidget* parent = nullptr);
    void imposta(const QList<DatiTessera>& sx, const QList<DatiTessera>& dx, std::optional<bool> servizioSx,
                 bool compatto, const QColor& esterno, const QColor& campo);
    // The tile of key "C_3", or null.
    PlayerPosition* tessera(const QString& chiave) const { return m_tessere.value(chiave); }
    BallWidget* palla() const { return m_palla; }
    GeometriaCampo geometria() const;
    // Where a tile of `t` ends up (its cell on its half).
    QRect rettangoloTessera(const DatiTessera& t, bool sinistra) const;
    std::function<void(const DatiTessera&)> onTapTessera;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void disponi(bool anima);
    struct Voce {
        DatiTessera dati;
        bool sinistra = true;
    };
    QHash<QString, PlayerPosition*> m_tessere;
    QHash<QString, Voce> m_voci;
    BallWidget* m_palla;
    std::optional<bool> m_servizioSx;
    bool m_compatto = false;
    QColor m_esterno, m_campo;
};

// A label that cuts its one line with an ellipsis.
class EtichettaTroncata : public QWidget {
    Q_OBJECT
public:
    explicit EtichettaTroncata(QWidget* parent = nullptr);
    void setText(const QString& testo);
    QString text() const { return m_testo; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_testo;
};

// The footer: chronology, the last event with its undo, the sanctions summary, the scoresheet.
class Footer : public QWidget {
    Q_OBJECT
public:
    explicit Footer(QWidget* parent = nullptr);
    void imposta(const std::optional<QString>& ultimoEvento, bool sanzioni, bool compatto);
    QPushButton* cronologia() const { return m_cronologia; }
    QPushButton* annulla() const { return m_annulla; }
    QPushButton* sanzioni() const { return m_sanzioni; }
    QPushButton* referto() const { return m_referto; }
    QString testoUltimoEvento() const;
    bool haUltimoEvento() const;

private:
    QPushButton* m_cronologia;
    QWidget* m_ultimo;
    EtichettaTroncata* m_descrizione;
    QPushButton* m_annulla;
    QWidget* m_vuoto;
    QPushButton* m_sanzioni;
    QPushButton* m_referto;
    std::optional<bool> m_compatto;
    QColor m_colorMartello = Qt::white;
};
