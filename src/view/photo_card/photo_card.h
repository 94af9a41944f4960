#pragma once

// One voter's photo card: the loading animation until the record and the seat's
// candidate are there, then the card with its flip, share and download. The logic is
// in PhotoCardState; this screen lays it out and forwards taps.
#include "model/voter_detail_model.h"

#include <QAbstractButton>
#include <QWidget>
#include <optional>

class AnimatedAiBorder;
class AppBar;
class LottieView;
class PhotoCardFlipView;
class PhotoCardState;
class QStackedWidget;
class QVariantAnimation;

namespace photo_card_ui {

// An outlined button with white icon and label on the card's dark ground; while busy
// it shows a spinner instead of its icon and ignores taps.
class OutlinedButton : public QAbstractButton
{
    Q_OBJECT
public:
    OutlinedButton(const QString &icon, const QString &label, QWidget *parent = nullptr);

    void setBusy(bool busy, const QString &label);
    bool isBusy() const { return m_busy; }
    QString label() const { return text(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_icon;
    bool m_busy = false;
    QVariantAnimation *m_spinner;
    qreal m_turn = 0;
};

} // namespace photo_card_ui

class PhotoCard : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("আমার ভোটার তথ্য - ভোটার স্লিপ");
    static inline const QString flipLabel = QStringLiteral("স্লিপ উল্টান");
    static inline const QString shareLabel = QStringLiteral("শেয়ার");
    static inline const QString processingLabel = QStringLiteral("প্রসেসিং...");
    static inline const QColor background = QColor::fromRgba(0xFF062E1Du);

    // Loading starts after the first frame.
    PhotoCard(std::optional<qint64> voterId, std::optional<VoterDetailModel> voter, QWidget *parent = nullptr);

    PhotoCardState &state() const { return *m_state; }
    AppBar *appBar() const { return m_appBar; }
    PhotoCardFlipView *flipView() const { return m_flip; }
    photo_card_ui::OutlinedButton *flipButton() const { return m_flipButton; }
    photo_card_ui::OutlinedButton *shareButton() const { return m_shareButton; }
    // True while the loading animation is shown.
    bool isShowingLoading() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void rebuild();

    PhotoCardState *m_state;
    AppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_card = nullptr;
    PhotoCardFlipView *m_flip = nullptr;
    photo_card_ui::OutlinedButton *m_flipButton = nullptr;
    photo_card_ui::OutlinedButton *m_shareButton = nullptr;
};
