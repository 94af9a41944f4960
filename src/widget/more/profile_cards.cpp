/*
 * Lays out two kinds of profile card once, at construction, from shared helpers. Both constructors
 * call frame() to put an empty card into the widget, then fill that card with a layout of their
 * own. The agent card also keeps its row labels in two parallel lists, which rowLabels() and
 * rowValues() read back. Helper widgets are created without a parent and get their owner when a
 * layout takes them in.
 */
#include "widget/more/profile_cards.h"

#include "provider/my_profile_state.h"
#include "widget/list_tiles.h"
#include "widget/material.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The frame both cards share: 30 % surface-container-highest, a 1-wide border of
// outline-variant at 50 %, radius 8, 16 from the sides and 8 below.
Card *frame(QWidget *owner, const ColorScheme &s)
{
    // This becomes the owner's own layout, so the owner must not have one yet. The caller then
    // sets a second layout on the returned card for its content.
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(16, 0, 16, 8);
    outer->setSpacing(0);
    auto *card = new Card;
    card->setBackground(Material::withAlpha(s.surfaceContainerHighest, 0.3));
    card->setBorder(Material::withAlpha(s.outlineVariant, 0.5), 1);
    card->setRadius(8);
    outer->addWidget(card);
    return card;
}

// A Material icon on a rounded square of `background`.
QWidget *iconSquare(const QString &icon, int iconSize, int padding, qreal radius, const QColor &background,
                    const QColor &color)
{
    auto *box = new Card;
    box->setBackground(background);
    box->setRadius(radius);
    auto *l = new QHBoxLayout(box);
    l->setContentsMargins(padding, padding, padding, padding);
    l->addWidget(new IconLabel(icon, iconSize, color));
    // Fixed on both sides so that the row cannot stretch it: icon 24 with padding 8 gives 40, icon
    // 28 with padding 10 gives 48.
    box->setFixedSize(iconSize + 2 * padding, iconSize + 2 * padding);
    return box;
}

QLabel *wrapped(const QString &text, const QFont &font, const QColor &color)
{
    QLabel *l = Material::plainLabel(text, font, color);
    l->setWordWrap(true);
    // An explicit minimum replaces the label's own minimum hint, so a long unbroken word cannot
    // force the card wider. It has to be at least 1, since a layout takes 0 as not set.
    l->setMinimumWidth(1);
    return l;
}

QWidget *divider(const ColorScheme &s)
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    // A plain child widget does not paint its background by itself; with this on, the line is
    // filled with the palette's Window colour set below.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, s.outlineVariant);
    line->setPalette(p);
    return line;
}

} // namespace

