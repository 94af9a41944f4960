/*
 * Builds the alert from an AlertRequest as one column and reports the user's choice through
 * confirmed() or cancelled(); it does not close itself. Clicks reach those signals straight from
 * the buttons. The Return key takes another path: an event filter on the child widgets and the
 * alert's own key handlers both lead to handleKey(), which pairs press and release through
 * m_enterDown. The background is painted by hand, with a white strip behind the header that must
 * match the header's fixed height.
 */
#include "widget/alert_dialog.h"

#include "theme/border_radius.h"
#include "widget/lottie_view.h"
#include "widget/material.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString buttonStyle(bool filled)
{
    const ColorScheme &s = Material::scheme();
    if (filled) {
        return QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 15px;"
                              " padding: 10px 20px; min-height: 24px; }"
                              "QPushButton:hover { background: %3; }"
                              "QPushButton:pressed { background: %4; }"
                              "QPushButton:focus { outline: none; }")
            .arg(s.primary.name(), s.onPrimary.name(), s.primary.lighter(112).name(), s.primary.darker(112).name());
    }
    // The hover and pressed tints are translucent, so they are written as HexArgb; the default
    // name() would drop the alpha and give solid colours.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: none; border-radius: 15px;"
                          " padding: 10px 20px; min-height: 24px; }"
                          "QPushButton:hover { background: %2; }"
                          "QPushButton:pressed { background: %3; }"
                          "QPushButton:focus { outline: none; }")
        .arg(s.primary.name(), Material::withAlpha(s.primary, 0.08).name(QColor::HexArgb),
             Material::withAlpha(s.primary, 0.14).name(QColor::HexArgb));
}

} // namespace

QString AlertDialog::headerAsset(AlertType type)
{
    switch (type) {
    case AlertType::success:
        return QStringLiteral("assets/lottie/success.json");
    case AlertType::error:
        return QStringLiteral("assets/lottie/error.json");
    case AlertType::info:
        return QStringLiteral("assets/lottie/info.json");
    case AlertType::warning:
        return QStringLiteral("assets/lottie/warning.json");
    }
    // Reached only by a value outside the four listed types, which gets an empty path.
    return {};
}

AlertDialog::AlertDialog(const AlertRequest &request, QWidget *parent) : QWidget(parent), m_request(request)
{
    setObjectName(QStringLiteral("alertDialog"));
    setFocusPolicy(Qt::StrongFocus);
    const ColorScheme &s = Material::scheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);

    m_header = new LottieView(headerAsset(request.type), LottieView::Fit::contain, false);
    m_header->setFixedHeight(headerHeight);
    column->addWidget(m_header);

    m_title = Material::plainLabel(request.title, Material::font(24, 400), alertTypeColor(request.type));
    m_title->setObjectName(QStringLiteral("alertTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setContentsMargins(24, 16, 24, 0);
    column->addWidget(m_title);

    m_text = Material::plainLabel(request.text, Material::font(14), s.onSurfaceVariant);
    m_text->setObjectName(QStringLiteral("alertText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setContentsMargins(24, 8, 24, 0);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A hidden label takes no room in the layout, so an alert without text shows no gap under its
    // title.
    m_text->setVisible(!request.text.isEmpty());
    column->addWidget(m_text);

    // A request without an extra control, or with an object that is no widget, skips this block.
    // Otherwise the holder's layout makes the control a child, so it is destroyed along with the
    // alert.
    if (auto *extra = qobject_cast<QWidget *>(request.extraControl.data())) {
        auto *holder = new QWidget;
        auto *h = new QVBoxLayout(holder);
        h->setContentsMargins(24, 16, 24, 0);
        h->addWidget(extra);
        column->addWidget(holder);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 24, 24, 0);
    buttons->setSpacing(12);
    // Without a cancel text m_cancel stays null and the confirm button fills the row; with one,
    // the equal stretch factors share the width between the two.
    if (request.cancelText) {
        m_cancel = new QPushButton(*request.cancelText);
        m_cancel->setObjectName(QStringLiteral("alertCancel"));
        m_cancel->setFont(Material::font(14, 600));
        m_cancel->setStyleSheet(buttonStyle(false));
        m_cancel->setCursor(Qt::PointingHandCursor);
        m_cancel->setAutoDefault(false);
        buttons->addWidget(m_cancel, 1);
        connect(m_cancel, &QPushButton::clicked, this, &AlertDialog::cancelled);
    }
    m_confirm = new QPushButton(request.confirmText);
    m_confirm->setObjectName(QStringLiteral("alertConfirm"));
    m_confirm->setFont(Material::font(14, 600));
    m_confirm->setStyleSheet(buttonStyle(true));
    m_confirm->setCursor(Qt::PointingHandCursor);
    // Inside a QDialog an auto-default button answers Enter by itself; here that key belongs to
    // handleKey().
    m_confirm->setAutoDefault(false);
    buttons->addWidget(m_confirm, 1);
    connect(m_confirm, &QPushButton::clicked, this, &AlertDialog::confirmed);
    // Adding the row makes its buttons children of the alert, which findChildren() below depends
    // on. A control added after that loop would get no filter.
    column->addLayout(buttons);

    // Enter on any control inside the alert counts as the alert's Enter.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // Giving focus to the alert puts it on the confirm button, so keys usually arrive through
    // eventFilter().
    setFocusProxy(m_confirm);
}

QSize AlertDialog::sizeHint() const
{
    return QSize(dialogWidth, heightForWidth(dialogWidth));
}

// The wrapped labels grow taller as the width shrinks, so the height has to be worked out from the
// layout for each width.
int AlertDialog::heightForWidth(int width) const
{
    return Material::layoutHeightForWidth(layout(), width);
}

void AlertDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), ThemeBorderRadius::r3, ThemeBorderRadius::r3);
    // The scheme's bright surface; it has none, so its surface. The header sits on white.
    p.fillPath(path, Material::scheme().surface);
    // The clip keeps the square white strip from covering the rounded top corners.
    p.setClipPath(path);
    p.fillRect(QRect(0, 0, width(), headerHeight), Qt::white);
}

// Returns true when the key is used up. Holding Return gives one press, then repeats that are
// swallowed, then one real release, so confirmed() is emitted once, when the key comes up.
bool AlertDialog::handleKey(QKeyEvent *e, bool press)
{
    // The main Enter key only: the keypad's Enter (Key_Enter) is left to the control.
    if (e->key() != Qt::Key_Return)
        return false;
    if (e->isAutoRepeat())
        return true;
    if (press) {
        m_enterDown = true;
        return true;
    }
    // Only a key that went down here: the release of the Enter that raised the alert
    // on the screen below must not close it unseen.
    if (m_enterDown) {
        // Cleared before the signal, so the alert is ready for a new press whatever the slots do.
        m_enterDown = false;
        Q_EMIT confirmed();
    }
    return true;
}

// Handles keys sent to the alert itself, including those a child has ignored and Qt has passed up.
void AlertDialog::keyPressEvent(QKeyEvent *e)
{
    if (!handleKey(e, true))
        QWidget::keyPressEvent(e);
}

void AlertDialog::keyReleaseEvent(QKeyEvent *e)
{
    if (!handleKey(e, false))
        QWidget::keyReleaseEvent(e);
}

// Sees keys before the focused child does. Because a used key stops here, Return confirms even
// with the focus on the cancel button, and an extra control such as a text field never receives
// it.
bool AlertDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (handleKey(ke, event->type() == QEvent::KeyPress))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
