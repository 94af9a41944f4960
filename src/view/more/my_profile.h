#pragma once

// The signed-in user's profile: the identity's photo and e-mail, the name the welcome
// greeted the user by, the session's user name, roles, id and e-mail check, the
// contributor areas as centre rows that open the centre's voter list, and the
// polling-agent record. The identity is read when the screen is made; the rest again
// whenever the session changes.
#include "platform/identity_service.h"

#include <QWidget>
#include <optional>

class AppBar;
class CenterListTile;
class ProfileAgentCard;
class ProfileInfoCard;
class QVBoxLayout;

class MyProfile : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("আমার প্রোফাইল");
    static constexpr int maxContentWidth = 960;

    explicit MyProfile(QWidget *parent = nullptr);

    AppBar *appBar() const { return m_appBar; }
    QString shownName() const;
    QString shownEmail() const;
    bool showsPhoto() const;
    QList<ProfileInfoCard *> infoCards() const;
    QList<CenterListTile *> centerRows() const;
    ProfileAgentCard *agentCard() const;
    QWidget *sections() const { return m_sections; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void rebuildSections();

    std::optional<IdentityUser> m_user;
    AppBar *m_appBar = nullptr;
    QWidget *m_avatar = nullptr;
    class QLabel *m_name = nullptr;
    class QLabel *m_email = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_sections = nullptr;
};
