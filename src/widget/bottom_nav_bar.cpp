/*
 * Draws a floating tab bar for narrow windows and reports taps on it. The selection is held as
 * m_current and m_previous, and m_t moves from 0 to 1 to blend the old layout into the new one.
 * tabRect() works out the blended geometry for both painting and hit testing, so a tap lands on
 * the tab that is seen even in mid-animation. A tap only calls the callback; the highlight moves
 * when the owner calls setCurrentIndex() or setMenu().
 */
#include "widget/bottom_nav_bar.h"

#include "constant/constant.h"
#include "theme/color.h"
#include "theme/shadow.h"
#include "widget/material.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int sideMargin = 16;
constexpr int maxBarWidth = 600;
} // namespace

BottomNavBar::BottomNavBar(std::function<void(int)> onTap, int currentIndex, std::vector<MainMenuModel> menu,
                           QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_current(currentIndex), m_previous(currentIndex),
      m_menu(std::move(menu))
{
    setObjectName(QStringLiteral("bottomNavBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(int(Constant::durationHalf.count()));
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toReal();
        update();
    });
    // The bar depends on the on-screen keyboard, so it repaints when the input method appears or
    // goes.
    if (auto *im = QGuiApplication::inputMethod())
        connect(im, &QInputMethod::visibleChanged, this, [this] { update(); });
}

bool BottomNavBar::isShown() const
{
    if (window()->width() >= breakpoint)
        return false;
    const QInputMethod *im = QGuiApplication::inputMethod();
    // An input method can be visible without covering any of the screen, so the keyboard must also
    // have a height before the bar gives way.
    return !(im && im->isVisible() && im->keyboardRectangle().height() > 0);
}

QSize BottomNavBar::sizeHint() const
{
    // barRect() measures from the bottom edge, so the extra 12 is free space above the bar.
    return isShown() ? QSize(maxBarWidth, barHeight + bottomMargin + 12) : QSize(0, 0);
}

void BottomNavBar::setCurrentIndex(int index)
{
    if (index == m_current)
        return;
    // The old index must be saved before it is overwritten. A change in mid-animation starts from
    // the tab that was being selected, as if it had already arrived.
    m_previous = m_current;
    m_current = index;
    m_t = 0;
    m_anim->stop();
    m_anim->start();
    update();
}

void BottomNavBar::setMenu(std::vector<MainMenuModel> menu, int currentIndex)
{
    m_menu = std::move(menu);
    if (currentIndex != m_current) {
        // With both indexes equal and m_t at 1 the new selection shows at once, without sliding.
        m_current = m_previous = currentIndex;
        m_t = 1;
    }
    update();
}

QRect BottomNavBar::barRect() const
{
    // A 400-pixel widget gives a bar of 368 starting at 16; a 1000-pixel one gives the full 600,
    // centred at 200.
    const int w = std::min(width() - 2 * sideMargin, maxBarWidth);
    return QRect((width() - w) / 2, height() - bottomMargin - barHeight, w, barHeight);
}

// The selected tab is wider (it shows its title); the others share the rest.
QRect BottomNavBar::tabRect(int index) const
{
    const QRect bar = barRect().adjusted(8, 8, -8, -8);
    const int n = int(m_menu.size());
    if (n == 0 || index < 0 || index >= n)
        return {};
    const double selectedShare = n > 1 ? 2.2 : 1.0;
    // Blends a tab's weight between its old and new value. With four tabs in 352 pixels the
    // weights add up to 5.2, so a settled selected tab gets 148 and the others 67; halfway
    // through, the old and new tabs weigh 1.6 each and the sum is unchanged.
    auto share = [&](int i) {
        const double now = i == m_current ? selectedShare : 1.0;
        const double before = i == m_previous ? selectedShare : 1.0;
        return before + (now - before) * m_t;
    };
    double total = 0;
    for (int i = 0; i < n; ++i)
        total += share(i);
    // The position is summed in floating point and cut to whole pixels at the end, so rounding
    // does not build up from tab to tab.
    double x = bar.left();
    for (int i = 0; i < index; ++i)
        x += bar.width() * share(i) / total;
    const double w = bar.width() * share(index) / total;
    return QRect(int(x), bar.top(), int(w), bar.height());
}

// Called for the selected tab too, so the callback must cope with an index that is already
// current.
void BottomNavBar::tap(int index)
{
    if (m_onTap)
        m_onTap(index);
}

void BottomNavBar::paintEvent(QPaintEvent *)
{
    if (!isShown() || m_menu.empty())
        return;
    const ColorScheme &s = Material::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bar = barRect();
    Material::paintShadows(p, bar, 20, ThemeShadow::elevated(s));
    p.setPen(Qt::NoPen);
    p.setBrush(s.surface);
    p.drawRoundedRect(bar, 20, 20);

    for (int i = 0; i < int(m_menu.size()); ++i) {
        const QRectF tab = tabRect(i);
        const bool selected = i == m_current;
        // The highlight fades across: at m_t = 0.25 the new tab has a quarter of the tint and the
        // old one three quarters.
        const double level = selected ? m_t : (i == m_previous ? 1 - m_t : 0);
        if (level > 0) {
            p.setBrush(Material::withAlpha(ThemeColor::mainColor(), 0.14 * level));
            p.drawRoundedRect(tab, tab.height() / 2, tab.height() / 2);
        }
        const QColor color = selected ? ThemeColor::mainColor() : s.onSurfaceVariant;
        const QString &title = m_menu[size_t(i)].title;
        QFont label = Material::font(13, 600);
        const int textWidth = QFontMetrics(label).horizontalAdvance(title);
        // Needs the icon, a gap of 8, the text and 16 to spare: a 60-pixel title requires a tab of
        // 108. A narrower tab shows its icon alone.
        const bool withTitle = selected && tab.width() >= 24 + 8 + textWidth + 16;
        const double contentWidth = withTitle ? 24 + 8 + textWidth : 24;
        const double left = tab.center().x() - contentWidth / 2;
        p.setPen(color);
        p.setFont(Material::iconFont(24));
        p.drawText(QRectF(left, tab.top(), 24, tab.height()), Qt::AlignCenter, m_menu[size_t(i)].icon);
        if (withTitle) {
            p.setFont(label);
            p.setOpacity(std::clamp(m_t, 0.0, 1.0));
            p.drawText(QRectF(left + 32, tab.top(), textWidth + 2, tab.height()), Qt::AlignVCenter | Qt::AlignLeft,
                       title);
            // The painter is shared by all tabs, so the title's fade must not carry over to the
            // next one.
            p.setOpacity(1);
        }
    }
}

void BottomNavBar::mouseReleaseEvent(QMouseEvent *e)
{
    if (!isShown() || e->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < int(m_menu.size()); ++i) {
        if (tabRect(i).contains(e->position().toPoint())) {
            tap(i);
            // Leaving right after the callback also keeps the loop from going on over a menu that
            // the callback may have replaced through setMenu().
            return;
        }
    }
}
