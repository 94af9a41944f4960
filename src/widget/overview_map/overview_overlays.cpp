#include "widget/overview_map/overview_overlays.h"

#include "provider/app_root.h"
#include "provider/provider_overview_map.h"
#include "service/global_function.h"
#include "service/local_function.h"
#include "service/print.h"
#include "widget/map_overlay_parts.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>

namespace {

using MapOverlay::softShadow;
using MapOverlay::whiteCard;

const QColor blue = QColor::fromRgba(0xFF1565C0u);
const QColor grey = QColor::fromRgba(0xFF757575u);

// A text with an optional icon that runs `action` on a tap; its background eases between
// two colours over 200 ms.
class PillEntry : public MapOverlay::ActionTarget
{
public:
    PillEntry(QString icon, QString text, QColor color, QColor background, std::function<void()> action,
              int fontSize = 12)
        : ActionTarget(std::move(action)), m_icon(std::move(icon)), m_text(std::move(text)), m_color(color),
          m_fontSize(fontSize)
    {
        if (hasAction())
            setCursor(Qt::PointingHandCursor);
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(200);
        fade->setStartValue(QColor(background.red(), background.green(), background.blue(), 0));
        fade->setEndValue(background);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_background = v.value<QColor>();
            update();
        });
        m_background = background.alpha() ? fade->startValue().value<QColor>() : background;
        if (background.alpha())
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        else
            delete fade;
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Material::font(m_fontSize, 600));
        const int icon = m_icon.isEmpty() ? 0 : 16 + 6;
        return {10 + icon + fm.horizontalAdvance(m_text) + 10, 28};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 14, 14);
        p.fillPath(path, m_background);
        if (hasAction() && hovered())
            p.fillPath(path, QColor(0, 0, 0, 14));
        int x = 10;
        p.setPen(m_color);
        if (!m_icon.isEmpty()) {
            p.setFont(Material::iconFont(16));
            p.drawText(QRect(x, 0, 16, height()), Qt::AlignCenter, m_icon);
            x += 16 + 6;
        }
        p.setFont(Material::font(m_fontSize, 600));
        p.drawText(QRect(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_icon;
    QString m_text;
    QColor m_color;
    QColor m_background;
    int m_fontSize;
};

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *l = item->layout())
            clearLayout(l);
        delete item;
    }
}

// One party row of a top-three card: initial and figure in the party's colour.
QWidget *partyLine(const PartyStatModel &party, int decimals)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QColor color = getPartyColor(party.name.toUpper());
    auto *name = Material::plainLabel(party.name, Material::font(12, 700), color);
    name->setObjectName(QStringLiteral("partyName"));
    auto *figure = Material::plainLabel(toFixedHalfUp(party.percentage, decimals) + QStringLiteral("%"),
                                        Material::font(12, 700), color);
    figure->setObjectName(QStringLiteral("partyFigure"));
    layout->addWidget(name, 1);
    layout->addWidget(figure, 0, Qt::AlignRight);
    return row;
}

QStringList cardLines(const QLayout *rows)
{
    QStringList out;
    for (int i = 0; i < rows->count(); ++i)
        if (QWidget *w = rows->itemAt(i)->widget()) {
            QStringList parts;
            for (QLabel *l : w->findChildren<QLabel *>())
                parts << l->text();
            out << parts.join(QLatin1Char(' '));
        }
    return out;
}

} // namespace

// ---------------------------------------------------------------- base

OverviewOverlay::OverviewOverlay(QWidget *parent) : QWidget(parent), m_state(AppRoot::read<ProviderOverviewMap>()) {}

void OverviewOverlay::follow()
{
    connect(&m_state, &ProviderBase::changed, this, [this] { rebuild(); });
    rebuild();
}

// ---------------------------------------------------------------- breadcrumb

Map1Breadcrumb::Map1Breadcrumb(QWidget *parent) : OverviewOverlay(parent)
{
    setObjectName(QStringLiteral("Map1Breadcrumb"));
    setContentsMargins(Material::shadowRoom(softShadow()));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(contentsMargins() + QMargins(8, 6, 8, 6));
    outer->setSpacing(4);
    auto *compass = Material::plainLabel(QStringLiteral("explore"), Material::iconFont(18), blue);
    outer->addWidget(compass);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(2);
    m_scroll->setWidget(m_row);
    outer->addWidget(m_scroll, 1);
    follow();
}

