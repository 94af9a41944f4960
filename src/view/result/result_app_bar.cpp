/*
 * Builds a 56-pixel bar with a back button and a title, and stacks a tab row beneath it. The
 * constructor makes every child once; afterwards only the back button changes, since each show
 * event asks the screen stack again whether it should be visible. Selection in the tabs goes
 * through the controller handed in, which this code passes on to the tab row and does not keep.
 */
#include "view/result/result_app_bar.h"

#include "service/navigation.h"
#include "widget/input_style.h"
#include "widget/material.h"
#include "widget/tab_row.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

ResultAppBar::ResultAppBar(const std::optional<QString> &title, const QStringList &tabs, TabController *controller,
                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("resultAppBar"));
    const ColorScheme &s = Material::scheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 0, 16, 0);
    bar->setSpacing(4);
    m_back = new QToolButton;
    m_back->setObjectName(QStringLiteral("appBarBack"));
    m_back->setAutoRaise(true);
    m_back->setFont(Material::iconFont(24));
    m_back->setText(QStringLiteral("chevron_left"));
    m_back->setFixedSize(40, 40);
    m_back->setCursor(Qt::PointingHandCursor);
    // Radius 20 is half the 40-pixel button, so the hover tint is a circle. The tint is written as
    // HexArgb because a plain name() would drop its alpha.
    m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; color: %1; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(s.onSurface.name(), Material::withAlpha(s.onSurface, 0.08).name(QColor::HexArgb)));
    // Starts hidden because the widget may not be in a screen yet; showEvent decides.
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, [this] { routeBack(this); });
    bar->addWidget(m_back, 0, Qt::AlignVCenter);
    m_title = Material::plainLabel(title.value_or(QApplication::applicationName().isEmpty()
                                                      ? QStringLiteral("Velmora")
                                                      : QApplication::applicationName()),
                                   Material::font(18, 600), s.onSurface);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setContentsMargins(8, 0, 0, 0);
    bar->addWidget(m_title, 1, Qt::AlignVCenter);
    auto *barHost = new QWidget;
    barHost->setFixedHeight(56);
    barHost->setLayout(bar);
    column->addWidget(barHost);
    m_tabs = new TabRow(tabs, controller);
    column->addWidget(m_tabs);
}

void ResultAppBar::showEvent(QShowEvent *)
{
    // The chevron only where there is a screen below to go back to.
    const ScreenStack *stack = ScreenStack::current();
    QObject *entry = stack ? stack->entryOf(this) : nullptr;
    // Index 0 is the bottom entry and -1 means not found, so both keep the button hidden.
    m_back->setVisible(entry && stack->entries().indexOf(entry) > 0 && stack->kindOf(entry) == RouteKind::page);
}
