#include "view/result/whole_country.h"

#include "provider/after_frame.h"
#include "provider/app_root.h"
#include "provider/provider_result.h"
#include "provider/provider_whole_country_map.h"
#include "provider/whole_country_result_table_state.h"
#include "provider/whole_country_search.h"
#include "service/text_controller.h"
#include "view/result/page_body.h"
#include "widget/info_tile.h"
#include "widget/map/map_view.h"
#include "widget/map_overlay_cards.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/result/result_block.h"
#include "widget/theme_text_field.h"
#include "widget/whole_country/whole_country_map_layer.h"
#include "widget/whole_country/whole_country_overlays.h"
#include "widget/whole_country/whole_country_result.h"
#include "widget/whole_country/whole_country_result_table.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

WholeCountry::WholeCountry(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wholeCountry"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    column->addWidget(m_body);

    buildMapAndColumn();
    connect(&AppRoot::read<ProviderResult>(), &ProviderBase::changed, this, &WholeCountry::refreshSide);
    connect(&AppRoot::read<ProviderWholeCountryMap>(), &ProviderBase::changed, this, &WholeCountry::rebuild);
    rebuild();
    loadAfterFirstFrame();
}

WholeCountry::~WholeCountry()
{
    // A search still waiting never runs once the tab has closed.
    if (m_search)
        m_search->cancel();
    // The map and the column, held out of the page while a placeholder showed, are ours to delete.
    if (m_mapStack && !m_mapStack->parent())
        delete m_mapStack.data();
    if (m_side && !m_side->parent())
        delete m_side.data();
}

void WholeCountry::loadAfterFirstFrame()
{
    const QPointer<WholeCountry> self(this);
    AfterFrame::post([self] {
        if (!self)
            return;
        self->load();
        // A seat left expanded whose lists another screen has since replaced (or whose
        // load failed) is loaded again: the page never shows another seat's figures.
        WholeCountryTable::reloadExpandedSeatIfMissing(self);
    }, this);
}

void WholeCountry::load()
{
    const QPointer<WholeCountry> self(this);
    // This load takes the place of a retry waiting for the service.
    dropRetryWhenServiceBack(this);
    m_loadPending = true;
    AppRoot::read<ProviderResult>().loadMapData(self, [self](const ResultLoadOutcome &outcome) {
        // The completion comes only while the page still exists.
        if (!self)
            return;
        self->m_loadPending = false;
        if (outcome.superseded)
            return;
        const QList<ConstituencyResultModel> seats = AppRoot::read<ProviderResult>().mapResults();
        if (outcome.ok()) {
            dropRetryWhenServiceBack(self);
        } else {
            reportResultLoadFailure(self, outcome);
            retryWhenServiceBack(self, [self] { self->retry(); });
            if (seats.isEmpty()) {
                self->m_failed = true;
                self->rebuild();
                return;
            }
            // An earlier load's results are better than an empty map.
        }
        self->m_failed = false;
        self->rebuild();
        AppRoot::read<ProviderWholeCountryMap>().initiate(seats);
        if (!self)
            return;
        self->setFilteredResults(seats);
        self->showFirstView();
    });
}

void WholeCountry::showFirstView()
{
    // The result card's white box as the map view will place it (the view places its
    // overlays a moment later, so their geometry may still be the old one).
    QRectF covered;
    MapView *view = m_mapLayer->mapView();
    if (auto *card = view->findChild<WholeCountryResult *>()) {
        const QSize hint = card->sizeHint();
        if (hint.isValid() && !hint.isEmpty()) {
            const QMargins margins = MapOverlay::overlayMargins();
            QRect box(view->width() - margins.right() - hint.width(), margins.top(), hint.width(), hint.height());
            if (auto *white = qobject_cast<Card *>(card->content()))
                box = box.marginsRemoved(white->boxMargins());
            covered = box;
        }
    }
    AppRoot::read<ProviderWholeCountryMap>().showFirstView(covered);
}

void WholeCountry::retry()
{
    if (m_loadPending)
        return; // one is already on its way
    m_failed = false;
    rebuild();
    load();
}

void WholeCountry::setFilteredResults(const QList<ConstituencyResultModel> &rows)
{
    m_filteredResults = rows;
    if (m_table)
        m_table->setResults(m_filteredResults);
}

