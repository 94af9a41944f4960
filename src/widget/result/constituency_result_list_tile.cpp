/*
 * Turns a list of results into a cross-check table and shows it as a card, or shows the empty card
 * when no table comes back. The constructor makes that choice once and nothing here updates it
 * later, so changed results need a new tile. The other methods hand the stored list or their own
 * arguments to cross_check and CrossCheckCell, where the actual rules live.
 */
#include "widget/result/constituency_result_list_tile.h"

#include "service/result_cross_check.h"
#include "widget/result/cross_check_card.h"

#include <QVBoxLayout>

ConstituencyResultListTile::ConstituencyResultListTile(const QList<ResultModel> &results, QWidget *parent)
    : QWidget(parent), m_results(results)
{
    setObjectName(QStringLiteral("constituencyResultListTile"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const std::optional<cross_check::Table> table = cross_check::constituencyTable(m_results);
    if (table) {
        m_card = new CrossCheckCard(*table);
        column->addWidget(m_card);
    } else {
        // m_card keeps its null default on this path, so users of card() must test it first.
        column->addWidget(CrossCheckCard::empty());
    }
}

const ResultModel *ConstituencyResultListTile::getResultByFileName(const QString &fileName) const
{
    return cross_check::getResultByFileName(m_results, fileName);
}

const QStringList &ConstituencyResultListTile::allPartyInitials()
{
    return cross_check::allPartyInitials();
}

qint64 ConstituencyResultListTile::getVoteCount(const ResultModel *row, const QString &initial)
{
    return cross_check::getVoteCount(row, initial);
}

bool ConstituencyResultListTile::partyHasVotes(const QString &initial) const
{
    return cross_check::partyHasVotes(m_results, initial);
}

QLabel *ConstituencyResultListTile::headerCell(const QString &text, Qt::Alignment align)
{
    return CrossCheckCell::header(text, align);
}

QLabel *ConstituencyResultListTile::dataCell(const QString &text)
{
    return CrossCheckCell::data(text);
}

QLabel *ConstituencyResultListTile::validationCell(bool match)
{
    return CrossCheckCell::validation(match);
}
