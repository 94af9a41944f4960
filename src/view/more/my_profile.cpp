/*
 * Shows the user's page in two parts with different lifetimes. The avatar and the e-mail are made
 * once, from the identity read in the constructor. rebuildSections() sets the name and replaces
 * the whole block of cards, centre rows and agent card, first at construction and then at each
 * change signal of ProviderAuth. A tap on a centre row goes through MyProfileState::openCenter(),
 * whose callback opens the voter list with the centre and its database.
 */
#include "view/more/my_profile.h"

#include "provider/app_root.h"
#include "provider/my_profile_state.h"
#include "provider/provider_auth.h"
#include "service/navigation.h"
#include "service/print.h"
#include "view/more/account_page.h"
#include "view/voter_list/voter_list_child.h"
#include "widget/center_list_tile.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/more/profile_cards.h"
#include "widget/network_image.h"
#include "widget/responsive_list_view.h"
#include "widget/section_title.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The round avatar: the photo when one loads, else the person icon on primary-container.
class ProfileAvatar : public QWidget
{
public:
    // The widget is twice this on each side, 108 by 108, and the circle fills it.
    static constexpr int radius = 54;

    explicit ProfileAvatar(const QString &photoUrl, QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("profileAvatar"));
        setFixedSize(2 * radius, 2 * radius);
        const ColorScheme &s = Material::scheme();
        // Without a URL no loader is made and m_photo stays null, so paintEvent() draws the plain
        // circle and the icon child sits on top of it.
        if (photoUrl.isEmpty()) {
            auto *icon = new IconLabel(QStringLiteral("person"), 60, s.onPrimaryContainer, this);
            icon->setObjectName(QStringLiteral("avatarIcon"));
            // Centres the 60-pixel icon: (108 - 60) / 2 leaves 24 on every side.
            icon->setGeometry((width() - 60) / 2, (height() - 60) / 2, 60, 60);
            return;
        }
        // The picture is fetched through the shared network image and drawn here, round;
        // a photo that fails leaves the plain circle.
        m_loader = new NetworkImage(photoUrl, 2 * radius, radius, this);
        // Only the fetched image is wanted; a visible loader would lie over the circle this widget
        // paints.
        m_loader->hide();
        connect(m_loader, &NetworkImage::finished, this, [this](bool loaded) {
            if (loaded) {
                m_photo = m_loader->image();
                update();
            }
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        // Painted before the photo, so the circle shows while the photo is still loading and
        // through any transparent parts of it.
        p.fillPath(circle, Material::scheme().primaryContainer);
        if (!m_photo.isNull()) {
            p.setClipPath(circle);
            // Scaling by expanding covers the whole square and lets the longer side run over. A
            // 200 by 100 photo becomes 216 by 108 and is drawn at x = (108 - 216) / 2 = -54, y =
            // 0, so the clip cuts the same amount from left and right.
            const QImage scaled = m_photo.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        }
    }

private:
    NetworkImage *m_loader = nullptr;
    QImage m_photo;
};

} // namespace

MyProfile::MyProfile(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MyProfile"));
    const ColorScheme &s = Material::scheme();
    // Read before anything is built, because the avatar, the e-mail and rebuildSections() all draw
    // on it. It may hold no user, so each use checks first.
    m_user = IdentityService::instance().currentUser();

    QVBoxLayout *outer = accountPageColumn(this, title, m_appBar);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("profileContent"));
    content->setMaximumWidth(maxContentWidth);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 16, 0, 0);
    m_column->setSpacing(0);

    m_avatar = new ProfileAvatar(m_user ? m_user->photoUrl : QString());
    m_column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_column->addSpacing(12);
    m_name = Material::plainLabel(QString(), Material::font(24, 700), s.onSurface);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    m_column->addWidget(m_name);
    m_column->addSpacing(4);
    // The placeholder text stands in both when there is no user and when the user's e-mail is
    // empty.
    const QString email = m_user && !m_user->email.isEmpty() ? m_user->email : MyProfileState::noEmailText;
    m_email = Material::plainLabel(email, Material::font(14), s.onSurfaceVariant);
    m_email->setObjectName(QStringLiteral("profileEmail"));
    m_email->setAlignment(Qt::AlignCenter);
    m_email->setWordWrap(true);
    m_column->addWidget(m_email);
    m_column->addSpacing(24);
    // This stretch must stay the last item, since rebuildSections() inserts at count() - 1. At
    // first there are seven items, so the sections go in at index 6, between the 24 gap and the
    // stretch.
    m_column->addStretch(1);

    outer->addWidget(centredScrolling(content), 1);

    connect(&AppRoot::read<ProviderAuth>(), &ProviderBase::changed, this,
            [this] { Print::guarded("Profile", [this] { rebuildSections(); }); });
    // Called by hand for the first fill, and only now, because it needs m_name and m_column to
    // exist.
    rebuildSections();
}

