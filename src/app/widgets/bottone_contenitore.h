#pragma once
// A push button that holds a layout of its own (labels, dots) instead of a text: one tap target as
// large as what it holds. A plain push button sizes itself by its text, which here is empty, and
// would squash its labels.

#include <QLayout>
#include <QPushButton>

class BottoneContenitore : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint(); }
};
