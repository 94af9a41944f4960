#pragma once

// The searchable single-choice drop-down over records held as JSON objects. The field
// shows the caller's `selected`; choosing or clearing only calls `onChanged`, and the
// caller passes the new choice back with setSelected (the choice lives with the caller).
#include "platform/delay.h"
#include "widget/input_style.h"

#include <QFrame>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class DropDownPopup;

using DropDownChanged = std::function<void(const std::optional<nlohmann::json> &record)>;

struct ThemeDropDownOptions {
    std::optional<QMargins> padding; // none: 16 left, right and bottom
    bool showClearButton = true;
    bool useSearch = true;
};

// The padded column of caption and drop-down field.
class ThemeDropDownField : public QWidget
{
    Q_OBJECT
public:
    ThemeDropDownField(const QString &displayKey, const QString &label, DropDownChanged onChanged,
                       std::vector<nlohmann::json> items, std::optional<nlohmann::json> selected,
                       ThemeDropDownOptions options, QWidget *parent = nullptr);
    ~ThemeDropDownField() override;

    void setItems(std::vector<nlohmann::json> items);
    void setSelected(std::optional<nlohmann::json> selected);
    const std::vector<nlohmann::json> &items() const { return m_items; }
    const std::optional<nlohmann::json> &selected() const { return m_selected; }

    // What the field shows: the chosen record's text, else "সিলেক্ট <label>".
    QString shownText() const;
    bool isClearButtonShown() const;

    // Opens the choice list below the field; the list stays until a choice or a click elsewhere.
    void openList();
    DropDownPopup *list() const { return m_popup; }
    FieldBox *box() const { return m_box; }

Q_SIGNALS:
    void listOpened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void choose(const std::optional<nlohmann::json> &record);

    QString m_displayKey;
    QString m_label;
    DropDownChanged m_onChanged;
    std::vector<nlohmann::json> m_items;
    std::optional<nlohmann::json> m_selected;
    ThemeDropDownOptions m_options;
    FieldBox *m_box = nullptr;
    QLabel *m_text = nullptr;
    QToolButton *m_clear = nullptr;
    QToolButton *m_arrow = nullptr;
    DropDownPopup *m_popup = nullptr;
};

// The menu of choices: title, optional search box and the rows.
class DropDownPopup : public QWidget
{
    Q_OBJECT
public:
    DropDownPopup(const QString &displayKey, const QString &label, std::vector<nlohmann::json> items,
                  std::optional<nlohmann::json> selected, bool useSearch, QWidget *parent);
    ~DropDownPopup() override;

    QLineEdit *searchBox() const { return m_search; }
    QListWidget *rows() const { return m_rows; }
    // The texts of the rows on display, top to bottom.
    QStringList shownTexts() const;
    // Picks the row showing `text` as a click would.
    bool pick(const QString &text);

    static constexpr int maxHeight = 600;

Q_SIGNALS:
    // A search ran with this text (once per pause in typing).
    void filtered(const QString &query);
    void chosen(const nlohmann::json &record);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fill(const std::vector<nlohmann::json> &records);
    void runFilter();
    void pickItem(QListWidgetItem *item);
    void fitHeight();

    QString m_displayKey;
    std::vector<nlohmann::json> m_items;
    std::vector<nlohmann::json> m_shown;
    std::optional<nlohmann::json> m_selected;
    QFrame *m_card = nullptr;
    QLineEdit *m_search = nullptr;
    FieldBox *m_searchBox = nullptr;
    QListWidget *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    Debounce *m_debounce = nullptr;
    QMetaObject::Connection m_focusWatch;
};

class ThemeDropDown
{
public:
    static ThemeDropDownField *map(QWidget *context, const QString &displayKey, const QString &label,
                                   DropDownChanged onChanged, const std::vector<nlohmann::json> &items,
                                   const std::optional<nlohmann::json> &selected, ThemeDropDownOptions options = {});
};
