/*
 * Lists the stored centres as cards that open or delete a centre's data, under a summary and a
 * clear-all button. The page follows its state object, and rebuild() turns the state's records
 * into a lazy list. That list gets two callbacks over one shared copy of the records: makeCard()
 * builds a card, and CardHeights predicts its height without building it. The prediction rests on
 * the card's own layout, so the padding, icon size, title style and download line have to stay the
 * same in both.
 */
#include "view/more/cached_data_manager.h"

#include "model/lookup.h"
#include "provider/cached_data_manager_state.h"
#include "service/global_function.h"
#include "service/local_save.h"
#include "service/navigation.h"
#include "service/print.h"
#include "view/voter_list/voter_list_child.h"
#include "widget/action_button.h"
#include "widget/hyperlink.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/more/offline_data_summery.h"
#include "widget/responsive_lazy_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// A missing key and a value that isn't a string both give the fallback, since get<std::string>()
// would throw on another type. A string that is present but empty is returned as it is.
QString textOf(const nlohmann::json &record, const char *key, const QString &fallback)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

// Only an integer counts: a missing key, a string "12" or a floating-point 12.0 gives 0.
qint64 countOf(const nlohmann::json &record)
{
    const auto it = record.find("voterCount");
    return it != record.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

// The card's inner padding and its head row: the folder icon, then the centre's name.
constexpr QMargins cardPadding(16, 12, 56, 12);
constexpr int headSpacing = 8;

QWidget *detailLine(const QString &icon, QLabel *label, const QColor &color)
{
    auto *line = new QWidget;
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    h->addWidget(new IconLabel(icon, 14, color));
    h->addWidget(label);
    return line;
}

// A card's height for a record at a box width without making its card. Only the centre's
// name differs in height from card to card (it wraps), beside the download line that a
// card shows or not: a sample card of each of those two kinds, named in one line, gives
// the height at the width, and a hidden label like the cards' titles the name's own height
// at the title's width.
class CardHeights
{
public:
    explicit CardHeights(std::shared_ptr<const std::vector<nlohmann::json>> records) : m_records(std::move(records)) {}

    // Has to be called before the first measurement, because the title label and the samples are
    // made as children of the host. The label stays with the host it was first given.
    void setHost(QWidget *host)
    {
        m_host = host;
        m_samples.setHost(host);
    }

    // Takes the sample's height and swaps its one-line head row for the head row of this name.
    // With a sample of 90, a line of 24, the icon at 20 and a name of two lines at 48, the result
    // is 90 + 48 - 24 = 114. With lines of 18 and a name of 36, the icon sets the sample's row, so
    // it is 90 + 36 - 20 = 106.
    int operator()(int index, int width)
    {
        const nlohmann::json &record = m_records->at(size_t(index));
        const auto at = record.find("downloadedAt");
        // The same test as in the card's constructor, where it decides on the download line; if
        // the two differed, cards would get the height of the wrong kind.
        const bool downloaded = at != record.end() && at->is_string();
        const int titleWidth = CachedCenterCard::titleWidthFor(width);
        const int oneLine = heightOf(m_oneLine, titleWidth);
        const QString name = textOf(record, "centerName", QStringLiteral("Unknown"));
        const int named = heightOf(name, titleWidth);
        // The head row is as high as the taller of the folder icon and the name.
        const int icon = CachedCenterCard::folderIconSize;
        const int sample = m_samples.heightOf(downloaded, width, [&](QWidget *host) {
            nlohmann::json sampleRecord = {{"centerName", m_oneLine.toStdString()}, {"voterCount", 0}};
            // The date only has to be a string, so that the sample card gets its download line.
            if (downloaded)
                sampleRecord["downloadedAt"] = "2025-12-15 20:05:09.123456";
            return new CachedCenterCard(sampleRecord, {}, {}, host);
        });
        return sample + std::max(icon, named) - std::max(icon, oneLine);
    }

private:
    int heightOf(const QString &name, int titleWidth)
    {
        // Made once and reused for every name. It is hidden so that it never appears over the
        // list, and polished so that its style and font are settled before it is measured.
        if (!m_title) {
            m_title = CachedCenterCard::titleLabel(QString());
            m_title->setParent(m_host);
            m_title->hide();
            m_title->ensurePolished();
        }
        m_title->setText(name);
        return m_title->heightForWidth(titleWidth);
    }

    const QString m_oneLine = QStringLiteral("ক");
    std::shared_ptr<const std::vector<nlohmann::json>> m_records;
    QWidget *m_host = nullptr;
    SampleHeights<bool> m_samples;
    QLabel *m_title = nullptr; // a child of the host
};

} // namespace