QSize Map1Breadcrumb::sizeHint() const
{
    const QMargins m = layout()->contentsMargins();
    const int rowWidth = m_row->sizeHint().width();
    // Within the map's width, less the room of the selection pill on the right.
    const int room = parentWidget() ? std::max(120, parentWidget()->width() / 2 + 80) : 600;
    return {std::min(room, m.left() + 18 + 4 + rowWidth + m.right() + 8), m.top() + 28 + m.bottom()};
}

void Map1Breadcrumb::rebuild()
{
    clearLayout(m_rowLayout);
    m_entries.clear();
    const QStringList items = m_state.breadcrumb();
    for (int i = 0; i < items.size(); ++i) {
        const bool current = i == items.size() - 1;
        if (i > 0)
            m_rowLayout->addWidget(Material::plainLabel(QStringLiteral("chevron_right"), Material::iconFont(16), grey));
        std::function<void()> action;
        if (!current) {
            ProviderOverviewMap *state = &m_state;
            action = [state, i] { Print::guarded("Breadcrumb", [&] { state->navigateToBreadcrumb(i); }); };
        }
        auto *entry = new PillEntry(QString(), items[i], current ? blue : grey,
                                    current ? QColor::fromRgba(0xFFE3F2FDu) : QColor(Qt::transparent), action);
        entry->setObjectName(current ? QStringLiteral("currentEntry") : QStringLiteral("entry"));
        entry->setFixedSize(entry->sizeHint());
        m_rowLayout->addWidget(entry);
        m_entries.append(entry);
    }
    m_scroll->setFixedHeight(28);
    updateGeometry();
    adjustSize();
    // The current entry stays in view.
    m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->maximum());
}

void Map1Breadcrumb::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = MapOverlay::boxWithin(rect());
    MapOverlay::paintWhiteBox(p, box, box.height() / 2);
}

// ---------------------------------------------------------------- selection pill

