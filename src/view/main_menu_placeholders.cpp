/*
 * Builds a plain page of an app bar, an icon, a heading and a note, painted on the theme's surface
 * colour. The base class does all the work; the three derived types only pass it an object name, a
 * title and an icon name.
 */
#include "view/main_menu_placeholders.h"

#include "theme/color.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/theme_app_bar.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

MenuPagePlaceholder::MenuPagePlaceholder(const QString &objectName, const QString &title, const QString &icon,
                                         bool showMore, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    const ColorScheme &s = Material::scheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ThemeAppBarArgs args;
    args.showMore = showMore;
    m_appBar = ThemeAppBar::transparent(this, title, args);
    column->addWidget(m_appBar);
    // The free height is split 1 to 2 between this stretch and the last one: of 300 spare pixels,
    // 100 go above the icon and 200 below the note, so the block sits a little above the middle.
    column->addStretch(1);

    auto *mark = new IconLabel(icon, 56, Material::withAlpha(ThemeColor::mainColor(), 0.55));
    mark->setObjectName(QStringLiteral("placeholderIcon"));
    mark->setFixedSize(72, 72);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto *heading = Material::plainLabel(title, Material::font(20, 600), s.onSurface);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addSpacing(6);
    auto *note = Material::plainLabel(QStringLiteral("এই অংশটি শীঘ্রই চালু হবে"), Material::font(14),
                                      s.onSurfaceVariant);
    note->setObjectName(QStringLiteral("placeholderNote"));
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    column->addStretch(2);
}

// A QWidget subclass draws no style background by itself, so the surface colour is filled in here,
// behind the app bar and labels.
void MenuPagePlaceholder::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}

// Like the other two, it leaves showMore at true and passes no parent, so whoever makes the page
// has to parent or delete it.
OverviewMapPlaceholder::OverviewMapPlaceholder()
    : MenuPagePlaceholder(QStringLiteral("OverviewMapPlaceholder"), QStringLiteral("সেন্টিমেন্ট ম্যাপ"),
                          QStringLiteral("map"))
{
}

ElectionServicePlaceholder::ElectionServicePlaceholder()
    : MenuPagePlaceholder(QStringLiteral("ElectionServicePlaceholder"), QStringLiteral("নির্বাচনী সেবা"),
                          QStringLiteral("analytics"))
{
}

AllCandidatesPlaceholder::AllCandidatesPlaceholder()
    : MenuPagePlaceholder(QStringLiteral("AllCandidatesPlaceholder"), QStringLiteral("সব প্রার্থী"),
                          QStringLiteral("person"))
{
}
