#include "view/sign_in.h"

#include "widget/material.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SignIn::SignIn(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignIn"));
    auto *column = new QVBoxLayout(this);
    auto *title = Material::plainLabel(QStringLiteral("সাইন ইন"), Material::font(22, 700), Material::scheme().onSurface);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
}

void SignIn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
