/*
 * Lays out a heading that takes all spare width, followed by a refresh link only when an action
 * was passed in.
 */
#include "widget/section_title.h"

#include "theme/padding.h"
#include "widget/hyperlink.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>

SectionTitle::SectionTitle(const QString &title, std::function<void()> onRefresh, QWidget *parent) : QWidget(parent)
{
    const ColorScheme &s = Material::scheme();
    auto *row = new QHBoxLayout(this);
    // The right margin is zero so that the link can reach the edge; the other three are cut down
    // to whole pixels.
    row->setContentsMargins(int(4 * ThemePadding::value), int(4 * ThemePadding::value), 0, int(4 * ThemePadding::value));
    row->setSpacing(0);
    m_title = Material::plainLabel(title, Material::font(18, 700), s.primary);
    m_title->setWordWrap(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Top alignment keeps heading and link level on the first line when a long title wraps.
    row->addWidget(m_title, 1, Qt::AlignTop);
    // Without an action the link pointer keeps its null default, so callers must check it before
    // use.
    if (onRefresh) {
        m_refresh = Hyperlink::text(std::move(onRefresh), ThemePadding::px4 + ThemePadding::py1,
                                    TextStyle{Material::font(16, 400), s.secondary}, QStringLiteral("রিফ্রেশ 🔄"));
        m_refresh->setObjectName(QStringLiteral("sectionRefresh"));
        row->addWidget(m_refresh, 0, Qt::AlignTop);
    }
}
