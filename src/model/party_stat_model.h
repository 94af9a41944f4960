#pragma once

// The party shares of the overview tree and the rows the statistics tables make of them.
#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

// One party's share in one area of the overview tree, as the service sends it: a dotted
// name whose last piece is the party's initial, and a percentage.
struct Party {
    QString name;
    double percentage = 0.0;

    // "name" must be a text; "percentage" a number (absent or null: 0.0). Throws JsonError.
    static Party fromJson(const nlohmann::json &json);

    // The piece after the last "." of the name (the whole name without "."), case kept.
    QString initial() const;

    bool operator==(const Party &) const = default;
};

// One party within a statistics row or a top-three list.
struct PartyStatModel {
    QString name; // the party's initial, letter case as sent
    double percentage = 0.0;

    static PartyStatModel fromParty(const Party &party);
    nlohmann::ordered_json toJson() const;

    bool operator==(const PartyStatModel &) const = default;
};

// One row of a statistics table: an area's name and its parties.
struct CountryStatModel {
    QString name;
    QList<PartyStatModel> parties;
    // Which of the areas of this name at the area map's level the row shows: 0 for the
    // first in tree order, 1 for the next... An upazila split between seats is listed once
    // under each, so names repeat. -1: the row stands for no such area (a seat, a union);
    // a tap on it goes by the name.
    int occurrence = -1;
    // What tells the row from others of the same name (the seat an upazila is listed
    // under); empty when its name is not repeated.
    QString distinction;

    nlohmann::ordered_json toJson() const;

    bool operator==(const CountryStatModel &) const = default;
};
