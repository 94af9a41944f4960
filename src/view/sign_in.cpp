/*
 * Shows the sign-in page: an animated logo, a painted button that opens the web sign-in in the
 * external browser, and a token field with its own log-in button. The constructor builds all
 * widgets once, then rebuild() copies the connection state, notice and checking state from
 * ProviderSplash and ProviderAuth into them whenever either reports a change. The first time the
 * page is shown it also asks ProviderAuth to refresh, after a frame.
 */
#include "view/sign_in.h"

#include "config/settings.h"
#include "platform/assets.h"
#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_splash.h"
#include "service/contact_actions.h"
#include "service/print.h"
#include "theme/border_radius.h"
#include "theme/color.h"
#include "theme/padding.h"
#include "widget/action_button.h"
#include "widget/material.h"
#include "widget/theme_text_field.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int logoWidth = 84;
constexpr int blockMaxWidth = 540;

// The provider's four-coloured "G".
void paintMark(QPainter &p, const QRectF &box)
{
    // For the 24-pixel box used below, r is 20 wide and the stroke w is 4. The ring is inset by
    // half the stroke, to 16, so the stroke's outer edge lies on r instead of spilling over it.
    const QRectF r = box.adjusted(2, 2, -2, -2);
    const qreal w = r.width() * 0.2;
    const QRectF ring = r.adjusted(w / 2, w / 2, -w / 2, -w / 2);
    auto arc = [&](const QColor &c, int startDeg, int spanDeg) {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        p.drawArc(ring, startDeg * 16, spanDeg * 16);
    };
    // The spans join end to end, 40 to 140 to 220 to 315 to 360, leaving 0 to 40 degrees open as
    // the gap of the letter. Flat caps keep one colour from running into the next.
    arc(QColor(0xEA, 0x43, 0x35), 40, 100);  // red, top
    arc(QColor(0xFB, 0xBC, 0x05), 140, 80);  // yellow, left
    arc(QColor(0x34, 0xA8, 0x53), 220, 95);  // green, bottom
    arc(QColor(0x42, 0x85, 0xF4), 315, 45);  // blue, right
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x42, 0x85, 0xF4));
    // The crossbar runs from the centre to just short of the right edge, as thick as the ring.
    p.drawRect(QRectF(r.center().x(), r.center().y() - w / 2, r.width() / 2 - w * 0.1, w));
}
} // namespace

GoogleSignInButton::GoogleSignInButton(const QString &caption, QWidget *parent) : HoverTapWidget(parent), m_caption(caption)
{
    setObjectName(QStringLiteral("googleSignInButton"));
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets both Tab and a click focus the button, which keyPressEvent needs to
    // receive keys.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(48);
    // The caption is painted rather than held by a label, so assistive tools need it set here.
    setAccessibleName(caption);
}

QSize GoogleSignInButton::sizeHint() const
{
    const int text = QFontMetrics(Material::font(15, 500)).horizontalAdvance(m_caption);
    // Mark 24, gap 12 and 48 of side room: a 120-pixel caption gives 204 by 48. The font must
    // match the one in paintEvent.
    return QSize(text + 24 + 12 + 48, 48);
}

void GoogleSignInButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The larger inset at the bottom leaves room for the shadow inside the widget, which clips its
    // painting; 48 pixels of height give a box 44 high.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3);
    Material::paintShadows(p, box, 6, Material::elevation(1));
    p.setPen(QPen(QColor(0xDA, 0xDC, 0xE0), 1));
    p.setBrush(hovered() ? QColor(0xF8, 0xF9, 0xFA) : QColor(Qt::white));
    p.drawRoundedRect(box, 6, 6);
    const QFont font = Material::font(15, 500);
    const int text = QFontMetrics(font).horizontalAdvance(m_caption);
    const qreal contentWidth = 24 + 12 + text;
    // Mark and caption are centred as one group. At 260 wide with a 120-pixel caption the group is
    // 156, so it starts at 52 and the caption at 88.
    const qreal left = box.center().x() - contentWidth / 2;
    paintMark(p, QRectF(left, box.center().y() - 12, 24, 24));
    p.setFont(font);
    p.setPen(QColor(0x3C, 0x40, 0x43));
    p.drawText(QRectF(left + 36, box.top(), text + 4, box.height()), Qt::AlignVCenter | Qt::AlignLeft, m_caption);
    if (hasFocus()) {
        p.setPen(QPen(ThemeColor::mainColor(), 2));
        p.setBrush(Qt::NoBrush);
        // Inset by half the 2-pixel pen, the focus ring's outer edge meets the edge of the box.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    }
}

void GoogleSignInButton::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    // Other keys go to the base class, which lets them travel on to the parent.
    QWidget::keyPressEvent(e);
}

