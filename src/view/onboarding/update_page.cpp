/*
 * Shows a scrolling page with one centred card, filled from what ProviderSplash holds. The
 * constructor makes the lasting parts, the scroll area, the host and the card, while rebuild makes
 * the card's content anew at each change notice. It fills the card from top to bottom and lets the
 * force flag choose the end: a Continue button or a box saying the update is required. After each
 * fill and at each resize, fitCard sets the card's width first and then the height its layout
 * needs at that width. The two small widget classes paint the buttons and the dots before the news
 * lines.
 */
#include "view/onboarding/update_page.h"

#include "config/settings.h"
#include "provider/app_root.h"
#include "provider/provider_splash.h"
#include "service/contact_actions.h"
#include "service/navigation.h"
#include "service/print.h"
#include "theme/border_radius.h"
#include "widget/material.h"
#include "widget/network_image.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Used when no notice is set at all; a notice that is set but empty is shown as it is.
const QString kDefaultNotice = QStringLiteral("A new version is available. Please update to continue enjoying the app.");

// A Material button with a leading icon: raised (tonal surface with a soft shadow) or
// outlined; stadium-shaped and as wide as the card.
class IconButton : public QAbstractButton
{
public:
    enum class Kind { raised, outlined };

    // The icon is a text, the name of a glyph, which paintEvent draws in the icon font. An empty
    // one gives a button with a label alone.
    IconButton(Kind kind, const QString &icon, const QString &label, QWidget *parent = nullptr)
        : QAbstractButton(parent), m_kind(kind), m_icon(icon)
    {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Makes Qt repaint the button when the mouse enters or leaves, which the hover tint in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(48);
    }

    QSize sizeHint() const override { return QSize(240, 48); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = Material::scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A raised button sinks from elevation 2 to 1 while pressed; an outlined one has no
        // shadow.
        const std::vector<BoxShadow> shadows = m_kind == Kind::raised ? Material::elevation(isDown() ? 1 : 2)
                                                                      : std::vector<BoxShadow>{};
        // The insets leave room around the shape for the shadow, more below than above. At 240 by
        // 48 the box runs from 3 to 237 and from 2 to 44, so it is 42 high and the radius of 21
        // makes the ends half circles.
        const QRectF box = QRectF(rect()).adjusted(3, 2, -3, -4);
        const qreal radius = box.height() / 2;
        Material::paintShadows(p, box, radius, shadows);
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        if (m_kind == Kind::raised) {
            p.fillPath(path, s.surfaceContainerLow);
        } else {
            // The painter has no brush set, so drawPath strokes the outline and leaves the inside
            // as it was.
            p.setPen(QPen(s.outline, 1));
            p.drawPath(path);
        }
        // One tint for all states: 0.12 while pressed, otherwise 0.08 for hover or focus. It goes
        // over the surface but under the icon and label, which are drawn later.
        if (underMouse() || isDown() || hasFocus())
            p.fillPath(path, Material::withAlpha(s.primary, isDown() ? 0.12 : 0.08));

        const QFont labelFont = Material::font(15, 600);
        const QFont iconFont = Material::iconFont(20);
        // The glyph's 20 pixels and a gap of 8, or nothing without an icon, so that a label alone
        // is centred by itself.
        const int iconWidth = m_icon.isEmpty() ? 0 : 20 + 8;
        const int textWidth = QFontMetrics(labelFont).horizontalAdvance(text());
        // Icon and label are centred as one group. With a box centre of 120, an icon part of 28
        // and a text 72 wide, the group starts at 120 - 50 = 70 and the label at 98.
        const qreal left = box.center().x() - (iconWidth + textWidth) / 2.0;
        p.setPen(s.primary);
        if (!m_icon.isEmpty()) {
            p.setFont(iconFont);
            p.drawText(QRectF(left, box.top(), 20, box.height()), Qt::AlignCenter, m_icon);
        }
        p.setFont(labelFont);
        // The 2 extra pixels are slack: the measured width is a whole number and drawText clips at
        // the rectangle's edge.
        p.drawText(QRectF(left + iconWidth, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   text());
    }

private:
    Kind m_kind;
    QString m_icon;
};

// The small dot that leads a line of "What's New", level with the line's middle.
class Dot : public QWidget
{
public:
    explicit Dot(const QColor &color) : m_color(color)
    {
        setObjectName(QStringLiteral("whatsNewDot"));
        // As tall as one line of the news text, which uses the same font size. If that size
        // changes, this one must follow or the dot drifts off the line's middle.
        setFixedSize(6, QFontMetrics(Material::font(14)).height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        // Half the height less the radius of 3: in a widget 20 high the dot spans 7 to 13.
        p.drawEllipse(QRectF(0, height() / 2.0 - 3, 6, 6));
    }

private:
    QColor m_color;
};

QLabel *centredText(const QString &text, const QFont &font, const QColor &color)
{
    auto *label = Material::plainLabel(text, font, color);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

} // namespace

UpdatePage::UpdatePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UpdatePage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The host widget grows to fill the viewport, so its two stretches centre a short card
    // vertically; a card taller than the page scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    Material::styleScrollBars(scroll);
    outer->addWidget(scroll);