ProfileInfoCard::ProfileInfoCard(const QString &icon, const QString &label, const QString &value,
                                 const ColorScheme &colorScheme, QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &s = colorScheme;
    Card *card = frame(this, s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(iconSquare(icon, 24, 8, 8, s.primaryContainer, s.onPrimaryContainer), 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    m_label = wrapped(label, Material::font(12), s.onSurfaceVariant);
    m_label->setObjectName(QStringLiteral("profileInfoLabel"));
    // The value takes its colour from the app's current scheme, while the caption, icon square and
    // frame use the scheme passed in.
    m_value = wrapped(value, Material::font(16, 500), Material::scheme().onSurface);
    m_value->setObjectName(QStringLiteral("profileInfoValue"));
    column->addWidget(m_label);
    column->addWidget(m_value);
    // Stretch 1 gives the texts all the width beside the fixed icon square, which is the width
    // they wrap at.
    row->addLayout(column, 1);
}

ProfileAgentCard::ProfileAgentCard(const nlohmann::json &agent, const ColorScheme &colorScheme, QWidget *parent)
    : QWidget(parent)
{
    const ColorScheme &s = colorScheme;
    Card *card = frame(this, s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(iconSquare(QStringLiteral("support_agent"), 28, 10, 10, s.primaryContainer, s.onPrimaryContainer),
                      0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = wrapped(MyProfileState::agentValue(agent, "name"), Material::font(16, 700), Material::scheme().onSurface);
    m_title->setObjectName(QStringLiteral("agentName"));
    titles->addWidget(m_title);
    // Caption, star and spacing live in one widget, so a record that is no leader's leaves no gap
    // under the name and m_badge stays null.
    if (MyProfileState::isLeader(agent)) {
        m_badge = new QWidget;
        m_badge->setObjectName(QStringLiteral("leaderBadge"));
        auto *badge = new QHBoxLayout(m_badge);
        badge->setContentsMargins(0, 2, 0, 0);
        badge->setSpacing(4);
        badge->addWidget(new IconLabel(QStringLiteral("star"), 14, QColor::fromRgba(0xFFFFC107u)));
        badge->addWidget(Material::plainLabel(QStringLiteral("Leader"), Material::font(12, 600), QColor::fromRgba(0xFFFFA000u)));
        badge->addStretch(1);
        titles->addWidget(m_badge);
    }
    header->addLayout(titles, 1);
    column->addLayout(header);

    struct Row {
        const char *key;
        const char *label;
        const char *icon;
    };
    // Each entry gives the key looked up in the record, the caption and the icon name. Table order
    // is row order on screen.
    static const Row personal[] = {{"phone", "Phone", "phone"},
                                   {"email", "Email", "email"},
                                   {"nid", "NID", "badge"},
                                   {"gender", "Gender", "person_outline"},
                                   {"category", "Category", "category"}};
    static const Row location[] = {{"constituencyName", "Constituency", "location_city"},
                                   {"upazillaCityName", "Upazila/City", "map"},
                                   {"unionWardName", "Union/Ward", "place"},
                                   {"centerName", "Center", "account_balance"},
                                   {"centerId", "Center ID", "tag"}};
    // The parameter is a reference to an array of exactly five rows, so a table of another length
    // does not compile; a new row means changing this type and the loop bound together.
    auto addGroup = [&](const Row(&rows)[5]) {
        column->addSpacing(12);
        column->addWidget(divider(s));
        column->addSpacing(8);
        for (int i = 0; i < 5; ++i) {
            // The column's own spacing is 0, so each gap is added by hand: 8 after the divider,
            // then 8 between rows but none after the last.
            if (i > 0)
                column->addSpacing(8);
            column->addWidget(buildInfoRow(QLatin1String(rows[i].icon), QLatin1String(rows[i].label),
                                           MyProfileState::agentValue(agent, rows[i].key)));
        }
    };
    // The order of these calls fixes the indexes in the row lists: 0 to 4 are personal ("Phone" is
    // 0), 5 to 9 are location ("Center ID" is 9).
    addGroup(personal);
    addGroup(location);
}

QWidget *ProfileAgentCard::buildInfoRow(const QString &icon, const QString &label, const QString &value)
{
    // Colours and type come from the app's theme, not from the card's scheme.
    const ColorScheme &theme = Material::scheme();
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(new IconLabel(icon, 18, theme.primary), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *caption = wrapped(label, Material::font(11), theme.onSurfaceVariant);
    QLabel *text = wrapped(value, Material::font(14, 500), theme.onSurface);
    texts->addWidget(caption);
    texts->addWidget(text);
    h->addLayout(texts, 1);
    // Caption and value are appended together, so the same index in both lists means the same row.
    m_rowLabels.append(caption);
    m_rowValues.append(text);
    return row;
}

// Read from the labels themselves, so the result is the text they hold now rather than a copy of
// the record.
QStringList ProfileAgentCard::rowLabels() const
{
    QStringList out;
    for (QLabel *l : m_rowLabels)
        out.append(l->text());
    return out;
}

QStringList ProfileAgentCard::rowValues() const
{
    QStringList out;
    for (QLabel *l : m_rowValues)
        out.append(l->text());
    return out;
}
