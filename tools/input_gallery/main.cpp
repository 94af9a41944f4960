// Draws the shared inputs as a user sees them and saves each picture as PNG.
#include "config/settings.h"
#include "platform/assets.h"
#include "service/navigation.h"
#include "service/text_controller.h"
#include "service/ui/contact_card.h"
#include "view/app_window.h"
#include "widget/material.h"
#include "widget/theme_date_picker.h"
#include "widget/theme_drop_down.h"
#include "widget/theme_text_field.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Runs a nested event loop for the given real time. Timers, animations and repaints go on
// meanwhile, which a plain sleep would hold up.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window with its top-level children (menus, sheets) drawn where they stand.
QImage grabWithPopups(QWidget *window, const QList<QWidget *> &popups)
{
    // Twice the window's size with a pixel ratio of 2, so the painting below still uses the
    // window's own coordinates: a 440 x 640 window gives 880 x 1280 pixels. A popup reaching past
    // the window's edge is cut off there.
    QImage image(window->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.drawPixmap(0, 0, window->grab());
    for (QWidget *w : popups) {
        // A list that was never created or is already closed is left out, and the window is still
        // drawn.
        if (!w || !w->isVisible())
            continue;
        // Both corners are taken in screen coordinates and subtracted. A popup at (120, 300) over
        // a window at (100, 100) is drawn at (20, 200).
        const QPoint at = w->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
        p.drawPixmap(at, w->grab());
    }
    return image;
}

// An unparented widget filled with the active scheme's surface colour. Auto-fill makes it paint
// the palette colour even when it is placed inside another widget.
QWidget *page(int width, int height)
{
    auto *w = new QWidget;
    w->resize(width, height);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, InputStyle::activeScheme().surface);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    return w;
}

bool dropDownOpen(const QString &file)
{
    QWidget *window = page(440, 640);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);

    // Parented to the window, so the controller lives as long as the field that uses it.
    auto *name = new TextController(QStringLiteral("মোঃ আব্দুল করিম"), window);
    ThemeTextFieldArgs nameArgs;
    nameArgs.label = QStringLiteral("নাম");
    nameArgs.controller = name;
    nameArgs.maxLines = 1;
    column->addWidget(new ThemeTextField(nameArgs, window));

    const std::vector<nlohmann::json> upazilas = {
        {{"id", 1}, {"name", "সাভার"}},      {{"id", 2}, {"name", "ধামরাই"}},
        {{"id", 3}, {"name", "দোহার"}},      {{"id", 4}, {"name", "কেরাণীগঞ্জ"}},
        {{"id", 5}, {"name", "নবাবগঞ্জ"}},    {{"id", 6}, {"name", "কালীগঞ্জ"}},
    };
    // The chosen entry is given as a separate object with the same id and name as the fifth row,
    // so the field opens with নবাবগঞ্জ already filled in.
    ThemeDropDownField *field = ThemeDropDown::map(
        window, QStringLiteral("name"), QStringLiteral("উপজেলা"), [](const std::optional<nlohmann::json> &) {},
        upazilas, nlohmann::json{{"id", 5}, {"name", "নবাবগঞ্জ"}});
    column->addWidget(field);
    column->addStretch(1);
    window->show();
    wait(50);

    field->openList();
    wait(50);
    // Three of the six names contain this text: কেরাণীগঞ্জ, নবাবগঞ্জ and কালীগঞ্জ.
    field->list()->searchBox()->setText(QStringLiteral("গঞ্জ"));
    wait(600); // the search runs 400 ms after the last key
    return grabWithPopups(window, {field->list()}).save(file);
}

// A voter form page in the app window with a sheet opened over it.
QWidget *formPage()
{
    QWidget *form = page(440, 720);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);
    // The first entry spells out std::pair so the compiler can work out the list's element type;
    // the second pair of braces then converts to it.
    for (const auto &[label, text] : {std::pair{"নাম", "মোছাঃ সালমা খাতুন"}, {"পিতার নাম", "মোঃ আবুল কাশেম"}}) {
        ThemeTextFieldArgs a;
        a.label = QString::fromUtf8(label);
        a.controller = new TextController(QString::fromUtf8(text), form);
        a.maxLines = 1;
        column->addWidget(new ThemeTextField(a, form));
    }
    ThemeTextFieldArgs birth;
    birth.label = QStringLiteral("জন্ম তারিখ");
    birth.controller = new TextController(QStringLiteral("15 Jun 1990"), form);
    birth.maxLines = 1;
    birth.isCalendar = true;
    // A tap on the field does nothing here; dateSheet() opens the picker itself.
    birth.onTap = [] {};
    column->addWidget(new ThemeTextField(birth, form));
    column->addStretch(1);
    return form;
}

bool dateSheet(const QString &file)
{
    AppWindow window(formPage());
    window.resize(440, 720);
    window.show();
    wait(400);
    // Opened on the page at the top of the window's stack. 15 June 1990 matches the text in the
    // form's birth field. The last date is 1 January thirteen years before the current year, for
    // example 2017 when run in 2030, so the picture can change with the year.
    ThemeDatePicker::returnSingleDateTimeIOS(window.stack()->top(), QDate(1900, 1, 1), QDate(1990, 6, 15),
                                             QDate(QDate::currentDate().year() - 13, 1, 1),
                                             [](const std::optional<QDate> &) {});
    wait(700);
    // The sheet opens inside the app window, so a plain grab includes it and grabWithPopups() is
    // not needed.
    return window.grab().save(file);
}

bool contactSheet(const QString &file)
{
    AppWindow window(formPage());
    window.resize(440, 720);
    window.show();
    wait(400);
    // The phone number comes before the name.
    showContactOptions(window.stack()->top(), QStringLiteral("01711-123456"), QStringLiteral("মোঃ রফিকুল ইসলাম"));
    wait(700);
    return window.grab().save(file);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Assets::initialize();
    Material::installAppStyle();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    bool ok = true;
    // &= evaluates its right side even when ok is already false, so a failed picture does not stop
    // the later ones. One failure is enough to make the exit code 1.
    ok &= dropDownOpen(out + QStringLiteral("/drop_down_search.png"));
    ok &= dateSheet(out + QStringLiteral("/date_sheet.png"));
    ok &= contactSheet(out + QStringLiteral("/contact_sheet.png"));
    std::printf("pictures in %s\n", qPrintable(QDir(out).absolutePath()));
    return ok ? 0 : 1;
}
