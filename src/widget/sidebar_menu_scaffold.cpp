/*
 * Builds the navigation rail for wide windows and the frame that sets it beside a page body. The
 * frame measures the window when it is constructed, resized and shown, and hides or shows the rail
 * to match. A click travels from a destination through select() to the callback given at
 * construction; the highlight moves when the owner answers with setSelectedIndex() or setMenu().
 * The rail keeps its menu and selected index so that build() can make the destinations from them
 * again.
 */
#include "widget/sidebar_menu_scaffold.h"

#include "platform/assets.h"
#include "theme/color.h"
#include "widget/hover_tap_widget.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Shared by the rail, its destinations and the divider, so that these line up.
constexpr int railWidth = 88;

// The app icon tinted in one colour.
QPixmap tintedIcon(const QColor &color, int size, qreal dpr)
{
    // Without the asset the result is a fully transparent pixmap of the same size, so the header
    // keeps its layout.
    const QImage source = Assets::image(QStringLiteral("assets/logo/icon.png"));
    // Scaled in device pixels: size 32 at a ratio of 2 gives 64 pixels, which
    // setDevicePixelRatio() below makes lay out as 32 again.
    QImage img = source.isNull() ? QImage(QSize(size, size) * dpr, QImage::Format_ARGB32_Premultiplied)
                                 : source.scaled(QSize(size, size) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull())
        img.fill(Qt::transparent);
    QPainter p(&img);
    // SourceIn keeps the alpha already in the image and replaces its colours, so the fill takes
    // the icon's shape instead of covering a square.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(img.rect(), color);
    p.end();
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(dpr);
    return pm;
}

// One clickable entry that paints itself. A tap does not select it; it runs the callback, and the
// rail sets m_selected from outside.
class RailDestination : public HoverTapWidget
{
public:
    RailDestination(const MainMenuModel &entry, std::function<void()> onClick)
        : m_entry(entry), m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("railDestination"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(railWidth, 64);
        setToolTip(entry.title);
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }
    bool selected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = Material::scheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Spans x 16 to 72 and y 6 to 38 in the 88 by 64 box. The radius of 16 is half its height,
        // which makes the ends round, and the title box starts just below at 40.
        const QRectF indicator((width() - 56) / 2.0, 6, 56, 32);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(ThemeColor::mainColor());
            p.drawRoundedRect(indicator, 16, 16);
        } else if (hovered()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Material::withAlpha(s.onSurface, 0.08));
            p.drawRoundedRect(indicator, 16, 16);
        }
        p.setFont(Material::iconFont(m_selected ? 24 : 20));
        p.setPen(m_selected ? s.onPrimary : s.secondary);
        p.drawText(indicator, Qt::AlignCenter, m_entry.icon);
        p.setFont(Material::font(12, m_selected ? 600 : 400));
        p.setPen(m_selected ? ThemeColor::mainColor() : s.secondary);
        p.drawText(QRectF(2, 40, width() - 4, 22), Qt::AlignHCenter | Qt::AlignTop, m_entry.title);
    }
    void tapped() override
    {
        if (m_onClick)
            m_onClick();
    }

private:
    MainMenuModel m_entry;
    std::function<void()> m_onClick;
    bool m_selected = false;
};

} // namespace

NavigationRail::NavigationRail(std::vector<MainMenuModel> menu, int selectedIndex, std::function<void(int)> onSelected,
                               QWidget *parent)
    : QWidget(parent), m_menu(std::move(menu)), m_selected(selectedIndex), m_onSelected(std::move(onSelected))
{
    setObjectName(QStringLiteral("navigationRail"));
    setFixedWidth(railWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(0);

    // Header: the tinted app icon, the name, a divider.
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("railIcon"));
    icon->setPixmap(tintedIcon(ThemeColor::mainColor(), 32, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto *name = Material::plainLabel(QStringLiteral("Velmora"), Material::font(10, 600), ThemeColor::mainColor());
    name->setObjectName(QStringLiteral("railName"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addSpacing(8);
    auto *divider = new QWidget;
    divider->setObjectName(QStringLiteral("railDivider"));
    divider->setFixedSize(railWidth - 24, 1);
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, ThemeColor::mainColor());
    divider->setPalette(pal);
    column->addWidget(divider, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    // The destinations have a layout of their own so that build() can empty it without touching
    // the header. It has to exist before build() runs.
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(4);
    column->addLayout(m_list);
    column->addStretch(1);
    build();
}

void NavigationRail::build()
{
    // Deleting a layout item leaves its widget alive, so both are released. The widget goes by
    // deleteLater() because a destination's own click can lead here, through the callback and
    // setMenu(), while its handler is still running.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_destinations.clear();
    for (int i = 0; i < int(m_menu.size()); ++i) {
        // The captured position stays right because setMenu() builds new destinations for a new
        // menu.
        auto *d = new RailDestination(m_menu[size_t(i)], [this, i] { select(i); });
        d->setSelected(i == m_selected);
        m_destinations.push_back(d);
        m_list->addWidget(d);
    }
}

// Does not call m_onSelected, so an owner may use it inside that callback without a loop. An index
// outside the menu, such as -1, leaves no entry highlighted. The cast holds because build() alone
// fills m_destinations, with RailDestination objects.
void NavigationRail::setSelectedIndex(int index)
{
    m_selected = index;
    for (int i = 0; i < int(m_destinations.size()); ++i)
        static_cast<RailDestination *>(m_destinations[size_t(i)])->setSelected(i == index);
}

void NavigationRail::setMenu(std::vector<MainMenuModel> menu, int selectedIndex)
{
    m_menu = std::move(menu);
    m_selected = selectedIndex;
    build();
}

// Leaves m_selected alone, so an owner that refuses the choice has nothing to undo.
void NavigationRail::select(int index)
{
    if (m_onSelected)
        m_onSelected(index);
}

void NavigationRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().primaryContainer);
}

SidebarMenuScaffold::SidebarMenuScaffold(QWidget *body, int selectedIndex, std::function<void(int)> onDestinationSelected,
                                         std::vector<MainMenuModel> menu, QWidget *parent)
    : QWidget(parent), m_body(body)
{
    setObjectName(QStringLiteral("sidebarMenuScaffold"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new NavigationRail(std::move(menu), selectedIndex, std::move(onDestinationSelected));
    row->addWidget(m_rail);
    row->addWidget(m_body, 1);
    follow();
}

// Measures the top-level window, not this widget: 540 shows the rail, 539 does not. Until the
// scaffold is placed in a window, window() is the scaffold itself.
bool SidebarMenuScaffold::showsRail() const
{
    return window()->width() >= breakpoint;
}

void SidebarMenuScaffold::setSelectedIndex(int index)
{
    m_rail->setSelectedIndex(index);
}

void SidebarMenuScaffold::setMenu(std::vector<MainMenuModel> menu, int selectedIndex)
{
    m_rail->setMenu(std::move(menu), selectedIndex);
}

// A hidden rail takes no room in the row, so the body then fills the full width.
void SidebarMenuScaffold::follow()
{
    m_rail->setVisible(showsRail());
}

void SidebarMenuScaffold::resizeEvent(QResizeEvent *)
{
    follow();
}

// The constructor may have measured the scaffold as its own window, so the test is repeated once
// it is shown in its real one.
void SidebarMenuScaffold::showEvent(QShowEvent *)
{
    follow();
}
