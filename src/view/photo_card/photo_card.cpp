/*
 * Puts the card page together and keeps it in step with a PhotoCardState that it owns. The
 * constructor builds both pages of a stacked widget, connects the state's changed signal to
 * rebuild(), calls that once and posts the load. From then on control comes back through changed,
 * and rebuild() picks the page and sets the buttons from the state. The flip and share buttons
 * draw themselves by hand, spinner included.
 */
#include "view/photo_card/photo_card.h"

#include "provider/after_frame.h"
#include "provider/photo_card_state.h"
#include "service/print.h"
#include "theme/border_radius.h"
#include "view/photo_card/photo_card_flip_view.h"
#include "widget/animated_ai_border.h"
#include "widget/lottie_view.h"
#include "widget/material.h"
#include "widget/theme_app_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kIconSize = 18;
constexpr int kLabelSize = 12;

} // namespace

namespace photo_card_ui {

OutlinedButton::OutlinedButton(const QString &icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon), m_spinner(new QVariantAnimation(this))
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The animated value is the part of a full turn done so far. It runs from 0 to 1 in 1.1
    // seconds and repeats until setBusy(false) stops it.
    m_spinner->setStartValue(0.0);
    m_spinner->setEndValue(1.0);
    m_spinner->setDuration(1100);
    m_spinner->setLoopCount(-1);
    // Each step only stores the fraction and asks for a repaint; paintEvent() turns it into an
    // angle.
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_turn = v.toReal();
        update();
    });
}

