/*
 * Draws one voter as a card that can be reused for another. The constructor builds the fixed parts
 * with empty texts and then calls setVoter(), which is also what the list calls later, so a new
 * tile and a reused one are filled by the same code. The logo and the edit icon are made the first
 * time a voter needs them, then kept and switched by visibility. The tap goes to the overlay that
 * lies over the card, and it is replaced together with the texts.
 */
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
    // A party whose own image cannot be loaded gets the general logo; if that is missing too, the
    // result is a null pixmap and the label stays blank.
    if (image.isNull())
        image = Assets::image(QStringLiteral("assets/logo/logo.png"));
    if (image.isNull())
        return {};
    // Scaled to device pixels and then marked with the ratio: at 1.5 the image is 54 pixels wide
    // and still takes up 36 in the layout.
    QPixmap pixmap = QPixmap::fromImage(
        image.scaledToWidth(qRound(36 * dpr), Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

// A line of the tile. Its width is the tile's to give, so what it asks for does not
// depend on its text: measuring three texts a tile at every page was most of a page's
// layout.
class TileLine : public ElidedLabel
{
public:
    using ElidedLabel::ElidedLabel;
    QSize sizeHint() const override { return minimumSizeHint(); }
};

// The circle: 36 across whatever it holds, so its text is not measured for the layout either.
class TileCircle : public QLabel
{
public:
    QSize sizeHint() const override { return QSize(36, 36); }
    QSize minimumSizeHint() const override { return QSize(36, 36); }
};

} // namespace

VoterListTile::VoterListTile(const VoterModel &voter, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &s = Material::scheme();

    auto *card = new Card;
    // A scheme can leave this colour unset, and an invalid QColor then gives way to the plain
    // surface colour. The border and the circle's text fall back in the same way.
    card->setBackground(s.surfaceContainerLowest.isValid() ? s.surfaceContainerLowest : s.surface);
    card->setBorder(s.outlineVariant.isValid() ? s.outlineVariant : s.outline);
    card->setRadius(ThemeBorderRadius::r2);

    // Kept as a member because setVoter() later adds the logo or the icon at the end of this row.
    auto *h = m_row = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(12);

    m_leading = new TileCircle;
    // The text comes from voter data, and a QLabel would otherwise guess whether it is rich text.
    m_leading->setTextFormat(Qt::PlainText);
    m_leading->setFont(Material::font(13, 600));
    Material::setTextColor(m_leading, s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onPrimary);
    m_leading->setObjectName(QStringLiteral("voterLeading"));
    m_leading->setAlignment(Qt::AlignCenter);
    m_leading->setFixedSize(36, 36);
    // A radius of 18 is half the fixed 36, which makes the square label a circle.
    m_leading->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 18px;")
                                 .arg(s.primaryContainer.name(QColor::HexArgb)));
    h->addWidget(m_leading, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new TileLine(QString(), Material::font(15, 700), s.onSurface);
    m_title->setObjectName(QStringLiteral("voterTitle"));
    texts->addWidget(m_title);
    m_father = new TileLine(QString(), Material::font(13), s.onSurfaceVariant);
    m_father->setObjectName(QStringLiteral("voterFather"));
    texts->addWidget(m_father);
    m_dob = new TileLine(QString(), Material::font(13), s.onSurfaceVariant);
    m_dob->setObjectName(QStringLiteral("voterDob"));
    texts->addWidget(m_dob);
    h->addLayout(texts, 1);

    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Hyperlink::widget(ThemeBorderRadius::r2, card, {}), 0, 0);
    // The overlay is found among the children, so this has to follow the line that adds the
    // hyperlink widget and come before setVoter(), which uses the pointer without a test.
    m_overlay = findChild<InkOverlay *>();
    setVoter(voter, std::move(onTap));
}

void VoterListTile::setVoter(const VoterModel &voter, std::function<void()> onTap)
{
    m_voterId = voter.id;
    setObjectName(QStringLiteral("voterListTile_%1").arg(voter.id));
    const VoterListRow row = VoterListRow::of(voter);

    m_leading->setText(row.leading);
    // Up to three characters are set at 13 and longer ones at 11, so "123" keeps the larger size
    // and "1234" shrinks to fit the circle.
    const QFont leadingFont = Material::font(row.leading.size() > 3 ? 11 : 13, 600);
    // Setting a font makes the label work out its layout again, so it is skipped when the size
    // stays the same.
    if (m_leading->font() != leadingFont)
        m_leading->setFont(leadingFont);
    m_title->setText(row.title);
    m_father->setText(row.fatherLine);
    m_dob->setText(row.dobLine);

    m_showsLogo = row.partyLogo.has_value();
    if (m_showsLogo) {
        if (!m_logo) {
            m_logo = new QLabel;
            m_logo->setObjectName(QStringLiteral("partyLogo"));
            m_logo->setFixedWidth(36);
            m_logo->setAlignment(Qt::AlignCenter);
            m_row->addWidget(m_logo, 0, Qt::AlignVCenter);
        }
        // Scaled again only for another party's logo.
        if (m_logo->property("asset").toString() != *row.partyLogo) {
            // The property remembers which image the label holds. It survives voters without a
            // party, so going from one logo to none and back to the same logo scales nothing.
            m_logo->setProperty("asset", *row.partyLogo);
            m_logo->setPixmap(logoPixmap(*row.partyLogo, devicePixelRatioF()));
        }
    } else if (!m_editIcon) {
        QColor faint(Qt::black);
        faint.setAlphaF(0.38f);
        m_editIcon = new IconLabel(QStringLiteral("edit_note"), 28, faint);
        m_editIcon->setObjectName(QStringLiteral("editNoteIcon"));
        m_row->addWidget(m_editIcon, 0, Qt::AlignVCenter);
    }
    // Equal values mean the label is in the wrong state: hidden while a logo is due, or showing
    // while none is. isHidden() is asked, not isVisible(), because the latter is also false
    // whenever the tile itself is hidden.
    if (m_logo && m_logo->isHidden() == m_showsLogo)
        m_logo->setVisible(m_showsLogo);
    if (m_editIcon && m_editIcon->isHidden() != m_showsLogo)
        m_editIcon->setVisible(!m_showsLogo);
    m_overlay->setOnTap(std::move(onTap));
}

// Once made, the icon stays in the row while a logo is shown, so the flag decides and not the
// pointer alone.
QWidget *VoterListTile::editIcon() const
{
    return m_showsLogo ? nullptr : m_editIcon;
}
