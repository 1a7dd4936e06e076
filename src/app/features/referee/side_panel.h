#pragma once
// One team's side panel: a column of seven buttons of equal height (L1, L2, substitutions,
// time-out, injury, observation, sanction). It only paints the values of `derivaPannello` and
// tells which button was pressed; the screen starts the action.

#include "features/referee/side_panel_model.h"

#include <QPushButton>
#include <QWidget>

class TastoLaterale : public QPushButton {
    Q_OBJECT
public:
    explicit TastoLaterale(QWidget* parent = nullptr);
    void imposta(const BottoneLaterale& b, bool compatto);
    const BottoneLaterale& dati() const { return m_dati; }
    bool compatto() const { return m_compatto; }
    // The label's size in use after scaling down to fit (pixels).
    qreal dimensioneEtichetta() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF areaEtichetta() const;
    BottoneLaterale m_dati;
    bool m_compatto = false;
};

class SidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(QWidget* parent = nullptr);
    void imposta(const DatiPannello& d, bool compatto);
    const DatiPannello& dati() const { return m_dati; }
    // 0 L1, 1 L2, 2 substitutions, 3 time-out, 4 injury, 5 observation, 6 sanction.
    TastoLaterale* tasto(int indice) const { return m_tasti.value(indice); }

Q_SIGNALS:
    void premuto(int indice);

private:
    QList<TastoLaterale*> m_tasti;
    DatiPannello m_dati;
};
