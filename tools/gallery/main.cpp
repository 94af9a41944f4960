// Draws the shared screen parts the way the screens use them and saves each sheet as
// a PNG file. Not part of the application.
#include "data/political_parties.h"
#include "platform/assets.h"
#include "service/alert_message.h"
#include "service/global_function.h"
#include "support/animation_clock.h"
#include "view/app_window.h"
#include "widget/action_button.h"
#include "widget/animated_ai_border.h"
#include "widget/info_tile.h"
#include "widget/list_tiles.h"
#include "widget/material.h"
#include "widget/modal_bottom_sheet.h"
#include "widget/navigator_view.h"
#include "widget/no_data.h"
#include "widget/party_choice_button.h"
#include "widget/responsive_list_view.h"
#include "widget/section_title.h"
#include "widget/selectable_chip.h"
#include "widget/snack_bar.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Folder the pictures go to. main() sets it before the first sheet is drawn, because save() builds
// each path from it.
QDir g_out;
// Borrowed pointer to the clock on main()'s stack. The sheet functions use it without a null
// check, so they may run only after main() has set it and while main() is still running.
AnimationClock *g_clock = nullptr;

// Top-level sheets get the height their wrapped content needs at their width.
void fit(QWidget *w)
{
    // adjustSize() limits a top-level widget to two thirds of the screen, so a tall sheet could
    // lose its lower rows. The next step asks the layout for the height it needs at the width now
    // set and only ever grows the widget. The width must therefore be final before this call,
    // which sheetFrame() sees to with its fixed width.
    w->adjustSize();
    if (w->layout() && w->layout()->hasHeightForWidth())
        w->resize(w->width(), std::max(w->height(), w->layout()->totalHeightForWidth(w->width())));
}

// Writes one widget as <name>.png in g_out and prints the path. A failed write goes to stderr and
// the run carries on with the next sheet, so the exit code does not show it.
void save(QWidget *w, const QString &name)
{
    // Delivers posted layout and update events first, so the grab shows the widget after its
    // latest changes.
    QCoreApplication::processEvents();
    const QString path = g_out.filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// A page as a screen would lay it out: a heading and some content on the surface.
QWidget *samplePage(const QString &heading)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SectionTitle(heading, [] {}));
    std::vector<QWidget *> tiles = {new InfoTile(QStringLiteral("মোট ভোটার"), 123456),
                                    new InfoTile(QStringLiteral("পুরুষ"), 61234),
                                    new InfoTile(QStringLiteral("মহিলা"), 62222)};
    auto *grid = new ResponsiveListView(tiles, {});
    // The stretch of 1 gives the grid the height that the heading leaves over.
    column->addWidget(grid, 1);
    return page;
}

// Puts a small caption above the content and fixes the width. The layout makes the content a child
// of the returned sheet, which has no parent itself, so the caller's delete of the sheet frees
// everything in it.
QWidget *sheetFrame(const QString &title, QWidget *content, int width)
{
    auto *sheet = new QWidget;
    sheet->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);
    auto *caption = Material::plainLabel(title, Material::font(13, 600), Material::scheme().onSurfaceVariant);
    caption->setContentsMargins(16, 12, 16, 0);
    column->addWidget(caption);
    column->addWidget(content);
    sheet->setFixedWidth(width);
    return sheet;
}

// Draws each alert over a page and window of its own, which go out of scope at the end of the
// round, so no alert is left standing in the next picture.
void alerts()
{
    // One picture: the file name without its extension, and the call that raises the alert on the
    // page passed in.
    struct Kind {
        const char *file;
        std::function<void(QObject *)> raise;
    };
    const std::vector<Kind> kinds = {
        {"alert_error", [](QObject *c) {
             AlertMessage::error(c, QStringLiteral("সার্ভারের সাথে সংযোগ করা যায়নি। কিছুক্ষণ পরে আবার চেষ্টা করুন।"));
         }},
        {"alert_success", [](QObject *c) {
             AlertMessage::success(c, QStringLiteral("ভোটারের তথ্য সফলভাবে সংরক্ষণ করা হয়েছে।"));
         }},
        {"alert_warning", [](QObject *c) {
             // The two button labels come before the context here, unlike in the error and success
             // calls, and the message comes before the question. The empty braces leave both
             // trailing arguments unset.
             AlertMessage::warning(QStringLiteral("না"), QStringLiteral("হ্যাঁ, মুছুন"), c,
                                   QStringLiteral("এই কেন্দ্রের সব অফলাইন ডাটা মুছে ফেলা হবে।"),
                                   QStringLiteral("আপনি কি নিশ্চিত?"), {}, {});
         }},
        {"alert_info", [](QObject *c) {
             // This field is handed to the alert as its content. Password echo draws the sample
             // digits masked, so the picture shows a filled field without readable digits.
             auto *pin = new QLineEdit;
             pin->setPlaceholderText(QStringLiteral("পিন কোড"));
             pin->setEchoMode(QLineEdit::Password);
             pin->setText(QStringLiteral("1234"));
             pin->setMinimumHeight(44);
             // %1 becomes the outline colour as #rrggbb, so the border follows the active scheme;
             // name() leaves out any alpha.
             pin->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0 12px;"
                                               " background: white; }")
                                    .arg(Material::scheme().outline.name()));
             AlertMessage::info(pin, c, QStringLiteral("পোলিং এজেন্ট হিসেবে যুক্ত হতে আপনার পিন কোড দিন।"), {}, {});
         }},
    };
    for (const Kind &k : kinds) {
        auto *page = samplePage(QStringLiteral("ভোট কেন্দ্রের তথ্য"));
        AppWindow window(page);
        window.resize(640, 720);
        window.show();
        // The page gets its time on the clock before the alert is raised, and the alert gets a
        // longer one before the picture, so the two openings are not mixed in one frame.
        g_clock->settle(300);
        k.raise(page);
        g_clock->settle(1800);
        save(&window, QString::fromLatin1(k.file));
    }
}

