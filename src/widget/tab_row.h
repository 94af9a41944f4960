#pragma once

// A row of text tabs under a screen's title, bound to a TabController: centred, scrolling
// sideways when the tabs are wider than the row; the selected label bold with the
// indicator line under it, the others half-transparent. A tap on a tab selects it.
#include <QObject>
#include <QStringList>
#include <QWidget>

class QScrollArea;
class QVariantAnimation;

// The selected tab of a tabbed screen. `indexChanged` is sent once a change has taken
// place, so listeners see only settled changes.
class TabController : public QObject
{
    Q_OBJECT
public:
    explicit TabController(int length, QObject *parent = nullptr);

    int length() const { return m_length; }
    int index() const { return m_index; }
    // Selects `index` (ignored outside 0..length-1 or when already selected).
    void setIndex(int index);

Q_SIGNALS:
    void indexChanged(int index);

private:
    int m_length;
    int m_index = 0;
};

class TabStrip;

class TabRow : public QWidget
{
    Q_OBJECT
public:
    TabRow(const QStringList &tabs, TabController *controller, QWidget *parent = nullptr);

    QStringList tabs() const { return m_tabs; }
    TabController *controller() const { return m_controller; }
    // The box of tab `index` in this widget's coordinates.
    QRect tabRect(int index) const;

private:
    QStringList m_tabs;
    TabController *m_controller;
    QScrollArea *m_area;
    TabStrip *m_strip;
};

// The painted tabs themselves (inside the row's scroll area).
class TabStrip : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tabHeight = 46;
    static constexpr int tabPadding = 16;
    static constexpr int indicatorHeight = 3;
    static constexpr int indicatorMs = 200;

    TabStrip(const QStringList &tabs, TabController *controller, QWidget *parent = nullptr);

    QRect tabRect(int index) const;
    int tabAt(const QPoint &pos) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void onIndexChanged(int index);
    int tabWidth(int index) const;
    QRectF indicatorFor(int index) const;

    QStringList m_tabs;
    TabController *m_controller;
    int m_hovered = -1;
    int m_pressed = -1;
    bool m_keyboardFocus = false;
    QRectF m_indicator;
    QVariantAnimation *m_slide;
};
