/*
 * Shows the seats as cards under a search field, fed by ProviderResult. Typed text goes to the
 * provider, whose changed signal brings control back to rebuild(). That shows the loading view,
 * has buildCards() make new cards when the full list is a new one, or just hides and shows the
 * cards it has. A tap on a card opens that seat's result page.
 */
#include "view/result/all_constituency_result.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "service/navigation.h"
#include "service/text_controller.h"
#include "view/result/constituency_result.h"
#include "view/result/page_body.h"
#include "widget/list_tiles.h"
#include "widget/no_data.h"
#include "widget/responsive_list_view.h"
#include "widget/theme_text_field.h"

#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

AllConstituencyResult::AllConstituencyResult(QWidget *parent)
    : QWidget(parent), m_searchController(new TextController(this))
{
    setObjectName(QStringLiteral("allConstituencyResult"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_searchRow = new QWidget;
    auto *searchColumn = new QVBoxLayout(m_searchRow);
    searchColumn->setContentsMargins(0, 8, 0, 0); // the small gap above the field
    searchColumn->setSpacing(0);
    ThemeTextFieldArgs args;
    args.label = QStringLiteral("আসন খুঁজুন (নাম, আইডি)");
    args.controller = m_searchController;
    args.hideLabel = true;
    args.maxLines = 1;
    args.textInputAction = TextInputAction::search;
    args.onChanged = [](const QString &text) { AppRoot::read<ProviderResult>().searchConstituency(text); };
    m_searchField = new ThemeTextField(args);
    m_searchField->setObjectName(QStringLiteral("seatSearch"));
    searchColumn->addWidget(m_searchField);
    column->addWidget(m_searchRow);
    m_body = new PageBody;
    column->addWidget(m_body, 1);

    // Connected before the load is posted, so that its signals reach the page; the direct call
    // fills the body without waiting for one.
    connect(&AppRoot::read<ProviderResult>(), &ProviderBase::changed, this, &AllConstituencyResult::rebuild);
    rebuild();
    // The posted task can run after the page is gone, so it checks a QPointer before it starts the
    // load.
    const QPointer<AllConstituencyResult> self(this);
    AfterFrame::post([self] {
        if (self)
            AppRoot::read<ProviderResult>().loadAllConstituency();
    }, this);
}

AllConstituencyResult::~AllConstituencyResult()
{
    dropPendingSearch();
}

void AllConstituencyResult::dropPendingSearch()
{
    // A search still waiting when the page goes would filter the list behind the next
    // page's empty field; it gives way to an empty one.
    if (!AppRoot::isCreated<ProviderResult>())
        return;
    ProviderResult &provider = AppRoot::read<ProviderResult>();
    // Must come before the empty search: a changed signal from it would otherwise call rebuild()
    // on a page that is being destroyed.
    disconnect(&provider, nullptr, this, nullptr);
    if (provider.hasPendingSearch())
        provider.searchConstituency(QString());
}

void AllConstituencyResult::rebuild()
{
    const ProviderResult &provider = AppRoot::read<ProviderResult>();
    if (provider.isLoading()) {
        m_searchRow->hide();
        // Repeated signals during one load leave the loading view as it is. The pointers and lists
        // are cleared first because they refer to cards in the content that is about to be
        // replaced.
        if (!m_loadingShown) {
            m_cards.clear();
            m_shown.clear();
            m_builtFrom.clear();
            m_cardById.clear();
            m_list = nullptr;
            m_empty = nullptr;
            m_body->setContent(NoData::loading(this));
            m_loadingShown = true;
        }
        return;
    }
    m_searchRow->show();
    const QList<VoterDataStatusModel> &all = provider.allConstituencies();
    const QList<VoterDataStatusModel> &seats = provider.filteredConstituencies();
    // Compares buffers, not seats. QList shares its data between copies, so an untouched list
    // keeps its address, and a list changed in place moves to a new buffer because m_builtFrom
    // still holds the old one. That hold also keeps the old address from being reused.
    const bool sameAll = all.constData() == m_builtFrom.constData() && all.size() == m_builtFrom.size();
    if (!m_loadingShown && sameAll && seats.constData() == m_shown.constData() && seats.size() == m_shown.size())
        return;
    m_loadingShown = false;
    m_shown = seats;
    // The null check matters when the full list is empty: its buffer can equal that of the cleared
    // m_builtFrom, and without new content the lines below would use a null m_list and m_empty.
    if (!m_list || !sameAll) {
        m_builtFrom = all;
        m_body->setContent(buildCards());
    }
    // The search only narrows the seats down: the cards stay, those left out are hidden.
    QSet<QString> wanted;
    for (const VoterDataStatusModel &seat : std::as_const(m_shown))
        wanted.insert(seat.constituencyId);
    m_cards.clear();
    // Walks the full list, so m_cards keeps that order whatever order the search result has. With
    // seats A, B and C and a result of C and A, it ends as A, C.
    for (const VoterDataStatusModel &seat : std::as_const(m_builtFrom)) {
        BasicListTile *card = m_cardById.value(seat.constituencyId);
        if (!card)
            continue;
        const bool show = wanted.contains(seat.constituencyId);
        card->setVisible(show);
        if (show)
            m_cards.append(card);
    }
    // The list and the empty notice share one column, so exactly one of them is shown.
    m_list->setVisible(!m_cards.isEmpty());
    m_empty->setVisible(m_cards.isEmpty());
    // A list scrolled far down would otherwise open a new result somewhere in its middle.
    if (!m_cards.isEmpty())
        m_list->verticalScrollBar()->setValue(0);
}

// Needs m_builtFrom to be set already. It fills m_cardById and sets m_list and m_empty, but leaves
// the choice of what is visible to rebuild(), which goes on to that at once.
QWidget *AllConstituencyResult::buildCards()
{
    m_cardById.clear();
    std::vector<QWidget *> cards;
    cards.reserve(size_t(m_builtFrom.size()));
    for (const VoterDataStatusModel &seat : std::as_const(m_builtFrom)) {
        const QPointer<AllConstituencyResult> self(this);
        // A seat without a name still gets a card, with dashes in its place. The tap handler holds
        // its own copy of the seat, so it does not depend on the provider's list staying
        // unchanged.
        auto *card = new BasicListTile(seat.constituencyNameBn.value_or(QStringLiteral("--")),
                                       seat.constituencyName.value_or(QStringLiteral("--")), seat.constituencyId,
                                       [self, seat] {
                                           if (self)
                                               route(self, new ConstituencyResult(seat));
                                       });
        m_cardById.insert(seat.constituencyId, card);
        cards.push_back(card);
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    ResponsiveListView::Options options;
    options.padding = QMargins(16, 8, 16, 16);
    m_list = new ResponsiveListView(cards, options);
    m_list->setObjectName(QStringLiteral("seatCards"));
    column->addWidget(m_list, 1);
    m_empty = NoData::empty(this);
    column->addWidget(m_empty, 1);
    return content;
}