void WholeCountry::buildMapAndColumn()
{
    // The map stack: the map, then (bottom to top) the seat label, the result card, the
    // back button and the zoom buttons.
    auto *stack = new QWidget;
    stack->setObjectName(QStringLiteral("wholeCountryMapStack"));
    auto *stackColumn = new QVBoxLayout(stack);
    stackColumn->setContentsMargins(0, 0, 0, 0);
    m_mapLayer = new WholeCountryMapLayer;
    stackColumn->addWidget(m_mapLayer);
    MapView *view = m_mapLayer->mapView();
    // Every card has the soft shadow.
    const QMargins margins = MapOverlay::overlayMargins();
    view->addOverlay(new WholeCountryConstituencyInfo, Qt::AlignTop | Qt::AlignLeft, margins);
    view->addOverlay(new WholeCountryResult, Qt::AlignTop | Qt::AlignRight, margins);
    view->addOverlay(new WholeCountryBackButton, Qt::AlignBottom | Qt::AlignLeft, margins);
    view->addOverlay(new WholeCountryZoomControl, Qt::AlignBottom | Qt::AlignRight, margins);
    m_mapStack = stack;

    // The side column.
    auto *side = new QWidget;
    side->setObjectName(QStringLiteral("wholeCountrySide"));
    auto *column = new QVBoxLayout(side);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_strip = new QScrollArea;
    m_strip->setObjectName(QStringLiteral("resultBlockStrip"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setWidgetResizable(false);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Material::styleScrollBars(m_strip);
    column->addWidget(m_strip);

    m_title = Material::plainLabel(QString(), Material::font(18, 700), Material::scheme().onSurface);
    m_title->setObjectName(QStringLiteral("wholeCountryTitle"));
    m_title->setWordWrap(true);
    column->addWidget(m_title);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(4);
    for (const QString &label : {QStringLiteral("মোট সেন্টার"), QStringLiteral("এনরোল হয়েছে"), QStringLiteral("সাবমিট করেছে")}) {
        auto *tile = new InfoTile(label, std::nullopt);
        tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        tiles->addWidget(tile, 1);
        m_tiles << tile;
    }
    column->addLayout(tiles);

    m_searchController = new TextController(this);
    auto *searchIcon = Material::plainLabel(QStringLiteral("search"), Material::iconFont(20), Material::scheme().onSurfaceVariant);
    ThemeTextFieldArgs args;
    args.label = QStringLiteral("আসন খুজুন...");
    args.controller = m_searchController;
    args.hideLabel = true;
    args.maxLines = 1;
    args.textInputAction = TextInputAction::search;
    args.padding = QMargins();
    args.suffix = searchIcon;
    m_searchField = new ThemeTextField(args);
    m_searchField->setObjectName(QStringLiteral("seatSearch"));
    column->addWidget(m_searchField);
    const QPointer<WholeCountry> self(this);
    m_search = std::make_unique<WholeCountrySearch>(
        this, [self] { return self ? self->m_searchController->text() : QString(); },
        [self](const QList<ConstituencyResultModel> &rows) {
            if (self)
                self->setFilteredResults(rows);
        });
    // Every change of the editing value restarts the wait: the text, the cursor, the selection.
    connect(m_searchController, &TextController::textChanged, this, [this] { m_search->editingValueChanged(); });
    if (auto *line = qobject_cast<QLineEdit *>(m_searchField->editor())) {
        connect(line, &QLineEdit::cursorPositionChanged, this, [this] { m_search->editingValueChanged(); });
        connect(line, &QLineEdit::selectionChanged, this, [this] { m_search->editingValueChanged(); });
    }

    m_table = new WholeCountryResultTable;
    column->addWidget(m_table);
    // The column may be taller than its parts (the wide layout gives it the window's
    // height): the room left over stays below them, the tiles keep their height.
    column->addStretch(1);
    m_side = side;
    refreshSide();
}

int WholeCountry::windowWidth() const
{
    return window() ? window()->width() : width();
}

int WholeCountry::windowHeight() const
{
    return window() ? window()->height() : height();
}

void WholeCountry::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

bool WholeCountry::eventFilter(QObject *watched, QEvent *event)
{
    // The layout follows the window: its width picks it, its height sizes the narrow map.
    if (event->type() == QEvent::Resize && watched == window())
        rebuild();
    return QWidget::eventFilter(watched, event);
}

void WholeCountry::rebuild()
{
    if (window() && window() != this)
        window()->installEventFilter(this); // installing twice keeps one filter
    const ProviderWholeCountryMap &map = AppRoot::read<ProviderWholeCountryMap>();
    const Placeholder wanted = m_failed                ? Placeholder::failed
                               : map.isLoadingGeometry ? Placeholder::loading
                                                       : Placeholder::none;
    if (wanted != Placeholder::none) {
        if (m_placeholder != wanted) {
            detachMapAndColumn();
            if (wanted == Placeholder::loading) {
                m_body->setContent(NoData::loading(this, QStringLiteral("Loading map...")));
            } else {
                m_body->setContent(resultFailureView(this, [this] { retry(); }));
            }
            m_placeholder = wanted;
            m_arranged = false;
        }
        return;
    }
    m_placeholder = Placeholder::none;
    const bool wide = windowWidth() >= wideBreakpoint;
    if (!m_arranged || wide != m_wide)
        arrange(wide);
    else if (!wide)
        m_mapStack->setFixedHeight(std::max(160, int(windowHeight() * 0.6)));
}

void WholeCountry::detachMapAndColumn()
{
    // The map and the side column stay ours while a placeholder shows.
    if (m_sideScroll)
        m_sideScroll->takeWidget();
    m_mapStack->setParent(nullptr);
    m_side->setParent(nullptr);
}

void WholeCountry::arrange(bool wide)
{
    m_wide = wide;
    m_arranged = true;
    // Take the map and the column out of the old arrangement before it goes.
    detachMapAndColumn();

    auto *root = new QWidget;
    root->setObjectName(wide ? QStringLiteral("wholeCountryWide") : QStringLiteral("wholeCountryNarrow"));
    if (wide) {
        auto *row = new QHBoxLayout(root);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_mapStack->setMinimumHeight(0);
        m_mapStack->setMaximumHeight(QWIDGETSIZE_MAX);
        row->addWidget(m_mapStack, 1);
        m_sideScroll = PageBody::scrolling(m_side);
        row->addWidget(m_sideScroll, 1);
        m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        auto *content = new QWidget;
        auto *list = new QVBoxLayout(content);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        m_mapStack->setFixedHeight(std::max(160, int(windowHeight() * 0.6)));
        list->addWidget(m_mapStack);
        auto *arrow = Material::plainLabel(QStringLiteral("arrow_upward"), Material::iconFont(24), QColor::fromRgba(0xFFBDBDBD));
        arrow->setObjectName(QStringLiteral("upArrow"));
        arrow->setAlignment(Qt::AlignCenter);
        list->addWidget(arrow);
        list->addWidget(m_side);
        list->addSpacing(6 * 24);
        list->addStretch(1);
        m_title->setAlignment(Qt::AlignCenter);
        m_sideScroll = PageBody::scrolling(content);
        auto *column = new QVBoxLayout(root);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_sideScroll);
        m_sideScroll = nullptr; // the content is ours to keep only through m_side's parent
    }
    m_body->setContent(root);
    m_mapStack->show();
    m_side->show();
}

void WholeCountry::refreshStrip()
{
    const ProviderResult &provider = AppRoot::read<ProviderResult>();
    const ResultModel *result = nullptr;
    const QList<PartyVoteEntry> *votes = nullptr;
    if (provider.expandedConstituencyId()) {
        // The expanded seat's own blocks or none: never another seat's, nor the country's.
        if (m_seat.sum) {
            result = &*m_seat.sum;
            votes = &m_seat.ranking;
        }
    } else if (provider.countryResult()) {
        result = &*provider.countryResult();
        votes = &provider.countryPartyVotes();
    }
    m_strip->setVisible(result != nullptr);
    if (!result) {
        m_stripSource = nullptr;
        return;
    }
    // Made again only when the list it shows is another one.
    if (m_stripSource == votes->constData() && m_strip->widget())
        return;
    m_stripSource = votes->constData();
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    for (const PartyVoteEntry &party : *votes)
        line->addWidget(new ResultBlock(party.name, *result, std::nullopt, 110.0));
    row->adjustSize();
    delete m_strip->takeWidget();
    m_strip->setWidget(row);
    m_strip->setFixedHeight(row->sizeHint().height() + m_strip->horizontalScrollBar()->sizeHint().height());
}

void WholeCountry::refreshSide()
{
    const ProviderResult &provider = AppRoot::read<ProviderResult>();
    m_seat = WholeCountryTable::expandedSeatFigures();
    refreshStrip();
    const auto expandedName = provider.expandedConstituencyName();
    m_title->setText(expandedName ? *expandedName : QStringLiteral("All Constituency Results"));
    // While the seat's own figures are loading or could not be loaded, its tiles say
    // nothing rather than another seat's counts.
    const bool seatFigures = m_seat.panel == WholeCountryTable::SeatFigures::Panel::shown;
    for (InfoTile *tile : std::as_const(m_tiles))
        tile->setVisible(!provider.expandedConstituencyId() || seatFigures);
    if (provider.expandedConstituencyId()) {
        const auto &seat = m_seat.sum;
        m_tiles[0]->setValue(seat ? seat->totalCenter : std::nullopt);
        m_tiles[1]->setValue(seat ? seat->totalEnrolled : std::nullopt);
        m_tiles[2]->setValue(seat ? seat->totalSubmitted : std::nullopt);
    } else {
        m_tiles[0]->setValue(provider.totalCenterCountry());
        m_tiles[1]->setValue(provider.totalEnrolledCountry());
        m_tiles[2]->setValue(provider.totalSubmittedCountry());
    }
    m_searchField->setVisible(!expandedName.has_value());
}

QWidget *WholeCountry::strip() const
{
    return m_strip.data();
}
