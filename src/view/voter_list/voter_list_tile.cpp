#include "view/voter_list/voter_list_tile.h"

#include "model/voter_list_row.h"
#include "platform/assets.h"
#include "theme/border_radius.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/material.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// The logo, 36 wide, sharp on high-density screens.
QPixmap logoPixmap(const QString &asset, qreal dpr)
{
    QImage image = Assets::image(asset);
    if (image.isNull())
        image = Assets::image(QStringLiteral("assets/logo/logo.png"));
    if (image.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(
        image.scaledToWidth(qRound(36 * dpr), Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

} // namespace

VoterListTile::VoterListTile(const VoterModel &voter, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_voterId(voter.id)
{
    setObjectName(QStringLiteral("voterListTile_%1").arg(voter.id));
    const ColorScheme &s = Material::scheme();
    const VoterListRow row = VoterListRow::of(voter);

    auto *card = new Card;
    card->setBackground(s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface);
    card->setBorder(s.outlineVariant.isValid() ? s.outlineVariant : s.outline);
    card->setRadius(ThemeBorderRadius::r2);

    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(12);

    m_leading = Material::plainLabel(row.leading, Material::font(row.leading.size() > 3 ? 11 : 13, 600),
                                     s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onPrimary);
    m_leading->setObjectName(QStringLiteral("voterLeading"));
    m_leading->setAlignment(Qt::AlignCenter);
    m_leading->setFixedSize(36, 36);
    m_leading->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 18px;")
                                 .arg(s.primaryContainer.name(QColor::HexArgb)));
    h->addWidget(m_leading, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel(row.title, Material::font(15, 700), s.onSurface);
    m_title->setObjectName(QStringLiteral("voterTitle"));
    texts->addWidget(m_title);
    auto *father = new ElidedLabel(row.fatherLine, Material::font(13), s.onSurfaceVariant);
    father->setObjectName(QStringLiteral("voterFather"));
    texts->addWidget(father);
    auto *dob = new ElidedLabel(row.dobLine, Material::font(13), s.onSurfaceVariant);
    dob->setObjectName(QStringLiteral("voterDob"));
    texts->addWidget(dob);
    h->addLayout(texts, 1);

    if (row.partyLogo) {
        m_logo = new QLabel;
        m_logo->setObjectName(QStringLiteral("partyLogo"));
        m_logo->setProperty("asset", *row.partyLogo);
        m_logo->setPixmap(logoPixmap(*row.partyLogo, devicePixelRatioF()));
        m_logo->setFixedWidth(36);
        m_logo->setAlignment(Qt::AlignCenter);
        h->addWidget(m_logo, 0, Qt::AlignVCenter);
    } else {
        QColor faint(Qt::black);
        faint.setAlphaF(0.38f);
        auto *icon = new IconLabel(QStringLiteral("edit_note"), 28, faint);
        icon->setObjectName(QStringLiteral("editNoteIcon"));
        m_editIcon = icon;
        h->addWidget(icon, 0, Qt::AlignVCenter);
    }

    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Hyperlink::widget(ThemeBorderRadius::r2, card, std::move(onTap)), 0, 0);
    m_overlay = findChild<InkOverlay *>();
}
