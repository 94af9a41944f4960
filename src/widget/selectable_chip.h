#pragma once

// A titled group of choice chips, one per record, labelled by the record's text under
// `labelKey`. The group keeps no selection: the caller passes the selected record and
// rebuilds (setSelected) after `onSelect`.
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class QLabel;
class QVariantAnimation;

class ChoiceChip : public QWidget
{
    Q_OBJECT
public:
    ChoiceChip(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    // The letter in the avatar: the label's first character in upper case (none when empty).
    QString avatarLetter() const;
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, bool animate = true);

    QSize sizeHint() const override;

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
    QRectF chipRect() const;

    QString m_label;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_keyboardFocus = false;
    qreal m_look = 0; // 0 plain .. 1 selected, animated
    QVariantAnimation *m_anim;
};

class SelectableChip : public QWidget
{
    Q_OBJECT
public:
    using Record = nlohmann::json;

    SelectableChip(const QString &title, bool visible, std::vector<Record> items, const QString &labelKey,
                   std::optional<Record> selected, std::function<void(const Record &)> onSelect,
                   QWidget *parent = nullptr);

    void setSelected(std::optional<Record> selected);
    void setShown(bool visible);
    // The chips in list order (records without a text label have none).
    QList<ChoiceChip *> chips() const { return m_chips; }
    QLabel *titleLabel() const { return m_title; }

private:
    std::optional<QString> labelOf(const Record &record) const;
    void applySelection(bool animate = true);

    std::vector<Record> m_items;
    std::vector<size_t> m_chipItems; // item index of each chip
    QString m_labelKey;
    std::optional<Record> m_selected;
    std::function<void(const Record &)> m_onSelect;
    QList<ChoiceChip *> m_chips;
    QLabel *m_title = nullptr;
    QWidget *m_body = nullptr;
};
