#pragma once

// The standard full-width button. While loading it shows a spinner; while loading or
// disabled it takes the grey look and ignores taps.
#include <QColor>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

class ActionButton : public QWidget
{
    Q_OBJECT
public:
    struct Options {
        QString label;
        std::function<void()> onTap;
        std::optional<QMargins> margin; // none: 16 on every side
        bool isLoading = false;
        bool disabled = false;
        bool outlined = false;
        bool bordered = false;
        std::optional<QColor> borderColor;
        std::optional<QColor> textColor;
    };

    explicit ActionButton(Options options, QWidget *parent = nullptr);
    ActionButton(const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);

    void setLoading(bool loading);
    void setDisabled(bool disabled);
    void setLabel(const QString &label);
    void setOnTap(std::function<void()> onTap) { m_o.onTap = std::move(onTap); }
    const Options &options() const { return m_o; }
    bool acceptsTaps() const { return !m_o.isLoading && !m_o.disabled; }

    // The colours of the current look (tests and the gallery read them).
    QColor backgroundColor() const;
    QColor foregroundColor() const;
    QColor borderColor() const;
    // The button's box inside the margin.
    QRect buttonRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void activate();
    void updateSpinner();
    QMargins margin() const;

    Options m_o;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
    qreal m_spin = 0;
    QVariantAnimation *m_spinner;
};
