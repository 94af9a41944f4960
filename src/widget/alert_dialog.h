#pragma once

// The modal alert: an animated header for its type on white, the title in the type's
// colour, the text, an optional extra control, and the button row (cancel text button
// when asked for, filled confirm button). Releasing Enter does what the confirm button
// does, provided the key went down while the alert had focus.
#include "service/feedback.h"

#include <QWidget>

class QLabel;
class LottieView;
class QPushButton;

class AlertDialog : public QWidget
{
    Q_OBJECT
public:
    static constexpr int dialogWidth = 400;
    static constexpr int headerHeight = 150;

    explicit AlertDialog(const AlertRequest &request, QWidget *parent = nullptr);

    const AlertRequest &request() const { return m_request; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; } // null when not shown
    LottieView *header() const { return m_header; }

    static QString headerAsset(AlertType type);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void confirmed();
    void cancelled();

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QKeyEvent *e, bool press);

    AlertRequest m_request;
    LottieView *m_header;
    QLabel *m_title;
    QLabel *m_text;
    QPushButton *m_confirm;
    QPushButton *m_cancel = nullptr;
    bool m_enterDown = false;
};
