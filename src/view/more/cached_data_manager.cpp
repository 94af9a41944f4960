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
#include "widget/responsive_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString textOf(const nlohmann::json &record, const char *key, const QString &fallback)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

qint64 countOf(const nlohmann::json &record)
{
    const auto it = record.find("voterCount");
    return it != record.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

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
    column->setContentsMargins(16, 12, 56, 12);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(new IconLabel(QStringLiteral("folder"), 20, s.primary));
    m_title = Material::plainLabel(textOf(record, "centerName", QStringLiteral("Unknown")), Material::font(15, 600),
                                   s.onSurface);
    m_title->setWordWrap(true);
    head->addWidget(m_title, 1);
    column->addLayout(head);

    auto *first = new QHBoxLayout;
    first->setSpacing(12);
    auto *voters = Material::plainLabel(englishToBanglaDigit(currencyDigit(count)) + QStringLiteral(" ভোটার"),
                                        Material::font(12), s.onSurfaceVariant);
    auto *size = Material::plainLabel(CachedDataManagerState::formatBytes(count * CachedDataManagerState::bytesPerVoter),
                                      Material::font(12), s.onSurfaceVariant);
    m_details << voters << size;
    first->addWidget(detailLine(QStringLiteral("people"), voters, s.onSurfaceVariant));
    first->addWidget(detailLine(QStringLiteral("storage"), size, s.onSurfaceVariant));
    first->addStretch(1);
    column->addLayout(first);
    const auto at = record.find("downloadedAt");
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
    m_delete->setFixedSize(40, 40);
    auto *bin = new IconLabel(QStringLiteral("delete"), 22, s.error, m_delete);
    bin->setGeometry(9, 9, 22, 22);
    bin->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_delete, &QToolButton::clicked, this, [onDelete] {
        if (onDelete)
            onDelete();
    });
}

void CachedCenterCard::resizeEvent(QResizeEvent *)
{
    // Over the card's right end, centred, above the tap surface.
    m_delete->move(width() - m_delete->width() - 10, (height() - m_delete->height()) / 2);
    m_delete->raise();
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

QList<CachedCenterCard *> CachedDataManager::cards() const
{
    return list() ? list()->findChildren<CachedCenterCard *>() : QList<CachedCenterCard *>();
}

void CachedDataManager::rebuild()
{
    if (resetBody(m_state->isLoading()))
        return;
    m_summary = nullptr;
    m_clearAll = nullptr;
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

    std::vector<QWidget *> cards;
    const QPointer<CachedDataManager> self(this);
    for (const nlohmann::json &record : centers) {
        const QString id = textOf(record, "centerId", QString());
        const QString name = textOf(record, "centerName", QStringLiteral("Unknown"));
        const QString key = textOf(record, "databaseKey", QString());
        cards.push_back(new CachedCenterCard(
            record,
            [self, id, name, key] {
                if (!self)
                    return;
                Print::guarded("Offline data", [&] {
                    CachedDataManagerState::openCachedCenter(
                        self.data(), id, name,
                        [self](const Center &c, std::shared_ptr<VoterDatabase> db) {
                            route(self.data(), new VoterListChild(c, std::move(db)));
                        },
                        key);
                });
            },
            [self, id, name, key] {
                if (self)
                    Print::guarded("Offline data",
                                   [&] { self->m_state->confirmDeleteCenterCache(self.data(), id, name, key); });
            }));
    }
    auto *grid = new ResponsiveListView(cards, {.padding = QMargins(16, 4, 16, 16)});
    column->addWidget(grid, 1);
    showList(content);
}
