#pragma once

// The indeterminate linear progress bar: a rounded track with two bars sweeping across
// it, as Material draws it. Its clock pauses while the widget is hidden.
#include <QColor>
#include <QWidget>

class QVariantAnimation;

class LinearProgress : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cycleMs = 1800;

    explicit LinearProgress(QWidget *parent = nullptr);

    void setTrackColor(const QColor &color);
    void setBarColor(const QColor &color);
    QColor trackColor() const { return m_track; }
    QColor barColor() const { return m_bar; }
    // 0..1 through one sweep.
    qreal phase() const { return m_phase; }
    bool isRunning() const;

    QSize sizeHint() const override { return QSize(200, 4); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QColor m_track;
    QColor m_bar;
    qreal m_phase = 0;
    QVariantAnimation *m_clock;
};
