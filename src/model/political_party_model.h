#pragma once

#include <QColor>
#include <QString>
#include <nlohmann/json.hpp>

// One row of the party table.
struct PoliticalPartyModel {
    int index = 0;
    QString initial;
    QString full_name;
    QString official_name;
    QString bn_name;
    QString logo;
    QString marka;
    QColor color;

    // Strict: all eight keys with values of their kind ("color" an ARGB integer); throws JsonError.
    static PoliticalPartyModel fromJson(const nlohmann::ordered_json &json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const PoliticalPartyModel &) const = default;
};
