/*
 * Builds a fixed card in the constructor: two caption-and-number columns at opposite edges, with a
 * voter line below. The texts are put in once, and later changes go through the labels that the
 * getters hand out.
 */
#include "widget/more/offline_data_summery.h"

#include "widget/list_tiles.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OfflineDataSummery::OfflineDataSummery(const QString &totalSize, const QString &totalCenters,
                                       const QString &totalVoters, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("offlineDataSummery"));
    const ColorScheme &s = Material::scheme();
    const QColor text = s.onPrimaryContainer;
    const QColor dim = Material::withAlpha(text, 0.7);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 8, 16, 4);
    auto *card = new Card;
    card->setBackground(s.primaryContainer);
    card->setRadius(12);
    // The card is made without a parent; adding it to the layout makes this widget its owner.
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(Material::plainLabel(totalCachedSizeText, Material::font(12), dim));
    m_size = Material::plainLabel(totalSize, Material::font(22, 700), text);
    m_size->setObjectName(QStringLiteral("summarySize"));
    left->addWidget(m_size);
    top->addLayout(left);
    // The stretch takes the spare width, which pushes the size to the left edge and the centres to
    // the right.
    top->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    QLabel *centersCaption = Material::plainLabel(cachedCentersText, Material::font(12), dim);
    // Caption and number differ in width, so both are right-aligned to end at the same edge.
    centersCaption->setAlignment(Qt::AlignRight);
    right->addWidget(centersCaption);
    m_centers = Material::plainLabel(totalCenters, Material::font(22, 700), text);
    m_centers->setObjectName(QStringLiteral("summaryCenters"));
    m_centers->setAlignment(Qt::AlignRight);
    right->addWidget(m_centers);
    top->addLayout(right);
    column->addLayout(top);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    bottom->addWidget(new IconLabel(QStringLiteral("people_outline"), 18, dim));
    // Unlike the other two, this label holds caption and number in one text: "1200" is shown as
    // "ভোটার: 1200", and votersLabel() returns both.
    m_voters = Material::plainLabel(votersText + QStringLiteral(": ") + totalVoters, Material::font(15), text);
    m_voters->setObjectName(QStringLiteral("summaryVoters"));
    bottom->addWidget(m_voters);
    bottom->addStretch(1);
    column->addLayout(bottom);
}