Map1SelectionInfo::Map1SelectionInfo(QWidget *parent) : OverviewOverlay(parent)
{
    setObjectName(QStringLiteral("Map1SelectionInfo"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = whiteCard(20);
    auto *row = new QHBoxLayout(m_card);
    const QMargins room = m_card->boxMargins();
    row->setContentsMargins(room.left() + 14, room.top() + 8, room.right() + 14, room.bottom() + 8);
    row->setSpacing(6);
    row->addWidget(Material::plainLabel(QStringLiteral("place"), Material::iconFont(16), blue));
    m_label = Material::plainLabel(QString(), Material::font(12, 600), QColor::fromRgba(0xFF263238u));
    m_label->setObjectName(QStringLiteral("selectionText"));
    row->addWidget(m_label);
    outer->addWidget(m_card);
    follow();
}

QString Map1SelectionInfo::text() const
{
    return m_label->text();
}

void Map1SelectionInfo::rebuild()
{
    m_label->setText(m_state.selectionText());
    updateGeometry();
    adjustSize();
}

// ---------------------------------------------------------------- back button

Map1BackButton::Map1BackButton(QWidget *parent) : OverviewOverlay(parent)
{
    setObjectName(QStringLiteral("Map1BackButton"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    follow();
}

QString Map1BackButton::text() const
{
    return m_button ? static_cast<PillEntry *>(m_button)->text() : QString();
}

void Map1BackButton::rebuild()
{
    const QString level = m_state.getBackLevelText();
    const QString wanted = level.isEmpty() ? QString() : QStringLiteral("Back to ") + level;
    if (text() == wanted && (m_button != nullptr) == !wanted.isEmpty())
        return;
    if (m_buttonCard) {
        m_column->removeWidget(m_buttonCard);
        m_buttonCard->deleteLater();
        m_buttonCard = nullptr;
        m_button = nullptr;
    }
    if (!wanted.isEmpty()) {
        ProviderOverviewMap *state = &m_state;
        auto *card = whiteCard(20);
        auto *inner = new QVBoxLayout(card);
        inner->setContentsMargins(card->boxMargins() + QMargins(6, 4, 6, 4));
        auto *pill = new PillEntry(QStringLiteral("arrow_back"), wanted, QColor::fromRgba(0xFF1976D2u),
                                   QColor(Qt::transparent), [state] {
                                       Print::guarded("Back", [&] { state->goBack(); });
                                   });
        pill->setObjectName(QStringLiteral("backButton"));
        inner->addWidget(pill);
        m_column->addWidget(card);
        m_button = pill;
        m_buttonCard = card;
    }
    updateGeometry();
    adjustSize();
}

// ---------------------------------------------------------------- party cards

Map1PartyStatsCard::Map1PartyStatsCard(const QString &objectName, const QString &title, const QString &titleName,
                                       int width, QWidget *parent)
    : OverviewOverlay(parent)
{
    setObjectName(objectName);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = whiteCard(12);
    const QMargins room = m_card->boxMargins();
    m_card->setFixedWidth(width + room.left() + room.right());
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(room.left() + 12, room.top() + 10, room.right() + 12, room.bottom() + 10);
    column->setSpacing(6);
    auto *heading = Material::plainLabel(title, Material::font(13, 700), QColor::fromRgba(0xFF263238u));
    heading->setObjectName(titleName);
    column->addWidget(heading);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    column->addLayout(m_rows);
    outer->addWidget(m_card);
}

QStringList Map1PartyStatsCard::lines() const
{
    return cardLines(m_rows);
}

void Map1PartyStatsCard::showParties(const QList<PartyStatModel> &parties, int decimals, bool visible)
{
    clearLayout(m_rows);
    for (const auto &p : parties)
        m_rows->addWidget(partyLine(p, decimals));
    m_card->setVisible(visible);
    updateGeometry();
    adjustSize();
}

Map1CountryPartyStats::Map1CountryPartyStats(QWidget *parent)
    : Map1PartyStatsCard(QStringLiteral("Map1CountryPartyStats"), QStringLiteral("সর্বোচ্চ ভোট"),
                         QStringLiteral("countryCardTitle"), 130, parent)
{
    follow();
}

void Map1CountryPartyStats::rebuild()
{
    const auto top = m_state.getTop3PartiesForCountry();
    const bool shown = m_state.level() == MapLevel::country && !top.isEmpty();
    showParties(shown ? top : QList<PartyStatModel>(), 2, shown);
}

// ---------------------------------------------------------------- zoom

Map1ZoomControl::Map1ZoomControl(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Map1ZoomControl"));
    ProviderOverviewMap *state = &AppRoot::read<ProviderOverviewMap>();
    const auto buttons =
        MapOverlay::addZoomButtons(this, [state] { state->zoomBy(1); }, [state] { state->zoomBy(-1); });
    m_plus = buttons.plus;
    m_minus = buttons.minus;
}

void Map1ZoomControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = MapOverlay::boxWithin(rect());
    MapOverlay::paintWhiteBox(p, box, 20);
    p.setPen(QColor::fromRgba(0xFFE0E0E0u));
    p.drawLine(QPointF(box.left() + 6, box.center().y()), QPointF(box.right() - 6, box.center().y()));
}

// ---------------------------------------------------------------- seat cards

Map1ConstituencyInfo::Map1ConstituencyInfo(QWidget *parent) : OverviewOverlay(parent)
{
    setObjectName(QStringLiteral("Map1ConstituencyInfo"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = MapOverlay::seatNameCard(m_name, 12, 4);
    outer->addWidget(m_card);
    follow();
}

void Map1ConstituencyInfo::rebuild()
{
    const auto &seat = m_state.selectedConstituency();
    if (seat)
        m_name->setText(seat->name());
    m_card->setVisible(seat.has_value());
    updateGeometry();
    adjustSize();
}

Map1ConstituencyPartyStats::Map1ConstituencyPartyStats(QWidget *parent)
    : Map1PartyStatsCard(QStringLiteral("Map1ConstituencyPartyStats"), QStringLiteral("Top 3 Parties"), QString(), 150,
                         parent)
{
    follow();
}

void Map1ConstituencyPartyStats::rebuild()
{
    const auto &seat = m_state.selectedConstituency();
    showParties(seat ? m_state.getTop3PartiesForConstituency(seat->name()) : QList<PartyStatModel>(), 1,
                seat.has_value());
}
