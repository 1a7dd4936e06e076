#pragma once
// Lets a dialog be dragged by its header. A dialog takes this on as a second base class, builds its
// `DialogHeader`, passes it through `draggableHeader`, and passes itself through `wrapDraggable`.
// The drag offset starts at zero with each dialog, so every dialog opens at its usual place.

#include <QObject>
#include <QPoint>
#include <QPointer>

class DialogHeader;
class QWidget;

class DraggableDialogMixin {
public:
    DraggableDialogMixin();
    virtual ~DraggableDialogMixin();

    DraggableDialogMixin(const DraggableDialogMixin&) = delete;
    DraggableDialogMixin& operator=(const DraggableDialogMixin&) = delete;

    // Makes `header` the drag handle (the "move" cursor; its close control stays a button).
    DialogHeader* draggableHeader(DialogHeader* header);
    // The dialog to shift by the drag offset (its outermost widget, usually the QDialog itself).
    QWidget* wrapDraggable(QWidget* dialog);

    // How far the dialog has been dragged from where it opened.
    QPoint dragOffset() const { return m_offset; }

private:
    class Filter;
    void dragBy(QPoint delta);

    QPoint m_offset;
    QPointer<QWidget> m_dialog;
    Filter* m_filter = nullptr;
};