SignIn::SignIn(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignIn"));
    const ColorScheme &s = Material::scheme();
    auto &auth = AppRoot::read<ProviderAuth>();
    auto &splash = AppRoot::read<ProviderSplash>();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(0);
    // This stretch and its equal at the end centre the content vertically.
    column->addStretch(1);

    // The logo box, as on the splash.
    auto *box = new Card;
    box->setObjectName(QStringLiteral("signInLogoBox"));
    box->setBackground(ThemeColor::mainColor());
    box->setRadius(ThemeBorderRadius::r6);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(12, 12, 12, 12);
    auto *logo = new QLabel;
    logo->setObjectName(QStringLiteral("signInLogo"));
    logo->setFixedSize(logoWidth, logoWidth);
    // The label does not take ownership in setMovie, so the movie is parented to it to be deleted
    // along with it.
    auto *movie = new QMovie(Assets::resourcePath(QStringLiteral("assets/logo/logo.gif")), QByteArray(), logo);
    movie->setScaledSize(QSize(logoWidth, logoWidth));
    movie->setCacheMode(QMovie::CacheAll);
    logo->setMovie(movie);
    movie->start();
    boxLayout->addWidget(logo);
    column->addWidget(box, 0, Qt::AlignHCenter);
    column->addSpacing(32);

    m_google = new GoogleSignInButton(googleCaption);
    m_google->setMinimumWidth(260);
    connect(m_google, &GoogleSignInButton::clicked, this,
            [this] { openInExternalBrowser(this, signInPageAddress()); });
    column->addWidget(m_google, 0, Qt::AlignHCenter);

    m_offline = Material::plainLabel(offlineText, Material::font(15, 500), s.onSurfaceVariant);
    m_offline->setObjectName(QStringLiteral("signInOffline"));
    m_offline->setAlignment(Qt::AlignCenter);
    column->addWidget(m_offline, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    // The token block, at most 540 wide.
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("signInTokenBlock"));
    block->setMaximumWidth(blockMaxWidth);
    auto *blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(0);
    ThemeTextFieldArgs args;
    args.label = tokenLabel;
    // The field edits through ProviderAuth's controller, not one of the page's own, which is why
    // the log-in handler below passes no token.
    args.controller = &auth.accessTokenController();
    args.hideLabel = true;
    args.obscureText = true;
    m_field = new ThemeTextField(args);
    m_field->setObjectName(QStringLiteral("accessTokenField"));
    blockColumn->addWidget(m_field);
    m_notice = Material::plainLabel(QString(), Material::font(14, 500), s.error);
    m_notice->setObjectName(QStringLiteral("signInNotice"));
    m_notice->setWordWrap(true);
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setContentsMargins(16, 8, 16, 8);
    blockColumn->addWidget(m_notice);
    ActionButton::Options button;
    button.label = logInText;
    button.outlined = true;
    button.margin = ThemePadding::px4;
    button.onTap = [this] { AppRoot::read<ProviderAuth>().setAccessTokenFromWindows(this); };
    m_logIn = new ActionButton(button);
    m_logIn->setObjectName(QStringLiteral("logInButton"));
    blockColumn->addWidget(m_logIn);
    column->addWidget(block, 0, Qt::AlignHCenter);
    // Centre alignment gives the block its hinted width instead of the full column, so this keeps
    // it at 320 or more, up to the 540 maximum.
    block->setMinimumWidth(std::min(blockMaxWidth, 320));
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    column->addStretch(1);

    connect(&auth, &ProviderBase::changed, this, &SignIn::rebuild);
    connect(&splash, &ProviderBase::changed, this, &SignIn::rebuild);
    // The signals report only later changes, so the present state is applied here.
    rebuild();
}

QString SignIn::signInPageAddress()
{
    QString base = Settings::instance().signInPageUrl;
    // Works on a copy and strips every trailing slash, so a base ending in two slashes still gets
    // exactly one before the query.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/?windowsSignIn=true");
}

void SignIn::rebuild()
{
    const bool online = AppRoot::read<ProviderSplash>().isInternetAvailable();
    // Exactly one of the button and the offline text is visible; the hidden one takes no room in
    // the column.
    m_google->setVisible(online);
    m_offline->setVisible(!online);
    const ProviderAuth &auth = AppRoot::read<ProviderAuth>();
    const std::optional<QString> &notice = auth.signInNotice();
    m_notice->setText(notice.value_or(QString()));
    // Visibility follows whether a notice exists, not whether its text is empty.
    m_notice->setVisible(notice.has_value());
    m_logIn->setLoading(auth.isCheckingToken());
}

void SignIn::showEvent(QShowEvent *)
{
    if (m_refreshPosted)
        return;
    // Set before posting, so showing the page again, for instance after minimising, does not post
    // a second refresh.
    m_refreshPosted = true;
    AfterFrame::post([] { AppRoot::read<ProviderAuth>().refresh(); }, this);
}

void SignIn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
