#pragma once

// A custom-painted tap target: it repaints when the pointer enters or leaves it and runs
// `tapped` on a left-button release inside it.
#include <QWidget>

class QEnterEvent;
class QMouseEvent;

class HoverTapWidget : public QWidget
{
public:
    explicit HoverTapWidget(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    bool hovered() const { return m_hover; }
    virtual void tapped() = 0;

    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_hover = false;
};
