/*
 * Provides the tappable card used for contact rows, the round letter badge, and a builder that
 * puts both into a finished row. ContactTileCard leaves the surface and tap handling to inkCard,
 * while buildContactTile assembles the content, wraps it in such a card and fills the given tile
 * with it. A tap then runs the callback that opens the contact sheet.
 */
#include "widget/contact_tile_card.h"

#include "service/print.h"
#include "service/ui/contact_card.h"
#include "widget/list_tiles.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A disc painted by hand with its text centred; the accessible name is set because painted text is
// not exposed to assistive tools by itself.
class Badge : public QWidget
{
public:
    Badge(const QString &text, const QColor &color, int side) : m_text(text), m_color(color)
    {
        setObjectName(QStringLiteral("badge"));
        setFixedSize(side, side);
        // Taps on the badge fall through to the card around it.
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
        // Scales the letter with the badge: side 40 gives size 16. Multiplying first matters, as 2
        // / 5 alone is 0 in integers.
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
    inkCard(this, content, Qt::white, QMargins(0, 0, 0, 0), std::move(onTap), &m_overlay);
}

QWidget *ContactTileCard::badge(const QString &text, const QColor &color, int side)
{
    // Created without a parent, so the caller must put it into a layout, which then takes
    // ownership.
    return new Badge(text, color, side);
}

ContactTileCard *buildContactTile(QWidget *tile, QWidget *badge, const QString &name, const QString &nameObject,
                                  const std::vector<ContactTileLine> &lines, const QString &phone)
{
    const ColorScheme &s = Material::scheme();
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 12, 12, 12);
    h->setSpacing(12);
    h->addWidget(badge, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(name, Material::font(15, 700), s.onSurface);
    title->setObjectName(nameObject);
    texts->addWidget(title);
    for (const ContactTileLine &l : lines) {
        auto *line = new ElidedLabel(l.text, Material::font(13), s.onSurfaceVariant);
        line->setObjectName(QString::fromLatin1(l.objectName));
        texts->addWidget(line);
    }
    h->addLayout(texts, 1);
    h->addWidget(new IconLabel(QStringLiteral("call"), 24, s.primary), 0, Qt::AlignVCenter);

    // The tile must not have a layout yet, since a widget accepts just one; call this once per
    // tile.
    auto *outer = new QVBoxLayout(tile);
    outer->setContentsMargins(0, 0, 0, 0);
    // Phone and name are copied because the tap comes long after this function has returned. The
    // tile pointer stays valid, as the card becomes its child.
    auto *card = new ContactTileCard(row, [tile, phone, name] {
        Print::guarded("Contact sheet", [&] { showContactOptions(tile, phone, name); });
    });
    outer->addWidget(card);
    return card;
}
