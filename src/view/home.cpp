#include "view/home.h"

#include "widget/material.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

Home::Home(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Home"));
    auto *column = new QVBoxLayout(this);
    auto *title = Material::plainLabel(QStringLiteral("হোম"), Material::font(22, 700), Material::scheme().onSurface);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
}

void Home::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
