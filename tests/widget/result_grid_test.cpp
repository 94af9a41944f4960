#include "widget/whole_country/whole_country_result_table.h"

#include "support/widget_env.h"
#include "widget/material.h"

#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

ResultGrid::Style seatStyle()
{
    return {.weights = {4, 3, 3, 3, 1},
            .captions = {QStringLiteral("আসন"), QStringLiteral("1st"), QStringLiteral("2nd"), QStringLiteral("3rd"),
                         QString()},
            .headerBackground = Qt::lightGray,
            .lineColor = Qt::gray,
            .arrow = true};
}

QList<ResultGrid::Row> rows(int count, const QString &name)
{
    QList<ResultGrid::Row> out;
    for (int i = 0; i < count; ++i)
        out.append({name + QString::number(i), 0.5, {{QStringLiteral("BNP"), 1200 + i}}});
    return out;
}

void paint(ResultGrid &grid, int height)
{
    QImage image(grid.width(), height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    grid.render(&painter, QPoint(), QRegion(0, 0, grid.width(), height));
}

} // namespace

// Names are laid out (and elided) when their row is first drawn, and again only after
// the rows or the width change; rows never drawn are never laid out.
TEST(ResultGrid, RowsAreLaidOutWhenDrawnAndAgainOnlyForNewRowsOrAWidth)
{
    Material::installAppStyle();
    ResultGrid grid(seatStyle());
    grid.resize(300, 600);
    const QString longName = QStringLiteral("চাঁপাইনবাবগঞ্জ সদর ও শিবগঞ্জ পৌরসভা এলাকা ");
    grid.setRows(rows(50, longName));
    EXPECT_EQ(grid.drawnName(0), QString());
    paint(grid, ResultGrid::headerHeight + 2 * ResultGrid::rowHeight);

    const QString narrow = grid.drawnName(0);
    EXPECT_TRUE(narrow.endsWith(QChar(0x2026))) << narrow.toStdString(); // elided
    EXPECT_FALSE(grid.drawnName(1).isEmpty());
    EXPECT_TRUE(grid.drawnName(10).isEmpty()); // below the part drawn
    EXPECT_EQ(grid.layoutsMade(), 2);

    // Painting the same rows again (a hover, a scroll back) lays nothing out again.
    paint(grid, ResultGrid::headerHeight + 2 * ResultGrid::rowHeight);
    paint(grid, ResultGrid::headerHeight + ResultGrid::rowHeight);
    EXPECT_EQ(grid.layoutsMade(), 2);
    paint(grid, ResultGrid::headerHeight + 3 * ResultGrid::rowHeight); // one row more
    EXPECT_EQ(grid.layoutsMade(), 3);

    grid.resize(1400, 600);
    EXPECT_EQ(grid.drawnName(0), QString()); // laid out for the old width only
    paint(grid, ResultGrid::headerHeight + ResultGrid::rowHeight);
    EXPECT_EQ(grid.drawnName(0), longName + QStringLiteral("0"));
    EXPECT_EQ(grid.layoutsMade(), 4);

    grid.setRows(rows(3, QStringLiteral("খুলনা-")));
    EXPECT_EQ(grid.drawnName(0), QString());
    paint(grid, ResultGrid::headerHeight + ResultGrid::rowHeight);
    EXPECT_EQ(grid.drawnName(0), QStringLiteral("খুলনা-0"));
    EXPECT_EQ(grid.layoutsMade(), 5);
}

