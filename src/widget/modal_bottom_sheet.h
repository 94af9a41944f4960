#pragma once

// The standard bottom sheet: opens `child` over the screen, at most 85 % of the window
// high, top corners of radius 16; a tap outside closes it. The result is what the
// sheet was closed with (routeBack(context, value)), none when closed otherwise.
#include "service/navigation.h"

#include <QWidget>

class SheetFrame : public QWidget
{
    Q_OBJECT
public:
    explicit SheetFrame(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    // A sheet that is not dismissible ignores taps outside it and Escape; only its own
    // buttons close it.
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    bool isDismissible() const { return m_dismissible; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_child;
    bool m_dismissible = true;
};

class ModalBottomSheet
{
public:
    // Returns the sheet's frame (the stack entry).
    static SheetFrame *open(QObject *context, QWidget *child, RouteCallback onClosed = {}, bool dismissible = true);
};
