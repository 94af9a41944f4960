/*
 * Exercises a drop-down field and its popup list with a caller that keeps the choice itself. A
 * click or openList() opens the popup, typing filters it after a delay, and picking or clearing
 * sends a record or nothing to the callback. Screen logs the call and passes the value back to the
 * field, which then shows it. Tests of the delay move a manual clock, and tests of closing deliver
 * Qt's deferred deletes by hand.
 */
#include "widget/theme_drop_down.h"

#include "service/drop_down_records.h"
#include "support/manual_delay.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// The null entry stands for a missing record: six entries go in, and the list is expected to show
// five rows. It comes after Dohar, so the rows before it keep their positions.
std::vector<json> upazilas()
{
    return {
        json{{"id", 1}, {"name", "Savar"}},
        json{{"id", 2}, {"name", "Dhamrai"}},
        json{{"id", 3}, {"name", "Dohar"}},
        nullptr,
        json{{"id", 4}, {"name", "Keraniganj"}},
        json{{"id", 5}, {"name", "Nawabganj"}},
    };
}

// A screen holding one drop-down and the caller's choice.
struct Screen {
    explicit Screen(std::optional<json> selected = std::nullopt, ThemeDropDownOptions options = {})
        : choice(std::move(selected))
    {
        // The lambda reads the field member when it is called, not now, so it may use the pointer
        // that this very assignment is about to fill.
        field = ThemeDropDown::map(
            &window, QStringLiteral("name"), QStringLiteral("উপজেলা"),
            [this](const std::optional<json> &record) {
                calls.push_back(record);
                choice = record;
                // Closes the loop as an owning caller would: the value goes out through the
                // callback and comes back as the selection.
                field->setSelected(record);
            },
            upazilas(), choice, options);
        window.resize(420, 300);
        field->setGeometry(0, 0, 420, 120);
        window.show();
    }
    QToolButton *clear() const { return field->findChild<QToolButton *>(QStringLiteral("clearButton")); }
    QLabel *shown() const { return field->findChild<QLabel *>(QStringLiteral("shownText")); }

    QWidget window;
    ThemeDropDownField *field = nullptr;
    std::optional<json> choice;
    std::vector<std::optional<json>> calls;
};

} // namespace

TEST(ThemeDropDown, NothingChosenShowsSelectLabelAndNoClearButton)
{
    // An empty object is a choice without a name. It shows blank text instead of the select label,
    // yet counts as nothing to clear, so the clear button stays hidden.
    const struct {
        std::optional<json> selected;
        const char *text;
        bool clear;
    } cases[] = {
        {std::nullopt, "সিলেক্ট উপজেলা", false},
        {json::object(), "", false},
        {json{{"id", 2}, {"name", "Dhamrai"}}, "Dhamrai", true},
    };
    for (const auto &c : cases) {
        Screen screen(c.selected);
        EXPECT_EQ(screen.shown()->text(), QString::fromUtf8(c.text));
        // isVisibleTo() asks whether the button would show if the field did, so the answer does
        // not hang on the state of the window.
        EXPECT_EQ(screen.clear()->isVisibleTo(screen.field), c.clear);
        EXPECT_EQ(screen.field->isClearButtonShown(), c.clear);
        EXPECT_EQ(screen.field->findChild<QLabel *>(QStringLiteral("caption"))->text(), QStringLiteral("উপজেলা"));
    }
}

TEST(ThemeDropDown, ClearButtonCanBeSwitchedOff)
{
    ThemeDropDownOptions options;
    options.showClearButton = false;
    Screen screen(json{{"name", "Savar"}}, options);
    EXPECT_FALSE(screen.clear()->isVisibleTo(screen.field));
}

TEST(ThemeDropDown, ClearCallsBackWithNone)
{
    Screen screen(json{{"id", 1}, {"name", "Savar"}});
    QTest::mouseClick(screen.clear(), Qt::LeftButton);
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_FALSE(screen.calls[0].has_value());
    // The select label comes back because the callback passed the empty choice to setSelected().
    EXPECT_EQ(screen.shown()->text(), QStringLiteral("সিলেক্ট উপজেলা"));
}

TEST(ThemeDropDown, ListShowsTitleSearchBoxAndEveryRecordWithTheChoiceMarked)
{
    Screen screen(json{{"id", 3}, {"name", "Dohar"}});
    QTest::mouseClick(screen.field->box(), Qt::LeftButton);
    DropDownPopup *list = screen.field->list();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("সিলেক্ট উপজেলা"));
    ASSERT_NE(list->searchBox(), nullptr);
    EXPECT_EQ(list->searchBox()->placeholderText(), QStringLiteral("এখানে সার্চ করুন..."));
    EXPECT_EQ(list->shownTexts(), (QStringList{"Savar", "Dhamrai", "Dohar", "Keraniganj", "Nawabganj"}));
    // The role after Qt::UserRole carries the mark of the current choice. Dohar is the third row,
    // so index 2 alone must have it.
    for (int i = 0; i < list->rows()->count(); ++i)
        EXPECT_EQ(list->rows()->item(i)->data(Qt::UserRole + 1).toBool(), i == 2) << i;
    EXPECT_LE(list->height(), DropDownPopup::maxHeight + 20);
    // An open popup grabs input, so it is closed before the next test starts.
    list->close();
}

