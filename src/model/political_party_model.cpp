/*
 * Converts one party row between JSON and its struct. Reading checks both numbers as 64-bit values
 * before narrowing them, and writing lists the same eight keys in the order they are read.
 */
#include "model/political_party_model.h"

#include "model/json_read.h"

PoliticalPartyModel PoliticalPartyModel::fromJson(const nlohmann::ordered_json &json)
{
    using namespace json_read;
    PoliticalPartyModel m;
    const qint64 index = integer(json, "index");
    if (index < INT_MIN || index > INT_MAX)
        fail("index", "a 32-bit integer");
    m.index = int(index);
    m.initial = text(json, "initial");
    m.full_name = text(json, "full_name");
    m.official_name = text(json, "official_name");
    m.bn_name = text(json, "bn_name");
    m.logo = text(json, "logo");
    m.marka = text(json, "marka");
    const qint64 argb = integer(json, "color");
    if (argb < 0 || argb > 0xFFFFFFFFll)
        fail("color", "an ARGB colour");
    // The range check above keeps the cast to 32 bits from dropping anything. fromRgba keeps the
    // alpha byte, so 0x80FF0000 stays half transparent; building a QColor straight from the QRgb
    // would make it opaque.
    m.color = QColor::fromRgba(QRgb(argb));
    return m;
}

nlohmann::ordered_json PoliticalPartyModel::toJson() const
{
    return {{"index", index},
            {"initial", initial.toStdString()},
            {"full_name", full_name.toStdString()},
            {"official_name", official_name.toStdString()},
            {"bn_name", bn_name.toStdString()},
            {"logo", logo.toStdString()},
            {"marka", marka.toStdString()},
            {"color", quint32(color.rgba())}};
}
