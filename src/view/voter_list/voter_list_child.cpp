#include "view/voter_list/voter_list_child.h"

#include "database/voter_database.h"
#include "provider/after_frame.h"
#include "service/global_function.h"
#include "service/navigation.h"
#include "service/print.h"
#include "widget/material.h"
#include "widget/no_data.h"
#include "widget/theme_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace voter_list_child_ui {

// A thin determinate progress bar: the track in the primary container colour, the done
// part in the primary colour.
class ProgressLine : public QWidget
{
public:
    explicit ProgressLine(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double value() const { return m_value; }
    void setValue(double value)
    {
        m_value = std::clamp(value, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &s = Material::scheme();
        QPainter p(this);
        p.fillRect(rect(), s.primaryContainer);
        p.fillRect(QRectF(0, 0, width() * m_value, height()), s.primary);
    }

private:
    double m_value = 0;
};

} // namespace voter_list_child_ui

using voter_list_child_ui::ProgressLine;

namespace {

// Runs a tap or a signal handler without letting anything escape into the event loop.
template <typename F>
void guarded(const char *what, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        Print::throttled(QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

QString shown(const std::optional<QString> &first, const std::optional<QString> &second = std::nullopt)
{
    if (first && !first->isEmpty())
        return *first;
    if (second && !second->isEmpty())
        return *second;
    return QStringLiteral("--");
}

// Two lines: serial number and name; father's name and date of birth.
QString rowText(const VoterModel &v)
{
    QString head = shown(v.nameBn, v.name);
    if (v.serialNo && !v.serialNo->isEmpty())
        head = englishToBanglaDigit(*v.serialNo) + QStringLiteral(". ") + head;
    return head + QLatin1Char('\n') + QStringLiteral("পিতার নাম") + QStringLiteral(": ") + shown(v.fatherBn, v.father)
         + QStringLiteral("    ") + QStringLiteral("জন্ম তারিখ") + QStringLiteral(": ")
         + englishToBanglaDigit(shown(v.dob));
}

} // namespace

VoterListChild::VoterListChild(const Center &center, std::shared_ptr<VoterDatabase> voterDatabase, QWidget *parent)
    : QWidget(parent),
      m_center(center),
      m_voterDatabase(std::move(voterDatabase)),
      m_loader(new VoterListLoader(center.id, m_voterDatabase, this))
{
    setObjectName(QStringLiteral("voterListChild"));
    setAutoFillBackground(true);
    m_loader->setContext(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    rebuildAppBar();

    m_body = new QStackedWidget;
    m_loadingView = buildLoadingView();
    m_errorView = NoData::empty(this);
    m_errorView->setObjectName(QStringLiteral("errorView"));
    m_listView = buildListView();
    m_body->addWidget(m_loadingView);
    m_body->addWidget(m_errorView);
    m_body->addWidget(m_listView);
    column->addWidget(m_body, 1);

    connect(m_loader, &VoterListLoader::changed, this, [this] { guarded("Voter load", [this] { rebuild(); }); });
    connect(m_loader, &VoterListLoader::votersCleared, this, [this] { m_allVoters.clear(); });
    connect(m_loader, &VoterListLoader::listReady, this, [this] { guarded("Voter list", [this] { showVoters(); }); });
    connect(m_loader, &VoterListLoader::loadFinished, this, [this] { guarded("App bar", [this] { rebuildAppBar(); }); });
    rebuild();

    AfterFrame::post([this] { guarded("Voter load", [this] { m_loader->loadVoterDataOfCenter(); }); }, this);
}

VoterListChild::~VoterListChild() = default;

void VoterListChild::rebuildAppBar()
{
    // The bar holds nothing between two builds: its refresh state (allowed, or the minutes
    // left) is read when it is built, so a finished load builds it anew.
    ThemeAppBarArgs args;
    args.centerIdToCheckRefresh = m_center.id;
    args.onRefreshData = [this] { refresh(); };
    AppBar *bar = ThemeAppBar::transparent(this, titlePrefix + QStringLiteral(": ") + m_center.nameBn.value_or(QString()),
                                           std::move(args));
    bar->setObjectName(QStringLiteral("appBar"));
    if (m_appBar) {
        static_cast<QVBoxLayout *>(layout())->replaceWidget(m_appBar, bar);
        // Its button may be the one whose press led here: deleted once that has returned.
        m_appBar->hide();
        m_appBar->setObjectName(QString());
        m_appBar->deleteLater();
    } else {
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, bar);
    }
    m_appBar = bar;
}

QWidget *VoterListChild::buildLoadingView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("loadingView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_loadingProgress = new ProgressLine;
    m_loadingProgress->setObjectName(QStringLiteral("loadingProgress"));
    column->addWidget(m_loadingProgress);
    m_loadingGap = new QWidget;
    column->addWidget(m_loadingGap);
    QWidget *loading = NoData::loading(this);
    m_statusText = loading->findChild<QLabel *>(QStringLiteral("noDataText"));
    if (m_statusText) {
        // The stage texts are short; one line keeps the percentage beside its words.
        m_statusText->setWordWrap(false);
        m_statusText->setFont(Material::font(14));
    }
    loading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(loading);
    column->addStretch(1);
    return view;
}

QWidget *VoterListChild::buildListView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("listView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A forced reload keeps the list on screen; its progress runs along the top.
    m_refreshProgress = new ProgressLine;
    m_refreshProgress->setObjectName(QStringLiteral("refreshProgress"));
    m_refreshProgress->hide();
    column->addWidget(m_refreshProgress);
    column->addWidget(buildListPart(), 1);
    return view;
}

QWidget *VoterListChild::buildListPart()
{
    const ColorScheme &s = Material::scheme();
    auto *part = new QStackedWidget;
    part->setObjectName(QStringLiteral("voterListPart"));
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("voterRows"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformItemSizes(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setFont(Material::font(14));
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"
                                         "QListWidget::item { padding: 10px 16px; color: %1;"
                                         " border-bottom: 1px solid %2; }")
                              .arg(s.onSurface.name(), s.outlineVariant.name()));
    Material::styleScrollBars(m_list);
    m_emptyList = NoData::empty(this);
    part->addWidget(m_list);
    part->addWidget(m_emptyList);
    return part;
}

VoterListChild::View VoterListChild::view() const
{
    if (m_body->currentWidget() == m_errorView)
        return View::error;
    return m_body->currentWidget() == m_loadingView ? View::loading : View::list;
}

void VoterListChild::rebuild()
{
    const VoterListLoader &l = *m_loader;
    QWidget *body = l.hasError() ? m_errorView : l.isLoading() ? m_loadingView : m_listView;
    if (m_body->currentWidget() != body)
        m_body->setCurrentWidget(body);
    const double progress = (l.downloadProgress() + l.saveProgress()) / 2;
    m_loadingProgress->setValue(progress);
    m_refreshProgress->setValue(progress);
    m_refreshProgress->setVisible(l.isRunning() && !l.isLoading());
    if (m_statusText)
        m_statusText->setText(l.statusMessage().value_or(QStringLiteral("লোড হচ্ছে, অপেক্ষা করুন...")));
}

void VoterListChild::showVoters()
{
    if (m_allVoters.empty()) {
        std::vector<VoterModel> voters;
        for (const Voter &row : m_voterDatabase->searchVotersByCenter(QString::number(m_center.id)))
            voters.push_back(VoterDatabase::voterToModel(row));
        m_allVoters = std::move(voters);
    }
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    for (const VoterModel &v : m_allVoters)
        m_list->addItem(rowText(v));
    m_list->setUpdatesEnabled(true);
    m_list->scrollToTop();
    auto *part = static_cast<QStackedWidget *>(m_list->parentWidget());
    part->setCurrentWidget(m_allVoters.empty() ? m_emptyList : static_cast<QWidget *>(m_list));
}

void VoterListChild::refresh()
{
    // The app bar has applied the hourly rule before it calls this.
    m_loader->loadVoterDataOfCenter(true);
}

void VoterListChild::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A quarter of the window's height between the bar and the loading animation.
    const QWidget *top = window();
    m_loadingGap->setFixedHeight((top ? top->height() : height()) / 4);
}