CachedCenterCard::CachedCenterCard(const nlohmann::json &record, std::function<void()> onOpen,
                                   std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cachedCenterCard"));
    const ColorScheme &s = Material::scheme();
    const qint64 count = countOf(record);

    auto *card = new Card;
    card->setBackground(s.surface);
    card->setRadius(8);
    card->setShadows(Material::elevation(1));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(cardPadding);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(headSpacing);
    head->addWidget(new IconLabel(QStringLiteral("folder"), folderIconSize, s.primary));
    m_title = titleLabel(textOf(record, "centerName", QStringLiteral("Unknown")));
    head->addWidget(m_title, 1);
    column->addLayout(head);

    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    auto *voters = Material::plainLabel(englishToBanglaDigit(currencyDigit(count)) + QStringLiteral(" ভোটার"),
                                        Material::font(12), s.onSurfaceVariant);
    // The size is an estimate, the voter count times a fixed number of bytes per voter; nothing is
    // measured on disk. The page's summary uses the same factor.
    auto *size = Material::plainLabel(CachedDataManagerState::formatBytes(count * CachedDataManagerState::bytesPerVoter),
                                      Material::font(12), s.onSurfaceVariant);
    // The order of appending is the order in which details() returns the texts: voters, size, then
    // the download line if there is one.
    m_details << voters << size;
    first->addWidget(detailLine(QStringLiteral("people"), voters, s.onSurfaceVariant));
    first->addWidget(detailLine(QStringLiteral("storage"), size, s.onSurfaceVariant));
    first->addStretch(1);
    column->addLayout(first);
    const auto at = record.find("downloadedAt");
    // A record without a download time simply has no such line, which makes its card one line
    // shorter.
    if (at != record.end() && at->is_string()) {
        const auto when = LocalSave::parseDateTime(QString::fromStdString(at->get<std::string>()));
        auto *download = Material::plainLabel(
            QStringLiteral("ডাউনলোড: ") + englishToBanglaDigit(readableDateFormatWithTime(when)), Material::font(12),
            s.onSurfaceVariant);
        m_details << download;
        column->addWidget(detailLine(QStringLiteral("download_done"), download, s.onSurfaceVariant));
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_surface = Hyperlink::widget(8, card, std::move(onOpen));
    outer->addWidget(m_surface);

    // Above the tap surface, so that its tap deletes only.
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("deleteCenterButton"));
    m_delete->setToolTip(deleteTooltip);
    m_delete->setAutoRaise(true);
    m_delete->setCursor(Qt::PointingHandCursor);
    // The 40 pixels here and the 10 kept free in resizeEvent() take up the right 50 pixels of the
    // widget. The card's right padding of 56 keeps the name clear of them, so a larger button
    // needs a larger padding.
    m_delete->setFixedSize(40, 40);
    auto *bin = new IconLabel(QStringLiteral("delete"), 22, s.error, m_delete);
    // A margin of 9 on each side centres the 22-pixel icon in the 40-pixel button.
    bin->setGeometry(9, 9, 22, 22);
    // Without this the icon would take the mouse press itself instead of leaving it to the button
    // beneath.
    bin->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_delete, &QToolButton::clicked, this, [onDelete] {
        // The sample cards pass no callbacks, and calling an empty std::function throws.
        if (onDelete)
            onDelete();
    });
}

// The button is in no layout, so it is placed again on each resize: in a card widget 400 wide and
// 100 high it goes to x 350, y 30.
void CachedCenterCard::resizeEvent(QResizeEvent *)
{
    // Over the card's right end, centred, above the tap surface.
    m_delete->move(width() - m_delete->width() - 10, (height() - m_delete->height()) / 2);
    m_delete->raise();
}

QLabel *CachedCenterCard::titleLabel(const QString &text)
{
    QLabel *label = Material::plainLabel(text, Material::font(15, 600), Material::scheme().onSurface);
    label->setWordWrap(true);
    return label;
}

// Subtracts all that stands beside the name in the constructor's head row. At a width of 400,
// leaving the shadow's room aside, 400 - 16 - 56 - 20 - 8 = 300 remain. A change to that row has
// to be made here too, or names wrap differently in the measurement than on the card.
int CachedCenterCard::titleWidthFor(int cardWidth)
{
    const QMargins room = Material::shadowRoom(Material::elevation(1));
    return cardWidth - room.left() - room.right() - cardPadding.left() - cardPadding.right() - folderIconSize
        - headSpacing;
}

QString CachedCenterCard::title() const
{
    return m_title->text();
}

