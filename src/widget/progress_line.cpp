/*
 * Paints a value from 0 to 1 as a share of the width, with setValue() asking for the repaint.
 */
#include "widget/progress_line.h"

#include "widget/material.h"

#include <QPainter>
#include <algorithm>

ProgressLine::ProgressLine(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProgressLine::setValue(double value)
{
    m_value = std::clamp(value, 0.0, 1.0);
    update();
}

void ProgressLine::paintEvent(QPaintEvent *)
{
    const ColorScheme &s = Material::scheme();
    QPainter p(this);
    p.fillRect(rect(), s.primaryContainer);
    // Drawn over the track, so it comes second: 0.25 of 200 px fills 50.
    p.fillRect(QRectF(0, 0, width() * m_value, height()), s.primary);
}
