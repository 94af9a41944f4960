#pragma once

// The sign-in screen: the logo, the branded button that opens the service's sign-in page
// in the system browser (online) or a note that it needs the internet (offline), and the
// field where the user pastes the access token that page shows, with the log-in button.
// The button only stores the token (once the service answers, or for the token whose
// session is kept here); start-up then runs again and loads the session. Under the field
// the screen says why it did not go on.
#include "widget/hover_tap_widget.h"

#include <QWidget>

class ActionButton;
class QLabel;
class ThemeTextField;

// The identity provider's branded button: white, the provider's mark, 48 high.
class GoogleSignInButton : public HoverTapWidget
{
    Q_OBJECT
public:
    explicit GoogleSignInButton(const QString &caption, QWidget *parent = nullptr);
    QString caption() const { return m_caption; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void tapped() override { Q_EMIT clicked(); }
    void keyPressEvent(QKeyEvent *) override;

private:
    QString m_caption;
};

class SignIn : public QWidget
{
    Q_OBJECT
public:
    static inline const QString googleCaption = QStringLiteral("গুগোল সাইন ইন");
    static inline const QString offlineText = QStringLiteral("\nগুগোল সাইন ইন\nকরার জন্য ইন্টারনেট কানেকশন প্রয়োজন");
    static inline const QString tokenLabel = QStringLiteral("অ্যাক্সেস টোকেন পেস্ট করুন");
    static inline const QString logInText = QStringLiteral("এখন লগইন করুন");

    explicit SignIn(QWidget *parent = nullptr);

    // The browser sign-in page: the web application address, path "/", "windowsSignIn=true".
    static QString signInPageAddress();

    GoogleSignInButton *googleButton() const { return m_google; }
    QLabel *offlineLabel() const { return m_offline; }
    ThemeTextField *tokenField() const { return m_field; }
    ActionButton *logInButton() const { return m_logIn; }
    // Why the last attempt did not go on (the service cannot be reached); hidden when none.
    QLabel *noticeLabel() const { return m_notice; }

protected:
    void showEvent(QShowEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();

    bool m_refreshPosted = false;
    GoogleSignInButton *m_google = nullptr;
    QLabel *m_offline = nullptr;
    ThemeTextField *m_field = nullptr;
    QLabel *m_notice = nullptr;
    ActionButton *m_logIn = nullptr;
};