TEST(ThemeDropDown, WithoutSearchTheListHasNoSearchBox)
{
    ThemeDropDownOptions options;
    options.useSearch = false;
    Screen screen(std::nullopt, options);
    screen.field->openList();
    ASSERT_NE(screen.field->list(), nullptr);
    EXPECT_EQ(screen.field->list()->searchBox(), nullptr);
    // Looks through the popup's children as well, so a search box that exists but is not reported
    // by searchBox() would also fail.
    EXPECT_EQ(screen.field->list()->findChild<QLineEdit *>(), nullptr);
    EXPECT_EQ(screen.field->list()->findChild<QLabel *>(QStringLiteral("title"))->text(),
              QStringLiteral("সিলেক্ট উপজেলা"));
    screen.field->list()->close();
}

TEST(ThemeDropDown, ThreeQuickKeysFilterOnce400msAfterTheLast)
{
    // Created before the screen, so that it is in place when the search delay is set up and
    // outlives the list that uses it. Time moves only through advance().
    ManualDelay clock;
    Screen screen;
    screen.field->openList();
    DropDownPopup *list = screen.field->list();
    QSignalSpy filtered(list, &DropDownPopup::filtered);
    QTest::keyClicks(list->searchBox(), QStringLiteral("dh"));
    clock.advance(300);
    // This key comes at 300 ms and restarts the delay, moving the filter from 400 ms to 700 ms.
    QTest::keyClick(list->searchBox(), Qt::Key_A);
    // The time is now 699 ms. A delay that was not restarted would have fired at 400 ms and be
    // counted here.
    clock.advance(399);
    EXPECT_EQ(filtered.count(), 0);
    EXPECT_EQ(list->shownTexts().size(), 5);
    clock.advance(1);
    ASSERT_EQ(filtered.count(), 1);
    EXPECT_EQ(filtered.at(0).at(0).toString(), QStringLiteral("dha"));
    EXPECT_EQ(list->shownTexts(), QStringList{"Dhamrai"}); // "dh" alone would keep Dohar too
    // A long wait afterwards shows that the delay fires once and does not repeat.
    clock.advance(2000);
    EXPECT_EQ(filtered.count(), 1);
    list->close();
}

TEST(ThemeDropDown, SearchIgnoresLetterCaseAndShowsEmptyState)
{
    ManualDelay clock;
    Screen screen;
    screen.field->openList();
    DropDownPopup *list = screen.field->list();
    QTest::keyClicks(list->searchBox(), QStringLiteral("GANJ"));
    clock.advance(400);
    EXPECT_EQ(list->shownTexts(), (QStringList{"Keraniganj", "Nawabganj"}));
    // Replacing the text by program goes through the same delay as typing, so the clock has to
    // advance again before the rows change.
    list->searchBox()->setText(QStringLiteral("Barishal"));
    clock.advance(400);
    EXPECT_TRUE(list->shownTexts().isEmpty());
    EXPECT_TRUE(list->findChild<QLabel *>(QStringLiteral("empty"))->isVisibleTo(list));
    list->close();
}

TEST(ThemeDropDown, ChoosingARowClosesTheListAndCallsBackWithTheRecord)
{
    Screen screen;
    screen.field->openList();
    // The popup may be deleted once a row is chosen. QPointer turns null at that moment, where a
    // plain pointer would dangle.
    QPointer<DropDownPopup> list = screen.field->list();
    ASSERT_TRUE(list->pick(QStringLiteral("Keraniganj")));
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(*screen.calls[0], (json{{"id", 4}, {"name", "Keraniganj"}}));
    EXPECT_EQ(screen.shown()->text(), QStringLiteral("Keraniganj"));
    QApplication::processEvents();
    // processEvents() does not by itself carry out deleteLater() requests made outside an event
    // loop, so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both outcomes are accepted: the popup is already destroyed, or it still exists but is
    // hidden.
    EXPECT_TRUE(list.isNull() || !list->isVisible());
    EXPECT_EQ(screen.field->list(), nullptr);
}

TEST(ThemeDropDown, KeyboardPicksARowFromTheSearchBox)
{
    Screen screen;
    screen.field->openList();
    DropDownPopup *list = screen.field->list();
    // The first Down lands on Savar and the second on Dhamrai, so Return picks the second row
    // while the keys still go to the search box.
    QTest::keyClick(list->searchBox(), Qt::Key_Down);
    QTest::keyClick(list->searchBox(), Qt::Key_Down);
    QTest::keyClick(list->searchBox(), Qt::Key_Return);
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(DropDownRecords::displayText(*screen.calls[0], QStringLiteral("name")), QStringLiteral("Dhamrai"));
}

TEST(ThemeDropDown, AListClosingWhileItsSearchBoxHasFocusGoesQuietly)
{
    // The focus leaving the search box as it is destroyed once called back into the
    // list after its destructor had run (seen under the sanitizers).
    Screen screen;
    screen.field->openList();
    QPointer<DropDownPopup> list = screen.field->list();
    ASSERT_NE(list, nullptr);
    // A widget gets keyboard focus only in the active window. Without this the focus check below
    // would fail and the case under test would not arise.
    QApplication::setActiveWindow(list);
    list->searchBox()->setFocus(Qt::PopupFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(list->searchBox()->hasFocus());
    list->close();
    // Destroys the popup now, with the focus having been in its search box, instead of at some
    // later point in the run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(screen.field->list(), nullptr);
    // The field still answers afterwards.
    screen.field->openList();
    ASSERT_NE(screen.field->list(), nullptr);
    // Deletes the popup directly, without close(), to check that the field forgets it on this path
    // too.
    delete screen.field->list();
    EXPECT_EQ(screen.field->list(), nullptr);
}
