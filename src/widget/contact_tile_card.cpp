#include "widget/contact_tile_card.h"

#include "theme/border_radius.h"
#include "widget/hyperlink.h"
#include "widget/material.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>

namespace {

class Badge : public QWidget
{
public:
    Badge(const QString &text, const QColor &color, int side) : m_text(text), m_color(color)
    {
        setObjectName(QStringLiteral("badge"));
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text);
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()));
        p.setPen(Qt::white);
        p.setFont(Material::font(height() * 2 / 5, 700));
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_color;
};

} // namespace

ContactTileCard::ContactTileCard(QWidget *content, std::function<void()> onTap, QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card(this);
    card->setBackground(Qt::white);
    card->setRadius(ThemeBorderRadius::r2);
    card->setShadows(ThemeShadow::double_(Material::scheme()));
    auto *inside = new QHBoxLayout(card);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(content);
    grid->addWidget(card, 0, 0);
    m_overlay = new InkOverlay(ThemeBorderRadius::r2, std::move(onTap), this);
    m_overlay->setObjectName(QStringLiteral("hyperlinkOverlay"));
    m_overlay->setInkMargins(card->boxMargins());
    grid->addWidget(m_overlay, 0, 0);
    m_overlay->raise();
}

QWidget *ContactTileCard::badge(const QString &text, const QColor &color, int side)
{
    return new Badge(text, color, side);
}