QStringList CachedCenterCard::details() const
{
    QStringList out;
    for (QLabel *l : m_details)
        out.append(l->text());
    return out;
}

CachedDataManager::CachedDataManager(QWidget *parent)
    : LoadedListPage("Offline data", title, QStringLiteral("content"), parent), m_state(new CachedDataManagerState(this))
{
    setObjectName(QStringLiteral("CachedDataManager"));
    follow(m_state, [this] { m_state->loadCachedData(this); });
}

// The list is asked for every index, and those without a made card are skipped, so the result can
// be shorter than count() and its positions are not record indices.
QList<CachedCenterCard *> CachedDataManager::cards() const
{
    QList<CachedCenterCard *> out;
    if (m_cards)
        for (int i = 0; i < m_cards->count(); ++i)
            if (auto *card = qobject_cast<CachedCenterCard *>(m_cards->madeItem(i)))
                out.append(card);
    return out;
}

// The callbacks hold their own copies of the id, name and key, so they don't depend on the record
// reference after this call. The guarded pointer turns a tap into nothing once the page is gone.
CachedCenterCard *CachedDataManager::makeCard(const nlohmann::json &record)
{
    const QPointer<CachedDataManager> self(this);
    const QString id = textOf(record, "centerId", QString());
    const QString name = textOf(record, "centerName", QStringLiteral("Unknown"));
    const QString key = textOf(record, "databaseKey", QString());
    return new CachedCenterCard(
        record,
        [self, id, name, key] {
            if (!self)
                return;
            Print::guarded("Offline data", [&] {
                CachedDataManagerState::openCachedCenter(
                    self.data(), id, name,
                    [self](const Center &c, std::shared_ptr<VoterDatabase> db) {
                        // The database is moved into the voter list, which shares its ownership
                        // from then on.
                        route(self.data(), new VoterListChild(c, std::move(db)));
                    },
                    key);
            });
        },
        [self, id, name, key] {
            if (self)
                Print::guarded("Offline data", [&] { self->m_state->confirmDeleteCenterCache(self.data(), id, name, key); });
        });
}

void CachedDataManager::rebuild()
{
    // True while loading, when there is nothing more to build.
    if (resetBody(m_state->isLoading()))
        return;
    // Cleared before the empty case returns, so that the accessors don't hand out widgets of an
    // earlier body.
    m_summary = nullptr;
    m_clearAll = nullptr;
    m_cards = nullptr;
    const auto &centers = m_state->cachedCenters();
    if (centers.empty()) {
        showEmpty();
        return;
    }
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const qint64 total = m_state->totalVoterCount();
    // The summary takes the estimated size, the number of centres and the number of voters, in
    // that order; the last two are both strings, so swapping them would still compile.
    m_summary = new OfflineDataSummery(CachedDataManagerState::formatBytes(total * CachedDataManagerState::bytesPerVoter),
                                       englishToBanglaDigit(currencyDigit(qint64(centers.size()))),
                                       englishToBanglaDigit(currencyDigit(total)));
    column->addWidget(m_summary);

    const QColor redAccent = QColor::fromRgba(0xFFFF5252u);
    ActionButton::Options clear;
    clear.label = clearAllText;
    clear.onTap = [this] { Print::guarded("Offline data", [this] { m_state->clearAllCache(this); }); };
    clear.outlined = true;
    clear.bordered = true;
    clear.borderColor = redAccent;
    clear.textColor = redAccent;
    m_clearAll = new ActionButton(clear);
    m_clearAll->setObjectName(QStringLiteral("clearAllButton"));
    column->addWidget(m_clearAll);
    column->addSpacing(4);

    // The list keeps the records it shows: the state's may change before the list goes.
    auto records = std::make_shared<const std::vector<nlohmann::json>>(centers);
    // Shares the records with the card maker below, so that index i means the same centre in both
    // callbacks.
    auto heights = std::make_shared<CardHeights>(records);
    const QPointer<CachedDataManager> self(this);
    m_cards = new ResponsiveLazyListView(
        int(records->size()),
        [self, records](int i) -> QWidget * { return self ? self->makeCard(records->at(size_t(i))) : nullptr; },
        [heights](int i, int width) { return (*heights)(i, width); }, {.padding = QMargins(16, 4, 16, 16)});
    // The host is the list's content widget, which exists only after the list is made, while the
    // list needs the height callback in its constructor. Sharing the CardHeights object lets the
    // host be filled in afterwards.
    heights->setHost(m_cards->content());
    column->addWidget(m_cards, 1);
    showList(content);
}