// The caller passes the label for the new state both ways, because the button does not remember
// its idle text.
void OutlinedButton::setBusy(bool busy, const QString &label)
{
    m_busy = busy;
    setText(label);
    // A disabled button emits no clicks, which keeps a second tap from starting the work again.
    setEnabled(!busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    if (busy)
        m_spinner->start();
    else
        m_spinner->stop();
    // The size policy is fixed and the size hint follows the label, so the layout has to be told
    // to ask for it again.
    updateGeometry();
    update();
}

// Left margin, icon, gap, label and right margin: a label 40 pixels wide gives 16 + 18 + 8 + 40 +
// 16 = 98. The height is the taller of icon and text plus 16. paintEvent() uses the same
// distances, so a change has to be made in both.
QSize OutlinedButton::sizeHint() const
{
    const QFontMetrics fm(Material::font(kLabelSize, 500));
    return {16 + kIconSize + 8 + fm.horizontalAdvance(text()) + 16, std::max(kIconSize, fm.height()) + 16};
}

void OutlinedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the outline
    // inside the widget and on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown())
        p.setBrush(QColor(255, 255, 255, 30));
    else
        p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 128), 1));
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);

    const QRectF icon(16, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
    if (m_busy) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock, so the minus
        // sign turns the spinner clockwise. At m_turn 0.25 the start is -1440, a quarter turn on;
        // the sweep of 270 degrees leaves a quarter open. The inset of one pixel keeps the 2-pixel
        // pen within the icon's square.
        p.drawArc(icon.adjusted(1, 1, -1, -1), int(-m_turn * 360 * 16), 270 * 16);
    } else {
        p.setFont(Material::iconFont(kIconSize));
        p.setPen(Qt::white);
        p.drawText(icon, Qt::AlignCenter, m_icon);
    }
    p.setFont(Material::font(kLabelSize, 500));
    p.setPen(Qt::white);
    // The text starts at 16 + 18 + 8 = 42 and stops 16 short of the right edge, which in a button
    // 98 wide leaves the 40 that sizeHint() allowed for.
    p.drawText(QRectF(icon.right() + 8, 0, width() - icon.right() - 8 - 16, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

} // namespace photo_card_ui

using photo_card_ui::OutlinedButton;

PhotoCard::PhotoCard(std::optional<qint64> voterId, std::optional<VoterDetailModel> voter, QWidget *parent)
    : QWidget(parent), m_state(new PhotoCardState(voterId, std::move(voter), this))
{
    setObjectName(QStringLiteral("photoCard"));
    m_state->setContext(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ThemeAppBarArgs args;
    args.foregroundColor = QColor(Qt::white);
    // The callbacks can hold a bare this because the app bar is a child of the page and is
    // destroyed with it.
    args.onDownload = [this] { Print::guarded("Photo card download", [this] { m_state->downloadPhotoCard(); }); };
    args.onShare = [this] { Print::guarded("Photo card share", [this] { m_state->sharePhotoCard(); }); };
    args.showMore = false;
    m_appBar = ThemeAppBar::transparent(this, title, std::move(args));
    m_appBar->setObjectName(QStringLiteral("appBar"));
    column->addWidget(m_appBar);

    m_body = new QStackedWidget;
    column->addWidget(m_body, 1);

    m_loading = new QWidget;
    m_loading->setObjectName(QStringLiteral("loadingView"));
    auto *loadingBox = new QVBoxLayout(m_loading);
    loadingBox->setContentsMargins(96, 96, 96, 96);
    auto *animation = new LottieView(QStringLiteral("assets/lottie/koravan.json"));
    animation->setObjectName(QStringLiteral("loadingAnimation"));
    loadingBox->addWidget(animation, 1, Qt::AlignCenter);
    m_body->addWidget(m_loading);

    m_card = new QWidget;
    m_card->setObjectName(QStringLiteral("cardView"));
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    // The flip view listens to the same state on its own, so rebuild() has nothing to forward to
    // it.
    m_flip = new PhotoCardFlipView(m_state);
    cardColumn->addWidget(m_flip, 1);
    cardColumn->addSpacing(16);

    auto *buttons = new QWidget;
    buttons->setFixedHeight(54);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addStretch(1);
    m_flipButton = new OutlinedButton(QStringLiteral("swap_horiz"), flipLabel);
    m_flipButton->setObjectName(QStringLiteral("flipButton"));
    connect(m_flipButton, &QAbstractButton::clicked, this,
            [this] { Print::guarded("Photo card flip", [this] { m_state->toggleVoterSlip(); }); });
    row->addWidget(m_flipButton, 0, Qt::AlignVCenter);
    m_shareButton = new OutlinedButton(QStringLiteral("share"), shareLabel);
    m_shareButton->setObjectName(QStringLiteral("shareButton"));
    connect(m_shareButton, &QAbstractButton::clicked, this,
            [this] { Print::guarded("Photo card share", [this] { m_state->sharePhotoCard(); }); });
    auto *framed = new AnimatedAiBorder(m_shareButton, ThemeBorderRadius::r6);
    // Keeps the row from stretching the frame beyond the button; rebuild() then has to resize it
    // when the label changes.
    framed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(framed, 0, Qt::AlignVCenter);
    row->addStretch(1);
    cardColumn->addWidget(buttons);
    cardColumn->addSpacing(24);
    m_body->addWidget(m_card);

    // Comes after both pages and both buttons exist, since rebuild() uses them all without a null
    // check. The direct call picks the first page without waiting for a signal.
    connect(m_state, &PhotoCardState::changed, this, [this] { Print::guarded("Photo card", [this] { rebuild(); }); });
    rebuild();

    // The load is asked for even when a voter was passed in.
    AfterFrame::post([this] { Print::guarded("Photo card load", [this] { m_state->loadVoterData(); }); }, this);
}

bool PhotoCard::isShowingLoading() const
{
    return m_body->currentWidget() == m_loading;
}

void PhotoCard::rebuild()
{
    // A missing voter counts as loading too, for instance before the posted load has begun, so the
    // card page is never chosen without a record.
    const bool loading = m_state->isLoading() || !m_state->voter();
    QWidget *shown = loading ? m_loading : m_card;
    if (m_body->currentWidget() != shown)
        m_body->setCurrentWidget(shown);
    const bool processing = m_state->isProcessing();
    m_flipButton->setVisible(!processing);
    // The state can signal many times during one export, so the button is touched only when its
    // busy state really changes.
    if (m_shareButton->isBusy() != processing)
        m_shareButton->setBusy(processing, processing ? processingLabel : shareLabel);
    // The frame has a fixed size policy and the label may have a new width, so the frame is fitted
    // to its hint by hand.
    if (QWidget *frame = m_shareButton->parentWidget())
        frame->adjustSize();
}

void PhotoCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), background);
}
