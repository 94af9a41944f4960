#pragma once

// Drawing helpers shared by the screen parts: the colour scheme in force, Bangla fonts
// by logical pixel size and weight, Material icons, box shadows and rounded cards.
#include "theme/shadow.h"
#include "theme/theme.h"

#include <QFont>
#include <QLayout>
#include <QMargins>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

class QPainter;
class QLabel;
class QAbstractScrollArea;

namespace Material {

// The colour scheme of the theme in force (the app shows the light theme only).
const ColorScheme &scheme();

// The app font (Bangla) at a size in logical pixels and a weight of 100..900.
QFont font(int pixelSize, int weight = 400);
// The Material Icons font; icons are written by their ligature names ("chevron_right").
QFont iconFont(int pixelSize);

// Application-wide defaults: the Bangla font at 14 px and a palette from the scheme.
void installAppStyle();

// A label that never interprets its text (service text must not render as HTML).
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
void setTextColor(QWidget *widget, const QColor &color);

// Paints `shadows` for a rounded box (before the box itself).
void paintShadows(QPainter &painter, const QRectF &box, qreal radius, const std::vector<BoxShadow> &shadows);
// Room a widget keeps around a box so that its shadows are not cut off.
QMargins shadowRoom(const std::vector<BoxShadow> &shadows);

// Material elevation as a single soft shadow (chips, sheets).
std::vector<BoxShadow> elevation(double level);

QColor withAlpha(QColor color, double alpha);

// Thin rounded scroll bars without arrows for a scroll area.
void styleScrollBars(QAbstractScrollArea *area);

// The height a widget with this layout needs at `width` (word-wrapped text included).
int layoutHeightForWidth(const QLayout *layout, int width);

} // namespace Material

// A one-line plain-text label that cuts its text with an ellipsis at its width; the
// full text stays in text().
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    ElidedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QColor m_color;
};

// A rounded box with a background, an optional 1-wide border and shadows; its layout
// sits inside the box. The room for the shadows lies around the box.
class Card : public QWidget
{
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);

    void setBackground(const QColor &color);
    QColor background() const { return m_background; }
    void setBorder(const QColor &color, qreal width = 1);
    QColor border() const { return m_border; }
    void setRadius(qreal radius);
    void setShadows(std::vector<BoxShadow> shadows);
    // The box inside the widget (the widget minus the shadow room).
    QRectF boxRect() const;
    QMargins boxMargins() const { return m_room; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_background;
    QColor m_border;
    qreal m_borderWidth = 0;
    qreal m_radius = 0;
    std::vector<BoxShadow> m_shadows;
    QMargins m_room;
};
