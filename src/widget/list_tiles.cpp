/*
 * Builds the tappable rows of the lists and the icon widget they use. A tile's constructor fills a
 * row widget that has no parent yet, then passes it to inkCard, which puts a card holding the row
 * and a tap overlay over each other in the tile and hands the overlay back through a pointer.
 * Colours are read from the Material scheme while a tile is built, so an existing tile keeps them
 * when the scheme changes later.
 */
#include "widget/list_tiles.h"

#include "theme/border_radius.h"
#include "theme/shadow.h"
#include "widget/hyperlink.h"
#include "widget/material.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

QColor tileCardBackground()
{
    const ColorScheme &s = Material::scheme();
    return s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface;
}

// `host` must have no layout yet, since a grid is installed on it, and `overlay` must not be null,
// since it is written unconditionally. The layouts give `content` and both new widgets their
// parents, so the caller deletes none of them.
Card *inkCard(QWidget *host, QWidget *content, const QColor &background, const QMargins &padding,
              std::function<void()> onTap, InkOverlay **overlay)
{
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(host);
    card->setBackground(background);
    card->setRadius(ThemeBorderRadius::r2);
    card->setShadows(ThemeShadow::double_(Material::scheme()));
    auto *inside = new QHBoxLayout(card);
    inside->setContentsMargins(padding);
    inside->setSpacing(0);
    inside->addWidget(content);
    // Card and overlay share cell 0,0, so the grid gives both the same geometry and they resize
    // together.
    grid->addWidget(card, 0, 0);
    auto *ink = new InkOverlay(ThemeBorderRadius::r2, std::move(onTap), host);
    ink->setObjectName(QStringLiteral("hyperlinkOverlay"));
    ink->setInkMargins(card->boxMargins());
    grid->addWidget(ink, 0, 0);
    ink->raise();
    *overlay = ink;
    return card;
}

IconLabel::IconLabel(const QString &name, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_color(color)
{
    // With a fixed policy the size hint is the exact size, so a layout never stretches or squeezes
    // the icon.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void IconLabel::setName(const QString &name)
{
    // The size hint depends on m_size alone, so a new name needs a repaint but no new layout.
    m_name = name;
    update();
}

void IconLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(Material::iconFont(m_size));
    p.setPen(m_color);
    // The name itself is drawn as text; the icon font turns it into the glyph through a ligature.
    p.drawText(rect(), Qt::AlignCenter, m_name);
}

// A given `color` tints both the leading icon and the title. Without one the icon takes primary
// and the title onSurface. The subtitle and the chevron ignore it.
MenuListTile::MenuListTile(const QString &title, const QString &subtitle, const QString &icon,
                           std::optional<QColor> color, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &s = Material::scheme();
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(16);
    h->addWidget(new IconLabel(icon, 24, color.value_or(s.primary)), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = Material::plainLabel(title, Material::font(16, 600), color.value_or(s.onSurface));
    m_title->setWordWrap(true);
    m_subtitle = Material::plainLabel(subtitle, Material::font(12), s.onSurfaceVariant);
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    h->addLayout(texts, 1);
    QColor chevron = s.shadow.isValid() ? s.shadow : QColor(Qt::black);
    // This replaces the alpha the scheme's colour came with, so the chevron is at quarter strength
    // either way.
    chevron.setAlphaF(0.25f);
    h->addWidget(new IconLabel(QStringLiteral("chevron_right"), 24, chevron), 0, Qt::AlignVCenter);
    // 4 of space on the left.
    inkCard(this, row, tileCardBackground(), QMargins(4, 0, 0, 0), std::move(onTap), &m_overlay);
}

BasicListTile::BasicListTile(const QString &title, const QString &subtitle, const QString &avatarText,
                             std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &s = Material::scheme();
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(16);
    m_avatar = Material::plainLabel(avatarText, Material::font(13, 500),
                                    s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onPrimary);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setFixedSize(36, 36);
    // Half of the 36 pixel side as radius makes the label a circle. HexArgb keeps the colour's
    // alpha, which the default name() would drop.
    m_avatar->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 18px;")
                                .arg(s.primaryContainer.name(QColor::HexArgb)));
    h->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = Material::plainLabel(title, Material::font(16, 700), s.onSurface);
    m_title->setWordWrap(true);
    m_subtitle = new ElidedLabel(subtitle, Material::font(14), s.onSurfaceVariant);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    h->addLayout(texts, 1);
    h->addWidget(new IconLabel(QStringLiteral("keyboard_arrow_right"), 24, s.onSurfaceVariant), 0, Qt::AlignVCenter);
    // 4 of space on the left.
    inkCard(this, row, tileCardBackground(), QMargins(4, 0, 0, 0), std::move(onTap), &m_overlay);
}
