/*
 * Builds the account menu from a table, one tile for each row in a responsive grid, with the app's
 * name and version underneath. A tap either opens a page made by an installed factory, hands an
 * enrolment to ProviderMoreOption, opens the privacy page in the browser, or asks before signing
 * out. The factories sit in one holder shared by all instances and are read at the moment of the
 * tap. The foot is written at construction and again whenever ProviderSplash reports a change.
 */
#include "view/more/more_options.h"

#include "api/api_config.h"
#include "provider/app_root.h"
#include "provider/provider_auth.h"
#include "provider/provider_more_option.h"
#include "provider/provider_splash.h"
#include "service/alert_message.h"
#include "service/contact_actions.h"
#include "service/navigation.h"
#include "view/more/account_page.h"
#include "view/result/page_body.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/responsive_list_view.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

MoreOptions::Screens &installedScreens()
{
    // A function-local static is built on first use, so setScreens() works at any point of
    // start-up, whatever the order of other static objects.
    static MoreOptions::Screens screens;
    return screens;
}

void push(QWidget *context, const std::function<QWidget *()> &factory)
{
    // An entry whose factory was not installed does nothing when tapped, and a factory may return
    // null to open no page.
    if (!factory)
        return;
    if (QWidget *page = factory())
        route(context, page);
}

} // namespace

void MoreOptions::setScreens(Screens screens)
{
    // Replaces the whole set: a factory left empty in the new one switches its entry off, even if
    // an earlier call had installed it.
    installedScreens() = std::move(screens);
}

MoreOptions::MoreOptions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MoreOptions"));
    const ColorScheme &s = Material::scheme();
    QVBoxLayout *column = accountPageColumn(this, title, m_appBar);

    struct Entry {
        QString title;
        QString subtitle;
        QString icon;
        std::optional<QColor> color;
        std::function<void()> onTap;
    };
    // The row order here is both the order of the tiles and that of entries(). Rows without a
    // colour pass nullopt; only sign-out passes one, the scheme's error colour. The handlers look
    // up providers and factories when tapped, so a factory installed after this menu was built is
    // still found.
    const std::vector<Entry> table = {
        {QStringLiteral("আমার প্রোফাইল"), QStringLiteral("আপনার প্রোফাইল ম্যানেজ করুন"),
         QStringLiteral("account_circle"), std::nullopt, [this] { push(this, installedScreens().myProfile); }},
        {QStringLiteral("কন্ট্রিবিউটর হিসেবে এনরোল করুন"), QStringLiteral("আপনি কন্ট্রিবিউটর হতে পারেন"),
         QStringLiteral("how_to_reg"), std::nullopt,
         [this] { AppRoot::read<ProviderMoreOption>().enrollAsContributor(this); }},
        {QStringLiteral("কেন্দ্র পরিচালক হিসেবে এনরোল করুন"), QStringLiteral("আপনি কেন্দ্র পরিচালক হতে পারেন"),
         QStringLiteral("how_to_reg"), std::nullopt,
         [this] { AppRoot::read<ProviderMoreOption>().enrollAsPollingAgent(this); }},
        {QStringLiteral("ভোটার ডাটা স্ট্যাটাস"), QStringLiteral("ভোটার ডাটা স্ট্যাটাস চেক করুন"),
         QStringLiteral("bar_chart"), std::nullopt, [this] { push(this, installedScreens().voterDataStatus); }},
        {QStringLiteral("ক্যাশড ডাটা"), QStringLiteral("ক্যাশড ডাটা ম্যানেজ করুন"), QStringLiteral("save"),
         std::nullopt, [this] { push(this, installedScreens().cachedDataManager); }},
        {QStringLiteral("গোপনীয়তা নীতি"), QStringLiteral("আমাদের গোপনীয়তা নীতি পড়ুন"),
         QStringLiteral("privacy_tip"), std::nullopt,
         [this] { openInExternalBrowser(this, ApiConfig::apiBaseUrl() + policyPath); }},
        {QStringLiteral("লগ আউট"), QStringLiteral("আপনার একাউন্ট থেকে সাইন আউট করুন"), QStringLiteral("logout"),
         s.error, [this] { confirmLogOut(); }},
    };

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("moreOptionsContent"));
    content->setAutoFillBackground(false);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 8, 0, 0);
    body->setSpacing(0);
    auto *grid = new ResponsiveGridLayout;
    grid->setContentsMargins(16, 0, 16, 0);
    grid->setSpacings(8, 8);
    for (const Entry &e : table) {
        auto *tile = new MenuListTile(e.title, e.subtitle, e.icon, e.color, e.onTap);
        m_entries.push_back(tile);
        grid->addWidget(tile);
    }
    // Joining the body layout gives the grid a parent widget, and its tiles then belong to the
    // content; m_entries only points at them.
    body->addLayout(grid);
    body->addSpacing(24);
    m_foot = Material::plainLabel(QString(), Material::font(13), s.onSurfaceVariant);
    m_foot->setObjectName(QStringLiteral("moreOptionsFoot"));
    m_foot->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_foot->setWordWrap(true);
    body->addWidget(m_foot);
    body->addStretch(1);

    column->addWidget(PageBody::scrolling(content), 1);

    // The signal reports later changes only, so showFoot() is also called once by hand for a
    // version that is already known.
    connect(&AppRoot::read<ProviderSplash>(), &ProviderBase::changed, this, &MoreOptions::showFoot);
    showFoot();
}

void MoreOptions::showFoot()
{
    const auto &version = AppRoot::read<ProviderSplash>().appNameVersion();
    // With no version yet, the text is just the two line breaks; with one, they follow it as blank
    // space at the end.
    m_foot->setText(version.value_or(QString()) + QStringLiteral("\n\n"));
}

void MoreOptions::confirmLogOut()
{
    // The answer can come after this page has been closed, so the callback checks a QPointer
    // instead of relying on the raw pointer.
    const QPointer<MoreOptions> self(this);
    // "হ্যাঁ" sits in the cancel slot and signs out; "না" in the confirm slot (and Enter)
    // only closes the alert.
    AlertMessage::warning(yesText, noText, this, logOutText, logOutTitle, [self] {
        if (self)
            AppRoot::read<ProviderAuth>().signOut(self.data());
    });
}

void MoreOptions::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