    m_cardHost = new QWidget;
    m_cardHost->setAutoFillBackground(false);
    auto *hostLayout = new QVBoxLayout(m_cardHost);
    hostLayout->setContentsMargins(16, 24, 16, 24);
    hostLayout->addStretch(1);

    auto *card = new Card;
    card->setObjectName(QStringLiteral("updateCard"));
    card->setBackground(Material::scheme().surfaceContainerLowest);
    card->setRadius(ThemeBorderRadius::r5);
    card->setShadows(Material::elevation(8));
    // The limit of 600 is meant for the visible card, so the margins around its box are added on
    // top. The same sum returns in fitCard, which sets a fixed width.
    card->setMaximumWidth(maxCardWidth + card->boxMargins().left() + card->boxMargins().right());
    auto *cardLayout = new QVBoxLayout(card);
    // The padding of 24 counts from the edge of the painted box, so the box margins are added to
    // it.
    cardLayout->setContentsMargins(card->boxMargins() + QMargins(24, 24, 24, 24));
    m_card = card;
    hostLayout->addWidget(card, 0, Qt::AlignHCenter);
    hostLayout->addStretch(1);
    scroll->setWidget(m_cardHost);

    auto &provider = AppRoot::read<ProviderSplash>();
    // Connected before the first rebuild, which shows what ProviderSplash holds already; later
    // notices bring the rest.
    connect(&provider, &ProviderBase::changed, this, &UpdatePage::rebuild);
    rebuild();
}

// A small label above a bold value, both in the foreground colour, the label at 0.8 alpha. The
// chip is returned without a parent; the layout it is added to gives it one.
QWidget *UpdatePage::buildVersionChip(const QString &label, const QString &version, const QColor &background,
                                      const QColor &foreground)
{
    auto *chip = new Card;
    chip->setObjectName(QStringLiteral("versionChip"));
    chip->setBackground(background);
    chip->setRadius(ThemeBorderRadius::r3);
    auto *column = new QVBoxLayout(chip);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(2);
    auto *small = centredText(label, Material::font(12), Material::withAlpha(foreground, 0.8));
    small->setObjectName(QStringLiteral("versionChipLabel"));
    auto *value = centredText(version, Material::font(16, 700), foreground);
    value->setObjectName(QStringLiteral("versionChipValue"));
    column->addWidget(small);
    column->addWidget(value);
    return chip;
}

void UpdatePage::rebuild()
{
    const ProviderSplash &splash = AppRoot::read<ProviderSplash>();
    const ColorScheme &s = Material::scheme();

    // Deleting the old content also takes it out of the card's layout, so the card holds one
    // content at a time. At the first call the pointer is null and the delete does nothing.
    delete m_content;
    m_content = new QWidget(m_card);
    m_content->setObjectName(QStringLiteral("updateContent"));
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. The banner picture.
    const QString banner = splash.bannerImg().value_or(QString());
    // Without a picture its spacing is left out too, so the heading moves up to the top of the
    // card.
    if (!banner.isEmpty()) {
        auto *picture = new NetworkImage(banner, 200, ThemeBorderRadius::r3);
        picture->setObjectName(QStringLiteral("updateBanner"));
        column->addWidget(picture);
        column->addSpacing(20);
    }

    // 2. The heading.
    auto *heading = centredText(QStringLiteral("New Update Available"), Material::font(24, 700), s.onSurface);
    heading->setObjectName(QStringLiteral("updateHeading"));
    column->addWidget(heading);
    column->addSpacing(20);

    // 3. Current -> Latest.
    auto *versions = new QHBoxLayout;
    versions->setSpacing(12);
    versions->addStretch(1);
    // A missing package info and an empty version both end as "0.0.0" in the chip. The latest
    // version falls back to that text only when it is unset.
    const QString current = splash.packageInfo() ? splash.packageInfo()->version : QString();
    versions->addWidget(buildVersionChip(QStringLiteral("Current"), current.isEmpty() ? QStringLiteral("0.0.0") : current,
                                         s.surfaceContainerHighest, s.onSurface));
    auto *arrow = Material::plainLabel(QStringLiteral("arrow_forward"), Material::iconFont(24), s.onSurfaceVariant);
    arrow->setObjectName(QStringLiteral("versionArrow"));
    versions->addWidget(arrow, 0, Qt::AlignVCenter);
    versions->addWidget(buildVersionChip(QStringLiteral("Latest"), splash.latestAppVersion().value_or(QStringLiteral("0.0.0")),
                                         s.primaryContainer, s.onPrimaryContainer));
    versions->addStretch(1);
    column->addLayout(versions);
    column->addSpacing(20);

    // 4. The notice.
    auto *notice = centredText(splash.updateNotice().value_or(kDefaultNotice), Material::font(16), s.onSurface);
    notice->setObjectName(QStringLiteral("updateNotice"));
    column->addWidget(notice);

    // 5. What's new.
    if (!splash.whatsNew().isEmpty()) {
        column->addSpacing(20);
        auto *title = Material::plainLabel(QStringLiteral("What's New"), Material::font(16, 700), s.onSurface);
        title->setObjectName(QStringLiteral("whatsNewHeading"));
        column->addWidget(title);
        column->addSpacing(8);
        auto *box = new Card;
        box->setObjectName(QStringLiteral("whatsNewBox"));
        box->setBackground(s.surfaceContainer);
        box->setRadius(ThemeBorderRadius::r3);
        auto *lines = new QVBoxLayout(box);
        lines->setContentsMargins(16, 12, 16, 12);
        lines->setSpacing(8);
        for (const QString &item : splash.whatsNew()) {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            auto *dot = new Dot(s.primary);
            // Aligned to the top, so beside an item wrapped over several lines the dot stays level
            // with the first.
            row->addWidget(dot, 0, Qt::AlignTop);
            auto *text = Material::plainLabel(item, Material::font(14), s.onSurface);
            text->setWordWrap(true);
            text->setObjectName(QStringLiteral("whatsNewItem"));
            // The stretch gives the text all the width the dot leaves, which is the width it wraps
            // at.
            row->addWidget(text, 1);
            lines->addLayout(row);
        }
        column->addWidget(box);
    }

    // 6., 7. The download links.
    column->addSpacing(24);
    auto *updateNow = new IconButton(IconButton::Kind::raised, QStringLiteral("download"), QStringLiteral("Update Now"));
    updateNow->setObjectName(QStringLiteral("updateNowButton"));
    // The address is read from the settings at the click, not when the button is made.
    connect(updateNow, &QAbstractButton::clicked, this,
            [this] { openInExternalBrowser(this, Settings::instance().appPackageUrl); });
    column->addWidget(updateNow);
    column->addSpacing(10);
    auto *alternative =
        new IconButton(IconButton::Kind::raised, QStringLiteral("download"), QStringLiteral("Alternative Link"));
    alternative->setObjectName(QStringLiteral("alternativeLinkButton"));
    connect(alternative, &QAbstractButton::clicked, this,
            [this] { openInExternalBrowser(this, Settings::instance().appPackageAlternativeUrl); });
    column->addWidget(alternative);
    column->addSpacing(10);

    if (!splash.forceUpdate()) {
        // 8. On to the session, as after the splash.
        auto *next = new IconButton(IconButton::Kind::outlined, QString(), QStringLiteral("Continue"));
        next->setObjectName(QStringLiteral("continueButton"));
        // An exception must not pass out of a slot into Qt's event loop, so a failed navigation is
        // logged and the page stays up with its button.
        connect(next, &QAbstractButton::clicked, this, [this] {
            try {
                AppRoot::read<ProviderSplash>().navigateToNextScreen(this);
            } catch (const std::exception &e) {
                Print::throttled(QStringLiteral("Continue failed: ") + QString::fromUtf8(e.what()));
            }
        });
        column->addWidget(next);
    } else {
        // 9. The required-update box.
        auto *box = new Card;
        box->setObjectName(QStringLiteral("requiredUpdateBox"));
        box->setBackground(s.errorContainer);
        box->setRadius(ThemeBorderRadius::r3);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        row->addWidget(Material::plainLabel(QStringLiteral("info"), Material::iconFont(22), s.onErrorContainer), 0,
                       Qt::AlignVCenter);
        auto *text = Material::plainLabel(QStringLiteral("This update is required to continue using the app"),
                                          Material::font(14, 600), s.onErrorContainer);
        text->setWordWrap(true);
        text->setObjectName(QStringLiteral("requiredUpdateText"));
        row->addWidget(text, 1);
        column->addSpacing(6);
        column->addWidget(box);
    }

    m_card->layout()->addWidget(m_content);
    // A child made after its parent is on screen stays hidden until shown, and a hidden
    // widget takes no room in the layout.
    m_content->show();
    // Has to come last: the height is measured from the card's layout, which must already hold the
    // new content, and hold it shown.
    fitCard();
}

void UpdatePage::fitCard()
{
    // The card takes the page's width up to its maximum.
    if (!m_card || !m_cardHost)
        return;
    // The cast relies on the constructor, which stores a Card in m_card.
    const QMargins room = static_cast<Card *>(m_card)->boxMargins();
    // The 32 are the host layout's side margins of 16 each. A page narrower than that would give a
    // negative width, so 0 is the floor.
    const int available = std::max(0, width() - 32);
    // A page 400 wide gives 368. One 1000 wide offers 968, so the card stops at 600 plus its box
    // margins.
    const int cardWidth = std::min(available, maxCardWidth + room.left() + room.right());
    m_card->setFixedWidth(cardWidth);
    // Wrapped texts need the height they take at this width, or the layout squeezes them.
    m_card->setFixedHeight(Material::layoutHeightForWidth(m_card->layout(), cardWidth));
}

void UpdatePage::resizeEvent(QResizeEvent *)
{
    // A new width wraps the texts differently, so the height must be worked out again along with
    // it.
    fitCard();
}

void UpdatePage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
