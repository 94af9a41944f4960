/*
 * Places two arrow buttons around a page label and keeps them in step with a VoterListSearch.
 * Clicks go straight to the search's page-turning slots, and no page number is kept here. When the
 * search emits changed, sync reads back the visibility, the arrow states and the label text, so
 * the search alone decides what is shown.
 */
#include "view/voter_list/voter_pager.h"

#include "model/voter_list_search.h"
#include "model/voter_list_texts.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

// The icon is a glyph name set as the button's text and drawn in the icon font, so the style
// sheet's text colours apply to it.
QToolButton *arrowButton(const QString &icon, const QString &tooltip)
{
    auto *button = new QToolButton;
    button->setFont(Material::iconFont(24));
    button->setText(icon);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    const ColorScheme &s = Material::scheme();
    // The 20 px radius is half the fixed 40 px side, which makes the hover fill a circle; change
    // the two together.
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 20px; }"
                                         "QToolButton:hover { background-color: %2; }"
                                         "QToolButton:disabled { color: %3; }")
                              .arg(s.onSurface.name(QColor::HexArgb),
                                   Material::withAlpha(s.onSurface, 0.08).name(QColor::HexArgb),
                                   Material::withAlpha(s.onSurface, 0.38).name(QColor::HexArgb)));
    return button;
}

} // namespace

VoterPager::VoterPager(VoterListSearch *search, QWidget *parent)
    : QWidget(parent), m_search(search),
      m_back(arrowButton(QStringLiteral("arrow_back"), VoterListTexts::previousPage)),
      m_forward(arrowButton(QStringLiteral("arrow_forward"), VoterListTexts::nextPage)),
      m_label(Material::plainLabel(QString(), Material::font(14, 500), Material::scheme().onSurface))
{
    setObjectName(QStringLiteral("voterPager"));
    m_back->setObjectName(QStringLiteral("previousPageButton"));
    m_forward->setObjectName(QStringLiteral("nextPageButton"));
    m_label->setObjectName(QStringLiteral("pagerLabel"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(16, 8, 16, 8);
    h->setSpacing(12);
    h->addStretch(1);
    h->addWidget(m_back);
    h->addWidget(m_label);
    h->addWidget(m_forward);
    h->addStretch(1);
    connect(m_back, &QToolButton::clicked, m_search, &VoterListSearch::goToPreviousPage);
    connect(m_forward, &QToolButton::clicked, m_search, &VoterListSearch::goToNextPage);
    connect(m_search, &VoterListSearch::changed, this, &VoterPager::sync);
    // The label starts out empty, so the first state is read here instead of waiting for changed.
    sync();
}

void VoterPager::sync()
{
    // Without a parent a shown widget would become a window of its own.
    if (parentWidget() || !m_search->showsPager())
        setVisible(m_search->showsPager());
    // Set even while the pager is hidden, so the arrows are right when it next appears.
    m_back->setEnabled(m_search->canGoBack());
    m_forward->setEnabled(m_search->canGoForward());
    m_label->setText(m_search->pagerText());
}
