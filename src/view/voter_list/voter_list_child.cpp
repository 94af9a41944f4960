#include "view/voter_list/voter_list_child.h"

#include "database/voter_database.h"
#include "service/global_function.h"
#include "service/navigation.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/material.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

VoterListChild::VoterListChild(const Center &center, std::shared_ptr<VoterDatabase> voterDatabase, QWidget *parent)
    : QWidget(parent), m_center(center), m_voterDatabase(std::move(voterDatabase))
{
    const ColorScheme &s = Material::scheme();
    setObjectName(QStringLiteral("voterListChild"));
    setAutoFillBackground(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget;
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 16, 8);
    barRow->setSpacing(8);
    auto *back = Hyperlink::widget(20, new IconLabel(QStringLiteral("arrow_back"), 24, s.onSurface),
                                   [this] { routeBack(this); });
    back->setObjectName(QStringLiteral("backAction"));
    back->setFixedSize(40, 40);
    barRow->addWidget(back);
    auto *title = Material::plainLabel(center.nameBn.value_or(QString()), Material::font(18, 600), s.onSurface);
    barRow->addWidget(title, 1);
    column->addWidget(bar);

    const QString file = m_voterDatabase ? QFileInfo(m_voterDatabase->path()).fileName() : QString();
    auto *body = Material::plainLabel(QStringLiteral("সেন্টার নং: ") + englishToBanglaDigit(center.id) +
                                          QStringLiteral("\nডাটাবেস: ") + file +
                                          QStringLiteral("\n\nএই কেন্দ্রের ভোটার তালিকা এখানে দেখা যাবে।"),
                                      Material::font(14), s.onSurfaceVariant);
    body->setObjectName(QStringLiteral("placeholderText"));
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    column->addWidget(body, 1);
}
