/*
 * Gives each legacy font type its name and its file path from one compile-time table. The enum
 * value is the index into that table, so the rows must stand in the enum's order, which the static
 * assertions check at build time. The same table yields the loading order that all() hands out.
 */
#include "merundal/bangla_font_type.h"

#include <iterator>

namespace {

// Plain C strings keep the table constexpr, which the assertions need; the functions below make a
// new QString from them on each call.
struct Entry {
    BanglaFontType type;
    const char *name;
    const char *file;
};

// Loading order; the enum follows the same order.
constexpr Entry kEntries[] = {
    {BanglaFontType::adorOrjoma, "adorOrjoma", "AdorOrjoma/Ador_Orjoma.ttf"},
    {BanglaFontType::charuChandan, "charuChandan", "CharuChandan/Charu_Chandan_Regular.ttf"},
    {BanglaFontType::charuChandanBloodDrip, "charuChandanBloodDrip",
     "CharuChandanBloodDrip/Charu_Chandan_Blood_Regular.ttf"},
    {BanglaFontType::charukola, "charukola", "Charukola/Charukola_Ansi_Regular.ttf"},
    {BanglaFontType::kalpona, "kalpona", "Default/kalpona.ttf"},
    {BanglaFontType::kalpurush, "kalpurush", "Default/kalpurush.ttf"},
    {BanglaFontType::diproAD, "diproAD", "DiproAD/DiproAD_Regular.ttf"},
    {BanglaFontType::jashirItalic, "jashirItalic", "Jashir/jashir-italic.ttf"},
    {BanglaFontType::jashir, "jashir", "Jashir/jashir.ttf"},
    {BanglaFontType::julyItalic, "julyItalic", "July/july-italic.ttf"},
    {BanglaFontType::redJuly, "redJuly", "July/july.ttf"},
    {BanglaFontType::lipiPadmo, "lipiPadmo", "LipiPadmo/Lipi-Padmo.ttf"},
    {BanglaFontType::mayabotiItalic, "mayabotiItalic", "Mayaboti/mayaboti-Italic.ttf"},
    {BanglaFontType::mayaboti, "mayaboti", "Mayaboti/mayaboti.ttf"},
    {BanglaFontType::nondon, "nondon", "Nondon/Nondon.ttf"},
    {BanglaFontType::rajnigandha, "rajnigandha", "Rajnigandha/Rajnigandha.ttf"},
    {BanglaFontType::ruposhiBangla, "ruposhiBangla", "RuposhiBangla/Ruposhi_Bangla.ttf"},
    {BanglaFontType::sonarKellaItalic, "sonarKellaItalic", "SonarKella/sonarkella-italic.ttf"},
    {BanglaFontType::sonarKella, "sonarKella", "SonarKella/sonarkella.ttf"},
    {BanglaFontType::tomalicca, "tomalicca", "Tomalicca/TOMALICCA.ttf"},
    {BanglaFontType::trinoyonItalic, "trinoyonItalic", "Trinoyon/trinoyon-italic.ttf"},
    {BanglaFontType::trinoyon, "trinoyon", "Trinoyon/trinoyon.ttf"},
    {BanglaFontType::openSans, "openSans", "Default/OpenSans.ttf"},
};

// Neither assertion can see an enum value that has no row, so a new value needs its row in the
// same change, and this number raised with it.
static_assert(std::size(kEntries) == 23);
// Each row's type must equal its index: kalpurush has the value 5 and stands in the sixth row,
// index 5. A swapped pair would otherwise give one font the other's file.
static_assert([] {
    for (int i = 0; i < int(std::size(kEntries)); ++i)
        if (static_cast<int>(kEntries[i].type) != i)
            return false;
    return true;
}(), "entries follow the enum's order");

const Entry &entry(BanglaFontType type)
{
    // No range check: the type must be one of the enumerators, not a number cast from elsewhere.
    return kEntries[static_cast<int>(type)];
}

} // namespace

namespace BanglaFontTypes {

const QList<BanglaFontType> &all()
{
    // Built once, on the first call; later calls return a reference to the same list.
    static const QList<BanglaFontType> list = [] {
        QList<BanglaFontType> l;
        for (const Entry &e : kEntries)
            l.append(e.type);
        return l;
    }();
    return list;
}

QString fontFile(BanglaFontType type)
{
    return QString::fromLatin1(entry(type).file);
}

QString name(BanglaFontType type)
{
    return QString::fromLatin1(entry(type).name);
}

QString toString(BanglaFontType type)
{
    return QStringLiteral("BanglaFontType.") + name(type);
}

} // namespace BanglaFontTypes