// Shows the bars in two ways: built directly from requests and stacked on a sheet, then raised
// through SnackBarMessage inside a window, where the application places the bar.
void snackBars()
{
    auto *sheet = new QWidget;
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Each row holds the type, title, message and a flag. The last row is the one that sets the
    // flag, and its message describes an error shown without its title.
    const std::vector<SnackBarRequest> requests = {
        {AlertType::success, QStringLiteral("সম্পন্ন"), QStringLiteral("ভোটার তালিকা ডাউনলোড হয়েছে"), false},
        {AlertType::error, QStringLiteral("ইন্টারনেট সংযোগ নেই"), QStringLiteral("অ্যাপ অফলাইন মোডে চলছে..."), false},
        {AlertType::info, QStringLiteral("ইনফরমেশন"), QStringLiteral("৪৫ মিনিট পরে আবার রিফ্রেশ করা যাবে"), false},
        {AlertType::warning, QStringLiteral("সতর্কতা"), QStringLiteral("কিছু ছবি পাওয়া যায়নি"), false},
        {AlertType::error, QStringLiteral("কিছু একটা ভুল হয়েছে"), QStringLiteral("শিরোনাম ছাড়া একটি ত্রুটি বার্তা"), true},
    };
    for (const SnackBarRequest &r : requests) {
        auto *bar = new SnackBar(r);
        // The bar's height depends on how its text wraps, so it is worked out at 560, the width
        // given to sheetFrame() below. The column has no side margins, so the two numbers must
        // change together.
        bar->setFixedHeight(bar->heightForWidth(560));
        column->addWidget(bar);
    }
    QWidget *frame = sheetFrame(QStringLiteral("স্ন্যাক বার"), sheet, 560);
    frame->show();
    fit(frame);
    save(frame, QStringLiteral("snack_bars"));

    // One in place at the bottom of a window.
    auto *page = samplePage(QStringLiteral("ফলাফল"));
    AppWindow window(page);
    window.resize(640, 420);
    window.show();
    g_clock->settle(300);
    // The message comes first and the title last, the reverse of the order in SnackBarRequest. The
    // texts are those of the second request above.
    SnackBarMessage::error(page, QStringLiteral("অ্যাপ অফলাইন মোডে চলছে..."), false, QStringLiteral("ইন্টারনেট সংযোগ নেই"));
    g_clock->advance(600);
    save(&window, QStringLiteral("snack_bar_in_window"));
    delete frame;
}

void chips()
{
    using J = nlohmann::json;
    // Each option is a JSON object, and the chip is told which key holds its label. That key must
    // match the one used here, "bn_name" for this list and "name" for the next.
    std::vector<J> divisions;
    for (const char *name : {"ঢাকা", "চট্টগ্রাম", "রাজশাহী", "খুলনা", "বরিশাল", "সিলেট", "রংপুর", "ময়মনসিংহ"})
        divisions.push_back(J{{"bn_name", name}});
    // Edge cases for the labels: lower-case Latin words, one of two words, and an empty name.
    std::vector<J> latin = {J{{"name", "male"}}, J{{"name", "female"}}, J{{"name", "third gender"}}, J{{"name", ""}}};
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The selected option is passed as one of the list's own values. Counting from 0, divisions[2]
    // is রাজশাহী, and latin[1] in the next chip is "female".
    column->addWidget(new SelectableChip(QStringLiteral("বিভাগ নির্বাচন করুন"), true, divisions, QStringLiteral("bn_name"),
                                         divisions[2], {}));
    column->addWidget(new SelectableChip(QStringLiteral("লিঙ্গ"), true, latin, QStringLiteral("name"), latin[1], {}));
    QWidget *frame = sheetFrame(QStringLiteral("চিপ"), content, 560);
    frame->show();
    fit(frame);
    g_clock->settle(500);
    save(frame, QStringLiteral("chips"));
    delete frame;
}

