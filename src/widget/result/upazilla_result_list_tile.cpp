/*
 * Works out the cross-check tables once, when the widget is made, and lays out one card for each,
 * or a single empty card when there are no rows. The remaining methods pass questions on to the
 * cross-check service and the cell factory, so the comparison rules stay in one place.
 */
#include "widget/result/upazilla_result_list_tile.h"

#include "service/result_cross_check.h"
#include "widget/material.h"
#include "widget/responsive_list_view.h"
#include "widget/result/cross_check_card.h"

#include <QVBoxLayout>

UpazillaResultListTile::UpazillaResultListTile(const QList<ResultModel> &results, QWidget *parent)
    : QWidget(parent), m_results(results)
{
    setObjectName(QStringLiteral("upazillaResultListTile"));
    const cross_check::UpazilaTables tables = cross_check::upazilaTables(m_results);
    // This branch leaves the card list empty and sets the flag, which is how callers tell the
    // empty card from real tables. It installs a layout of its own, so the height calculation
    // below has one to ask in either case.
    if (tables.noRows) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(CrossCheckCard::empty());
        m_empty = true;
        return;
    }
    auto *grid = new ResponsiveGridLayout(this);
    grid->setSpacings(12, 12);
    for (const cross_check::Table &table : tables.tables) {
        auto *card = new CrossCheckCard(table);
        m_cards.append(card);
        grid->addWidget(card);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The number of columns depends on the width, so a fixed size hint could not give the right
// height. Parent layouts ask this before they call heightForWidth.
bool UpazillaResultListTile::hasHeightForWidth() const
{
    return true;
}

int UpazillaResultListTile::heightForWidth(int width) const
{
    return Material::layoutHeightForWidth(layout(), width);
}

const QStringList &UpazillaResultListTile::allPartyInitials()
{
    return cross_check::allPartyInitials();
}

// Reads the same stored rows that the tables were built from, so the names match the record list
// given at construction.
QStringList UpazillaResultListTile::uniqueUpazillas() const
{
    return cross_check::uniqueUpazillas(m_results);
}

QList<ResultModel> UpazillaResultListTile::getResultsByUpazilla(const QString &name) const
{
    return cross_check::getResultsByUpazilla(m_results, name);
}

bool UpazillaResultListTile::partyHasVotesInUpazilla(const QString &initial, const QList<ResultModel> &rows)
{
    return cross_check::partyHasVotesInUpazilla(initial, rows);
}

QLabel *UpazillaResultListTile::dataCell(const QString &text)
{
    return CrossCheckCell::data(text);
}

QLabel *UpazillaResultListTile::validationCell(bool match)
{
    return CrossCheckCell::validation(match);
}