void MyProfile::rebuildSections()
{
    const ColorScheme &s = Material::scheme();
    const ProviderAuth &auth = AppRoot::read<ProviderAuth>();
    // The heading names the user as the welcome did, so it follows the session too.
    const QString displayName = m_user && !m_user->displayName.isEmpty() ? m_user->displayName : auth.displayName();
    // The identity's display name comes first, and the session's is used when the identity has
    // none; headingName() gets the result together with the user name.
    m_name->setText(MyProfileState::headingName(displayName, auth.userName()));
    if (m_sections) {
        // deleteLater() acts only once the event loop runs again, so the old block is hidden at
        // once to keep it from showing beside the new one. The delay also protects a centre row
        // whose own tap led to this rebuild.
        m_sections->hide();
        m_sections->deleteLater();
    }
    m_sections = new QWidget;
    m_sections->setObjectName(QStringLiteral("profileSections"));
    auto *column = new QVBoxLayout(m_sections);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new SectionTitle(QStringLiteral("প্রোফাইল ইনফো")));
    column->addWidget(new ProfileInfoCard(QStringLiteral("person_outline"), QStringLiteral("ইউজারনেম"), auth.userName(), s));
    column->addWidget(new ProfileInfoCard(QStringLiteral("admin_panel_settings"), QStringLiteral("রোল"),
                                          MyProfileState::roleText(auth.role()), s));
    column->addWidget(new ProfileInfoCard(QStringLiteral("badge"), QStringLiteral("ইউজার আইডি"),
                                          MyProfileState::userIdText(auth.userId()), s));
    // Without an identity user the answer is "না", the same as for an unverified address.
    column->addWidget(new ProfileInfoCard(QStringLiteral("verified_user"), QStringLiteral("ইমেইল ভেরিফাইড"),
                                          m_user && m_user->emailVerified ? QStringLiteral("হ্যাঁ") : QStringLiteral("না"), s));

    const std::vector<Center> centers = MyProfileState::contributorCenters(auth.contributors());
    // With no centres both the heading and the grid are left out, so no empty section appears.
    if (!centers.empty()) {
        column->addSpacing(16);
        column->addWidget(new SectionTitle(QStringLiteral("কন্ট্রিবিউটর ইনফো")));
        auto *grid = new QWidget;
        auto *layout = new ResponsiveGridLayout(grid);
        layout->setContentsMargins(16, 0, 16, 0);
        layout->setSpacings(8, 8);
        const QPointer<MyProfile> self(this);
        for (const Center &center : centers) {
            // The centre is captured by value, because the list it comes from is gone when this
            // method returns while the tap comes later.
            auto *tile = new CenterListTile(center, [self, center] {
                if (!self)
                    return;
                Print::guarded("Profile centre", [&] {
                    MyProfileState::openCenter(self.data(), center, [self](const Center &c, std::shared_ptr<VoterDatabase> db) {
                        route(self.data(), new VoterListChild(c, std::move(db)));
                    });
                });
            });
            layout->addWidget(tile);
        }
        column->addWidget(grid);
    }
    // The record is optional; this check is what allows the dereference below.
    if (auth.agent()) {
        column->addSpacing(16);
        column->addWidget(new SectionTitle(QStringLiteral("এজেন্ট ইনফো")));
        column->addWidget(new ProfileAgentCard(*auth.agent(), s));
    }
    column->addSpacing(48);
    // The sections sit after the 24 gap, before the closing stretch.
    m_column->insertWidget(m_column->count() - 1, m_sections);
}

QString MyProfile::shownName() const
{
    return m_name->text();
}

QString MyProfile::shownEmail() const
{
    return m_email->text();
}

bool MyProfile::showsPhoto() const
{
    // Tests for the fallback icon, which exists only when the photo URL was empty. The result is
    // therefore true while a photo is still loading, and also after it has failed to load.
    return !m_avatar->findChild<IconLabel *>(QStringLiteral("avatarIcon"));
}

QList<ProfileInfoCard *> MyProfile::infoCards() const
{
    // The search covers only the current block, so an old one waiting for deletion is not counted.
    // The pointers last until the next rebuild replaces the block, as do those from centerRows()
    // and agentCard().
    return m_sections->findChildren<ProfileInfoCard *>();
}

QList<CenterListTile *> MyProfile::centerRows() const
{
    return m_sections->findChildren<CenterListTile *>();
}

ProfileAgentCard *MyProfile::agentCard() const
{
    // Null when the session has no agent record.
    return m_sections->findChild<ProfileAgentCard *>();
}

void MyProfile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Material::scheme().surface);
}
