#pragma once

// The legacy (Bijoy-layout) Bangla fonts the converter knows, in loading order.
// Each has a file under the legacy font folder.
#include <QList>
#include <QString>

enum class BanglaFontType {
    adorOrjoma,
    charuChandan,
    charuChandanBloodDrip,
    charukola,
    kalpona,
    kalpurush,
    diproAD,
    jashirItalic,
    jashir,
    julyItalic,
    redJuly,
    lipiPadmo,
    mayabotiItalic,
    mayaboti,
    nondon,
    rajnigandha,
    ruposhiBangla,
    sonarKellaItalic,
    sonarKella,
    tomalicca,
    trinoyonItalic,
    trinoyon,
    openSans,
};

namespace BanglaFontTypes {

// All 23 values in loading order.
const QList<BanglaFontType> &all();

// The font file, relative to the legacy font folder ("Default/kalpurush.ttf").
QString fontFile(BanglaFontType type);

// The value's name ("kalpurush").
QString name(BanglaFontType type);

// The text form: "BanglaFontType." + name ("BanglaFontType.kalpurush").
QString toString(BanglaFontType type);

} // namespace BanglaFontTypes
