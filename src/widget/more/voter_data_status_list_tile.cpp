/*
 * Builds one seat's card from a status model: a round badge and the names on top, and a row of
 * yes/no cells below. The constructor copies the model's values into labels and keeps no link to
 * the model, so a changed status needs a new tile. Each cell comes from the static item(), which
 * can also be used without a tile.
 */
#include "widget/more/voter_data_status_list_tile.h"

#include "theme/shadow.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QFont markFont()
{
    // The marks are colour emoji; the text font has no such glyphs.
    QFont f = Material::font(14, 700);
    // Appended last, so the text font stays the first choice and the emoji family serves only
    // glyphs the families before it lack.
    QStringList families = f.families();
    families.append(QStringLiteral("Noto Color Emoji"));
    f.setFamilies(families);
    return f;
}

} // namespace

QWidget *VoterDataStatusListTile::item(const QString &label, bool flag)
{
    auto *cell = new Card;
    // The object name carries the flag, so a cell's state can be told without reading its mark.
    cell->setObjectName(flag ? QStringLiteral("statusYes") : QStringLiteral("statusNo"));
    // fromRgba() keeps the alpha byte: 0x1A is 26 of 255, so the tint covers about a tenth and the
    // card shows through.
    cell->setBackground(QColor::fromRgba(flag ? yesTint : noTint));
    cell->setBorder(QColor::fromRgba(cellBorder), 1);
    cell->setRadius(8);
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(4, 6, 4, 6);
    column->setSpacing(2);
    QLabel *caption = Material::plainLabel(label, Material::font(10), Material::scheme().onSurface);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setObjectName(QStringLiteral("statusLabel"));
    QLabel *mark = Material::plainLabel(flag ? yesMark : noMark, markFont(), Material::scheme().onSurface);
    mark->setAlignment(Qt::AlignHCenter);
    mark->setObjectName(QStringLiteral("statusMark"));
    column->addWidget(caption);
    column->addWidget(mark);
    return cell;
}

VoterDataStatusListTile::VoterDataStatusListTile(const VoterDataStatusModel &model, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("voterDataStatusListTile"));
    const ColorScheme &s = Material::scheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    card->setBackground(s.surface);
    card->setRadius(8);
    card->setShadows(ThemeShadow::double_(s));
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    m_badge = Material::plainLabel(model.constituencyId, Material::font(14, 500), s.onPrimaryContainer);
    m_badge->setObjectName(QStringLiteral("seatBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedSize(36, 36);
    // The radius is half of the fixed 36 size, which makes the badge a circle; change both
    // together. name() gives the colour as #rrggbb, without alpha.
    m_badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(s.primaryContainer.name()));
    head->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    // Either name may be missing. Its label is then not created, its pointer stays null and the
    // other name takes the space.
    if (model.constituencyNameBn) {
        m_title = Material::plainLabel(*model.constituencyNameBn, Material::font(15, 600), s.onSurface);
        m_title->setObjectName(QStringLiteral("seatTitle"));
        names->addWidget(m_title);
    }
    if (model.constituencyName) {
        m_subtitle = Material::plainLabel(*model.constituencyName, Material::font(12), s.onSurfaceVariant);
        m_subtitle->setObjectName(QStringLiteral("seatSubtitle"));
        names->addWidget(m_subtitle);
    }
    head->addLayout(names, 1);
    column->addLayout(head);

    auto *cells = new QHBoxLayout;
    cells->setSpacing(8);
    const std::pair<QString, bool> table[] = {{QStringLiteral("ডাটা আপলোড"), model.dataUploaded},
                                              {QStringLiteral("ওসিআর প্রসেসিং"), model.ocrCompleted},
                                              {QStringLiteral("সার্ভিস চালু"), model.serviceActive}};
    for (const auto &[label, flag] : table) {
        QWidget *cell = item(label, flag);
        // Equal shares, whatever the label lengths.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_cells.append(cell);
        // With the width hint ignored, stretch 1 alone divides the row: 316 wide less two gaps of
        // 8 leaves 100 for each cell.
        cells->addWidget(cell, 1);
    }
    column->addLayout(cells);
}