void tiles()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionTitle(QStringLiteral("কেন্দ্রের সারসংক্ষেপ"), [] {}));
    // The last tile has no count, which shows how a missing number is drawn beside real ones.
    std::vector<QWidget *> info = {new InfoTile(QStringLiteral("মোট ভোটার"), 123456),
                                   new InfoTile(QStringLiteral("পুরুষ"), 61234),
                                   new InfoTile(QStringLiteral("মহিলা"), 62222),
                                   new InfoTile(QStringLiteral("হিজড়া"), std::nullopt)};
    auto *grid = new ResponsiveListView(info, {});
    // Gives the view the full height its inner layout needs at 600 wide, plus 4 to spare, so that
    // no tile is left outside the visible part. The 600 is the sheet width passed to sheetFrame()
    // below and must stay equal to it.
    grid->setFixedHeight(grid->widget()->layout()->heightForWidth(600) + 4);
    column->addWidget(grid);
    column->addWidget(new SectionTitle(QStringLiteral("নির্বাচন সেবা")));
    std::vector<QWidget *> rows = {
        new MenuListTile(QStringLiteral("পোলিং এজেন্ট"), QStringLiteral("আপনার আসনের এজেন্টদের তালিকা"),
                         QStringLiteral("how_to_vote"), std::nullopt, [] {}),
        new MenuListTile(QStringLiteral("জরুরি যোগাযোগ"), QStringLiteral("থানা, হাসপাতাল ও ফায়ার সার্ভিস"),
                         QStringLiteral("emergency"), QColor::fromRgba(0xFFF44336u), [] {}),
        new BasicListTile(QStringLiteral("মোঃ রফিকুল ইসলাম"),
                          QStringLiteral("ঢাকা-১০ · ধানমন্ডি সরকারি বালক উচ্চ বিদ্যালয় কেন্দ্র, কক্ষ নং ৩"),
                          QStringLiteral("র"), [] {}),
        new BasicListTile(QStringLiteral("নাসরিন আক্তার"), QStringLiteral("চট্টগ্রাম-৯ · কোতোয়ালী"),
                          QStringLiteral("না"), [] {}),
    };
    auto *list = new ResponsiveListView(rows, {});
    // The same sizing for the rows, with 8 to spare. The long subtitle of the third row can wrap,
    // which is why the height is asked for at a given width.
    list->setFixedHeight(list->widget()->layout()->heightForWidth(600) + 8);
    column->addWidget(list);
    QWidget *frame = sheetFrame(QStringLiteral("টাইল ও তালিকার সারি"), content, 600);
    frame->show();
    fit(frame);
    save(frame, QStringLiteral("tiles"));

    // The same grid across a wide window: four columns.
    std::vector<QWidget *> many;
    // The counts differ in size and digits from tile to tile: i = 0 gives 1000, i = 2 gives 3000 +
    // 74 = 3074 under the label number ৩, and i = 7 gives 8259.
    for (int i = 0; i < 8; ++i)
        many.push_back(new InfoTile(QStringLiteral("কেন্দ্র ") + englishToBanglaDigit(i + 1), 1000 * (i + 1) + 37 * i));
    // A local shown as a window of its own, without a frame or fit(), because the column count
    // comes from the width set here.
    ResponsiveListView wide(many, {});
    wide.resize(2200, 200);
    wide.show();
    save(&wide, QStringLiteral("grid_wide"));
    delete frame;
}