TEST(ResultGrid, ATooltipIsMadeWhenShownOverTheFirstCell)
{
    Material::installAppStyle();
    ResultGrid grid(seatStyle());
    grid.resize(600, 400);
    grid.setRows(rows(5, QStringLiteral("খুলনা-")));
    QList<int> asked;
    grid.tooltipFor = [&asked](int row) {
        asked.append(row);
        return QStringLiteral("ভোট ফলাফল সাবমিট হয়েছে: %1").arg(row);
    };
    paint(grid, 400);
    EXPECT_TRUE(asked.isEmpty());

    const QPoint overRow2(10, ResultGrid::headerHeight + 2 * ResultGrid::rowHeight + 5);
    QHelpEvent overName(QEvent::ToolTip, overRow2, grid.mapToGlobal(overRow2));
    QCoreApplication::sendEvent(&grid, &overName);
    EXPECT_EQ(asked, QList<int>{2});
    // Over a party cell or the header: nothing is asked.
    for (const QPoint at : {QPoint(400, overRow2.y()), QPoint(10, 5)}) {
        QHelpEvent elsewhere(QEvent::ToolTip, at, grid.mapToGlobal(at));
        QCoreApplication::sendEvent(&grid, &elsewhere);
    }
    EXPECT_EQ(asked, QList<int>{2});
}

// Vote counts are never cut: party columns too narrow for the widest count take their
// room from the name column, whose names are cut instead.
TEST(ResultGrid, CountsStayWholeAndTheNamesGiveWay)
{
    Material::installAppStyle();
    const QFontMetrics big(Material::font(13, 700));
    struct Case {
        int width;
        qint64 votes;
        bool namesGiveWay;
    };
    const Case cases[] = {
        {300, 1234567, true},  // seven-digit counts in a narrow table
        {360, 1234567, true},  // the table of an 800-px window
        {420, 98765, false},   // shorter counts
        {600, 1234567, false}, // a wide table
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        ResultGrid grid(seatStyle());
        grid.resize(c.width, 600);
        grid.setRows({{QStringLiteral("চাঁপাইনবাবগঞ্জ-৩"), 0.5,
                       {{QStringLiteral("BNP"), c.votes}, {QStringLiteral("JAGPA"), c.votes - 1}, {QStringLiteral("TKV"), 7}}}});
        const int count = big.horizontalAdvance(WholeCountryTable::voteText(c.votes));
        for (int k = 1; k <= 3; ++k)
            EXPECT_GE(grid.cellRect(0, k).width() - ResultGrid::partyInsets, count) << "column " << k;
        const int name = grid.cellRect(0, 0).width();
        EXPECT_GT(name, 0);
        if (c.namesGiveWay)
            EXPECT_LT(name, c.width * 4 / 14);
        else
            EXPECT_GE(name, c.width * 4 / 14 - 1) << "the name column keeps its share";
        EXPECT_EQ(grid.cellRect(0, 4).right(), c.width - 1) << "the arrow column still ends the row";
        paint(grid, ResultGrid::headerHeight + ResultGrid::rowHeight);
        EXPECT_FALSE(grid.drawnName(0).isEmpty());
    }
}

// The party columns' narrowest width is bounded from the widest digit rather than measured
// count by count: with the real font, no count of any digits, up to nine of them, is wider
// than its column leaves it, also where the columns are held at that narrowest width.
TEST(ResultGrid, NoCountIsWiderThanItsColumnWhateverItsDigits)
{
    Material::installAppStyle();
    const QFontMetricsF big(Material::font(13, 700));
    bool heldNarrowest = false;
    for (int digits = 1; digits <= 9; ++digits) {
        for (int digit = 1; digit <= 9; ++digit) {
            const qint64 votes = QString(digits, QChar(u'0' + digit)).toLongLong();
            SCOPED_TRACE(votes);
            ResultGrid grid(seatStyle());
            grid.resize(400, 600);
            grid.setRows({{QStringLiteral("ঢাকা-১০"), 0.5,
                           {{QStringLiteral("BNP"), votes}, {QStringLiteral("JAGPA"), votes}, {QStringLiteral("TKV"), 1}}}});
            const qreal count = big.horizontalAdvance(WholeCountryTable::voteText(votes));
            for (int k = 1; k <= 3; ++k)
                EXPECT_GE(grid.cellRect(0, k).width() - ResultGrid::partyInsets, count) << "column " << k;
            heldNarrowest = heldNarrowest || grid.cellRect(0, 0).width() < 400 * 4 / 14;
        }
    }
    EXPECT_TRUE(heldNarrowest) << "the longest counts hold the columns at their narrowest";
}
