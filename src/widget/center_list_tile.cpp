/*
 * Builds one tappable card for a vote centre and keeps its saved mark in step with the local data.
 * The constructor lays out avatar, texts and trailing icons in a row, hands that row to inkCard,
 * and then sets the mark for the first time. Later checks come from showEvent or from a caller of
 * refreshSavedMark, which looks the centre up by the database key derived from m_center.
 */
#include "widget/center_list_tile.h"

#include "database/center_data_saved.h"
#include "service/global_function.h"
#include "theme/padding.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "service/voter_list_parent_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The first character of the name (a whole surrogate pair), none for no name.
QString initialOf(const std::optional<QString> &name)
{
    // A missing name and an empty one both give an empty string, which leaves the avatar a blank
    // circle.
    if (!name || name->isEmpty())
        return {};
    // One UTF-16 unit is enough for Bangla letters: "ঢাকা" gives "ঢ", without the vowel sign that
    // follows it.
    const int n = name->at(0).isHighSurrogate() && name->size() > 1 ? 2 : 1;
    return name->left(n);
}

} // namespace

CenterListTile::CenterListTile(const Center &center, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_center(center)
{
    const ColorScheme &s = Material::scheme();
    setObjectName(QStringLiteral("centerTile_%1").arg(center.id));

    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(16);

    m_avatar = Material::plainLabel(initialOf(center.nameBn), Material::font(14, 500),
                                    s.onPrimaryContainer.isValid() ? s.onPrimaryContainer : s.onPrimary);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setFixedSize(36, 36);
    // The radius is half of the fixed 36 side, which makes the square label a circle; change both
    // together.
    m_avatar->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 18px;")
                                .arg(s.primaryContainer.name(QColor::HexArgb)));
    h->addWidget(m_avatar, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel(center.nameBn.value_or(QString()), Material::font(16, 700), s.onSurface);
    m_subtitle = new ElidedLabel(QStringLiteral("সেন্টার নং: ") + englishToBanglaDigit(center.id), Material::font(14),
                                 s.onSurfaceVariant);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    h->addLayout(texts, 1);

    auto *trailing = new QHBoxLayout;
    trailing->setSpacing(0);
    m_savedMark = new IconLabel(QStringLiteral("cloud_done"), 20, s.primary);
    m_savedMark->setObjectName(QStringLiteral("savedMark"));
    m_savedMark->setToolTip(QString());
    // The mark sits in its own padded box, and refreshSavedMark hides that box. Hiding just the
    // icon would leave the padding as a gap before the arrow.
    auto *markBox = new QWidget;
    auto *markLayout = new QHBoxLayout(markBox);
    markLayout->setContentsMargins(ThemePadding::pr2);
    markLayout->addWidget(m_savedMark);
    trailing->addWidget(markBox, 0, Qt::AlignVCenter);
    trailing->addWidget(new IconLabel(QStringLiteral("keyboard_arrow_right"), 24, s.onSurfaceVariant), 0,
                        Qt::AlignVCenter);
    h->addLayout(trailing);

    inkCard(this, row, tileCardBackground(), ThemePadding::pl1, std::move(onTap), &m_overlay);

    refreshSavedMark();
}

void CenterListTile::refreshSavedMark()
{
    // The check is a file test and at most one query that stops at the first row of the
    // centre: quick enough to run right here instead of behind a spinner.
    const bool saved = checkIfDataSaved(VoterListParentState::databaseKeyOf(m_center));
    // The parent is the box from the constructor, because adding the icon to the box's layout
    // reparented it.
    m_savedMark->parentWidget()->setVisible(saved);
}

bool CenterListTile::isSavedMarkShown() const
{
    // Asking relative to the tile gives the right answer even while the tile itself is not on
    // screen.
    return m_savedMark->parentWidget()->isVisibleTo(this);
}

void CenterListTile::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Data may have been saved or removed while the tile was hidden, so the mark is checked again.
    refreshSavedMark();
}