void buttons()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The four flags are positional: loading, disabled, outlined, bordered. One colour serves both
    // border and text, and {} leaves both unset so the button uses its own.
    auto make = [](const QString &label, bool loading, bool disabled, bool outlined, bool bordered,
                   std::optional<QColor> color) {
        ActionButton::Options o;
        o.label = label;
        o.onTap = [] {};
        o.isLoading = loading;
        o.disabled = disabled;
        o.outlined = outlined;
        o.bordered = bordered;
        o.borderColor = color;
        o.textColor = color;
        return new ActionButton(o);
    };
    column->addWidget(make(QStringLiteral("সংরক্ষণ করুন"), false, false, false, false, {}));
    column->addWidget(make(QStringLiteral("পিডিএফ তৈরি করুন"), false, false, true, false, {}));
    column->addWidget(make(QStringLiteral("সব ডাটা মুছুন"), false, false, true, true, QColor::fromRgba(0xFFF44336u)));
    column->addWidget(make(QStringLiteral("লোড হচ্ছে"), true, false, false, false, {}));
    column->addWidget(make(QStringLiteral("নিষ্ক্রিয়"), false, true, false, false, {}));
    // This button is built only to get the options that make() fills in. They are copied into o
    // before the button is deleted, and the button that is shown is made from the copy.
    ActionButton *aiButton = make(QStringLiteral("এআই দিয়ে খুঁজুন"), false, false, true, false, {});
    ActionButton::Options o = aiButton->options();
    delete aiButton;
    // Without its own margin the button fills the animated border, which then runs along its edge.
    // The space around the pair comes from aiHolder's margins of 16 instead.
    o.margin = QMargins(0, 0, 0, 0);
    auto *ai = new AnimatedAiBorder(new ActionButton(o), 8);
    auto *aiHolder = new QWidget;
    auto *aiRow = new QVBoxLayout(aiHolder);
    aiRow->setContentsMargins(16, 16, 16, 16);
    aiRow->addWidget(ai);
    column->addWidget(aiHolder);
    QWidget *frame = sheetFrame(QStringLiteral("বাটন"), content, 480);
    frame->show();
    fit(frame);
    g_clock->advance(2000); // the AI border at its widest
    save(frame, QStringLiteral("buttons"));
    delete frame;
}

void placeholders()
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    QWidget *empty = NoData::empty();
    QWidget *loading = NoData::loading();
    // Two boxes of 300 take 600 of the 620 given to the sheet, and the remaining 20 is left for
    // the gap between them. A change to either width needs the other checked.
    empty->setFixedSize(300, 280);
    loading->setFixedSize(300, 280);
    row->addWidget(empty);
    row->addWidget(loading);
    QWidget *frame = sheetFrame(QStringLiteral("খালি ও লোড হওয়ার অবস্থা"), content, 620);
    frame->show();
    fit(frame);
    // Moves the clock on so that the loading box is caught in mid-animation and not at its first
    // frame.
    g_clock->advance(1200);
    save(frame, QStringLiteral("empty_and_loading"));
    delete frame;
}

void partyChooser()
{
    const auto &table = politicalPartiesList();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 8);
    // The chooser gets a pointer into the table, so the table must outlive it; here the frame, and
    // the chooser with it, is deleted before the function returns. Index 1 needs a list of at
    // least two parties.
    auto *chooser = new PartyChoiceButton(&table[1], {});
    column->addWidget(chooser);
    QWidget *frame = sheetFrame(QStringLiteral("দল নির্বাচন"), content, 720);
    frame->show();
    fit(frame);
    save(frame, QStringLiteral("party_chooser"));
    delete frame;
}

void bottomSheet()
{
    auto *page = samplePage(QStringLiteral("ভোটার তালিকা"));
    AppWindow window(page);
    window.resize(640, 720);
    window.show();
    // The page is drawn and at rest before the sheet opens over it.
    g_clock->settle(300);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 16);
    column->addWidget(new SectionTitle(QStringLiteral("ফিল্টার")));
    using J = nlohmann::json;
    // The labels sit under the key "t", and ages[1], the range ২৬-৩৫, is the one shown as
    // selected.
    std::vector<J> ages = {J{{"t", "১৮-২৫"}}, J{{"t", "২৬-৩৫"}}, J{{"t", "৩৬-৫০"}}, J{{"t", "৫০+"}}};
    column->addWidget(new SelectableChip(QStringLiteral("বয়স"), true, ages, QStringLiteral("t"), ages[1], {}));
    column->addWidget(new ActionButton(QStringLiteral("প্রয়োগ করুন"), [] {}));
    // The page only tells the sheet where to open. The content is passed without a parent, and
    // this function does not delete it.
    ModalBottomSheet::open(page, content);
    g_clock->settle(800);
    save(&window, QStringLiteral("bottom_sheet"));
}

} // namespace

int main(int argc, char **argv)
{
    // A platform already chosen in the environment wins. The variable has to be set before
    // QApplication is constructed, since that is when Qt picks its platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Assets and style are set up after the application object exists and before any widget is
    // made, so the first sheet already has them.
    Assets::initialize();
    Material::installAppStyle();
    g_out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery"));
    // Creates the folder itself along with any missing parents. The result is not checked here; if
    // it fails, save() reports each file it cannot write.
    g_out.mkpath(QStringLiteral("."));
    // Declared after the application and before the sheets, so it outlives every use of g_clock
    // and is destroyed before the application is.
    AnimationClock clock;
    g_clock = &clock;

    alerts();
    snackBars();
    chips();
    tiles();
    buttons();
    placeholders();
    partyChooser();
    bottomSheet();
    return 0;
}
