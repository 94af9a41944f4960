#pragma once

// The wheel date picker: three turning wheels (year, month, day with its weekday), rows
// 48 high, over one highlighted band. Only dates between the minimum and the maximum
// are offered; the date follows every turn.
#include "service/date_wheel.h"

#include <QDate>
#include <QStringList>
#include <QWidget>

class QVariantAnimation;

// One wheel: the entry in the middle is the current one.
class WheelColumn : public QWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 48;

    explicit WheelColumn(QWidget *parent = nullptr);

    void setItems(const QStringList &items, int current);
    QStringList items() const { return m_items; }
    int currentIndex() const { return m_index; }
    QString currentText() const { return m_items.value(m_index); }
    // Turns to `index` (kept inside the list) and reports the change.
    void turnTo(int index, bool animate = true);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void turned(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void animateTo(double position);

    QStringList m_items;
    int m_index = 0;
    double m_position = 0; // the row in the middle, fractional while turning
    QVariantAnimation *m_motion = nullptr;
    int m_wheelRest = 0;
    bool m_keyboardFocus = false; // the focus ring shows only when reached by keyboard
    bool m_dragging = false;
    bool m_moved = false;
    double m_pressY = 0;
    double m_pressPosition = 0;
};

class DateWheel : public QWidget
{
    Q_OBJECT
public:
    DateWheel(const QDate &minimum, const QDate &initial, const QDate &maximum, QWidget *parent = nullptr);

    QDate date() const { return m_model.date(); }
    WheelColumn *yearWheel() const { return m_year; }
    WheelColumn *monthWheel() const { return m_month; }
    WheelColumn *dayWheel() const { return m_day; }

Q_SIGNALS:
    void dateChanged(const QDate &date);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void sync();

    DateWheelModel m_model;
    WheelColumn *m_year = nullptr;
    WheelColumn *m_month = nullptr;
    WheelColumn *m_day = nullptr;
};
